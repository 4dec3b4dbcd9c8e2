// The demo in a real terminal: tmux runs it in a pane of its own server,
// the test types and clicks through send-keys and reads the screen back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/console/console_cp437.h"
#include "host/testing/tmux_session.h"

namespace {

using tmux_driver::have_tmux;
using tmux_driver::output_of;
using tmux_driver::shell_quote;
using tmux_driver::shown_cells;
using tmux_driver::ShownCell;

// One tmux server on a private socket, one session "t".
class TmuxPane {
 public:
  TmuxPane(int columns, int rows, const std::string& program_arguments) {
    char directory[] = "/tmp/zbconsole.XXXXXX";
    if (!mkdtemp(directory)) return;
    directory_ = directory;
    socket_ = directory_ + "/tmux.sock";
    // The shell stays after the program so the terminal state can be checked.
    const std::string script = std::string(CONSDEMO_PATH) + " " + program_arguments +
                               "; echo EXIT=$?; stty -a | tr ' ;' '\\n\\n' | "
                               "grep -E '^-?(icanon|echo|isig|icrnl)$' | tr '\\n' ' '; echo; sleep 600";
    tmux("-f /dev/null new-session -e LC_ALL=C.UTF-8 -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
         " " + shell_quote("sh -c " + shell_quote(script)));
  }
  ~TmuxPane() {
    tmux("kill-server");
    if (!directory_.empty()) output_of("rm -rf " + shell_quote(directory_));
  }

