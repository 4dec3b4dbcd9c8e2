// The system, support, add-on and typeface commands in a real terminal:
// tmux runs the sample suite, or the tree a first installation made, INSTALL
// comes from ZB_MENU's Install button, and the real FACEDESK and our
// archiver stand-in run under it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "install/tests/install_tmux.h"
#include "install/tests/parts/lha_tree_compare.h"

namespace fs = std::filesystem;

namespace {

using install_tmux::read_file;

// The screen without its status line (the last row).
std::string without_status(const std::string& screen) {
  size_t end = screen.find_last_not_of('\n');
  size_t last = end == std::string::npos ? std::string::npos : screen.rfind('\n', end);
  return last == std::string::npos ? screen : screen.substr(0, last);
}

struct ExtrasInTmux : install_tmux::InstallTmuxTest {
  void SetUp() override {
    if (!tmux_driver::output_of("command -v lhasa").size()) GTEST_SKIP() << "lhasa is not installed";
    make_root("extras_tmux", 10000);
  }
  // The screen once it has stopped changing for a moment.
  std::string settled() const {
    std::string last = screen();
    for (int waited = 0; waited < wait_ms; waited += 100) {
      tmux_driver::pause_ms(100);
      std::string now = screen();
      if (now == last) return now;
      last = now;
    }
    return last;
  }
  void type(const std::string& text) const { send(tmux_driver::shell_quote(text)); }

