// The viewer and the editor of the demo in a real terminal (tmux): scrolled
// with keys, the arrows and the thumb; a copy edited and saved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/testing/tmux_session.h"

namespace {

using tmux_driver::cpu_ticks_of;
using tmux_driver::output_of;
using tmux_driver::pause_ms;
using tmux_driver::shell_quote;
using tmux_driver::TmuxSession;

// Sixty numbered lines and a 61st of 221 characters, wider than the screen. The number at the
// start of a line tells the tests how far the view has scrolled.
std::vector<std::string> note_lines() {
  std::vector<std::string> lines;
  char line[80];
  for (int i = 1; i <= 60; ++i) {
    std::snprintf(line, sizeof line, "line %02d of the notes, with some words to show", i);
    lines.push_back(line);
  }
  lines.push_back("a very long line " + std::string(200, '0') + " end");
  return lines;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// A file that does not exist yet reads as an empty string, so a caller can poll for output that is
// still to come.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class EditTmux : public ::testing::Test {
 protected:
  TmuxSession tmux;
  std::string directory;

  void SetUp() override {
    if (!tmux_driver::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    char name[] = "/tmp/tuiedit.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory = name;
    tmux.set_up_server("tuiedit", directory);
    std::ofstream(directory + "/NOTES.TXT", std::ios::binary) << crlf(note_lines());
  }
  void TearDown() override { tmux.tear_down_server(directory); }

  void start(const std::string& mode, const std::string& file) {
    ASSERT_EQ(tmux.new_session(TmuxSession::noting_command("cd " + shell_quote(directory) + " &&", directory,
                                                           std::string(TUIDEMO_PATH) + " " + mode + " " + file)),
              0);
    ASSERT_TRUE(tmux.wait_for("line 01 of the notes")) << tmux.screen();
  }
  // The editor's first row (screen row 3), from its first column.
  std::string first_row() const {
    std::istringstream lines(tmux.screen());
    std::string line;
    // The empty body is intended: after four reads, line holds screen row 3.
    for (int row = 0; row <= 3 && std::getline(lines, line); ++row) {
    }
    const size_t bar = line.find("\u2502");
    // The frame character takes three bytes in UTF-8, so the text starts at bar + 3.
    return bar == std::string::npos ? line : line.substr(bar + 3, 60);
  }
  bool wait_first_row(const std::string& start, int ms = 8000) const {
    for (int waited = 0; waited < ms; waited += 20) {
      // rfind with position 0 can match only at the start, which makes it a prefix test.
      if (first_row().rfind(start, 0) == 0) return true;
      pause_ms(20);
    }
    return false;
  }
  void send_bytes(const std::string& bytes) const {
    std::string hex;
    char two[4];
    // The bytes go out as hex so that tmux passes escape sequences on raw instead of reading them
    // as key names. The unsigned type keeps bytes from 80h up at two digits, which two[4] needs:
    // two digits, a blank and the final zero.
    for (unsigned char c : bytes) {
      std::snprintf(two, sizeof two, "%02x ", c);
      hex += two;
    }
    tmux.tmux("send-keys -t t -H " + hex);
  }
};

}  // namespace

TEST_F(EditTmux, TheViewerScrollsWithKeysArrowsAndThumb) {
  start("view", "NOTES.TXT");
  EXPECT_NE(tmux.screen().find("NOTES.TXT"), std::string::npos);
  tmux.send("PageDown");
  ASSERT_TRUE(wait_first_row("line 19")) << tmux.screen();
  tmux.send("Down");
  ASSERT_TRUE(wait_first_row("line 20")) << tmux.screen();
  tmux.send("C-PageUp");
  ASSERT_TRUE(wait_first_row("line 01")) << tmux.screen();
  // Holding the left button on the down arrow (column 76, row 20) repeats
  // until the text moves; after the release it stops.
  send_bytes("\x1b[<0;77;21M");
  ASSERT_TRUE(wait_first_row("line 03", 15000)) << tmux.screen();
  // In these mouse reports a final M is a press and m a release, and positions count from 1, so
  // 77;21 is column 76, row 20.
  send_bytes("\x1b[<0;77;21m");
  // After the release the text comes to rest (however late the release is read).
  bool rests = false;
  for (int tries = 0; tries < 20 && !rests; ++tries) {
    const std::string seen = first_row();
    pause_ms(500);
    // Two equal readings half a second apart count as rest; the loop allows about ten seconds for
    // it.
    rests = first_row() == seen;
  }
  EXPECT_TRUE(rests) << tmux.screen();
  // Text that had scrolled to its end would be at rest too, so the top line must not be the last
  // possible one.
  EXPECT_NE(first_row().rfind("line 44", 0), 0u) << "the repeat ran on to the end: " << tmux.screen();
  // The vertical thumb dragged to the bottom of its track shows the last line.
  tmux.send("C-PageUp");
  ASSERT_TRUE(wait_first_row("line 01")) << tmux.screen();
  send_bytes("\x1b[<0;77;5M");
  // Code 32 marks motion with the left button held. The drag ends at row 24, below the down arrow
  // at row 21, so the thumb has to stop at the end of its track by itself.
  send_bytes("\x1b[<32;77;12M");
  send_bytes("\x1b[<32;77;24M");
  send_bytes("\x1b[<0;77;24m");
  ASSERT_TRUE(tmux.wait_for("a very long line 0000")) << tmux.screen();
  ASSERT_TRUE(wait_first_row("line 44")) << tmux.screen();
  tmux.send("Escape");
  EXPECT_EQ(tmux.exit_code_in(directory + "/rc"), 0);
  EXPECT_EQ(read_file(directory + "/NOTES.TXT"), crlf(note_lines()));
}

TEST_F(EditTmux, ACopyIsEditedAndSaved) {
  std::filesystem::copy_file(directory + "/NOTES.TXT", directory + "/EDIT.TXT");
  start("edit", "EDIT.TXT");
  // The screen text does not tell the cursor's shape, so the raw output of the pane is recorded to
  // search it for the escape sequence.
  tmux.tmux("pipe-pane -O -t t " + shell_quote("cat >> " + directory + "/out.bin"));
  EXPECT_EQ(tmux.cursor(), std::make_pair(3, 24 - 3));   // on the first character
  tmux.send("H");
  tmux.send("i");
  ASSERT_TRUE(tmux.wait_for("Hiline 01")) << tmux.screen();
  tmux.send("Enter");
  ASSERT_TRUE(wait_first_row("Hi  ")) << tmux.screen();
  tmux.send("C-y");
  ASSERT_TRUE(tmux.wait_for("\u2502line 02 of")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("line 01 of"), std::string::npos);
  tmux.send("Insert");
  tmux.send("X");
  ASSERT_TRUE(tmux.wait_for("\u2502Xine 02 of")) << tmux.screen();
  // One row down and one column right of the starting place.
  EXPECT_EQ(tmux.cursor(), std::make_pair(4, 24 - 4));
  // Overwrite shows the blinking block cursor (the terminal was told so).
  for (int waited = 0; waited < 3000 && read_file(directory + "/out.bin").find("\x1b[1 q") == std::string::npos;
       waited += 50)
    pause_ms(50);
  EXPECT_NE(read_file(directory + "/out.bin").find("\x1b[1 q"), std::string::npos);
  tmux.send("F2");
  ASSERT_TRUE(tmux.wait_for("saved")) << tmux.screen();
  tmux.send("Escape");
  EXPECT_EQ(tmux.exit_code_in(directory + "/rc"), 0);
  std::vector<std::string> expected = note_lines();
  // Enter added a line and Ctrl-Y removed one, so the count is still 61 and only the first two
  // lines differ.
  expected[0] = "Hi";
  expected[1] = "X" + expected[1].substr(1);
  EXPECT_EQ(read_file(directory + "/EDIT.TXT"), crlf(expected));
}

TEST_F(EditTmux, TheEditorWaitsWithoutCpu) {
  std::filesystem::copy_file(directory + "/NOTES.TXT", directory + "/IDLE.TXT");
  start("edit", "IDLE.TXT");
  std::string pid;
  std::ifstream(directory + "/pid") >> pid;
  ASSERT_FALSE(pid.empty());
  tmux.send("End");
  // Gives the End key time to be handled, so that its work is not counted in the measured five
  // seconds.
  pause_ms(300);
  const long before = cpu_ticks_of(pid);
  ASSERT_GE(before, 0);
  pause_ms(5000);
  EXPECT_EQ(cpu_ticks_of(pid), before) << "CPU ticks while the editor waits";
  tmux.send("Escape");
  EXPECT_EQ(tmux.exit_code_in(directory + "/rc"), 0);
}