  std::string tmux(const std::string& arguments) {
    return output_of("env -u TMUX tmux -S " + shell_quote(socket_) + " " + arguments + " 2>/dev/null");
  }
  std::string capture(bool colours = false) { return tmux(std::string("capture-pane -p ") + (colours ? "-e " : "") + "-t t"); }
  std::string format(const std::string& f) {
    std::string out = tmux("display-message -p -t t " + shell_quote(f));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  void keys(const std::string& names) { tmux("send-keys -t t " + names); }
  void raw(const std::string& bytes) { tmux("send-keys -t t -l " + shell_quote(bytes)); }

  bool wait_for(const std::string& text, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 20) {
      if (capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool wait_format(const std::string& f, const std::string& value, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 20) {
      if (format(f) == value) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The demo's own process: the child of the pane's shell.
  pid_t program_pid() {
    const long shell = std::atol(format("#{pane_pid}").c_str());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;   // not a process
      // A process may end between the listing and the read: its stat then reads as empty.
      std::string text;
      if (FILE* stat = std::fopen((entry.path() / "stat").c_str(), "r")) {
        char buffer[512];
        const size_t got = std::fread(buffer, 1, sizeof buffer, stat);
        text.assign(buffer, got);
        std::fclose(stat);
      }
      const size_t name_end = text.rfind(')');
      if (name_end == std::string::npos || text.find("(consdemo)") == std::string::npos) continue;
      long parent = 0;
      char state = 0;
      if (std::sscanf(text.c_str() + name_end + 1, " %c %ld", &state, &parent) == 2 && parent == shell)
        return static_cast<pid_t>(std::atol(entry.path().filename().c_str()));
    }
    return 0;
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    const std::string text = capture();
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(text.substr(start, end - start));
    return out;
  }

 private:
  std::string directory_, socket_;
};

std::string glyph_row(int first) {
  std::string out;
  char glyph[4];
  for (int code = first; code < first + 32; ++code) out.append(glyph, cp437_to_utf8(static_cast<uint8_t>(code), glyph));
  return out;
}

// The line of modes the pane's shell prints after the program: line
// editing, echo, signals and CR translation must all be on again.
bool terminal_modes_normal(const std::string& screen) {
  const size_t line_start = screen.find('\n', screen.find("EXIT=")) + 1;
  const std::string line = screen.substr(line_start, screen.find('\n', line_start) - line_start);
  for (const char* mode : {"icanon", "echo", "isig", "icrnl"}) {
    if ((" " + line + " ").find(std::string(" ") + mode + " ") == std::string::npos) return false;
  }
  return line.find('-') == std::string::npos;
}

ShownCell colour_at(TmuxPane& pane, int column, int row) {
  const std::string coloured = pane.capture(true);
  size_t start = 0;
  for (int r = 0; r < row; ++r) start = coloured.find('\n', start) + 1;
  const std::vector<ShownCell> cells = shown_cells(coloured.substr(start, coloured.find('\n', start) - start));
  return column < static_cast<int>(cells.size()) ? cells[column] : ShownCell{};
}

class ConsoleTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(ConsoleTmux, DemoShowsEveryGlyphEveryColourAndTheCursor) {
  TmuxPane pane(80, 25, "");
  ASSERT_TRUE(pane.wait_for("Esc quits"));
  const std::vector<std::string> lines = pane.lines();
  ASSERT_GE(lines.size(), 25u);
  EXPECT_EQ(lines[0].substr(0, 26), " ZEMBRIK MAKO console demo");
  for (int row = 0; row < 8; ++row) {
    // Character 0 shows blank, FFh as a no-break space.
    std::string expected = glyph_row(row * 32);
    if (row == 7) expected = expected.substr(0, expected.size() - 2);
    EXPECT_EQ(lines[2 + row].substr(2, expected.size()), expected) << "glyph row " << row;
  }
  // Colours of the attribute swatches: CGA order on the ANSI palette.
  static const int ansi_of_cga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const std::string coloured = pane.capture(true);
  std::vector<std::string> coloured_lines;
  size_t start = 0;
  for (size_t end; (end = coloured.find('\n', start)) != std::string::npos; start = end + 1)
    coloured_lines.push_back(coloured.substr(start, end - start));
  ASSERT_GE(coloured_lines.size(), 10u);
  int checked = 0;
  for (int row = 0; row < 8; ++row) {
    const std::vector<ShownCell> cells = shown_cells(coloured_lines[2 + row]);
    ASSERT_GE(cells.size(), 76u);
    for (int column = 0; column < 32; ++column) {
      const int attribute = row * 32 + column;
      const ShownCell& cell = cells[44 + column];
      const int fg = ((attribute & 8) ? 90 : 30) + ansi_of_cga[attribute & 7];
      const int bg = 40 + ansi_of_cga[(attribute >> 4) & 7];
      // tmux writes the default colours as 39 and 49.
      EXPECT_TRUE(cell.fg == fg || (fg == 37 && cell.fg == 39)) << "attribute " << attribute << " fg " << cell.fg;
      EXPECT_TRUE(cell.bg == bg || (bg == 40 && cell.bg == 49)) << "attribute " << attribute << " bg " << cell.bg;
      EXPECT_EQ(cell.blink, (attribute & 0x80) != 0) << "attribute " << attribute;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 256);
  // With blink off, bit 7 gives the bright background instead.
  pane.keys("b");
  ASSERT_TRUE(pane.wait_for("blink off"));
  const ShownCell bright = colour_at(pane, 44 + 0x9E % 32, 2 + 0x9E / 32);   // 9Eh: yellow on bright blue
  EXPECT_EQ(bright.fg, 93);
  EXPECT_EQ(bright.bg, 104);
  EXPECT_FALSE(bright.blink);
  EXPECT_EQ(pane.format("#{cursor_x},#{cursor_y},#{cursor_flag}"), "10,23,1");
  EXPECT_EQ(pane.format("#{alternate_on},#{wrap_flag},#{mouse_any_flag},#{mouse_sgr_flag}"), "1,0,1,1");
  // The cursor shapes: normal, half, block, hidden.
  pane.keys("c");
  ASSERT_TRUE(pane.wait_for("cursor half"));
  pane.keys("c");
  ASSERT_TRUE(pane.wait_for("cursor block"));
  pane.keys("c");
  ASSERT_TRUE(pane.wait_for("cursor hidden"));
  EXPECT_TRUE(pane.wait_format("#{cursor_flag}", "0"));
  pane.keys("Escape");
  ASSERT_TRUE(pane.wait_for("EXIT=0"));
}

TEST_F(ConsoleTmux, KeysAndMouseReportsAreEchoedAsBiosCodes) {
  TmuxPane pane(80, 25, "");
  ASSERT_TRUE(pane.wait_for("Esc quits"));
  // The shown pointer inverts its cell (masks 77FFh and 7700h): at first
  // the middle of the screen, a blank in 07h, seen as 70h.
  EXPECT_EQ(colour_at(pane, 40, 12).bg, 47);
  EXPECT_EQ(colour_at(pane, 40, 12).fg, 30);
  pane.keys("Up F1 C-c M-a");
  ASSERT_TRUE(pane.wait_for("key 1E00"));
  std::string screen = pane.capture();
  for (const char* line : {"key 4800 scan 48 char 00 shift 00", "key 3B00 scan 3B char 00 shift 00",
                           "key 2E03 scan 2E char 03 shift 04", "key 1E00 scan 1E char 00 shift 08"}) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }
  pane.keys("Home BTab F12 PPage");
  pane.raw("\xc3\xa9");   // é, CP437 82h
  ASSERT_TRUE(pane.wait_for("key 0082"));
  pane.raw("\x1b[<0;11;6M\x1b[<0;11;6m");
  ASSERT_TRUE(pane.wait_for("conditions 04"));
  // The pointer moved to cell 10,5 (a glyph in 0Fh, seen as 70h); the old cell is back.
  EXPECT_EQ(colour_at(pane, 10, 5).bg, 47);
  EXPECT_EQ(colour_at(pane, 10, 5).fg, 30);
  EXPECT_NE(colour_at(pane, 40, 12).bg, 47);
  screen = pane.capture();
  for (const char* line : {"key 4700", "key 0F00 scan 0F char 00 shift 02", "key 8600", "key 4900",
                           "mouse conditions 03 buttons 1 x 80 y 40 cell 10,5",
                           "mouse conditions 04 buttons 0 x 80 y 40 cell 10,5"}) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }
  // A lone Esc ends the demo and gives the terminal back as it was.
  pane.keys("Escape");
  ASSERT_TRUE(pane.wait_for("EXIT=0"));
  ASSERT_TRUE(pane.wait_for("icrnl"));
  EXPECT_TRUE(terminal_modes_normal(pane.capture())) << pane.capture();
  EXPECT_EQ(pane.format("#{alternate_on},#{wrap_flag},#{mouse_any_flag},#{cursor_flag}"), "0,1,0,1");
}

TEST_F(ConsoleTmux, ATerminalBelowEightyByTwentyFiveIsRefused) {
  TmuxPane pane(70, 20, "");
  ASSERT_TRUE(pane.wait_for("EXIT=1"));
  EXPECT_NE(pane.capture().find("needs at least 80 x 25"), std::string::npos) << pane.capture();
  EXPECT_EQ(pane.format("#{alternate_on},#{mouse_any_flag}"), "0,0");
}

TEST_F(ConsoleTmux, ResizeShowsANoticeAndRepaints) {
  TmuxPane pane(80, 25, "");
  ASSERT_TRUE(pane.wait_for("Esc quits"));
  pane.tmux("resize-window -t t -x 70 -y 20");
  ASSERT_TRUE(pane.wait_for("at least 80 x 25"));
  pane.tmux("resize-window -t t -x 100 -y 30");
  ASSERT_TRUE(pane.wait_for("Esc quits"));
  EXPECT_NE(pane.capture().find("ZEMBRIK MAKO console demo"), std::string::npos);
  pane.keys("Escape");
  ASSERT_TRUE(pane.wait_for("EXIT=0"));
}

TEST_F(ConsoleTmux, SignalsBreakAndEndingRestoreTheTerminal) {
  TmuxPane pane(80, 25, "");
  ASSERT_TRUE(pane.wait_for("Esc quits"));
  const pid_t demo = pane.program_pid();
  ASSERT_GT(demo, 0);
  kill(demo, SIGINT);   // Ctrl-Break
  ASSERT_TRUE(pane.wait_for("Ctrl-Break"));
  EXPECT_NE(pane.capture().find("key 0000"), std::string::npos);
  // Stopped from outside, it gives the terminal back; continued, it takes it again.
  kill(demo, SIGTSTP);
  ASSERT_TRUE(pane.wait_format("#{alternate_on},#{mouse_any_flag}", "0,0"));
  kill(demo, SIGCONT);
  ASSERT_TRUE(pane.wait_format("#{alternate_on},#{mouse_any_flag}", "1,1"));
  ASSERT_TRUE(pane.wait_for("Esc quits"));
  kill(demo, SIGTERM);
  ASSERT_TRUE(pane.wait_for("EXIT=143"));
  ASSERT_TRUE(pane.wait_for("icrnl"));
  EXPECT_TRUE(terminal_modes_normal(pane.capture())) << pane.capture();
  EXPECT_EQ(pane.format("#{alternate_on},#{wrap_flag},#{mouse_any_flag},#{cursor_flag}"), "0,1,0,1");
}

TEST_F(ConsoleTmux, TheTerminalIsHandedOverAndTakenBack) {
  TmuxPane pane(80, 25, "");
  ASSERT_TRUE(pane.wait_for("Esc quits"));
  const pid_t demo = pane.program_pid();
  ASSERT_GT(demo, 0);
  pane.keys("x");   // the demo hands the terminal over for a moment
  ASSERT_TRUE(pane.wait_format("#{alternate_on},#{mouse_any_flag}", "0,0", 3000));
  kill(demo, SIGINT);   // a Ctrl-C meant for the child
  ASSERT_TRUE(pane.wait_format("#{alternate_on},#{mouse_any_flag}", "1,1", 5000));
  ASSERT_TRUE(pane.wait_for("handed over"));
  EXPECT_EQ(pane.capture().find("Ctrl-Break"), std::string::npos);
  pane.keys("Escape");
  ASSERT_TRUE(pane.wait_for("EXIT=0"));
}

TEST_F(ConsoleTmux, ACommandWritesOnTheNormalScreenAndTheDemoComesBack) {
  TmuxPane pane(80, 25, "");
  ASSERT_TRUE(pane.wait_for("Esc quits"));
  pane.keys("v");
  ASSERT_TRUE(pane.wait_for("ver returned 0"));
  EXPECT_EQ(pane.format("#{alternate_on},#{mouse_any_flag}"), "1,1");
  EXPECT_EQ(pane.capture().find("MS-DOS Version"), std::string::npos);   // not on the demo's screen
  pane.keys("Escape");
  ASSERT_TRUE(pane.wait_for("EXIT=0"));
  EXPECT_NE(pane.capture().find("MS-DOS Version"), std::string::npos) << pane.capture();
}

TEST_F(ConsoleTmux, MonochromeModeWithoutMouse) {
  TmuxPane pane(80, 25, "-mono -nomouse");
  ASSERT_TRUE(pane.wait_for("no mouse"));
  EXPECT_NE(pane.capture().find("mode 7"), std::string::npos);
  pane.raw("\x1b[<0;11;6M");
  pane.keys("q");
  ASSERT_TRUE(pane.wait_for("key 1071"));
  EXPECT_EQ(pane.capture().find("mouse conditions"), std::string::npos);
  pane.keys("Escape");
  ASSERT_TRUE(pane.wait_for("EXIT=0"));
}

}  // namespace