  // From INSTALL's menu: System information, then the support file into A:\ .
  void system_information_and_support_file(const std::string& suite, const std::string& menu) {
    send("s");
    ASSERT_TRUE(wait_for("Memory report")) << screen();
    send("s");
    ASSERT_TRUE(wait_for("[x] Numeric coprocessor")) << screen();
    const std::string shown = screen();
    EXPECT_NE(shown.find("Serial ports    : 0"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Parallel ports  : 1"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Expanded   : -"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Total            Free"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" C:  "), std::string::npos) << shown;
    send("Enter");
    ASSERT_TRUE(gone("Numeric coprocessor")) << screen();
    EXPECT_EQ(without_status(settled()), menu);

    send("s");
    ASSERT_TRUE(wait_for("Support file")) << screen();
    send("u");
    ASSERT_TRUE(wait_for("Write the support file into this directory:")) << screen();
    type("A:\\");
    send("Enter");
    send("Enter");
    ASSERT_TRUE(wait_for("Support file written: A:\\MAKOSUPP.TXT")) << screen();
    send("Enter");
    ASSERT_TRUE(gone("Support file written")) << screen();
    EXPECT_EQ(without_status(settled()), menu);
    const std::string support = read_file(suite + "/A/MAKOSUPP.TXT");
    EXPECT_NE(support.find("; file          : MAKOSUPP.TXT\r\n"), std::string::npos) << support;
    EXPECT_NE(support.find("system information\r\n"), std::string::npos) << support;
    EXPECT_NE(support.find("FILE :    C:\\AUTOEXEC.BAT\r\n"), std::string::npos) << support;
  }

  // The sample add-on from A: into the new directory C:\ZB\SYMBOLS.
  void sample_add_on(const std::string& suite, const std::string& menu) {
    send("i");
    ASSERT_TRUE(wait_for("Add-on package")) << screen();
    send("a");
    ASSERT_TRUE(wait_for("Add-on disk")) << screen();
    send("Enter");
    ASSERT_TRUE(wait_for("Sample symbols: electrical and piping symbols")) << screen();
    send("Enter");
    ASSERT_TRUE(wait_for("Install the add-on into this directory:")) << screen();
    type("C:\\ZB\\SYMBOLS");
    send("Enter");
    send("Enter");
    ASSERT_TRUE(wait_for_file(suite + "/C/ZB/SYMBOLS/SYMBOLS/PIPING.TXT")) << screen();
    ASSERT_TRUE(wait_for("Parts, add-ons and typefaces")) << screen();
    EXPECT_EQ(tree_of(suite + "/C/ZB/SYMBOLS"), lhasa_tree(suite + "/A/ZBSYMBOL.LZH", root + "/ref"));
    EXPECT_EQ(without_status(settled()), menu);
  }
};

constexpr const char* BAR = " Install  Configure  System  Exit";

}  // namespace

TEST_F(ExtrasInTmux, SystemInformationSupportFileAddOnAndTypefaces) {
  const std::string command = "ZB_SUITE=" + root + "/suite " + SUITE_SH + " " + BUILD_DIR + "; echo $? > " + root +
                              "/rc; sleep 60";
  ASSERT_EQ(new_session(command), 0);
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  const std::string suite = root + "/suite";
  send("i");
  ASSERT_TRUE(wait_for(BAR)) << screen();
  const std::string menu = without_status(settled());

  // 1. System information, then the support file into A:\ .
  system_information_and_support_file(suite, menu);
  if (HasFatalFailure()) return;
  // 2. The sample add-on from A: into a new directory.
  sample_add_on(suite, menu);
  if (HasFatalFailure()) return;

  // 3. Typefaces: FACEDESK adds both of the diskette's into the library,
  // then deletes one; its own listing shows the one left.
  std::string before = without_status(settled());
  send("i");
  ASSERT_TRUE(wait_for("Add typefaces")) << screen();
  send("t");
  ASSERT_TRUE(wait_for("Typeface disk")) << screen();
  send("Enter");
  ASSERT_TRUE(wait_for("Insert the Intellifont font diskette")) << screen();
  send("Enter");
  ASSERT_TRUE(wait_for("Number to add, A for all, 0 to finish")) << screen();
  send("A");
  send("Enter");
  ASSERT_TRUE(wait_for(BAR)) << screen();
  // 4. Back in INSTALL's menu: the screen is as it was.
  EXPECT_EQ(without_status(settled()), before);

  send("i");
  ASSERT_TRUE(wait_for("Delete typefaces")) << screen();
  send("d");
  ASSERT_TRUE(wait_for("Number to delete, 0 to finish")) << screen();
  std::string shown = screen();
  EXPECT_NE(shown.find("Sample Sans"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Sample Serif"), std::string::npos) << shown;
  const bool sans_first = shown.find("1.  77  Sample Sans") != std::string::npos;
  send(sans_first ? "1" : "2");
  send("Enter");
  ASSERT_TRUE(gone("Sample Sans")) << screen();
  ASSERT_TRUE(wait_for("1.  5130  Sample Serif")) << screen();
  send("0");
  send("Enter");
  ASSERT_TRUE(wait_for(BAR)) << screen();
  EXPECT_EQ(without_status(settled()), before);
  EXPECT_FALSE(fs::exists(suite + "/C/ZB/2D/TYPE/77.typ"));
  EXPECT_TRUE(fs::exists(suite + "/C/ZB/2D/TYPE/5130.typ"));
}

// The same on the tree a first installation made (the disk in B:, the
// sample add-on on A:): Delete typefaces runs FACEDESK on the library that
// "/I B:" built, and FACEDESK's own listing then lacks the typeface.
TEST_F(ExtrasInTmux, OnTheInstalledTree) {
  const std::string suite = root + "/suite";
  const std::string script = (fs::path(SUITE_SH).parent_path() / "install_suite.sh").string();
  const std::string command =
      "ZB_COUNTRY=1 ZB_SUITE=" + suite + " " + script + " " + BUILD_DIR + "; echo $? > " + root + "/rc; sleep 60";
  ASSERT_EQ(new_session(command), 0);
  walk_first_installation("Use the US sample data?");
  if (HasFatalFailure()) return;
  const std::string zb = suite + "/C/ZB";
  ASSERT_TRUE(fs::exists(zb + "/UTILS/EMMINFO.BAT"));
  ASSERT_TRUE(fs::exists(zb + "/2D/TYPE/5130.TYP"));

  send("i");
  ASSERT_TRUE(wait_for(BAR)) << screen();
  const std::string menu = without_status(settled());
  system_information_and_support_file(suite, menu);
  if (HasFatalFailure()) return;
  sample_add_on(suite, menu);
  if (HasFatalFailure()) return;

  // 3. Delete typefaces: the library's one typeface goes; FACEDESK then
  // finds the library empty and says so.
  send("i");
  ASSERT_TRUE(wait_for("Delete typefaces")) << screen();
  send("d");
  ASSERT_TRUE(wait_for("Number to delete, 0 to finish")) << screen();
  ASSERT_TRUE(wait_for("1.  5130  Sample Serif")) << screen();
  send("1");
  send("Enter");
  ASSERT_TRUE(wait_for("The list cannot be read, is empty or is too long.")) << screen();
  send("Enter");
  // 4. Back in INSTALL's menu: the screen is as it was.
  ASSERT_TRUE(wait_for(BAR)) << screen();
  EXPECT_EQ(without_status(settled()), menu);
  EXPECT_FALSE(fs::exists(zb + "/2D/TYPE/5130.TYP"));

  // FACEDESK's own listing of the library no longer holds it
  ASSERT_EQ(new_session("cd " + zb + "/UTILS && ZB_DRIVES=C=" + suite + "/C ZB_CWD_C=\\\\ZB\\\\UTILS " +
                        BUILD_DIR + "/bin/facedesk; sleep 60"),
            0);
  ASSERT_TRUE(wait_for("List the typefaces in the library")) << screen();
  send("1");
  ASSERT_TRUE(wait_for("Press ENTER")) << screen();
  EXPECT_EQ(screen().find("Sample Serif"), std::string::npos) << screen();
}
