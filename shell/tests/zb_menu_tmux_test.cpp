// ZB_MENU in a real terminal: tmux runs it on the sample suite; keys go in
// through send-keys, the screen comes back through capture-pane.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "host/testing/tmux_session.h"
#include "menu/tests/menu_world.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) { return test_read_file(p.string()); }

using tmux_driver::output_of;
using tmux_driver::pause_ms;

struct ZbMenuInTmux : ::testing::Test, tmux_driver::TmuxSession {
  std::string root, suite;

  ZbMenuInTmux() {
    wait_ms = 5000;
    move_rounds = 20;
  }

  void SetUp() override {
    if (!tmux_driver::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/zb_menu_tmux_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    set_up_server("zbmenu", root);
    suite = root + "/suite";
    fs::create_directories(suite + "/ZB/2D");
    fs::create_directories(suite + "/ZB/3D");
    for (const char* f : {"zb_menu.dat", "ZB_MENU.HLP"})
      fs::copy_file(fs::path(SAMPLE_DIR) / f, suite + "/ZB/" + f);
    std::ofstream(suite + "/ZB/2D/2DMAKO.EXE") << "x";
  }

  void TearDown() override { tear_down_server(root); }

  void start() {
    fs::remove(root + "/rc");
    fs::remove(root + "/pid");
    // the inner shell notes its pid and becomes zb_menu
    ASSERT_EQ(new_session(noting_command("cd " + suite + "/ZB && ZB_DRIVES=C=" + suite, root, ZB_MENU_BIN)), 0);
  }

  // User and system time of zb_menu so far, in clock ticks.
  long cpu_ticks() {
    std::string pid = read_file(root + "/pid");
    std::string stat = read_file("/proc/" + std::to_string(std::atoi(pid.c_str())) + "/stat");
    size_t at = stat.rfind(')');
    if (at == std::string::npos) return -1;
    std::istringstream fields(stat.substr(at + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;
    long user = 0, system = 0;
    fields >> user >> system;
    return user + system;
  }

  int exit_code(int timeout_ms = 5000) const { return exit_code_in(root + "/rc", timeout_ms); }
};

TEST_F(ZbMenuInTmux, MovesThroughMenusEditsSavesAndQuits) {
  const std::string menu_file = suite + "/ZB/zb_menu.dat";
  const std::string sample = read_file(menu_file);
  start();
  ASSERT_TRUE(wait_for("ZEMBRIK MENU", 3000)) << screen();
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  EXPECT_NE(screen().find("2D MAKO"), std::string::npos);
  // waiting for a key blocks: a second of it costs next to no CPU time
  long before = cpu_ticks();
  pause_ms(1000);
  long idle = cpu_ticks() - before;
  EXPECT_GE(before, 0);
  EXPECT_LT(idle, sysconf(_SC_CLK_TCK) / 20);

  send("o");
  ASSERT_TRUE(wait_for("Program options")) << screen();
  ASSERT_TRUE(move_to(5, 19));           // the cursor cell onto "Switch -S"
  send("Enter");
  ASSERT_TRUE(wait_for("\u2588 Switch -S")) << screen();
  send("w");                             // the width field takes the keys
  send("Right", 3);
  send("BSpace", 3);
  send("8");
  send("0", 2);
  send("Enter");
  ASSERT_TRUE(wait_for("800")) << screen();
  send("s");                             // save settings
  send("Escape", 2);
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  send("q");
  EXPECT_EQ(exit_code(), 0);

  std::string saved = read_file(menu_file);
  EXPECT_NE(saved.find("S  277 800^!\r\n"), std::string::npos);
  EXPECT_NE(saved.find("B  209 \r\n 617  700  807\r\n   4   19   37   19\r\n"
                       "  15    1   15    8\r\n 522    0    7    0\r\n"),
            std::string::npos);
  EXPECT_EQ(read_file(suite + "/ZB/zb_menu.BAC"), sample);

  // Again, changing an option but quitting without a save: nothing written.
  tmux("kill-session -t t");
  start();
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  send("o");
  ASSERT_TRUE(wait_for("Program options")) << screen();
  ASSERT_TRUE(move_to(5, 19));
  send("Enter");
  ASSERT_TRUE(wait_for("\u2591 Switch -S")) << screen();
  send("Escape");
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  send("q");
  EXPECT_EQ(exit_code(), 0);
  EXPECT_EQ(read_file(menu_file), saved);
  EXPECT_EQ(read_file(suite + "/ZB/zb_menu.BAC"), sample);
}

TEST_F(ZbMenuInTmux, SelectsAFileAndViewsIt) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + " of the text\r\n";
  fs::create_directories(suite + "/ZB/WORK");   // the file list starts there
  std::ofstream(suite + "/ZB/WORK/README.TXT", std::ios::binary) << text;
  start();
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  send("f");
  ASSERT_TRUE(wait_for("README.TXT")) << screen();
  // the row that shows the file, as a cell row counted from the bottom
  std::string shown = screen();
  int line = 0;
  for (size_t at = 0; at < shown.find("README.TXT"); ++at) line += shown[at] == '\n';
  ASSERT_TRUE(move_to(4, 24 - line));
  send("Enter");                          // picked: selected, and in the name field
  for (int waited = 0; waited < 3000; waited += 50) {
    shown = screen();
    if (shown.find("README.TXT") != shown.rfind("README.TXT")) break;
    pause_ms(50);
  }
  EXPECT_NE(shown.find("README.TXT"), shown.rfind("README.TXT")) << shown;
  EXPECT_NE(shown.find("\u2588 README.TXT"), std::string::npos) << shown;
  send("r");
  ASSERT_TRUE(wait_for("line 20 of the text")) << screen();
  EXPECT_EQ(screen().find("line 21 "), std::string::npos);
  send("NPage");
  ASSERT_TRUE(wait_for("line 30 of the text")) << screen();
  EXPECT_EQ(screen().find("line 20 "), std::string::npos);
  send("PPage");
  ASSERT_TRUE(wait_for("line 1 of the text")) << screen();
  send("Escape");
  ASSERT_TRUE(wait_for("Directory")) << screen();
  send("Escape");
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  send("q");
  EXPECT_EQ(exit_code(), 0);
}

TEST_F(ZbMenuInTmux, FailedSaveIsReportedAndTheFileStays) {
  const std::string menu_file = suite + "/ZB/zb_menu.dat";
  const std::string sample = read_file(menu_file);
  fs::create_directories(suite + "/ZB/zb_menu.TMP/in_the_way");
  start();
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  send("s");
  send("q");
  EXPECT_EQ(exit_code(), 0);
  EXPECT_TRUE(wait_for("Could not save menus!")) << screen();
  EXPECT_EQ(read_file(menu_file), sample);
  EXPECT_FALSE(fs::exists(suite + "/ZB/zb_menu.BAC"));
}

// Width and height from a PNG's header chunk, read here without a library.
std::pair<int, int> png_size(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  return {be32(16), be32(20)};
}

TEST_F(ZbMenuInTmux, DrawsOnTheGraphicsScreenWithTheDriverLoaded) {
  const std::string shots = root + "/shots";
  fs::create_directories(shots);
  fs::remove(root + "/rc");
  std::string command = "cd " + suite + "/ZB && ZB_DRIVES=C=" + suite + " ZB_DRAVIX=png:" + shots +
                        " " + ZB_MENU_BIN + "; echo $? > " + root + "/rc; sleep 60";
  ASSERT_EQ(new_session(command), 0);
  pause_ms(1500);                        // the opening screen
  send("o");
  pause_ms(300);
  send("Escape");
  pause_ms(200);
  send("q");
  EXPECT_EQ(exit_code(), 0);
  int count = 0;
  for (const auto& entry : fs::directory_iterator(shots)) {
    ++count;
    EXPECT_EQ(png_size(read_file(entry.path())), std::make_pair(640, 480)) << entry.path();
  }
  EXPECT_GE(count, 3);                   // opening screen, main menu, options
  EXPECT_EQ(screen().find("Main menu"), std::string::npos);   // nothing went to the text screen
}

// A window asked for with no display to show it on: one line says so on
// standard error, and the menu comes up in text mode.
TEST_F(ZbMenuInTmux, AWindowWithoutADisplayIsTextModeAfterOneLine) {
  fs::remove(root + "/rc");
  std::string command = "cd " + suite + "/ZB && env -u DISPLAY -u WAYLAND_DISPLAY ZB_DRAVIX=window ZB_DRIVES=C=" +
                        suite + " " + ZB_MENU_BIN + " 2> " + root + "/err; echo $? > " + root + "/rc; sleep 60";
  ASSERT_EQ(new_session(command), 0);
  ASSERT_TRUE(wait_for("Main menu", 5000)) << screen();
  send("q");
  EXPECT_EQ(exit_code(), 0);
  std::string err = read_file(root + "/err");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("no display"), std::string::npos) << err;
}

// Text-mode programs do not carry the window library: SDL2 is opened only
// when a window is asked for.
TEST(ZbMenuLibraries, TextModeProgramsDoNotLinkSdl) {
  for (const std::string& program : {std::string(ZB_MENU_BIN), std::string(DXFXLAT_BIN)}) {
    std::string libraries = output_of("ldd " + program + " 2>&1");
    EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libSDL2"), std::string::npos) << program << "\n" << libraries;
  }
}

TEST_F(ZbMenuInTmux, MissingMenuFileEndsAtOnce) {
  fs::remove(suite + "/ZB/zb_menu.dat");
  start();
  EXPECT_EQ(exit_code(), 1);   // a failed start, not a success
  EXPECT_TRUE(wait_for("Menu file NOT FOUND!")) << screen();
}

// The whole loop as the run script starts it: the sample suite laid out by
// suite.sh, the start loop zb around ZB_MENU.
struct SuiteInTmux : ZbMenuInTmux {
  std::string c, printed;
  void SetUp() override {
    ZbMenuInTmux::SetUp();
    if (IsSkipped()) return;
    suite = root + "/whole";
    c = suite + "/C/ZB";
    printed = suite + "/LPT1.PRN";
  }
  void start_suite() {
    // no pointer: the arrows move the cursor cell and Enter clicks
    std::string command = "ZB_DRAVIX= ZB_SUITE=" + suite + " " + SUITE_SH + " " + BUILD_DIR + "; echo $? > " +
                          root + "/rc; sleep 60";
    ASSERT_EQ(new_session(command), 0);
  }
  // The cell row (counted from the bottom) of the first screen line that
  // shows `text`.
  int row_of(const std::string& text) {
    std::string shown = screen();
    size_t at = shown.find(text);
    if (at == std::string::npos) return -1;
    int line = 0;
    for (size_t i = 0; i < at; ++i) line += shown[i] == '\n';
    return 24 - line;
  }
  int column_of(const std::string& text) {
    std::string shown = screen();
    size_t at = shown.find(text);
    if (at == std::string::npos) return -1;
    size_t start = shown.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    // columns count characters, not the bytes of the frame's glyphs
    int column = 0;
    for (size_t i = start; i < at; ++i) column += (static_cast<unsigned char>(shown[i]) & 0xC0) != 0x80;
    return column;
  }
  bool pick(const std::string& name) {
    int row = row_of(name), column = column_of(name);
    return row >= 0 && move_to(column, row) && (send("Enter"), true);
  }
  // From the main menu: the file list, with `name` selected in it.
  void select_in_file_list(const std::string& name) {
    send("f");
    ASSERT_TRUE(wait_for(name)) << screen();
    ASSERT_TRUE(pick(name)) << screen();
    ASSERT_TRUE(wait_for("\u2588 " + name)) << screen();
  }
};

TEST_F(SuiteInTmux, UtilityInPlaceHandOverThroughTempBatCopyAndPrint) {
  start_suite();
  ASSERT_TRUE(wait_for("Main menu", 8000)) << screen();
  EXPECT_TRUE(fs::exists(c + "/UTILS/RPJET.EXE"));
  for (const char* f : {"SAMPLE.DPI", "PLATE.DXF", "PLATE0.DRW", "PLATE000.DTD"})
    EXPECT_TRUE(fs::exists(c + "/WORK/" + f)) << f;

  // the painting is picked in the file list and printed by RPJET in place
  ASSERT_NO_FATAL_FAILURE(select_in_file_list("SAMPLE.DPI"));
  send("Escape");
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  send("u");
  ASSERT_TRUE(wait_for("PaintJet XL")) << screen();
  send("j");
  std::string bytes;
  for (int waited = 0; waited < 8000 && bytes.find("\x1b*r") == std::string::npos; waited += 50) {
    pause_ms(50);
    bytes = read_file(printed);
  }
  EXPECT_NE(bytes.find("\x1b*r"), std::string::npos) << bytes.size();   // PCL raster graphics
  ASSERT_TRUE(wait_for("PaintJet XL")) << screen();    // back on the utilities menu
  EXPECT_EQ(screen().find("The command failed"), std::string::npos) << screen();
  send("Escape");
  ASSERT_TRUE(wait_for("Main menu")) << screen();

  // the drawing is copied onto the diskette in A: and printed
  ASSERT_NO_FATAL_FAILURE(select_in_file_list("PLATE.DXF"));
  send("c");
  ASSERT_TRUE(wait_for("A:\\")) << screen();
  send("o");
  for (int waited = 0; waited < 5000 && !fs::exists(suite + "/A/PLATE.DXF"); waited += 50) pause_ms(50);
  EXPECT_EQ(read_file(suite + "/A/PLATE.DXF"), read_file(c + "/WORK/PLATE.DXF"));
  ASSERT_TRUE(wait_for("Main menu")) << screen();      // a file command ends the file menu
  ASSERT_NO_FATAL_FAILURE(select_in_file_list("PLATE.DXF"));
  size_t before = read_file(printed).size();
  send("p");
  std::string drawing = read_file(c + "/WORK/PLATE.DXF");
  for (int waited = 0; waited < 5000 && read_file(printed).size() < before + drawing.size(); waited += 50)
    pause_ms(50);
  EXPECT_EQ(read_file(printed).substr(before), drawing);
  ASSERT_TRUE(wait_for("Main menu")) << screen();

  // 2D MAKO: temp.bat, exit code 4, the stand-in says so, ZB_MENU again
  send("2");
  ASSERT_TRUE(wait_for("2D MAKO is not part of this build")) << screen();
  EXPECT_EQ(read_file(c + "/temp.bat"), "@ECHO OFF\r\nCLS\r\n2DMAKO  -I[7A]\r\n");
  send("Enter");
  ASSERT_TRUE(wait_for("Main menu", 8000)) << screen();
  send("q");
  EXPECT_EQ(exit_code(), 0);
}

TEST(ZbMenuCommandLine, RefusesALowVectorBeforeAnythingElse) {
  char pattern[] = "/tmp/zb_menu_vector_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  int status = std::system(("cd " + dir + " && " + ZB_MENU_BIN + " -I[1F] > out 2>&1 < /dev/null").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(test_read_file(dir + "/out"), "INVALID DRAVIX INTERRUPT VECTOR\a\r\n");
  fs::remove_all(dir);
}

}  // namespace
