// The typeface commands with a logging stand-in for FACEDESK.EXE in UTILS.
#include "install/tests/extras_fixture.h"
#include "install/install_menu_command.h"
#include "install/install_typeface_launcher.h"

namespace {

// Each test gets a shell script in the place of FACEDESK.EXE. It appends the host path it was
// started by and its arguments to the log, so the log shows what really ran and in which order.
struct Typefaces : ExtrasWorld {
  void SetUp() override {
    ExtrasWorld::SetUp();
    write_host("c/ZB/UTILS/FACEDESK.EXE", "#!/bin/sh\necho \"$0 $*\" >> '" + log_path + "'\nexit 3\n");
    ::chmod(host("c/ZB/UTILS/FACEDESK.EXE").c_str(), 0755);
  }
  // Returns the whole log, not just the line of this run, so a test that calls it twice has to
  // remove the log in between. The command line comes back through the parameter, and an empty one
  // is not run.
  std::string ran(uint8_t mode, std::string& command_line) {
    TypefaceLauncher launcher;
    launcher.mode = mode;
    command_line = launcher.command();
    if (!command_line.empty()) the_system_service.runCommand(command_line);
    return log();
  }
};

}  // namespace

TEST_F(Typefaces, CommandLinesOfAddAndDelete) {
  std::string line;
  keys({K_ENTER});   // drive A:, the one floppy drive
  EXPECT_EQ(ran(TypefaceLauncher::ADD_TYPEFACES, line), host("c/ZB/UTILS/FACEDESK.EXE") + " /L A:\n");
  EXPECT_EQ(line, "C:\\ZB\\UTILS\\FACEDESK.EXE /L A:");
  all_keys_used();
  std::filesystem::remove(log_path);
  // no drive is asked for: no key is read
  EXPECT_EQ(ran(TypefaceLauncher::DELETE_TYPEFACES, line), host("c/ZB/UTILS/FACEDESK.EXE") + " /D\n");
  EXPECT_EQ(line, "C:\\ZB\\UTILS\\FACEDESK.EXE /D");
  all_keys_used();
}

TEST_F(Typefaces, TheMenuCommandsRunIt) {
  // One key serves both actions: adding asks for the drive, deleting reads nothing.
  keys({K_ENTER});
  add_typefaces_action();
  delete_typefaces_action();
  all_keys_used();
  EXPECT_EQ(log(), host("c/ZB/UTILS/FACEDESK.EXE") + " /L A:\n" + host("c/ZB/UTILS/FACEDESK.EXE") + " /D\n");
}

TEST_F(Typefaces, CancelledDriveRunsNothing) {
  keys({K_ESC, K_ENTER});
  // Starts non-empty so that the check below proves the launcher returned an empty command.
  std::string line = "x";
  EXPECT_EQ(ran(TypefaceLauncher::ADD_TYPEFACES, line), "");
  EXPECT_EQ(line, "");
  all_keys_used();
}

// Without FACEDESK.EXE nothing happens and nothing is shown.
TEST_F(Typefaces, MissingFacedeskDoesNothing) {
  std::filesystem::remove(host("c/ZB/UTILS/FACEDESK.EXE"));
  const Screen before = screen_now();
  record_screens();
  add_typefaces_action();
  delete_typefaces_action();
  EXPECT_TRUE(shown_screens().empty());
  EXPECT_EQ(screen_now(), before);
  all_keys_used();
  EXPECT_FALSE(host_exists("c/STANDIN.LOG"));
}
