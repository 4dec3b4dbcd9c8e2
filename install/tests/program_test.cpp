// INSTALL's start and end, run in this process on the headless console:
// each way out with its exit code and the exact bytes on standard output
// and standard error, and the typeface step of a completed installation.
#include <fcntl.h>
#include <unistd.h>

#include "host/console/console.h"
#include "install/install_config_file.h"
#include "install/tests/install_fixture.h"
#include "install/install_part_table.h"
#include "install/install_program.h"
#include "install/install_state.h"
#include "textui/textui.h"

namespace {

constexpr uint16_t ENTER = 0x1C0D, ESC = 0x011B;

// What the program wrote on file descriptors 1 and 2 while `run` ran.
struct Captured {
  int code = -1;
  std::string out, err;
};

template <class Run>
Captured capture(const std::string& dir, Run run) {
  Captured c;
  fflush(stdout);
  fflush(stderr);
  const int saved_out = dup(1), saved_err = dup(2);
  const std::string out_path = dir + "/stdout", err_path = dir + "/stderr";
  int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);
  c.code = run();
  fflush(stdout);
  fflush(stderr);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
  std::ifstream o(out_path, std::ios::binary), e(err_path, std::ios::binary);
  std::stringstream so, se;
  so << o.rdbuf();
  se << e.rdbuf();
  c.out = so.str();
  c.err = se.str();
  return c;
}

