// The first installation in a real terminal, as the README's run command
// starts it: a tree whose C: has no \ZB, the distribution disk in B:
// write-protected, B:\INSTALL.EXE through our command processor, then the
// start loop in the new C:\ZB.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>
#include <sstream>
#include <string>
#include <utility>

#include "install/tests/install_tmux.h"

namespace fs = std::filesystem;

namespace {

using install_tmux::read_file;

struct FirstInstallInTmux : install_tmux::InstallTmuxTest {
  void SetUp() override { make_root("first_install", 15000); }
  // The first installation on a tree whose C: has no \ZB yet, up to ZB_MENU
  // on the installed tree.
  void walk_to_the_menu(const std::string& init_file = "") {
    ASSERT_TRUE(wait_for("Language / Sprache")) << screen();
    EXPECT_FALSE(fs::exists(root + "/suite/C/ZB"));
    walk_first_installation("Use the US sample data?", init_file);
  }
  std::string history() const {
    return tmux_driver::output_of("tmux -L " + socket + " capture-pane -p -S - -t t 2>/dev/null");
  }
};

}  // namespace

TEST_F(FirstInstallInTmux, FromTheDiskToTheInstalledMenu) {
  const std::string command = "ZB_COUNTRY=1 ZB_SUITE=" + root + "/suite " + INSTALL_SUITE_SH + " " + BUILD_DIR +
                              "; echo $? > " + root + "/rc; sleep 60";
  ASSERT_EQ(new_session(command), 0);
  const std::string zb = root + "/suite/C/ZB";
  walk_to_the_menu();
  if (HasFatalFailure()) return;
  send("q");
  ASSERT_TRUE(wait_for_file(root + "/rc"));
  // the closing texts stay on the terminal
  const std::string lines = history();
  EXPECT_NE(lines.find("ZEMBRIK MAKO is installed."), std::string::npos) << lines;
  EXPECT_NE(lines.find("Start it with ZB in the installation directory."), std::string::npos) << lines;

  EXPECT_TRUE(fs::is_regular_file(zb + "/UTILS/INSTALL.CFG"));
  EXPECT_TRUE(fs::is_regular_file(zb + "/ZB.BAT"));
  EXPECT_FALSE(fs::exists(zb + "/DRIVERS/ZBDRIVER.@@@"));
  EXPECT_EQ(read_file(root + "/suite/C/CONFIG.SYS"), "FILES=30\r\nBUFFERS=20\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n");
  // ZB.CFG as python3's configparser reads it
  const std::string parsed = tmux_driver::output_of(
      "python3 -c 'import configparser,sys; c=configparser.ConfigParser(inline_comment_prefixes=(\";\",)); "
      "c.read(sys.argv[1]); print(c[\"SYSTEM\"][\"pointer\"], c[\"MENU\"][\"graphics\"], sorted(c.sections()))' " +
      tmux_driver::shell_quote(zb + "/ZB.CFG") + " 2>&1");
  EXPECT_EQ(parsed, "DPOMSM DGRVG1 ['2D', '3D', 'MENU', 'PAINT', 'SYSTEM']\n");
  // "/I B:" built the typeface library, and FACEDESK's own listing reads it
  EXPECT_TRUE(fs::is_regular_file(zb + "/2D/TYPE/5130.TYP"));
  EXPECT_TRUE(fs::is_regular_file(zb + "/2D/TYPE/if.fnt"));
  ASSERT_EQ(new_session("cd " + zb + "/UTILS && ZB_DRIVES=C=" + root + "/suite/C ZB_CWD_C=\\\\ZB\\\\UTILS " +
                        BUILD_DIR + "/bin/facedesk; sleep 60"),
            0);
  ASSERT_TRUE(wait_for("List the typefaces in the library")) << screen();
  send("1");
  ASSERT_TRUE(wait_for("Press ENTER to return to the menu.")) << screen();
  EXPECT_NE(screen().find("5130  Sample Serif"), std::string::npos) << screen();
  // the jlha-packed programs and macros of 2D and 3D as lhasa extracts them
  int members = 0;
  for (const auto& [archive, dir] : {std::pair<std::string, std::string>{"2D", "2D"},
                                     {"2DMAC", "2D"}, {"3D", "3D"}, {"3DMAC", "3D"}}) {
    const std::string ref = root + "/ref/" + archive;
    fs::create_directories(ref);
    ASSERT_EQ(std::system(("lhasa xq2fw=" + ref + " " + root + "/suite/B/" + archive + ".LZH").c_str()), 0);
    for (const auto& e : fs::directory_iterator(ref)) {
      if (!e.is_regular_file()) continue;
      std::string name = e.path().filename().string();
      for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(read_file(zb + "/" + dir + "/" + name), read_file(e.path().string())) << archive << ": " << name;
      ++members;
    }
  }
  EXPECT_GT(members, 0);
  // only the configured drivers' programs came from the DRIVERS archive
  for (const auto& e : fs::directory_iterator(zb + "/DRIVERS")) {
    const std::string name = e.path().filename().string();
    if (name.size() > 4 && (name.substr(name.size() - 4) == ".EXE" || name.substr(name.size() - 4) == ".COM")) {
      EXPECT_TRUE(name.rfind("DGRVG1", 0) == 0 || name.rfind("DPOMSM", 0) == 0 || name.rfind("D3DZBUF", 0) == 0)
          << name;
    }
  }
}

