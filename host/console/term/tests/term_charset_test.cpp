// The presenter on a terminal whose locale is not UTF-8. ncurses is the
// judge of terminfo: what `tput` reads from an entry is what our reader
// must find; the frames sent are decoded here as a VT100 would show them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/console/term/internal/term_internal.h"

namespace {

std::string tput(const std::string& term, const std::string& capability) {
  std::string out;
  std::string command = "tput -T " + term + " " + capability + " 2>/dev/null";
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

bool have_tput() { return std::system("tput -T xterm acsc >/dev/null 2>&1") == 0; }

TEST(TermCharset, TerminfoStringsAreThoseNcursesReads) {
  if (!have_tput()) GTEST_SKIP() << "no tput";
  for (const char* term : {"xterm", "xterm-256color", "screen", "tmux-256color", "vt100", "linux", "dumb"}) {
    TermAcsStrings ours;
    bool found = term_terminfo_strings(term, &ours);
    if (tput(term, "longname").empty()) continue;   // not installed here
    EXPECT_TRUE(found) << term;
    EXPECT_EQ(ours.acsc, tput(term, "acsc")) << term;
    EXPECT_EQ(ours.smacs, tput(term, "smacs")) << term;
    EXPECT_EQ(ours.rmacs, tput(term, "rmacs")) << term;
    EXPECT_EQ(ours.enacs, tput(term, "enacs")) << term;
  }
  TermAcsStrings none;
  EXPECT_FALSE(term_terminfo_strings("no-such-terminal", &none));
  EXPECT_FALSE(term_terminfo_strings("../x/xterm", &none));
}

// What a VT100 shows for the bytes: each cell as (line-drawing set?, byte).
// SO/SI switch G1/G0 (G1 designated by ESC ) 0), ESC ( 0 / ESC ( B switch
// G0; CSI sequences are skipped.
struct Shown {
  bool line;
  char byte;
};
std::vector<Shown> decode(const std::string& bytes) {
  std::vector<Shown> cells;
  bool g0_line = false, g1_line = false, shifted = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x0e') { shifted = true; continue; }
    if (c == '\x0f') { shifted = false; continue; }
    if (c == '\x1b' && i + 2 < bytes.size() && (bytes[i + 1] == '(' || bytes[i + 1] == ')')) {
      (bytes[i + 1] == '(' ? g0_line : g1_line) = bytes[i + 2] == '0';
      i += 2;
      continue;
    }
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
      continue;
    }
    cells.push_back({shifted ? g1_line : g0_line, c});
  }
  return cells;
}

TEST(TermCharset, FramesGoThroughTheLineDrawingSetAndTheRestAsAscii) {
  if (!have_tput()) GTEST_SKIP() << "no tput";
  // one row of glyphs, each with what a VT100 must show for it
  struct Case {
    uint8_t cp437;
    char line_letter;   // the VT100 line-drawing letter, 0 for none
    char ascii;         // what is shown when the terminal lacks the letter
  };
  const std::vector<Case> cases = {
      {0xC9, 'l', '+'}, {0xCD, 'q', '='}, {0xBB, 'k', '+'}, {0xBA, 'x', '|'}, {0xC8, 'm', '+'},
      {0xBC, 'j', '+'}, {0xDA, 'l', '+'}, {0xC4, 'q', '-'}, {0xB3, 'x', '|'}, {0xC5, 'n', '+'},
      {0xB0, 'a', '.'}, {0xB1, 'a', ':'}, {'A', 0, 'A'},    {0x82, 0, 'e'},   {0x81, 0, 'u'},
      {0xE1, 0, 'B'},   {0x0A, 0, 'x'},   {0xF8, 'f', 'o'}, {' ', 0, ' '},    {0x1E, '-', '^'},
      {0xDB, '0', '#'},
  };
  for (const char* term : {"xterm", "screen"}) {
    TermAcsStrings strings{tput(term, "acsc"), tput(term, "smacs"), tput(term, "rmacs"), tput(term, "enacs")};
    if (strings.smacs.empty()) continue;
    TermCharset charset;
    term_charset_for(&charset, false, strings);
    std::vector<uint8_t> cells(VIDEO_SCREEN_BYTES, 0);
    for (size_t i = 0; i < VIDEO_SCREEN_BYTES; i += 2) cells[i] = ' ', cells[i + 1] = 0x07;
    for (size_t k = 0; k < cases.size(); ++k) cells[k * 2] = cases[k].cp437;
    TermScreen screen;
    term_screen_reset(screen);
    TermFrame frame{cells.data(), false, false, 30, 0, CURSOR_HIDDEN, &charset};
    std::string out;
    term_render_frame(screen, frame, out);
    for (unsigned char c : out) EXPECT_LT(c, 0x80) << term;   // never a UTF-8 byte
    std::vector<Shown> shown = decode(out);
    ASSERT_GE(shown.size(), cases.size()) << term;
    for (size_t k = 0; k < cases.size(); ++k) {
      // the terminal's byte for a line-drawing letter is its acsc pair
      char expected = cases[k].ascii;
      bool line = false;
      for (size_t at = 0; cases[k].line_letter && at + 1 < strings.acsc.size(); at += 2) {
        if (strings.acsc[at] != cases[k].line_letter) continue;
        line = true;
        expected = strings.acsc[at + 1];
        break;
      }
      EXPECT_EQ(shown[k].line, line) << term << " glyph " << int(cases[k].cp437);
      EXPECT_EQ(shown[k].byte, expected) << term << " glyph " << int(cases[k].cp437);
    }
    EXPECT_FALSE(decode(out + "x").back().line) << term;   // the frame ends in the normal set
  }
}

TEST(TermCharset, WithoutLineDrawingEverythingIsAscii) {
  TermCharset charset;
  term_charset_for(&charset, false, TermAcsStrings{});
  for (int c = 0; c < 256; ++c) {
    EXPECT_FALSE(charset.line_drawing[c]);
    EXPECT_GE(charset.glyph[c], 0x20) << c;
    EXPECT_LT(charset.glyph[c], 0x7F) << c;
  }
  EXPECT_EQ(charset.glyph[0xC9], '+');
  EXPECT_EQ(charset.glyph[0xCD], '=');
  EXPECT_EQ(charset.glyph[0xB3], '|');
  EXPECT_NE(charset.glyph[0xB0], charset.glyph[0xDB]);   // a toggle's two states differ
}

}  // namespace
