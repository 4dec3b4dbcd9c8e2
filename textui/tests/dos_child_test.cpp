// Child programs run directly and through the command processor: exit
// codes, command tails, the screen, and the hooks around the command.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "host/console/console.h"
#include "host/testing/tmux_session.h"
#include "textui/tests/temp_drives.h"
#include "textui/textui.h"
#include "textui/textui_dos.h"

namespace {

// A stand-in child: notes its words one a line in STUB.ARG, says something
// on its standard output and ends with 3.
const char* const STUB = "#!/bin/sh\nprintf '%s\\n' \"$@\" > STUB.ARG\necho stub-on-stdout\nexit 3\n";

// What the child hook saw: whether the keyboard and the error handler were installed at that
// moment, and how often it has run since SetUp.
struct Hooks {
  bool keyboard, handler;
  int calls = 0;
};
// Global because the hook takes no arguments and returns nothing, so it has no other place to
// leave its findings.
Hooks seen_by_child;
void note_hooks() {
  seen_by_child.keyboard = the_keyboard.installed();
  seen_by_child.handler = the_error_handler.installed();
  ++seen_by_child.calls;
}

// Runs the library without a terminal, with an executable STUB.EXE in the root of C:. The stub is
// a shell script, so it needs the execute bit as well as the name.
struct ChildPrograms : TempDrives {
  void SetUp() override {
    TempDrives::SetUp();
    write_host("c/STUB.EXE", STUB);
    ::chmod(host("c/STUB.EXE").c_str(), 0755);
    textui_init(CONSOLE_HEADLESS);
    seen_by_child = {};
  }
  void TearDown() override {
    // The hooks go first, so that none is left registered for the next test; the library ends
    // before its drives are removed.
    console_set_child_hooks(nullptr, nullptr);
    textui_exit();
    TempDrives::TearDown();
  }
};

}  // namespace

TEST_F(ChildPrograms, ExitCodesAndCommandTails) {
  // The flag chooses between the command processor and a direct start; words is what STUB.ARG
  // should hold, one argument a line. Quotes join "two words" into one argument, while ; $ | and
  // backquotes reach the child as plain characters, also through the command processor.
  struct Case { bool command; const char* what; const char* argument; const char* words; } cases[] = {
      {false, "C:\\STUB.EXE", "", ""},
      {false, "C:\\STUB.EXE", "x /c  \"two words\" a;b $HOME |c", "x\n/c\ntwo words\na;b\n$HOME\n|c\n"},
      {true, "C:\\STUB.EXE a;b $HOME |c `x` > NUL", "", "a;b\n$HOME\n|c\n`x`\n"},
      {true, "stub > NUL", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // Without this, a child that never ran could pass on the file of the case before.
    std::filesystem::remove(host("c/STUB.ARG"), ec);
    testing::internal::CaptureStdout();
    int result = c.command ? the_system_service.runCommand(c.what) : the_system_service.runProgram(c.what, c.argument);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 3);
    // The stub's printf writes one line end even when it has no arguments, so an empty list reads
    // back as a single newline.
    EXPECT_EQ(read_host("c/STUB.ARG"), std::string(c.words).empty() ? "\n" : c.words);
    // "> NUL" holds the child's output back
    EXPECT_EQ(out.find("stub-on-stdout") != std::string::npos, !c.command) << out;
  }
}

TEST_F(ChildPrograms, MissingProgramIsMinusOne) {
  EXPECT_EQ(the_system_service.runProgram("C:\\NOPE.EXE", ""), -1);
  // Neither the directory nor the program exists, and the name has no extension; the answer is
  // still -1.
  EXPECT_EQ(the_system_service.runProgram("C:\\ZB\\UTILS\\LHA", "x /c /m1 A:\\X.LZH C:\\ZB\\ *.*"), -1);
  testing::internal::CaptureStdout();
  // Here the command processor itself starts and reports the failure, so only a result other than
  // 0 is expected, not -1.
  EXPECT_NE(the_system_service.runCommand("NOPE > NUL"), 0);
  testing::internal::GetCapturedStdout();
}