// The menu shell's driver reads an init file: the choice goes on to the
// later programs' fields, and the init file into DRIVERS.
TEST_F(FirstInstallInTmux, AGraphicsDriverWithAnInitFile) {
  fs::create_directories(root + "/suite/C/INIT");
  { std::ofstream(root + "/suite/C/INIT/SCREEN.INI", std::ios::binary) << "mode=1024x768\r\n"; }
  const std::string command = "ZB_COUNTRY=1 ZB_SUITE=" + root + "/suite " + INSTALL_SUITE_SH + " " + BUILD_DIR +
                              "; echo $? > " + root + "/rc; sleep 60";
  ASSERT_EQ(new_session(command), 0);
  const std::string zb = root + "/suite/C/ZB";
  walk_to_the_menu("SCREEN.INI");
  if (HasFatalFailure()) return;
  send("q");
  ASSERT_TRUE(wait_for_file(root + "/rc"));
  EXPECT_EQ(read_file(zb + "/DRIVERS/SCREEN.INI"), "mode=1024x768\r\n");
  const std::string cfg = read_file(zb + "/ZB.CFG");
  // the menu shell, 2D, 3D and PAINT
  const std::string entry = "graphics=DGRUS\r\ngraphicInit=SCREEN.INI\r\n";
  size_t found = 0;
  for (size_t at = cfg.find(entry); at != std::string::npos; at = cfg.find(entry, at + 1)) ++found;
  EXPECT_EQ(found, 4u) << cfg;
  EXPECT_FALSE(fs::exists(zb + "/DRIVERS/ZBDRIVER.@@@"));
}

// A first installation over the plain sample suite's tree, whose UTILS
// holds links into the build's programs: the programs stay as they were.
// The build's bin is copied first, so a fault cannot harm the build.
TEST_F(FirstInstallInTmux, OverTheSampleSuiteLeavesTheLinkedProgramsAlone) {
  const std::string build = root + "/build";
  fs::create_directories(build + "/install");
  fs::copy(std::string(BUILD_DIR) + "/bin", build + "/bin", fs::copy_options::recursive);
  fs::create_symlink(std::string(BUILD_DIR) + "/install/make_archives", build + "/install/make_archives");
  const std::string suite = root + "/suite";
  ASSERT_EQ(std::system(("ZB_SUITE_LAYOUT_ONLY=1 ZB_SUITE=" + suite + " " + SUITE_SH + " " + build + " >/dev/null").c_str()),
            0);
  const std::string zb = suite + "/C/ZB";
  ASSERT_TRUE(fs::is_symlink(zb + "/UTILS/FACEDESK.EXE"));
  std::ofstream(zb + "/ZB.BAT", std::ios::binary) << "@ECHO OFF\r\nZB_MENU\r\n";  // an earlier installation's
  std::map<std::string, std::string> programs;
  for (const auto& e : fs::directory_iterator(build + "/bin"))
    if (e.is_regular_file()) programs[e.path().filename().string()] = read_file(e.path().string());
  std::vector<std::string> links;
  for (const auto& e : fs::directory_iterator(zb + "/UTILS"))
    if (fs::is_symlink(e.path())) links.push_back(e.path().filename().string());

  const std::string command = "ZB_COUNTRY=1 ZB_SUITE=" + suite + " " + INSTALL_SUITE_SH + " " + build + "; echo $? > " +
                              root + "/rc; sleep 60";
  ASSERT_EQ(new_session(command), 0);
  walk_first_installation("Keep your own data of the earlier installation?");
  if (HasFatalFailure()) return;
  send("q");
  ASSERT_TRUE(wait_for_file(root + "/rc"));

  EXPECT_TRUE(fs::is_regular_file(zb + "/UTILS/INSTALL.CFG"));
  for (const auto& [name, bytes] : programs) EXPECT_EQ(read_file(build + "/bin/" + name), bytes) << name;
  for (const std::string& link : links) EXPECT_TRUE(fs::exists(zb + "/UTILS/" + link)) << link;
}

