// The demo in a real terminal, driven through tmux: keys, Alt letters and
// SGR mouse reports in, the screen, its colours and the cursor back out.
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

using tmux_driver::output_of;
using tmux_driver::shell_quote;
using tmux_driver::cpu_ticks_of;
using tmux_driver::lines_of;
using tmux_driver::shown_cells;
using tmux_driver::ShownCell;
using tmux_driver::TmuxSession;

// The box-drawing bytes of each frame style, kind by kind, as code page 437
// numbers them: top-left, top-right, bottom-left, bottom-right, horizontal,
// left tee, right tee, vertical, top tee, bottom tee, cross.
const unsigned char frame_bytes[11][10] = {
    {0xDA, 0xC9, 0xD6, 0xD5, 0x2A, 0xB0, 0xB1, 0xB2, 0xDB, 0xDC},
    {0xBF, 0xBB, 0xB7, 0xB8, 0x2A, 0xB0, 0xB1, 0xB2, 0xDB, 0xDC},
    {0xC0, 0xC8, 0xD3, 0xD4, 0x2A, 0xB0, 0xB1, 0xB2, 0xDB, 0xDF},
    {0xD9, 0xBC, 0xBD, 0xBE, 0x2A, 0xB0, 0xB1, 0xB2, 0xDB, 0xDF},
    {0xC4, 0xCD, 0xC4, 0xCD, 0x2A, 0xB0, 0xB1, 0xB2, 0xDF, 0xDC},
    {0xC3, 0xCC, 0xC7, 0xC6, 0x2A, 0xB0, 0xB1, 0xB2, 0xDB, 0xDD},
    {0xB4, 0xB9, 0xB6, 0xB5, 0x2A, 0xB0, 0xB1, 0xB2, 0xDB, 0xDE},
    {0xB3, 0xBA, 0xBA, 0xB3, 0x2A, 0xB0, 0xB1, 0xB2, 0xDC, 0xDD},
    {0xC2, 0xCB, 0xD2, 0xD1, 0x2A, 0xB0, 0xB1, 0xB2, 0xDC, 0xDF},
    {0xC1, 0xCA, 0xD0, 0xCF, 0x2A, 0xB0, 0xB1, 0xB2, 0xDF, 0xDC},
    {0xC5, 0xCE, 0xD7, 0xD8, 0x2A, 0xB0, 0xB1, 0xB2, 0xDB, 0xDF},
};
// These name the rows of frame_bytes and must keep its order; the second index is the frame style,
// so frame_bytes[X][1] is 0xCE.
enum { TL, TR, BL, BR, H, LT, RT, V, TT, BT, X };

// Attributes of the palettes, eight a row (colour, then mono).
const unsigned char palettes[15][8] = {
    {0x10, 0x10, 0x17, 0x1F, 0x07, 0x07, 0x07, 0x07}, {0x40, 0x40, 0x47, 0x4F, 0x07, 0x70, 0x07, 0x70},
    {0x10, 0x10, 0x17, 0x1E, 0x07, 0x07, 0x07, 0x70}, {0x37, 0x3E, 0x30, 0x3F, 0x07, 0x07, 0x07, 0x07},
    {0x30, 0x31, 0x3E, 0x3E, 0x70, 0x70, 0x0F, 0x70}, {0x18, 0x31, 0x31, 0x3F, 0x07, 0x07, 0x07, 0x0F},
    {0x38, 0x31, 0x30, 0x3F, 0x07, 0x07, 0x07, 0x70}, {0x38, 0x31, 0x31, 0x31, 0x70, 0x70, 0x70, 0x70},
    {0x7E, 0x7E, 0x30, 0x70, 0x0F, 0x0F, 0x07, 0x70}, {0x7E, 0x7E, 0x34, 0x74, 0x0F, 0x0F, 0x0F, 0x70},
    {0x18, 0x18, 0x1E, 0x1E, 0x07, 0x07, 0x0F, 0x0F}, {0x37, 0x17, 0x1F, 0x1F, 0x07, 0x07, 0x07, 0x07},
    {0x78, 0x3E, 0x1E, 0x71, 0x0F, 0x70, 0x0F, 0x70}, {0x18, 0x70, 0x30, 0x3F, 0x07, 0x0F, 0x70, 0x70},
    {0x18, 0x13, 0x1B, 0x1F, 0x07, 0x70, 0x0F, 0x0F},
};

