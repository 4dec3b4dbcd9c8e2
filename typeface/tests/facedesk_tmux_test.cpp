// FACEDESK end to end: the program runs in a tmux pane on mapped drives
// holding synthetic diskettes; the test types and reads the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "host/testing/tmux_session.h"
#include "typeface/tests/diskette_fixture.h"
#include "host/dos/dos_path.h"
#include "typeface/library.h"
#include "typeface/tests/typ_walker.h"
#include "typeface/typeface.h"
#include "typeface/tests/typeface_world.h"

namespace fs = std::filesystem;

namespace {

using tmux_driver::output_of;
constexpr auto quote = tmux_driver::shell_quote;

// Runs one program in a detached tmux server of its own. The constructor starts it, wait_for polls
// the screen, type and enter send keys, and the destructor kills the server and with it the shell
// that is still sleeping. Input is sent blind, so a test waits for a prompt before it answers.
class Pane {
 public:
  Pane(const fs::path& root, const std::string& environment, const std::string& arguments,
       const std::string& program = FACEDESK_PATH) {
    // A socket of its own for each pane: a server just killed on a reused
    // socket may still take the next client and drop it.
    static int panes = 0;
    socket_ = (root / ("tmux" + std::to_string(++panes) + ".sock")).string();
    // The exit status is printed on the screen because that is all a test can read. The sleep
    // keeps the shell alive afterwards; without it tmux would close the session when the program
    // ends, and the last screen would be lost.
    std::string script = "env " + environment + " " + program + " " + arguments +
                         "; echo EXIT=$?; sleep 600";
    // Two levels of quoting: the inner one makes the script a single argument of sh -c, the outer
    // one makes the whole command a single argument of tmux. The empty configuration keeps the
    // user's own tmux settings out, and a detached session needs its size given.
    tmux("-f /dev/null new-session -d -s t -x 80 -y 25 " + quote("sh -c " + quote(script)));
  }
  ~Pane() { tmux("kill-server"); }
  std::string tmux(const std::string& arguments) {
    // TMUX is unset so that the tests also run from inside a tmux session. Error text is dropped,
    // so a failed command shows up as empty output and then as a wait that times out.
    return output_of("env -u TMUX tmux -S " + quote(socket_) + " " + arguments + " 2>/dev/null");
  }
  std::string screen() { return tmux("capture-pane -p -t t"); }
  // With -l the text is sent as characters, never looked up as key names such as Enter.
  void type(const std::string& text) { tmux("send-keys -t t -l " + quote(text)); }
  void enter() { tmux("send-keys -t t Enter"); }
  // Looks at the screen every 25 ms, 320 times for the default 8000. Only the sleeps are counted,
  // not the time tmux takes, so the real limit is somewhat longer. Text that already stood on the
  // screen matches at once.
  bool wait_for(const std::string& text, int ms = 8000) {
    for (int waited = 0; waited < ms; waited += 25) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

 private:
  std::string socket_;
};

// Drive C is the host directory lib and drive A is disk. The program in the pane reaches them
// through its environment, while the test prepares and checks the same directories with host file
// calls and library functions.
struct FacedeskTmuxTest : TypefaceWorld {
  fs::path utils, type;
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so neither the base class set-up nor the test body runs.
    if (!tmux_driver::have_tmux()) GTEST_SKIP() << "tmux missing";
    TypefaceWorld::SetUp();
    utils = lib / "ZB" / "UTILS";
    type = lib / "ZB" / "2D" / "TYPE";
    fs::create_directories(utils);
    // TYPE itself is left out here: the first-install tests need a disk without a library.
    fs::create_directories(lib / "ZB" / "2D");
    fs::copy_file(PROMPT_FILE, utils / "FACEDESK.DAT");
  }
  std::string environment() const {
    // The values hold semicolons and backslashes, which the shell would otherwise interpret, so
    // each is quoted before it goes into the script.
    return "ZB_DRIVES=" + quote("C=" + lib.string() + ";A=" + disk.string()) +
           " ZB_CWD_C=" + quote("\\ZB\\UTILS") + " ZB_DRIVE=C";
  }
  void new_library() {
    fs::create_directories(type);
    write_host_file(type / "if.fnt", {});
  }
  std::vector<TypefaceRecord> library_records() {
    uint32_t count = 0;
    // The first call passes no buffer and only learns the count; the second fills a vector of that
    // size. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(list_library_typefaces("C:\\ZB\\2D\\TYPE", count, nullptr), 0);
    std::vector<TypefaceRecord> records(count);
    if (count != 0) {
      EXPECT_EQ(list_library_typefaces("C:\\ZB\\2D\\TYPE", count, records.data()), 0);
    }
    return records;
  }
  FixtureFont named(uint32_t typeface, const std::string& name) {
    FixtureFont f = fixture_font(typeface);
    f.typeface_name = name;
    return f;
  }
};

TEST_F(FacedeskTmuxTest, AddsFromAVendorDiskette) {
  new_library();
  FixtureFont second = named(77, "Other Face");
  second.complement = 3;
  write_diskette(disk, {named(5130, "Test Serif"), second});
  Pane pane(root, environment(), "/l a:");
  ASSERT_TRUE(pane.wait_for("Insert the Intellifont font diskette")) << pane.screen();
  EXPECT_NE(pane.screen().find("ZEMBRIK MAKO"), std::string::npos) << pane.screen();
  pane.enter();
  // The leading newline ties the match to the start of a screen line.
  ASSERT_TRUE(pane.wait_for("\nNumber to add")) << pane.screen();
  std::string list = pane.screen();
  EXPECT_NE(list.find("\n 1.  5130  Test Serif"), std::string::npos) << list;
  EXPECT_NE(list.find("\n 2.  77  Other Face"), std::string::npos) << list;
  pane.type("99");
  pane.enter();  // beyond the list: asked again
  // This answer takes every listed typeface and also ends the program: EXIT=0 follows without
  // another key.
  pane.type("a");
  pane.enter();
  ASSERT_TRUE(pane.wait_for("EXIT=0")) << pane.screen();
  std::vector<TypefaceRecord> records = library_records();
  ASSERT_EQ(records.size(), 2u);
  // The diskette menu showed 5130 first, but the library lists Other Face first.
  EXPECT_STREQ(records[0].name, "Other Face");
  EXPECT_STREQ(records[1].name, "Test Serif");
  EXPECT_STREQ(records[1].path, "C:\\ZB\\2D\\TYPE\\5130.typ");
  EXPECT_TRUE(walk_typ(read_host_file(type / "5130.typ")).errors.empty());
  EXPECT_TRUE(walk_typ(read_host_file(type / "77.typ")).errors.empty());
}

TEST_F(FacedeskTmuxTest, DeletesFromTheLibrary) {
  new_library();
  // Alpha has the higher number, so finding it as item 1 shows that the list does not follow
  // typeface numbers. The library is filled by direct calls, with the diskette rewritten for each
  // typeface.
  for (auto [number, name] : {std::pair<uint32_t, const char*>{30, "Alpha"}, {20, "Beta"}}) {
    write_diskette(disk, {named(number, name)});
    TypefaceRecord record;
    record.typeface = number;
    record.complement = 1;
    std::strcpy(record.name, name);
    std::strcpy(record.path, "A:");
    ASSERT_EQ(add_typeface(record, "C:\\ZB\\2D\\TYPE", "C:\\ZB\\2D\\TYPE"), 0);
  }
  Pane pane(root, environment(), "/D");
  ASSERT_TRUE(pane.wait_for("Number to delete")) << pane.screen();
  EXPECT_NE(pane.screen().find(" 1.  30  Alpha"), std::string::npos);
  // The answer is the position in the list, not typeface number 30. Beta then moves up to position
  // 1.
  pane.type("1");
  pane.enter();
  ASSERT_TRUE(pane.wait_for(" 1.  20  Beta")) << pane.screen();
  EXPECT_EQ(pane.screen().find("Alpha"), std::string::npos);
  pane.type("0");
  pane.enter();
  ASSERT_TRUE(pane.wait_for("EXIT=0")) << pane.screen();
  std::vector<TypefaceRecord> records = library_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_STREQ(records[0].name, "Beta");
  EXPECT_FALSE(fs::exists(type / "30.typ"));
}

TEST_F(FacedeskTmuxTest, FirstInstallCopiesBaseFilesAndEveryReadyBuiltTypeface) {
  // Ready-built files made by the loader, then the base files.
  fs::path build = root / "build";
  fs::create_directories(build);
  // Drive 1 is B:, mapped for this process only. The program in the pane gets just C and A from
  // its environment.
  dos_map_drive(1, build.string());
  for (auto [number, name] : {std::pair<uint32_t, const char*>{30, "Alpha"}, {40, "Beta"}}) {
    write_diskette(build, {named(number, name)});
    // Removes the previous pass's output, so the copy below can only pick up a file made in this
    // pass.
    fs::remove(lib / "MADE.TYP");
    ASSERT_EQ(run_load({"C:\\MADE.TYP", std::to_string(number), "1", "/D=B:\\"}), 0);
    fs::copy_file(lib / "MADE.TYP", disk / (std::to_string(number) + ".TYP"));
  }
  for (const char* base : {"IF.FNT", "HQ3.FNT", "IF.SS", "HQ3UPDT.TYQ", "PLUGIN.TYQ"})
    write_host_file(disk / base, std::string(base) == "IF.FNT" ? Bytes{} : tagged(9, 100));
  Pane pane(root, environment(), "/I A:");
  ASSERT_TRUE(pane.wait_for("Type + and press ENTER")) << pane.screen();
  pane.type("+");
  pane.enter();
  ASSERT_TRUE(pane.wait_for("Insert the base diskette")) << pane.screen();
  pane.enter();
  ASSERT_TRUE(pane.wait_for("EXIT=0")) << pane.screen();
  for (const char* base : {"IF.SS", "HQ3UPDT.TYQ", "PLUGIN.TYQ"})
    EXPECT_EQ(read_host_file(type / base), tagged(9, 100)) << base;
  std::vector<TypefaceRecord> records = library_records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_STREQ(records[0].name, "Alpha");
  // Ready-built files keep their upper-case diskette name, unlike the 5130.typ that adding from a
  // vendor diskette creates.
  EXPECT_STREQ(records[0].path, "C:\\ZB\\2D\\TYPE\\30.TYP");
  EXPECT_EQ(read_host_file(type / "30.TYP"), read_host_file(disk / "30.TYP"));
}

TEST_F(FacedeskTmuxTest, FirstInstallNeedsExactlyOnePlus) {
  for (const char* reply : {"++", "+ "}) {
    Pane pane(root, environment(), "/i a:");
    ASSERT_TRUE(pane.wait_for("Type + and press ENTER")) << pane.screen();
    pane.type(reply);
    pane.enter();
    ASSERT_TRUE(pane.wait_for("EXIT=1")) << reply << "\n" << pane.screen();
    // A refused reply leaves no directory behind, so the second reply starts from the same state
    // as the first.
    EXPECT_FALSE(fs::exists(type)) << reply;
  }
}

TEST_F(FacedeskTmuxTest, AnUnknownSwitchDoesNothing) {
  Pane pane(root, environment(), "/x");
  ASSERT_TRUE(pane.wait_for("EXIT=1")) << pane.screen();
  // With the prompt file gone even a valid switch stops with status 1, after the message has been
  // acknowledged with ENTER.
  fs::remove(utils / "FACEDESK.DAT");
  Pane missing(root / "a", environment(), "/d");
  ASSERT_TRUE(missing.wait_for("FACEDESK.DAT not found.  Press ENTER.")) << missing.screen();
  missing.enter();
  ASSERT_TRUE(missing.wait_for("EXIT=1")) << missing.screen();
}

}  // namespace

