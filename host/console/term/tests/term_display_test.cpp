// The presenter, judged by a small independent terminal model: whatever
// sequence of frames is rendered, the model must end up showing the last.
#include <random>
#include <vector>

#include "host/console/tests/console_fixture.h"

namespace {

// A terminal with autowrap off that understands what an 80 x 25 text screen
// needs: cursor position, SGR colours, erase line and screen, cursor mode.
struct ModelCell {
  char32_t glyph = U' ';
  // A cell that was never painted keeps 39 and 49, the default colours. As expected_colours gives
  // only explicit backgrounds (40 to 47, 100 to 107), model_shows fails on any cell the presenter
  // left out or printed right after a plain reset.
  int fg = 39, bg = 49;
  bool blink = false, underline = false;
};

// feed walks the bytes and passes each ESC to escape, which moves the cursor or changes the pen
// through sgr. Any other character is stamped with the pen into the current cell. What the model
// doesn't know is counted in unknown_sequences rather than ignored, so tests can insist on zero.
struct TerminalModel {
  ModelCell cells[25][80];
  int row = 0, column = 0;
  // Holds the colours and flags for the next printed cell; its glyph is not used, as feed puts in
  // the decoded character.
  ModelCell pen;
  bool cursor_visible = true;
  int cursor_style = 0;
  int unknown_sequences = 0;

  // No state is kept between calls for a half-read sequence or character, so each call must be
  // given whole ones. Control bytes other than ESC are stored as glyphs: a raw CR appears as a
  // wrong cell instead of moving the cursor.
  void feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const uint8_t c = static_cast<uint8_t>(bytes[i]);
      if (c == 0x1B) {
        i = escape(bytes, i);
        continue;
      }
      char32_t code = c;
      // The lead byte tells how many continuation bytes follow, each adding six bits. For E2 95
      // 94, extra is 2, the lead gives 2, then 0x95, then 0x2554, the double top left corner.
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (extra) code = c & (0x3F >> extra);
      for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
      i += 1 + extra;
      ModelCell cell = pen;
      cell.glyph = code;
      cells[row][column] = cell;
      if (column < 79) ++column;   // no autowrap: the last column is overwritten
    }
  }

  // Takes the index of the ESC and returns the index just past the sequence. Only CSI sequences
  // are understood; anything else counts as unknown and is skipped as two bytes.
  size_t escape(const std::string& s, size_t i) {
    if (s[i + 1] != '[') {
      ++unknown_sequences;
      return i + 2;
    }
    size_t j = i + 2;
    std::string params;
    while (j < s.size() && (static_cast<uint8_t>(s[j]) < 0x40 || static_cast<uint8_t>(s[j]) > 0x7E)) params += s[j++];
    const char final = s[j];
    std::vector<int> numbers;
    // -1 stands for a parameter that was left out, so that number() can tell it from an explicit 0
    // and use the fallback: a bare CSI H goes to 1,1.
    int value = -1;
    bool question = false;
    for (char p : params) {
      if (p == '?') question = true;
      else if (p >= '0' && p <= '9') value = (value < 0 ? 0 : value * 10) + (p - '0');
      else if (p == ';') {
        numbers.push_back(value);
        value = -1;
      }
    }
    numbers.push_back(value);
    auto number = [&](size_t k, int fallback) {
      return k < numbers.size() && numbers[k] >= 0 ? numbers[k] : fallback;
    };
    // The terminal counts from 1 and the model from 0: "15;31" becomes row 14, column 30.
    if (final == 'H') {
      row = number(0, 1) - 1;
      column = number(1, 1) - 1;
    } else if (final == 'm') {
      // A bare CSI m leaves one omitted parameter, which falls back to 0 and resets the pen.
      for (size_t k = 0; k < numbers.size(); ++k) sgr(number(k, 0));
    } else if (final == 'K') {
      // Erased cells take the pen's background, as on a terminal with back colour erase, and the
      // cursor stays where it is. The right background must therefore be set before a blank run is
      // sent as an erase.
      for (int x = column; x < 80; ++x) cells[row][x] = ModelCell{U' ', pen.fg, pen.bg, false, false};
    } else if (final == 'J') {
      for (auto& line : cells)
        for (auto& cell : line) cell = ModelCell{U' ', pen.fg, pen.bg, false, false};
    } else if (final == 'h' && question && number(0, 0) == 25) {
      cursor_visible = true;
    } else if (final == 'l' && question && number(0, 0) == 25) {
      cursor_visible = false;
    } else if (final == 'q' && params.find(' ') != std::string::npos) {
      // DECSCUSR has a space before its final q. The space is below 0x40, so the loop above has
      // collected it into params.
      cursor_style = number(0, 0);
    } else {
      ++unknown_sequences;
    }
    return j + 1;
  }

  // Only the sixteen-colour codes, blink, underline and reset are known. Bold (1) or a 256-colour
  // code (38, 48) counts as unknown and fails the tests that expect none.
  void sgr(int code) {
    if (code == 0) pen = ModelCell{};
    else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) pen.fg = code;
    else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) pen.bg = code;
    else if (code == 5) pen.blink = true;
    else if (code == 25) pen.blink = false;
    else if (code == 4) pen.underline = true;
    else if (code == 24) pen.underline = false;
    else ++unknown_sequences;
  }
};