// INSTALL again from ZB_MENU's Install button, in configuration mode:
// another installation's directory without ZB.CFG is refused and the
// previous one kept; Configure with another graphics driver for the menu
// shell changes ZB.CFG and ZB.BAT, keeps the old ZB.BAT as ZB.BAC and
// extracts the new driver only.
TEST_F(FirstInstallInTmux, ConfigureFromZbMenusInstallButton) {
  const std::string command = "ZB_COUNTRY=1 ZB_SUITE=" + root + "/suite " + INSTALL_SUITE_SH + " " + BUILD_DIR +
                              "; echo $? > " + root + "/rc; sleep 60";
  ASSERT_EQ(new_session(command), 0);
  walk_to_the_menu();
  if (HasFatalFailure()) return;
  const std::string zb = root + "/suite/C/ZB";
  const std::string old_bat = read_file(zb + "/ZB.BAT");
  std::string old_cfg = read_file(zb + "/ZB.CFG");
  std::erase(old_cfg, '\r');
  fs::create_directories(root + "/suite/C/OTHER");
  std::vector<std::string> old_drivers;
  for (const auto& e : fs::directory_iterator(zb + "/DRIVERS")) old_drivers.push_back(e.path().filename().string());

  send("i");
  ASSERT_TRUE(wait_for(" Install  Configure  System  Exit")) << screen();
  // Configure, Drivers elsewhere: C:\OTHER has no ZB.CFG
  send("c");
  ASSERT_TRUE(wait_for("Drivers elsewhere")) << screen();
  send("Down");
  send("Enter");
  ASSERT_TRUE(wait_for("Configure the installation in this directory:")) << screen();
  send("'C:\\OTHER'");  // quoted: send-keys goes through the shell
  send("Enter", 2);
  ASSERT_TRUE(wait_for("There is no readable ZB.CFG in this directory")) << screen();
  send("Enter");
  ASSERT_TRUE(gone("There is no readable ZB.CFG in this directory")) << screen();
  EXPECT_FALSE(fs::exists(root + "/suite/C/OTHER/ZB.CFG"));
  // Configure, Drivers: the menu shell's graphics driver becomes VGA 320 x 200
  send("c");
  ASSERT_TRUE(wait_for("Drivers elsewhere")) << screen();
  send("Up");
  send("Enter");
  ASSERT_TRUE(wait_for("Screen, plotter and pointer")) << screen();
  send("Enter");
  ASSERT_TRUE(wait_for("Graphics drivers")) << screen();
  send("Tab", 3);
  send("Space");
  ASSERT_TRUE(wait_for("Arrow keys choose a driver")) << screen();
  send("Down", 5);
  send("Enter");
  ASSERT_TRUE(wait_for("Graphics:   VGA 320 x 200, 256 colours")) << screen();
  send("Enter", 2);  // to Continue, Continue
  ASSERT_TRUE(wait_for("Source disk")) << screen();
  send("Tab");
  send("Enter");
  ASSERT_TRUE(wait_for("The directory of ZEMBRIK MAKO:")) << screen();
  send("Enter", 2);
  ASSERT_TRUE(wait_for_file(zb + "/ZB.BAC"));
  ASSERT_TRUE(gone("The directory of ZEMBRIK MAKO:")) << screen();

  EXPECT_EQ(read_file(zb + "/ZB.BAC"), old_bat);
  EXPECT_NE(read_file(zb + "/ZB.BAT"), old_bat);
  std::string cfg = read_file(zb + "/ZB.CFG");
  std::erase(cfg, '\r');
  EXPECT_NE(cfg, old_cfg);
  EXPECT_NE(cfg.find("[MENU]\ngraphics=DGRVG\n"), std::string::npos) << cfg;
  std::vector<std::string> added;
  for (const auto& e : fs::directory_iterator(zb + "/DRIVERS")) {
    const std::string name = e.path().filename().string();
    if (std::find(old_drivers.begin(), old_drivers.end(), name) == old_drivers.end()) added.push_back(name);
  }
  EXPECT_EQ(added, std::vector<std::string>{"DGRVG.EXE"});
  EXPECT_FALSE(fs::exists(zb + "/DRIVERS/ZBDRIVER.@@@"));
}