namespace {

TEST_F(FacedeskTmuxTest, MainMenuListsAndChangesTheDrive) {
  new_library();
  write_diskette(disk, {named(30, "Alpha")});
  TypefaceRecord record;
  record.typeface = 30;
  record.complement = 1;
  std::strcpy(record.name, "Alpha");
  std::strcpy(record.path, "A:");
  ASSERT_EQ(add_typeface(record, "C:\\ZB\\2D\\TYPE", "C:\\ZB\\2D\\TYPE"), 0);
  Pane pane(root, environment(), "");
  ASSERT_TRUE(pane.wait_for("Choose 0 to 6")) << pane.screen();
  EXPECT_NE(pane.screen().find("Library directory: C:\\ZB\\2D\\TYPE"), std::string::npos);
  // Menu keys act at once, without ENTER, unlike the numbered lists.
  pane.type("5");
  ASSERT_TRUE(pane.wait_for("Drive A or B")) << pane.screen();
  pane.type("b");
  ASSERT_TRUE(pane.wait_for("Source drive: B:")) << pane.screen();
  pane.type("1");
  ASSERT_TRUE(pane.wait_for("Press ENTER to return")) << pane.screen();
  // Alpha is still listed with B: as the source drive, since this list comes from the library on
  // C:.
  EXPECT_NE(pane.screen().find(" 1.  30  Alpha"), std::string::npos) << pane.screen();
  pane.enter();
  ASSERT_TRUE(pane.wait_for("Choose 0 to 6")) << pane.screen();
  pane.type("0");
  ASSERT_TRUE(pane.wait_for("EXIT=0")) << pane.screen();
}

}  // namespace

namespace {

// INSTALL's way in: the command processor runs UTILS\FACEDESK.EXE.
TEST_F(FacedeskTmuxTest, StartedAsInstallStartsIt) {
  new_library();
  write_diskette(disk, {named(5130, "Test Serif")});
  // An empty file under that name is enough for the prompts below to appear.
  write_host_file(utils / "FACEDESK.EXE", {});
  Pane pane(root, environment(), "/c " + quote("C:\\ZB\\UTILS\\FACEDESK.EXE") + " /L A:",
            COMMAND_PATH);
  ASSERT_TRUE(pane.wait_for("Insert the Intellifont font diskette")) << pane.screen();
  pane.enter();
  ASSERT_TRUE(pane.wait_for("Number to add")) << pane.screen();
  // Adding by number returns to the prompt, so 0 is needed to finish.
  pane.type("1");
  pane.enter();
  ASSERT_TRUE(pane.wait_for("Number to add")) << pane.screen();
  pane.type("0");
  pane.enter();
  ASSERT_TRUE(pane.wait_for("EXIT=0")) << pane.screen();
  ASSERT_EQ(library_records().size(), 1u);
  EXPECT_TRUE(fs::exists(utils / "loader.tmp"));
}

}  // namespace
