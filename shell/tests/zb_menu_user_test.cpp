// The sample suite as a user meets it: suite.sh (what the run script ends
// in) inside tmux, everything the programs send to the terminal recorded
// with pipe-pane, the screen read back with capture-pane.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "host/testing/tmux_session.h"
#include "menu/tests/menu_world.h"

namespace fs = std::filesystem;

namespace {

using tmux_driver::output_of;
using tmux_driver::pause_ms;

struct AsAUserRunsIt : ::testing::Test, tmux_driver::TmuxSession {
  std::string root, suite, stream_file;

  void SetUp() override {
    if (!tmux_driver::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/zb_menu_user_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    set_up_server("zbuser", root);
    suite = root + "/suite";
    stream_file = root + "/stream";
    wait_ms = 8000;
    move_rounds = 20;
  }
  void TearDown() override { tear_down_server(root); }

  // suite.sh with `environment` in front, the pane's output recorded.
  void start(const std::string& environment = "") {
    std::string command = "env " + environment + " ZB_SUITE=" + suite + " " + SUITE_SH + " " + BUILD_DIR +
                          "; echo $? > " + root + "/rc; sleep 60";
    ASSERT_EQ(new_session(command), 0);
    tmux("pipe-pane -o -t t 'cat >> " + stream_file + "'");
  }
  std::string stream() const { return test_read_file(stream_file); }
  int exit_code() const { return exit_code_in(root + "/rc"); }
  std::string format(const std::string& what) const {
    std::string out = output_of("tmux -L " + socket + " display -p -t t '" + what + "'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // Every DECSCUSR (cursor shape) the programs sent, in order.
  std::vector<std::string> cursor_shapes() const {
    std::vector<std::string> shapes;
    const std::string s = stream();
    // ESC [ digit SP q
    for (size_t at = s.find("\x1b["); at != std::string::npos; at = s.find("\x1b[", at + 1))
      if (at + 4 < s.size() && std::isdigit(static_cast<unsigned char>(s[at + 2])) && s[at + 3] == ' ' && s[at + 4] == 'q')
        shapes.push_back(std::string(1, s[at + 2]));
    return shapes;
  }
};

TEST_F(AsAUserRunsIt, TheCursorCellIsABlinkingBlockAndTheUsersShapeComesBack) {
  start("ZB_DRAVIX=");   // no pointer: the arrows move the cursor cell
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  auto [x, y] = cursor();
  send("Up", 3);
  for (int waited = 0; waited < 3000 && cursor() == std::make_pair(x, y); waited += 50) pause_ms(50);
  EXPECT_EQ(format("#{cursor_flag}"), "1");          // shown while the menu waits
  std::vector<std::string> shapes = cursor_shapes();
  ASSERT_FALSE(shapes.empty());
  EXPECT_EQ(shapes.back(), "1");                     // blinking block
  send("q");
  EXPECT_EQ(exit_code(), 0);
  shapes = cursor_shapes();
  ASSERT_FALSE(shapes.empty());
  EXPECT_EQ(shapes.back(), "0");                     // the terminal's own shape
  EXPECT_EQ(format("#{alternate_on}"), "0");
}

TEST_F(AsAUserRunsIt, EveryKeyIsShownOnTheButtons) {
  start();
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  for (const char* label : {"2D MAKO (2)", "DXF translator (X)", "Options (O)", "Quit (Q)"})
    EXPECT_NE(screen().find(label), std::string::npos) << label << "\n" << screen();
  EXPECT_NE(screen().find("Arrows move the cursor, Enter clicks, or press a key in brackets"), std::string::npos);
  send("u");
  ASSERT_TRUE(wait_for("PaintJet (J)")) << screen();
  EXPECT_NE(screen().find("PaintJet XL (X)"), std::string::npos) << screen();
  EXPECT_NE(screen().find("DeskJet 500C (D)"), std::string::npos) << screen();
  send("Escape");
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  send("q");
  EXPECT_EQ(exit_code(), 0);
}

// The run command's default: the terminal's mouse is the pointer. Mouse
// reporting is on while the menu reads it, off again after quitting.
TEST_F(AsAUserRunsIt, AClickPicksAButtonAndTheMouseIsGivenBack) {
  start();
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  for (int waited = 0; waited < 3000 && format("#{mouse_any_flag}") != "1"; waited += 50) pause_ms(50);
  EXPECT_EQ(format("#{mouse_sgr_flag}"), "1");
  auto [x, y] = cell_of("Options (O)");
  ASSERT_GE(x, 0) << screen();
  // press and release in one write, as a quick tap arrives
  char report[64];
  std::snprintf(report, sizeof report, "\x1b[<0;%d;%dM\x1b[<0;%d;%dm", x + 1, 25 - y, x + 1, 25 - y);
  std::string hex;
  for (const char* c = report; *c; ++c) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x ", static_cast<unsigned char>(*c));
    hex += byte;
  }
  tmux("send-keys -t t -H " + hex);
  ASSERT_TRUE(wait_for("Program options")) << screen();
  send("Escape");
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  send("q");
  EXPECT_EQ(exit_code(), 0);
  std::string s = stream();
  size_t on = s.rfind("\x1b[?1000h"), off = s.rfind("\x1b[?1000l");
  ASSERT_NE(on, std::string::npos);
  ASSERT_NE(off, std::string::npos);
  EXPECT_GT(off, on);
  EXPECT_GT(s.rfind("\x1b[?1003l"), s.rfind("\x1b[?1003h"));
  EXPECT_GT(s.rfind("\x1b[?1006l"), s.rfind("\x1b[?1006h"));
  EXPECT_EQ(format("#{mouse_any_flag}"), "0");
  EXPECT_EQ(format("#{alternate_on}"), "0");
}

// Without a pointer nothing reads the mouse: the terminal keeps it (and its
// own text selection) all the time.
TEST_F(AsAUserRunsIt, WithoutAPointerTheMouseStaysTheTerminals) {
  start("ZB_DRAVIX=");
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  send("u");
  ASSERT_TRUE(wait_for("PaintJet (J)")) << screen();
  EXPECT_EQ(format("#{mouse_any_flag}"), "0");
  EXPECT_EQ(stream().find("\x1b[?1000h"), std::string::npos);
  send("Escape");
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  send("q");
  EXPECT_EQ(exit_code(), 0);
}

// A terminal in a locale that is not UTF-8: frames through the terminal's
// line-drawing set, the rest as ASCII, never a UTF-8 byte.
TEST_F(AsAUserRunsIt, AnAsciiLocaleGetsLineDrawingAndNoUtf8) {
  start("LANG=C LC_ALL=C");
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  send("u");
  ASSERT_TRUE(wait_for("PaintJet (J)")) << screen();
  std::string shown = output_of("tmux -L " + socket + " capture-pane -p -e -t t");
  // tmux keeps the line-drawing set as a cell attribute: with -e the top
  // frame comes as the shift into it (SO, or ESC ( 0) and the corner and
  // line letters, or as ASCII when the terminal has no such set
  const std::string top = shown.substr(0, shown.find('\n'));
  const bool line_drawing = top.find("\x0elqqqq") != std::string::npos || top.find("\x1b(0lqqqq") != std::string::npos;
  EXPECT_TRUE(line_drawing || top.find("+----") != std::string::npos) << shown;
  EXPECT_EQ(shown.find("\xe2"), std::string::npos) << shown;
  send("Escape");
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  send("q");
  EXPECT_EQ(exit_code(), 0);
  std::string s = stream();
  ASSERT_FALSE(s.empty());
  size_t high = 0;
  for (unsigned char c : s) high += c >= 0x80;
  EXPECT_EQ(high, 0u);
}

// The renderer and the hidden-line program are handed over under their own
// names: their stand-ins say so and wait for a key, then the menu is back.
TEST_F(AsAUserRunsIt, HandOversToProgramsNotBuiltSaySoAndWait) {
  start();
  ASSERT_TRUE(wait_for("Main menu")) << screen();
  struct Case {
    const char* key;
    const char* says;
  };
  for (const Case& c : {Case{"r", "The renderer is not part of this build."},
                        Case{"h", "The hidden-line program is not part of this build."}}) {
    send(c.key);
    ASSERT_TRUE(wait_for(c.says)) << c.key << "\n" << screen();
    EXPECT_NE(screen().find("ZB_MENU handed over:"), std::string::npos) << screen();
    EXPECT_EQ(screen().find("Bad command or file name"), std::string::npos) << screen();
    EXPECT_EQ(format("#{mouse_any_flag}"), "0");   // the mouse is the terminal's meanwhile
    EXPECT_EQ(format("#{alternate_on}"), "0");
    pause_ms(300);
    EXPECT_NE(screen().find(c.says), std::string::npos) << "it waits\n" << screen();
    for (int i = 0; i < 3; ++i) {   // the batch file may pause too
      send("Enter");
      if (wait_for("Main menu", 2500)) break;
    }
    ASSERT_TRUE(wait_for("Main menu")) << screen();
  }
  send("q");
  EXPECT_EQ(exit_code(), 0);
}

// Every program has something to work on in the sample suite: the samples
// of the README's table, each run as the table says.
TEST(SampleSuite, EveryProgramHasASampleToWorkOn) {
  char pattern[] = "/tmp/zb_samples_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern, work = root + "/C/ZB/WORK";
  ASSERT_EQ(std::system(("ZB_SUITE=" + root + " ZB_SUITE_LAYOUT_ONLY=1 " + SUITE_SH + " " + BUILD_DIR).c_str()), 0);
  const std::string bin = std::string(BUILD_DIR) + "/bin/";
  struct Case {
    const char* command;    // run in WORK, standard input empty
    const char* made;       // a file it makes there ("" none)
    const char* says;       // in its output ("" anything)
  };
  const Case cases[] = {
      {"rasteps SAMPLE", "SAMPLE.eps", ""},
      {"paldump SAMPLE", "", "index   0:"},
      {"ZB_LPT1=printed rdj500 SAMPLE", "printed", ""},
      {"ZB_DRAVIX=headless dpxconv SCREEN", "SCREEN.DPI", "converting: SCREEN.DPB"},
      {"fntbuild", "CFNTDATA.DBN", "BUILDING: Z"},
      {"shadform WOOD", "WOWOODDA.DFI", "Shader type:    surface"},
      {"croppane SCENE.RIB 2 2 1", "", "Panel 1 of 4."},
  };
  for (const Case& c : cases) {
    // settings in front stay as they are; the first other word is our program
    std::istringstream words(c.command);
    std::string word, line;
    bool seen_program = false;
    while (words >> word) {
      const bool setting = !seen_program && word.find('=') != std::string::npos;
      line += (setting || seen_program ? "" : bin) + word + " ";
      seen_program = seen_program || !setting;
    }
    const std::string run = "cd " + work + " && env ";
    const std::string rebuilt = line;
    const int status = std::system((run + rebuilt + "< /dev/null > " + root + "/out 2>&1").c_str());
    const std::string out = test_read_file(root + "/out");
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.command << "\n" << out;
    if (*c.made) {
      EXPECT_TRUE(fs::exists(work + "/" + c.made)) << c.command << "\n" << out;
    }
    if (*c.says) {
      EXPECT_NE(out.find(c.says), std::string::npos) << c.command << "\n" << out;
    }
  }
  EXPECT_GT(fs::file_size(work + "/printed"), 1000u);
  ASSERT_EQ(std::system(("cd " + root + "/C/ZB && " + bin + "menuptch 1308 LPT1 X").c_str()), 0);
  EXPECT_NE(test_read_file(root + "/C/ZB/zb_menu.dat").find("S 1308 LPT1: X\r\n"), std::string::npos);
  ASSERT_EQ(std::system(("cd " + work + " && " + bin + "command /c dir > " + root + "/out").c_str()), 0);
  EXPECT_NE(test_read_file(root + "/out").find("SCENE    RIB"), std::string::npos);
  // the typeface diskette in A: and a library that FACEDESK can add to
  EXPECT_TRUE(fs::exists(root + "/A/FONTINDX.FI"));
  EXPECT_TRUE(fs::exists(root + "/C/ZB/2D/TYPE/if.fnt"));
  fs::remove_all(root);
}

// FACEDESK adds the typefaces of the sample diskette in A: to the library.
TEST_F(AsAUserRunsIt, FacedeskAddsTheSampleDiskettesTypefaces) {
  ASSERT_EQ(std::system(("ZB_SUITE=" + suite + " ZB_SUITE_LAYOUT_ONLY=1 " + SUITE_SH + " " + BUILD_DIR).c_str()), 0);
  std::string command = "cd " + suite + "/C/ZB/UTILS && env ZB_DRIVES=\"C=" + suite + "/C;A=" + suite +
                        "/A\" ZB_CWD_C=\"\\ZB\\UTILS\" ./FACEDESK.EXE /L A:; echo $? > " + root + "/rc; sleep 60";
  ASSERT_EQ(new_session(command), 0);
  ASSERT_TRUE(wait_for("Insert the Intellifont font diskette")) << screen();
  send("Enter");
  ASSERT_TRUE(wait_for("Number to add")) << screen();
  EXPECT_NE(screen().find("Sample Serif"), std::string::npos) << screen();
  send("a");
  send("Enter");
  EXPECT_EQ(exit_code(), 0) << screen();
  EXPECT_TRUE(fs::exists(suite + "/C/ZB/2D/TYPE/5130.typ"));
  EXPECT_TRUE(fs::exists(suite + "/C/ZB/2D/TYPE/77.typ"));
}

}  // namespace