// The outside judge of the glyphs: iconv's reading of code page 437.
std::string cp437_by_iconv(const std::string& bytes, const std::string& directory) {
  const std::string path = directory + "/glyphs.bin";
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // iconv opens the file. Each call overwrites the previous one.
  std::ofstream(path, std::ios::binary) << bytes;
  return output_of("iconv -f IBM437 -t UTF-8 " + shell_quote(path));
}

// The demo's rows 1 to 5: box s at columns s*8 .. s*8+7 with a cross at +4
// on row 3, in bytes.
std::string frame_row_bytes(int row) {
  std::string out;
  for (int s = 0; s < 10; ++s) {
    auto b = [&](int kind) { return static_cast<char>(frame_bytes[kind][s]); };
    std::string cells(8, ' ');
    if (row == 1 || row == 3 || row == 5) {
      // Rows 1, 3 and 5 are the top, middle and bottom lines of a box; each takes its left,
      // joining and right piece from the matching kinds.
      const int l = row == 1 ? TL : row == 3 ? LT : BL, m = row == 1 ? TT : row == 3 ? X : BT,
                r = row == 1 ? TR : row == 3 ? RT : BR;
      // The widths 1 + 3 + 1 + 2 + 1 make eight cells with the joint at +4; the vertical rows
      // below use the same split, so the joints line up.
      cells = std::string(1, b(l)) + std::string(3, b(H)) + b(m) + std::string(2, b(H)) + b(r);
    } else {
      cells = std::string(1, b(V)) + "   " + b(V) + "  " + b(V);
      // Row 2 also carries the style digit at +2, so style 3 shows its digit in column 26.
      if (row == 2) cells[2] = static_cast<char>('0' + s);
    }
    out += cells;
  }
  return out;
}

// Each test gets its own directory, tmux server and running demo. The demo's process id and exit
// code are later read from files in that directory.
class DemoTmux : public ::testing::Test {
 protected:
  TmuxSession tmux;
  std::string directory;

  void SetUp() override {
    if (!tmux_driver::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/tuidemo.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory = name;
    tmux.set_up_server("tuidemo", directory);
    ASSERT_EQ(tmux.new_session(TmuxSession::noting_command("", directory, std::string(TUIDEMO_PATH) + " base")), 0);
    // Waiting for this text makes sure that the demo has drawn its screen before a test sends
    // input or reads rows.
    ASSERT_TRUE(tmux.wait_for("Esc ends")) << tmux.screen();
  }
  // GoogleTest calls this after a skip or a failed assertion in SetUp as well, so directory may
  // still be empty here.
  void TearDown() override { tmux.tear_down_server(directory); }

  // The -e option keeps the colour escape sequences in the captured text, which the palette test
  // needs.
  std::string coloured_screen() const {
    return output_of("tmux -L " + tmux.socket + " capture-pane -e -p -t t 2>/dev/null");
  }
  // Sends raw bytes as hex pairs, so tmux does not read them as key names: ESC [ becomes "1b 5b ".
  // The loop variable is unsigned because a negative char would print as more than two digits.
  void send_bytes(const std::string& bytes) const {
    std::string hex;
    char two[4];
    for (unsigned char c : bytes) {
      std::snprintf(two, sizeof two, "%02x ", c);
      hex += two;
    }
    tmux.tmux("send-keys -t t -H " + hex);
  }
  // Yields an empty string when the file cannot be read, which is why callers assert that it is
  // not empty before using it.
  std::string pid() const {
    std::ifstream in(directory + "/pid");
    std::string p;
    in >> p;
    return p;
  }
};

}  // namespace