std::string source_file(const std::string& rel) {
  std::ifstream in(std::string(INSTALL_SOURCE_DIR) + "/dist/" + rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Program : InstallDrives {
  void SetUp() override {
    InstallDrives::SetUp();
    std::filesystem::create_directories(host("b"));
    write_host("b/INSTALL.EXE", "MZ stub");
  }
  void TearDown() override {
    textui_exit();
    if (console_is_open()) console_close();
    console_script_clear();
    part_table[2].selected = 0;
    InstallDrives::TearDown();
  }
  // The disk of a first installation, with the parts asked for.
  void disk(bool inst_dat, bool english_dir, bool install_dat) {
    if (inst_dat) write_host("b/INST.DAT", source_file("INST.DAT"));
    if (english_dir) std::filesystem::create_directories(host("b/ENGLISH"));
    if (install_dat) write_host("b/ENGLISH/INSTALL.DAT", source_file("ENGLISH/INSTALL.DAT"));
  }
  // The installed copy in C:\ZB\UTILS.
  void installed_copy() {
    write_host("c/ZB/UTILS/INSTALL.EXE", "MZ stub");
    write_host("c/ZB/UTILS/INSTALL.CFG", "; file\r\n; description\r\n; last update\r\n\r\n\r\nlanguage=english\r\n");
    write_host("c/ZB/UTILS/INST.DAT", source_file("INST.DAT"));
    write_host("c/ZB/UTILS/INSTALL.DAT", source_file("ENGLISH/INSTALL.DAT"));
  }
  Captured run_program(const std::string& program, std::initializer_list<uint16_t> keys) {
    start_as(program);
    EXPECT_EQ(console_open(CONSOLE_HEADLESS), CONSOLE_OK);
    for (uint16_t k : keys) console_script_key(k);
    return capture(root, [] { return install_main(); });
  }
};

}  // namespace

// The start-up table: each way out, its exit code and its bytes.
TEST_F(Program, StartUpTable) {
  struct Case {
    const char* name;
    bool inst_dat, english_dir, install_dat;
    std::vector<uint16_t> keys;
    int code;
    const char* err;
  } cases[] = {
      {"no language directory", true, false, false, {}, 1, "\n\bERROR WHILE READING INSTALL KONFIGURATION"},
      {"INST.DAT missing", false, true, true, {}, 1, "\n\bERROR WHILE READING DATFILE"},
      {"language choice cancelled", true, true, true, {ESC, ENTER}, 0, ""},
      {"INSTALL.DAT missing", true, true, false, {ENTER}, 1, "\n\bERROR WHILE READING DATFILE"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(host("b"));
    write_host("b/INSTALL.EXE", "MZ stub");
    disk(c.inst_dat, c.english_dir, c.install_dat);
    start_as("B:\\INSTALL.EXE");
    ASSERT_EQ(console_open(CONSOLE_HEADLESS), CONSOLE_OK);
    for (uint16_t k : c.keys) console_script_key(k);
    Captured got = capture(root, [] { return install_main(); });
    EXPECT_EQ(got.code, c.code) << c.name;
    EXPECT_EQ(got.err, c.err) << c.name;
    EXPECT_EQ(got.out, "") << c.name;
    EXPECT_FALSE(console_script_pending()) << c.name;
    EXPECT_FALSE(textui_running()) << c.name;  // the screen was given back
    console_script_clear();
  }
}

// Configuration mode without ZB.CFG: the menu runs on the defaults, Exit
// and yes end it, and nothing is printed.
TEST_F(Program, ConfigurationModeWithoutZbCfg) {
  installed_copy();
  Captured got = run_program("C:\\ZB\\UTILS\\INSTALL.EXE", {'x', ENTER});
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, "");
  EXPECT_FALSE(console_script_pending());
  EXPECT_EQ(console_script_exhausted_count(), 0);
  EXPECT_EQ(the_config.base_dir, "C:\\ZB");
  EXPECT_FALSE(host_exists("c/ZB/ZB.CFG"));  // read, never written here
}

namespace {

// FACEDESK as a logging stand-in: its command line goes to a file.
struct Finish : Program {
  std::string log;
  void SetUp() override {
    Program::SetUp();
    log = host("facedesk.log");
    write_host("c/ZB/UTILS/FACEDESK.EXE", "#!/bin/sh\necho \"$0 $*\" >> " + log + "\n");
    std::filesystem::permissions(host("c/ZB/UTILS/FACEDESK.EXE"), std::filesystem::perms::owner_all);
  }
  // finish_program after a run in the given state.
  Captured finish(bool first_install, bool pending, bool two_d) {
    console_open(CONSOLE_HEADLESS);
    install_startup();
    main_texts.load(std::string("C:\\TEXTS.DAT"));
    the_install_state.first_install = first_install ? 1 : 0;
    the_install_state.install_pending = pending ? 1 : 0;
    the_install_state.source_drive = 'B';
    the_config.setBaseDirectory("C:\\ZB");
    part_table[2].selected = two_d ? 1 : 0;  // the 2D part
    return capture(root, [] {
      finish_program();
      return 0;
    });
  }
};

}  // namespace

TEST_F(Finish, TypefacesOnlyAfterACompletedFirstInstallationWithThe2DPart) {
  write_host("c/TEXTS.DAT", "355Installed.|\r\n356Start with ZB.|\r\n");
  start_as("B:\\INSTALL.EXE");
  struct Case {
    bool first, pending, two_d;
    bool runs;
  } cases[] = {
      {true, false, true, true},    // completed with the 2D part
      {true, true, true, false},    // cancelled inside the sequence
      {true, false, false, false},  // completed without the 2D part
      {false, false, true, false},  // configuration mode: never
  };
  for (const Case& c : cases) {
    std::filesystem::remove(log);
    Captured got = finish(c.first, c.pending, c.two_d);
    // a script's $0 is its host path: the file of C:\ZB\UTILS\FACEDESK.EXE
    const std::string args = c.runs ? host("c/ZB/UTILS/FACEDESK.EXE") + " /I B:\n" : "";
    EXPECT_EQ(read_host("facedesk.log"), args) << c.first << c.pending << c.two_d;
    EXPECT_EQ(got.out, c.runs ? "Installed.\nStart with ZB.\n" : "");
    EXPECT_EQ(got.err, "");
    EXPECT_FALSE(textui_running());
  }
}

TEST_F(Finish, MissingFacedeskStillPrintsTheClosingTexts) {
  write_host("c/TEXTS.DAT", "355Installed.|\r\n356Start with ZB.|\r\n");
  std::filesystem::remove(host("c/ZB/UTILS/FACEDESK.EXE"));
  start_as("B:\\INSTALL.EXE");
  Captured got = finish(true, false, true);
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_EQ(got.out, "Installed.\nStart with ZB.\n");
}

// The UTILS path stays one word of the command line, or nothing runs.
TEST(FacedeskCommand, PathStaysOneWord) {
  EXPECT_EQ(facedesk_command("C:\\ZB\\UTILS", 'A'), "C:\\ZB\\UTILS\\FACEDESK.EXE /I A:");
  for (const char* path : {"C:\\MY ZB\\UTILS", "C:\\ZB\\UTILS>NUL", "C:\\\"ZB\\UTILS", "C:\\ZB|X\\UTILS", "C:\\ZB\tX"})
    EXPECT_EQ(facedesk_command(path, 'A'), "") << path;
}