// What a colour attribute must look like, from the CGA and ANSI colour orders.
void expected_colours(uint8_t attribute, bool blink_mode, int* fg, int* bg, bool* blink) {
  // CGA has blue in bit 0 and red in bit 2, ANSI the other way round, so 1 and 4 change places, as
  // do 3 and 6. Attribute 0x9E gives foreground 90 + 3 = 93; its background is 44 with blink in
  // blink mode, and 104 without blink otherwise.
  static const int ansi_of_cga[8] = {0 /*black*/, 4 /*blue*/, 2 /*green*/, 6 /*cyan*/,
                                     1 /*red*/,   5 /*magenta*/, 3 /*brown*/, 7 /*grey*/};
  *fg = ((attribute & 8) ? 90 : 30) + ansi_of_cga[attribute & 7];
  *bg = ((attribute & 0x80) && !blink_mode ? 100 : 40) + ansi_of_cga[(attribute >> 4) & 7];
  *blink = (attribute & 0x80) && blink_mode;
}

::testing::AssertionResult model_shows(const TerminalModel& model, const uint8_t* cells, bool blink_mode) {
  // Video memory holds character and attribute in turn, 160 bytes to a row. The first cell that
  // differs ends the comparison and is the one reported.
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const uint8_t character = cells[(row * 80 + column) * 2];
      const uint8_t attribute = cells[(row * 80 + column) * 2 + 1];
      const ModelCell& shown = model.cells[row][column];
      int fg, bg;
      bool blink;
      expected_colours(attribute, blink_mode, &fg, &bg, &blink);
      // These three characters show no ink, so their foreground and blink can't be seen and aren't
      // compared. That leaves the presenter free to erase blanks or print them in the current
      // colour; the background must still match.
      const bool blank = character == 0x20 || character == 0x00 || character == 0xFF;
      const char32_t glyph = blank ? U' ' : cp437_to_unicode(character);
      // CP437 0xFF is the no-break space; sent as such or as a plain space, it looks the same.
      const char32_t shown_glyph = shown.glyph == U'\u00A0' ? U' ' : shown.glyph;
      // Underline isn't compared here; MonochromeAttributes checks it on the translated attribute.
      if (shown_glyph != glyph || shown.bg != bg || (!blank && (shown.fg != fg || shown.blink != blink))) {
        return ::testing::AssertionFailure()
               << "cell " << column << "," << row << " char " << int(character) << " attr " << int(attribute)
               << ": shows U+" << std::hex << uint32_t(shown.glyph) << std::dec << " fg " << shown.fg << " bg "
               << shown.bg << " blink " << shown.blink;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Ties the presenter's record of the terminal to a model that receives the same bytes. Later
// frames are sent as differences, so the two must live and advance together; a test that renders
// past the model leaves it behind.
struct Presenter {
  TermScreen screen;
  TerminalModel model;
  std::string out;
  Presenter() { term_screen_reset(screen); }
  size_t render(const uint8_t* cells, bool blink, int row, int column, CursorKind kind) {
    // Cleared first, so that the model is fed this frame alone and the size returned is this
    // frame's cost.
    out.clear();
    TermFrame frame{cells, false, blink, row, column, kind};
    term_render_frame(screen, frame, out);
    model.feed(out);
    return out.size();
  }
};

TEST(TermDisplay, RandomEditsAlwaysEndInTheRightPicture) {
  // A fixed seed gives the same edits on each run, so a failing round and frame can be repeated.
  std::mt19937 random(437);
  for (int round = 0; round < 20; ++round) {
    Presenter presenter;
    std::vector<uint8_t> cells(VIDEO_SCREEN_BYTES);
    for (size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
    // Odd rounds read attribute bit 7 as blink, even rounds as a bright background.
    const bool blink = round % 2;
    for (int frame = 0; frame < 30; ++frame) {
      const int edits = 1 + random() % 12;
      for (int e = 0; e < edits; ++e) {
        const int kind = random() % 4;
        const int row = random() % 25, column = random() % 80;
        // Three in four attributes are 0x07 or 0x17, so neighbouring cells often share colours and
        // form runs; the rest may be any byte.
        const uint8_t attribute = static_cast<uint8_t>(random() % 4 == 0 ? random() % 256 : 0x07 + (random() % 2) * 0x10);
        const uint8_t character = static_cast<uint8_t>(random() % 3 == 0 ? ' ' : random() % 256);
        if (kind == 0) {   // one cell
          cells[(row * 80 + column) * 2] = character;
          cells[(row * 80 + column) * 2 + 1] = attribute;
        } else if (kind == 1) {   // a run to the end of the row
          for (int x = column; x < 80; ++x) {
            cells[(row * 80 + x) * 2] = character;
            cells[(row * 80 + x) * 2 + 1] = attribute;
          }
        } else if (kind == 2) {   // a word
          for (int x = column; x < std::min(80, column + 6); ++x) {
            cells[(row * 80 + x) * 2] = static_cast<uint8_t>('a' + x % 26);
            cells[(row * 80 + x) * 2 + 1] = attribute;
          }
        } else {   // blanks in a neighbouring colour
          for (int x = column; x < std::min(80, column + 9); ++x) {
            cells[(row * 80 + x) * 2] = ' ';
            // Flipping bit 0 changes the foreground only, 0x07 to 0x06, which can't be seen on a
            // blank; the background stays the same.
            cells[(row * 80 + x) * 2 + 1] = static_cast<uint8_t>(attribute ^ 0x01);
          }
        }
      }
      const int cursor_row = random() % 26;   // 25: off the screen
      presenter.render(cells.data(), blink, cursor_row, 3, CURSOR_NORMAL);
      // An assertion, not an expectation: the next frames build on this picture and would only
      // repeat the failure.
      ASSERT_TRUE(model_shows(presenter.model, cells.data(), blink)) << "round " << round << " frame " << frame;
      EXPECT_EQ(presenter.model.unknown_sequences, 0);
      EXPECT_EQ(presenter.model.cursor_visible, cursor_row < 25);
      // The position matters only while the cursor shows; a hidden one may be left anywhere.
      if (cursor_row < 25) {
        EXPECT_EQ(presenter.model.row, cursor_row);
        EXPECT_EQ(presenter.model.column, 3);
      }
    }
  }
}

// In 0x9E bit 7 is set, so the same bytes look different when the blink mode changes: 93 on 44
// blinking, then 93 on 104 steady. Comparing cell bytes alone would miss this.
TEST(TermDisplay, BlinkOrModeChangeRepaintsUnchangedCells) {
  Presenter presenter;
  std::vector<uint8_t> cells(VIDEO_SCREEN_BYTES);
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = 'B';
    cells[i + 1] = 0x9E;
  }
  presenter.render(cells.data(), true, 0, 0, CURSOR_HIDDEN);
  ASSERT_TRUE(model_shows(presenter.model, cells.data(), true));
  presenter.render(cells.data(), false, 0, 0, CURSOR_HIDDEN);
  EXPECT_TRUE(model_shows(presenter.model, cells.data(), false));
  // The new mode must also have been recorded, or each later frame would repaint the screen.
  EXPECT_EQ(presenter.render(cells.data(), false, 0, 0, CURSOR_HIDDEN), 0u);
  // Built by hand because Presenter::render fixes the second field to false. The output isn't fed
  // to the model, as model_shows knows only the colour rules; it is enough that cells are sent
  // again.
  TermFrame mono{cells.data(), true, false, 0, 0, CURSOR_HIDDEN};
  presenter.out.clear();
  term_render_frame(presenter.screen, mono, presenter.out);
  EXPECT_NE(presenter.out.find('B'), std::string::npos);
}

TEST(TermDisplay, AnUnchangedFrameSendsNothing) {
  Presenter presenter;
  std::vector<uint8_t> cells(VIDEO_SCREEN_BYTES, 0x41);
  presenter.render(cells.data(), true, 5, 5, CURSOR_BLOCK);
  EXPECT_EQ(presenter.render(cells.data(), true, 5, 5, CURSOR_BLOCK), 0u);
  EXPECT_EQ(presenter.model.cursor_style, 1);
  // The cells stay the same from here on, so a change of cursor alone must still be sent.
  presenter.render(cells.data(), true, 5, 5, CURSOR_HIDDEN);
  EXPECT_FALSE(presenter.model.cursor_visible);
  presenter.render(cells.data(), true, 5, 5, CURSOR_NORMAL);
  EXPECT_TRUE(presenter.model.cursor_visible);
  EXPECT_EQ(presenter.model.cursor_style, 3);
}

// The PC's cursor blinks in every shape: DECSCUSR 1 (blinking block) or 3
// (blinking underline), never a steady one nor the terminal's own (0).
TEST(TermDisplay, CursorShapesAreTheBlinkingOnes) {
  struct Case {
    CursorKind kind;
    int style;
  };
  // DECSCUSR has no half-height block, so CURSOR_HALF shares the full block's style.
  for (const Case& c : {Case{CURSOR_BLOCK, 1}, Case{CURSOR_HALF, 1}, Case{CURSOR_NORMAL, 3}}) {
    // A fresh model starts at style 0, so a style left by the case before can't pass for this one.
    Presenter presenter;
    std::vector<uint8_t> cells(VIDEO_SCREEN_BYTES, 0x41);
    presenter.render(cells.data(), true, 3, 7, c.kind);
    EXPECT_EQ(presenter.model.cursor_style, c.style) << int(c.kind);
    EXPECT_TRUE(presenter.model.cursor_visible) << int(c.kind);
  }
}

// A dialog of the kind dialog(1) or whiptail show: blue back, grey box,
// a frame, a few lines of text and two buttons.
std::vector<uint8_t> dialog_screen() {
  std::vector<uint8_t> cells(VIDEO_SCREEN_BYTES);
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x17;
  }
  // There is no clipping: text running past column 79 would go on in the next row.
  auto put = [&](int column, int row, const char* text, uint8_t attribute) {
    for (int i = 0; text[i]; ++i) {
      cells[(row * 80 + column + i) * 2] = static_cast<uint8_t>(text[i]);
      cells[(row * 80 + column + i) * 2 + 1] = attribute;
    }
  };
  put(1, 0, "Installation", 0x1F);
  for (int row = 6; row <= 17; ++row) {
    for (int column = 15; column <= 64; ++column) {
      const bool edge_row = row == 6 || row == 17, edge_column = column == 15 || column == 64;
      uint8_t c = ' ';
      // The corners are CP437 single-line glyphs: 0xDA and 0xBF on top, 0xC0 and 0xD9 below.
      if (edge_row && edge_column) c = row == 6 ? (column == 15 ? 0xDA : 0xBF) : (column == 15 ? 0xC0 : 0xD9);
      else if (edge_row) c = 0xC4;
      else if (edge_column) c = 0xB3;
      cells[(row * 80 + column) * 2] = c;
      cells[(row * 80 + column) * 2 + 1] = 0x70;
    }
    // Only the attribute changes; the character remains the space of the blue back, now on black.
    cells[(row * 80 + 65) * 2 + 1] = 0x07;   // shadow
  }
  put(17, 8, "Copy the suite from the diskettes in drive A:", 0x70);
  put(17, 9, "to the directory C:\\ZB on the hard disk.", 0x70);
  put(17, 11, "Press Enter to go on, Esc to stop.", 0x70);
  put(28, 15, "<  OK  >", 0x1F);
  put(44, 15, "<Cancel>", 0x70);
  return cells;
}

TEST(TermDisplay, ByteBudgets) {
  Presenter presenter;
  std::vector<uint8_t> cells = dialog_screen();
  const size_t full = presenter.render(cells.data(), true, 15, 30, CURSOR_NORMAL);
  EXPECT_TRUE(model_shows(presenter.model, cells.data(), true));
  // The screen has 2000 cells. The frame has 120 line glyphs (two rows of 50, two sides of 10) at
  // three UTF-8 bytes each, which adds 240; the rest is for colours and cursor moves.
  EXPECT_LE(full, 3200u) << "a first dialog screen";
  // One keystroke that changes one cell, the cursor moving on by one.
  cells[(11 * 80 + 40) * 2] = 'x';
  // Moving to the cell takes eight bytes (CSI 12;41H) and the letter one, which also brings the
  // cursor to column 41. Ten bytes are left for colour.
  const size_t one = presenter.render(cells.data(), true, 11, 41, CURSOR_NORMAL);
  EXPECT_LT(one, 20u);
  // A whole new picture on an existing frame.
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = static_cast<uint8_t>('A' + (i / 2) % 26);
    cells[i + 1] = static_cast<uint8_t>(0x1E);
  }
  const size_t repaint = presenter.render(cells.data(), true, 0, 0, CURSOR_HIDDEN);
  EXPECT_TRUE(model_shows(presenter.model, cells.data(), true));
  // One byte for each of 2000 letters, up to eight for a move to each of 25 rows, and 32 for the
  // single colour and the cursor: 2232.
  EXPECT_LE(repaint, 2000u + 25u * 8u + 32u);
}