TEST_F(DemoTmux, FramesAreTheCodePageGlyphs) {
  const std::vector<std::string> lines = lines_of(tmux.screen());
  ASSERT_GE(lines.size(), 6u);
  // Each row ends in a frame piece and not in a blank, so trimmed trailing spaces cannot upset the
  // comparison.
  for (int row = 1; row <= 5; ++row)
    EXPECT_EQ(lines[row], cp437_by_iconv(frame_row_bytes(row), directory)) << "row " << row;
}

TEST_F(DemoTmux, PaletteRowsShowTheirColours) {
  // CGA has blue in bit 0 and red in bit 2, ANSI the other way round, so 1 and 4 change places, as
  // do 3 and 6.
  static const int ansi_of_cga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const std::vector<std::string> lines = lines_of(coloured_screen());
  ASSERT_GE(lines.size(), 22u);
  for (int p = 0; p < 15; ++p) {
    // Palette p is on screen row 7 + p; the last one, 14, is on row 21, hence the 22 lines
    // required above.
    const std::vector<ShownCell> pens = shown_cells(lines[7 + p]);
    for (int i = 0; i < 8; ++i) {
      // Entries are three columns apart, with one extra column between the colour and mono halves:
      // entry 3 starts at 13, entry 4 at 17.
      const int column = 4 + i * 3 + (i >= 4 ? 1 : 0);
      ASSERT_GT(pens.size(), static_cast<size_t>(column + 1));
      const int a = palettes[p][i];
      // Bit 3 selects the bright codes from 90 up. Attribute 0x1E gives foreground 90 + 3 = 93 and
      // background 40 + 4 = 44.
      const int fg = ((a & 8) ? 90 : 30) + ansi_of_cga[a & 7];
      const int bg = 40 + ansi_of_cga[(a >> 4) & 7];
      for (int k = 0; k < 2; ++k) {
        const ShownCell& pen = pens[column + k];
        // Light grey on black may be reported as the terminal's default colours, so 39 and 49
        // count as 37 and 40.
        EXPECT_TRUE(pen.fg == fg || (fg == 37 && pen.fg == 39)) << "palette " << p << " entry " << i;
        EXPECT_TRUE(pen.bg == bg || (bg == 40 && pen.bg == 49)) << "palette " << p << " entry " << i;
      }
    }
  }
}

TEST_F(DemoTmux, KeysAltLettersAndMouseAreEchoed) {
  tmux.send("a");
  ASSERT_TRUE(tmux.wait_for("key      0061  0,0")) << tmux.screen();
  tmux.send("Home");
  // Keys without a character show as 0x100 plus their scan code: Home is 0x47, and Alt-X below is
  // 0x2D.
  ASSERT_TRUE(tmux.wait_for("key      0147")) << tmux.screen();
  tmux.send("M-x");
  ASSERT_TRUE(tmux.wait_for("key      012D")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("alt-down 0000"), std::string::npos);
  tmux.send("b");
  // The echo of a further key shows that the Alt sequence before it has been dealt with, so the
  // alt-up text can be read.
  ASSERT_TRUE(tmux.wait_for("key      0062")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("alt-up   0000"), std::string::npos);
  // Left press and release on cell 10,5 (SGR reports count from 1).
  send_bytes("\x1b[<0;11;6M");
  ASSERT_TRUE(tmux.wait_for("mouse    0001 10,5  ")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("c=1"), std::string::npos);
  // The lower-case m at the end marks a release in an SGR report; the upper-case M above was the
  // press.
  send_bytes("\x1b[<0;11;6m");
  ASSERT_TRUE(tmux.wait_for("mouse    0004 10,5")) << tmux.screen();
  // A move to another cell, and the middle button, which makes no code.
  send_bytes("\x1b[<35;21;9M");
  ASSERT_TRUE(tmux.wait_for("mouse    0000 20,8")) << tmux.screen();
  // The middle button is followed by a right press, whose echo 0002 is waited for. Once that is
  // shown, the middle reports have been handled, and the absence checks below mean something.
  send_bytes("\x1b[<1;21;9M\x1b[<1;21;9m");
  send_bytes("\x1b[<2;21;9M");
  ASSERT_TRUE(tmux.wait_for("mouse    0002 20,8")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("mouse    0004 20,8"), std::string::npos) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("mouse    0001 20,8"), std::string::npos) << tmux.screen();
  // The cursor waits where the echo line ends.
  EXPECT_EQ(tmux.cursor(), std::make_pair(44, 24 - 23));
  tmux.send("Escape");
  EXPECT_EQ(tmux.exit_code_in(directory + "/rc"), 0);
}

