// INSTALL in a real terminal: tmux runs the sample suite from its run
// command and the distribution disk through our command processor; keys go
// in through send-keys, the screen comes back through capture-pane.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "install/tests/install_tmux.h"

namespace fs = std::filesystem;

namespace {

using install_tmux::read_file;

struct InstallInTmux : install_tmux::InstallTmuxTest {
  void SetUp() override { make_root("install_tmux", 10000); }
  // The sample suite as the README starts it, in a tree of our own.
  void start_suite() {
    const std::string command = "ZB_SUITE=" + root + "/suite " + SUITE_SH + " " + BUILD_DIR + "; echo $? > " + root +
                                "/rc; sleep 60";
    ASSERT_EQ(new_session(command), 0);
  }
};

}  // namespace

TEST_F(InstallInTmux, FromZbMenuEditConfigSysAndExit) {
  start_suite();
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  const std::string c = root + "/suite/C";
  const std::string old_config = read_file(c + "/CONFIG.SYS");
  ASSERT_FALSE(old_config.empty());

  // 1. I: INSTALL's title and menu bar; each pull-down opens
  send("i");
  ASSERT_TRUE(wait_for("ZEMBRIK INSTALL 9.0")) << screen();
  ASSERT_TRUE(wait_for(" Install  Configure  System  Exit")) << screen();
  struct PullDown {
    const char* key;
    const char* first;
    const char* last;
  } pull_downs[] = {{"i", "Parts of the suite", "Delete typefaces"},
                    {"c", "Drivers", "Drivers elsewhere"},
                    {"s", "System information", "Support file"}};
  for (const PullDown& p : pull_downs) {
    send(p.key);
    EXPECT_TRUE(wait_for(p.first)) << p.key << "\n" << screen();
    EXPECT_TRUE(wait_for(p.last)) << p.key << "\n" << screen();
    send("Escape");
    EXPECT_TRUE(gone(p.last)) << p.key << "\n" << screen();
  }

  // 2. Edit C:\CONFIG.SYS and save: the old bytes are in CONFIG.BAC
  send("s");
  ASSERT_TRUE(wait_for("Edit CONFIG.SYS")) << screen();
  send("c");
  ASSERT_TRUE(wait_for("C:\\CONFIG.SYS")) << screen();
  ASSERT_TRUE(wait_for("FILES=30")) << screen();
  send("Escape");  // to the edit button
  ASSERT_TRUE(wait_for("\u25ba Edit \u25c4")) << screen();
  send("Enter");   // into the text
  send("X");
  ASSERT_TRUE(wait_for("XFILES=30")) << screen();
  send("Escape");
  ASSERT_TRUE(wait_for("\u25ba Edit \u25c4")) << screen();
  send("s");
  ASSERT_TRUE(gone("XFILES=30")) << screen();
  ASSERT_TRUE(wait_for_file(c + "/CONFIG.BAC"));
  EXPECT_EQ(read_file(c + "/CONFIG.BAC"), old_config);
  EXPECT_EQ(read_file(c + "/CONFIG.SYS"), "X" + old_config);

  // 3. Exit, No: back on the menu bar. Exit, Yes: ZB_MENU again
  send("x");
  ASSERT_TRUE(wait_for("Do you really want to cancel?")) << screen();
  send("n");
  ASSERT_TRUE(gone("Do you really want to cancel?")) << screen();
  EXPECT_NE(screen().find(" Install  Configure  System  Exit"), std::string::npos) << screen();
  send("s");
  EXPECT_TRUE(wait_for("System information")) << screen();  // the menu still answers
  send("Escape");
  ASSERT_TRUE(gone("Memory report")) << screen();
  send("x");
  ASSERT_TRUE(wait_for("Do you really want to cancel?")) << screen();
  send("y");
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  const std::string shown = screen();
  EXPECT_EQ(shown.find("ZEMBRIK INSTALL"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("installed"), std::string::npos) << shown;
}

// A first installation from the disk in B:, a german country code: the
// language dialog opens on german, and cancel ends it with exit code 0.
TEST_F(InstallInTmux, FirstInstallationOpensOnTheLanguageOfTheCountry) {
  const std::string disk = root + "/B";
  ASSERT_EQ(std::system(("sh " + std::string(MAKE_DIST) + " " + disk).c_str()), 0);
  fs::create_directories(root + "/C");
  const std::string bin = std::string(BUILD_DIR) + "/bin";
  // (new_session puts the command in single quotes)
  const std::string command = "cd " + root + "/C && ZB_DRIVES=\"C=" + root + "/C;B=" + disk +
                              "\" ZB_WRITE_PROTECT=B ZB_COUNTRY=49 ZB_BIN=" + bin + " " + bin +
                              "/command /c \"B:\\INSTALL.EXE\" 2> " + root + "/err; echo $? > " + root +
                              "/rc; sleep 60";
  ASSERT_EQ(new_session(command), 0);
  ASSERT_TRUE(wait_for("german")) << screen();
  ASSERT_TRUE(wait_for("\u2022 german") || wait_for("(\u2022) german")) << screen();
  EXPECT_NE(screen().find("english"), std::string::npos);
  EXPECT_NE(screen().find("ZEMBRIK INSTALL 9.0"), std::string::npos);
  send("Escape");
  ASSERT_TRUE(wait_for("\u25ba Cancel \u25c4")) << screen();
  send("Enter");
  EXPECT_EQ(exit_code_in(root + "/rc"), 0) << screen();
  EXPECT_EQ(read_file(root + "/err"), "");
}