TEST_F(ChildPrograms, HooksAreTakenAwayOnlyAroundACommand) {
  // Without these two checks the "not installed" results below could hold for a library that never
  // installed anything.
  ASSERT_TRUE(the_keyboard.installed());
  ASSERT_TRUE(the_error_handler.installed());
  console_set_child_hooks(note_hooks, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(the_system_service.runCommand("STUB"), 3);
  ASSERT_EQ(seen_by_child.calls, 1);
  EXPECT_FALSE(seen_by_child.keyboard);
  EXPECT_FALSE(seen_by_child.handler);
  EXPECT_TRUE(the_keyboard.installed());
  EXPECT_TRUE(the_error_handler.installed());

  // A program started directly runs the hook too, but keyboard and error handler stay installed
  // around it.
  EXPECT_EQ(the_system_service.runProgram("C:\\STUB.EXE", ""), 3);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(seen_by_child.calls, 2);
  EXPECT_TRUE(seen_by_child.keyboard);
  EXPECT_TRUE(seen_by_child.handler);
}

TEST_F(ChildPrograms, TheCellBufferIsTheSameAfterwards) {
  // a child that draws into the cell buffer from the hook stands for one
  // that wrote over the screen
  const uint16_t columns = the_screen.columns(), rows = the_screen.rows();
  // Letter and attribute depend on the position, so cells that come back shifted or in one colour
  // would differ from the saved ones.
  for (uint16_t row = 0; row < rows; ++row)
    for (uint16_t column = 0; column < columns; ++column)
      the_screen.putCells(column, row, static_cast<uint8_t>('A' + (column + row) % 26),
                          static_cast<uint8_t>(0x10 + row), 1);
  // Two bytes a cell, character and attribute. The corners given to saveRect are inclusive, hence
  // the minus one.
  std::vector<uint8_t> before(columns * rows * 2u), after(before.size());
  the_screen.saveRect(0, 0, columns - 1, rows - 1, before.data());
  // The hook stays registered for both runs below, so the direct start has to restore the cells as
  // well.
  console_set_child_hooks([] { the_screen.fillRect(0, 0, 79, 24, '#', 0x4F); }, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(the_system_service.runCommand("STUB"), 3);
  the_screen.saveRect(0, 0, columns - 1, rows - 1, after.data());
  EXPECT_EQ(after, before);
  EXPECT_EQ(the_system_service.runProgram("C:\\STUB.EXE", ""), 3);
  testing::internal::GetCapturedStdout();
  the_screen.saveRect(0, 0, columns - 1, rows - 1, after.data());
  EXPECT_EQ(after, before);
}

// --- In a real terminal -----------------------------------------------------

namespace {

using tmux_driver::output_of;
using tmux_driver::shell_quote;

// A terminal of 80 by 25 under a tmux server of its own. The socket lies in a fresh temporary
// directory, which keeps the test apart from any tmux the user has running.
struct Pane {
  std::string directory, socket;
  explicit Pane(const std::string& script) {
    char pattern[] = "/tmp/textui_child_XXXXXX";
    if (!::mkdtemp(pattern)) return;
    directory = pattern;
    socket = directory + "/tmux.sock";
    // Quoted twice: the script passes through the shell that starts tmux and then through the one
    // tmux starts for the pane. The null configuration keeps personal settings out.
    tmux("-f /dev/null new-session -d -s t -x 80 -y 25 " + shell_quote("sh -c " + shell_quote(script)));
  }
  ~Pane() {
    // The server is stopped before its socket is deleted; afterwards it could no longer be reached
    // by that path.
    tmux("kill-server");
    std::error_code ec;
    std::filesystem::remove_all(directory, ec);
  }
  // TMUX is removed from the environment in case the tests themselves run inside tmux. Error text
  // is thrown away, so a failed call reads as empty output.
  std::string tmux(const std::string& arguments) const {
    return output_of("env -u TMUX tmux -S " + shell_quote(socket) + " " + arguments + " 2>/dev/null");
  }
  std::string capture() const { return tmux("capture-pane -p -t t"); }
  // Looks every 20 ms, 400 times with the default. Only the sleeps are counted, so the real wait
  // is longer by the time the captures take.
  bool wait_for(const std::string& text, int ms = 8000) const {
    for (int waited = 0; waited < ms; waited += 20) {
      if (capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

// Only the drives are needed here, since the library runs inside the demo process and not in the
// test.
struct ChildInTerminal : TempDrives {};

}  // namespace

TEST_F(ChildInTerminal, KeysAndMouseWorkAgainAfterTheChild) {
  if (!tmux_driver::have_tmux()) GTEST_SKIP() << "no tmux";
  write_host("c/STUB.EXE", "#!/bin/sh\necho CHILD-WAS-HERE\nexit 3\n");
  ::chmod(host("c/STUB.EXE").c_str(), 0755);
  for (const char* mode : {"command", "program"}) {
    SCOPED_TRACE(mode);
    // The demo gets the temporary C: through its environment. The echo shows its exit code, and
    // the sleep keeps the pane open long enough to be captured.
    Pane pane("ZB_DRIVES=" + shell_quote("C=" + host("c")) + " ZB_DRIVE=C " + TUIDEMO_PATH + " " + mode +
              " 'C:\\STUB.EXE'; echo EXIT=$?; sleep 600");
    ASSERT_TRUE(pane.wait_for("result 3")) << pane.capture();
    std::string screen = pane.capture();
    // The child's output must be gone and the demo's own screen back.
    EXPECT_EQ(screen.find("CHILD-WAS-HERE"), std::string::npos) << screen;
    EXPECT_NE(screen.find(std::string("textui ") + mode + " demo"), std::string::npos) << screen;
    pane.tmux("send-keys -t t a");
    EXPECT_TRUE(pane.wait_for("event 2 code 0061")) << pane.capture();
    // Mouse reports count from 1, so column 11, row 6 arrives as 10,5. The capital M is the press
    // and the small m the release, which gives the two events below.
    pane.tmux("send-keys -t t -l " + shell_quote("\x1b[<0;11;6M\x1b[<0;11;6m"));
    EXPECT_TRUE(pane.wait_for("event 1 code 0001 at 10,5")) << pane.capture();
    EXPECT_TRUE(pane.wait_for("event 1 code 0004 at 10,5")) << pane.capture();
    // Escape ends the demo, and the shell then prints its exit code.
    pane.tmux("send-keys -t t Escape");
    EXPECT_TRUE(pane.wait_for("EXIT=0")) << pane.capture();
  }
}