TEST_F(DemoTmux, WaitingForAnEventTakesNoCpu) {
  const std::string p = pid();
  ASSERT_FALSE(p.empty());
  tmux.send("a");
  ASSERT_TRUE(tmux.wait_for("key      0061"));
  // Lets the work of echoing the key finish, so that it does not count as idle time.
  tmux_driver::pause_ms(300);
  const long before = cpu_ticks_of(p);
  // A negative reading would be a failed one, and two failed readings would compare as equal.
  ASSERT_GE(before, 0);
  tmux_driver::pause_ms(5000);
  const long after = cpu_ticks_of(p);
  EXPECT_EQ(after, before) << "CPU ticks while idle";
  tmux.send("Escape");
  EXPECT_EQ(tmux.exit_code_in(directory + "/rc"), 0);
}

// The status text is the host's, as the console gives it; checked in words.
TEST(DemoStart, WithoutATerminalTheReasonAndExitCodeOne) {
  const std::string out = std::filesystem::temp_directory_path() / ("tuidemo-out-" + std::to_string(getpid()));
  // setsid leaves the demo without a controlling terminal, besides the redirected input and
  // output. Its text goes to the file, so the only output returned here is the exit code from
  // echo.
  const std::string result = output_of("setsid " + std::string(TUIDEMO_PATH) + " base </dev/null >" + out +
                                       " 2>&1; echo $?");
  EXPECT_EQ(result, "1\n");
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("needs a terminal"), std::string::npos) << text;
  std::filesystem::remove(out);
}

TEST_F(DemoTmux, ATerminalBelowEightyByTwentyFiveIsRefused) {
  const std::string rc = directory + "/small-rc";
  // A second, smaller session on the same server. The quoting leaves $? to the shell inside the
  // pane, and the sleep keeps the pane open so that the message can still be captured after the
  // demo ends.
  tmux.tmux("new-session -d -s small -x 70 -y 20 " +
            shell_quote(std::string(TUIDEMO_PATH) + " base; echo $? > " + rc + "; sleep 60"));
  EXPECT_EQ(tmux.exit_code_in(rc), 1);
  const std::string shown = output_of("tmux -L " + tmux.socket + " capture-pane -p -t small 2>/dev/null");
  EXPECT_NE(shown.find("80 x 25"), std::string::npos) << shown;
}

TEST_F(DemoTmux, CtrlBreakFromTheSignalIsOneEvent) {
  const std::string p = pid();
  ASSERT_FALSE(p.empty());
  tmux.send("a");
  ASSERT_TRUE(tmux.wait_for("key      0061"));
  ASSERT_EQ(std::system(("kill -INT " + p).c_str()), 0);
  ASSERT_TRUE(tmux.wait_for("key      03E7")) << tmux.screen();
  // The b replaces the break on the last-event line, so the count below sees only the log.
  tmux.send("b");
  ASSERT_TRUE(tmux.wait_for("key      0062"));
  const std::string shown = tmux.screen();
  size_t breaks = 0;
  for (size_t at = shown.find("key      03E7"); at != std::string::npos; at = shown.find("key      03E7", at + 1))
    ++breaks;
  EXPECT_EQ(breaks, 1u) << shown;   // one log line; the last-event line now shows b
  // The break must not also arrive as an ordinary key with code 0100.
  EXPECT_EQ(shown.find("key      0100"), std::string::npos) << shown;
  tmux.send("Escape");
  EXPECT_EQ(tmux.exit_code_in(directory + "/rc"), 0);
}