TEST(TermDisplay, ControlBytesInVideoMemoryNeverReachTheTerminalRaw) {
  // A file shown on the screen may hold ESC, BEL, CR and the like: they are
  // glyphs on the PC screen and must not become terminal controls.
  Presenter presenter;
  std::vector<uint8_t> cells(VIDEO_SCREEN_BYTES);
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = static_cast<uint8_t>((i / 2) % 32);
    cells[i + 1] = 0x07;
  }
  // Holds a title sequence, a clear screen, CR LF and the one-byte C1 form of CSI. The literal is
  // split before the 6, which would otherwise be read as part of the hex escape.
  const char hostile[] = "\x1b]0;owned\x07\x1b[2J\r\n\x9b" "6n";
  // The bound leaves out the literal's closing NUL.
  for (size_t i = 0; i + 1 < sizeof hostile; ++i) cells[(80 * 3 + i) * 2] = static_cast<uint8_t>(hostile[i]);
  presenter.render(cells.data(), true, 0, 0, CURSOR_HIDDEN);
  EXPECT_TRUE(model_shows(presenter.model, cells.data(), true));
  EXPECT_EQ(presenter.model.unknown_sequences, 0);
  for (size_t i = 0; i < presenter.out.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(presenter.out[i]);
    if (byte == 0x1B) {
      EXPECT_EQ(presenter.out[i + 1], '[') << "at " << i;   // only our own CSI sequences
      continue;
    }
    EXPECT_GE(byte, 0x20) << "raw control byte at " << i;
    // This looks at single bytes, so it also forbids 0x9B inside a UTF-8 character. None of the
    // glyphs in this picture has one; another character added here might.
    EXPECT_NE(byte, 0x9B) << "raw C1 CSI at " << i;
  }
}

TEST(TermDisplay, MonochromeAttributes) {
  struct Case { uint8_t attribute; int fg, bg; bool underline; };
  // On a monochrome adapter a foreground of 1 means underline, not blue, so 0x01 is expected as 37
  // underlined; bit 3 still makes it bright (97), and 0x70 is reverse video.
  const Case cases[] = {{0x07, 37, 40, false}, {0x0F, 97, 40, false}, {0x01, 37, 40, true},
                        {0x09, 97, 40, true},  {0x70, 30, 47, false}, {0x00, 30, 40, false}};
  for (const Case& c : cases) {
    const TermAttribute shown = term_translate_attribute(c.attribute, true, true);
    EXPECT_EQ(shown.fg, c.fg) << int(c.attribute);
    EXPECT_EQ(shown.bg, c.bg) << int(c.attribute);
    EXPECT_EQ(shown.underline, c.underline) << int(c.attribute);
  }
  EXPECT_TRUE(term_translate_attribute(0x87, true, true).blink);
}

}  // namespace
