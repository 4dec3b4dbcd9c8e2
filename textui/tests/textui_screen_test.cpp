/*
 * Drives the global text screen, cursor and palette functions and checks the result by reading
 * cells or raw bytes back from the host's video memory. Most checks first fill the area with a
 * known character and attribute, then draw, then compare the touched cells and their neighbours.
 * Screen and cursor are shared by the tests, so a test that changes the mode returns to mode 3,
 * and one that calls an exit function calls the matching init function before it ends.
 */
#include <cstring>
#include <string>
#include <vector>

#include "host/console/console_video.h"
#include "textui/tests/textui_fixture.h"

namespace {

using ScreenTest = TextuiTest;

// Both column bounds are inclusive, so the defaults read all 80 cells. Only characters are
// compared; attributes need their own check.
std::string row_chars(int row, int from = 0, int to = 79) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(the_screen.readCell(c, row).character);
  return s;
}

// Copies the whole page, including the bytes behind the last visible cell, so a before/after
// comparison also notices writes there.
std::vector<uint8_t> page_bytes() {
  const uint8_t* p = video_memory(0);
  return std::vector<uint8_t>(p, p + VIDEO_PAGE_BYTES);
}

}  // namespace

// A nonzero length is a field width: "ABCDEFGH" with 5 is cut to "ABCDE", and "ABC" with 10 gets
// seven spaces. Length 0 means the text's own length.
TEST_F(ScreenTest, PutStringCutsAndPads) {
  struct Case {
    const char* text;
    uint16_t length;
    const char* expected;   // columns 0..11 afterwards, from a row of dots
  } cases[] = {
      {"ABCDEFGH", 5, "ABCDE......."},
      {"ABC", 10, "ABC       .."},
      {"ABC", 0, "ABC........."},
      {"", 3, "   ........."},
  };
  for (const Case& c : cases) {
    the_screen.fillRect(0, 3, 79, 3, '.', 0x07);
    the_screen.putString(0, 3, 0x1E, c.text, c.length);
    EXPECT_EQ(row_chars(3, 0, 11), c.expected) << c.text << " " << c.length;
    // Padding takes the new attribute too: "ABC" with length 10 turns columns 0..9 to 0x1E and
    // leaves 10 and 11 at 0x07. For length 0 the count falls back to strlen, here 3.
    const size_t written = c.length ? c.length : strlen(c.text);
    for (size_t i = 0; i < 12; ++i)
      EXPECT_EQ(the_screen.readCell(i, 3).attribute, i < written ? 0x1E : 0x07) << i;
  }
}

TEST_F(ScreenTest, StyleOneBoxCells) {
  the_screen.fillRect(0, 0, 79, 24, ' ', 0x07);
  // The corners are inclusive: 0..9 by 0..4 is ten columns and five rows, hence eight horizontal
  // bytes between the corners.
  the_screen.drawBox(0, 0, 9, 4, 0x1F, 1);
  const std::string top = "\xC9" + std::string(8, '\xCD') + "\xBB";
  const std::string side = "\xBA" + std::string(8, ' ') + "\xBA";
  const std::string bottom = "\xC8" + std::string(8, '\xCD') + "\xBC";
  EXPECT_EQ(row_chars(0, 0, 10), top + " ");
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(row_chars(r, 0, 10), side + " ");
  EXPECT_EQ(row_chars(4, 0, 10), bottom + " ");
  EXPECT_EQ(row_chars(5, 0, 10), std::string(11, ' '));
  EXPECT_EQ(the_screen.readCell(9, 4).attribute, 0x1F);
  // The inside was already blank, so its characters prove nothing; the old attribute shows that
  // the box draws its border only.
  EXPECT_EQ(the_screen.readCell(5, 2).attribute, 0x07);
}

// A column of the letters A..H (rows 0..7) or a row of them (columns 0..7);
// the rectangle covers positions 2..5 across one further line.
TEST_F(ScreenTest, ScrollsMoveTheBlockAndFillWhatIsVacated) {
  // A negative count moves the block towards position 0, a positive one away from it, and the
  // block overwrites what lies outside the rectangle. With -2, CDEF from 2..5 lands on 0..3 over A
  // and B, and 4..5 are blanked. Attribute 0xFF leaves the vacated cells as they were, so the same
  // move gives "CDEFEFGH".
  struct Case {
    int8_t count;
    uint8_t attribute;
    const char* expected;   // positions 0..7 afterwards
  } cases[] = {
      {-2, 0x1E, "CDEF  GH"}, {-2, 0xFF, "CDEFEFGH"}, {-1, 0x1E, "ACDEF GH"},
      {0, 0x1E, "ABCDEFGH"},  {1, 0x1E, "AB CDEFH"},  {1, 0xFF, "ABCCDEFH"},
      {2, 0x1E, "AB  CDEF"},  {2, 0xFF, "ABCDCDEF"},
  };
  for (bool rows : {true, false}) {
    for (const Case& c : cases) {
      the_screen.fillRect(0, 0, 79, 24, '.', 0x07);
      for (int i = 0; i < 8; ++i) {
        const uint8_t ch = static_cast<uint8_t>('A' + i);
        // Each letter is written twice, side by side or one above the other, so that the rectangle
        // is two lines thick and both runs share one set of expected strings.
        if (rows) the_screen.putCells(1, i, ch, 0x07, 2);
        else the_screen.fillRect(i, 1, i, 2, ch, 0x07);
      }
      if (rows) the_screen.scrollRows(1, 2, 2, 5, c.count, c.attribute);
      else the_screen.scrollColumns(2, 1, 5, 2, c.count, c.attribute);
      for (int line = 0; line < 4; ++line) {
        std::string got;
        for (int i = 0; i < 8; ++i)
          got += static_cast<char>(rows ? the_screen.readCell(line, i).character
                                        : the_screen.readCell(i, line).character);
        const bool inside = line == 1 || line == 2;
        EXPECT_EQ(got, inside ? c.expected : "........")
            << (rows ? "rows" : "columns") << " count " << int(c.count) << " line " << line;
      }
      // The setup writes only letters and dots, so a blank can only come from the fill and must
      // carry the fill attribute. The 0xFF cases produce no blanks and skip this check.
      for (int i = 0; i < 8; ++i) {
        const auto cell = rows ? the_screen.readCell(1, i) : the_screen.readCell(i, 1);
        if (cell.character == ' ') {
          EXPECT_EQ(cell.attribute, c.attribute);
        }
      }
    }
  }
}

TEST_F(ScreenTest, ScrollBeforeTheScreenIsBuiltChangesNothing) {
  the_screen.fillRect(0, 0, 79, 24, 'x', 0x07);
  // Text on row 1 makes the page uneven: a scroll by -1 that did write would carry it to row 0 and
  // show up in the comparison.
  the_screen.putString(0, 1, 0x07, "second");
  const auto before = page_bytes();
  TextScreen& screen = the_screen;
  exit_the_screen();
  screen.scrollRows(0, 0, 79, 24, -1, 0x07);
  EXPECT_EQ(page_bytes(), before);
  init_the_screen();
}

TEST_F(ScreenTest, ModeTable) {
  // The ranges join without a gap from 0x00 to 0xFF, so each possible mode byte is looked up once.
  // Segment 0 is the answer for modes that have none.
  struct Case {
    uint8_t first, last;
    uint16_t segment;
  } cases[] = {
      {0x00, 0x06, 0xB800}, {0x07, 0x07, 0xB000}, {0x08, 0x0C, 0},      {0x0D, 0x13, 0xA000},
      {0x14, 0x17, 0},      {0x18, 0x1A, 0xB000}, {0x1B, 0x21, 0},      {0x22, 0x24, 0xB800},
      {0x25, 0x25, 0xA000}, {0x26, 0x26, 0xB800}, {0x27, 0x27, 0xA000}, {0x28, 0x28, 0xB800},
      {0x29, 0x29, 0xA000}, {0x2A, 0x2A, 0xB800}, {0x2B, 0x2C, 0},      {0x2D, 0x30, 0xA000},
      {0x31, 0x36, 0},      {0x37, 0x38, 0xA000}, {0x39, 0x40, 0},      {0x41, 0xFF, 0},
  };
  // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the last range would
  // never end.
  for (const Case& c : cases)
    for (int m = c.first; m <= c.last; ++m)
      EXPECT_EQ(video_segment_of_mode(static_cast<uint8_t>(m)), c.segment) << std::hex << m;
}

TEST_F(ScreenTest, ModesTheHostRefusesChangeNothing) {
  EXPECT_EQ(the_screen.mode, 3);
  EXPECT_EQ(the_screen.screen_segment, 0xB800);
  // A segment in the mode table does not mean that the host accepts the mode: 0x0D and 0x13 map to
  // 0xA000 there, yet are refused here. setMode returns the mode in force, not the one asked for.
  for (uint8_t refused : {0x04, 0x0D, 0x13, 0x41}) {
    EXPECT_EQ(the_screen.setMode(refused), 3);
    EXPECT_EQ(the_screen.screen_segment, 0xB800);
    EXPECT_EQ(video_get_mode().mode, 3);
  }
  EXPECT_EQ(the_screen.setMode(7), 7);
  EXPECT_EQ(the_screen.screen_segment, 0xB000);
  EXPECT_EQ(the_screen.monochrome, 1);
  EXPECT_EQ(the_screen.setMode(3), 3);
  EXPECT_EQ(the_screen.monochrome, 0);
  EXPECT_EQ(the_screen.last_column, 79);
  EXPECT_EQ(the_screen.last_row, 24);
}

TEST_F(ScreenTest, NothingIsDrawnThroughSegmentZero) {
  const auto before = page_bytes();
  // The segment is zeroed by hand; each drawing call below has to notice the null videoMemory and
  // leave the page alone.
  the_screen.screen_segment = 0;
  EXPECT_EQ(the_screen.videoMemory(), nullptr);
  the_screen.putCells(0, 0, 'Z', 0x4F, 100);
  the_screen.fillRect(0, 0, 79, 24, 'Z', 0x4F);
  the_screen.putString(0, 0, 0x4F, "ZZZ");
  the_screen.drawBox(0, 0, 10, 10, 0x4F, 0);
  EXPECT_EQ(page_bytes(), before);
  // refresh derives the segment from the current mode again, which also repairs the shared screen
  // for later tests.
  the_screen.refresh();
  EXPECT_EQ(the_screen.screen_segment, 0xB800);
}

TEST_F(ScreenTest, DestructorPutsBackModeAndPageOnlyWhenChanged) {
  // Page 0 has to be active before the screen is built, since that is the page expected back after
  // setPage(2).
  video_set_page(0);
  exit_the_screen();
  init_the_screen();
  the_screen.setPage(2);
  EXPECT_EQ(video_get_mode().page, 2);
  exit_the_screen();
  EXPECT_EQ(video_get_mode().page, 0);
  init_the_screen();
  // The marker goes straight into video memory, past the screen object, so the object has no
  // change of its own to undo.
  video_memory(0)[0] = 'Q';
  exit_the_screen();   // nothing changed: no mode set, the screen stays
  EXPECT_EQ(video_memory(0)[0], 'Q');
  init_the_screen();
}

TEST_F(ScreenTest, CursorShapesInColourAndMono) {
  struct Case {
    uint8_t mode, kind, start, end;
  } cases[] = {
      {3, 1, 6, 7},  {3, 2, 4, 7},  {3, 3, 0, 7},  {3, 4, 0x30, 1},
      {7, 1, 12, 13}, {7, 2, 7, 13}, {7, 3, 0, 13}, {7, 4, 0x30, 1},
  };
  for (const Case& c : cases) {
    // The mode is set first because setShape picks its lines by the mode in force.
    the_screen.setMode(c.mode);
    the_cursor.setShape(c.kind);
    const VideoCursor v = video_get_cursor(0);
    EXPECT_EQ(v.start_line, c.start) << int(c.mode) << " kind " << int(c.kind);
    EXPECT_EQ(v.end_line, c.end) << int(c.mode) << " kind " << int(c.kind);
    EXPECT_EQ(the_cursor.shape_kind, c.kind);
    the_cursor.setShape(5);   // no such kind: unchanged
    EXPECT_EQ(video_get_cursor(0).start_line, c.start);
    EXPECT_EQ(the_cursor.shape_kind, c.kind);
  }
  the_screen.setMode(3);
}

TEST_F(ScreenTest, CursorStartsHiddenAndGetsItsShapeBack) {
  exit_the_cursor();
  // This shape is set while no cursor object exists, so it is the one that exit_the_cursor must
  // bring back later.
  video_set_cursor_shape(6, 7);
  init_the_cursor();
  EXPECT_EQ(video_cursor_kind(), CURSOR_HIDDEN);
  the_cursor.moveTo(12, 7);
  EXPECT_EQ(the_cursor.column, 12);
  EXPECT_EQ(the_cursor.row, 7);
  exit_the_cursor();
  EXPECT_EQ(video_get_cursor(0).start_line, 6);
  EXPECT_EQ(video_get_cursor(0).end_line, 7);
  init_the_cursor();
}

// Every operation keeps to the 80 x 25 cells of the page: the bytes past
// the screen (4000..4095 of the page) and the other cells stay as they were.
TEST_F(ScreenTest, NothingIsWrittenOutsideTheScreen) {
  // Room for the full 40 x 40 cells that the restoreRect case names, at two bytes a cell, although
  // only 20 x 15 of them are on the screen.
  uint8_t buffer[40 * 40 * 2];
  memset(buffer, 'b', sizeof buffer);
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the buffer is handed in as
    // an argument.
    void (*draw)(uint8_t* buffer);
    std::vector<std::pair<int, int>> cells;   // the only cells that may change
  } cases[] = {
      {"putCells run", [](uint8_t*) { the_screen.putCells(78, 24, 'R', 0x4F, 500); },
       {{78, 24}, {79, 24}}},
      {"putAttributes run", [](uint8_t*) { the_screen.putAttributes(79, 24, 0x4F, 3); }, {{79, 24}}},
      {"putChars off the screen", [](uint8_t*) { the_screen.putChars(80, 3, 'R', 10); }, {}},
      {"fillRect", [](uint8_t*) { the_screen.fillRect(77, 23, 200, 300, 'R', 0x4F); },
       {{77, 23}, {78, 23}, {79, 23}, {77, 24}, {78, 24}, {79, 24}}},
      {"putString", [](uint8_t*) { the_screen.putString(78, 24, 0x4F, "RRRRRR", 40); },
       {{78, 24}, {79, 24}}},
      {"drawBox", [](uint8_t*) { the_screen.drawBox(79, 24, 90, 30, 0x4F, 1); }, {{79, 24}}},
      {"scrollRows", [](uint8_t*) { the_screen.scrollRows(78, 23, 90, 40, 3, 0x4F); },
       {{78, 23}, {79, 23}, {78, 24}, {79, 24}}},
      {"scrollColumns", [](uint8_t*) { the_screen.scrollColumns(78, 24, 90, 30, 5, 0x4F); },
       {{78, 24}, {79, 24}}},
      {"restoreRect", [](uint8_t* b) { the_screen.restoreRect(60, 10, 99, 49, b); },
       {}},   // checked below: all of 60..79 x 10..24
      {"printAt", [](uint8_t*) { the_screen.printAt(75, 24, 0x4F, "%s", std::string(600, 'R').c_str()); },
       {{75, 24}, {76, 24}, {77, 24}, {78, 24}, {79, 24}}},
  };
  for (const Case& c : cases) {
    uint8_t* page = video_memory(0);
    // Multiplying by the odd number 7 gives 256 different bytes before the pattern repeats, so a
    // cell moved or copied to a nearby place is noticed.
    for (size_t i = 0; i < VIDEO_PAGE_BYTES; ++i) page[i] = static_cast<uint8_t>(i * 7);
    const auto before = page_bytes();
    c.draw(buffer);
    const auto after = page_bytes();
    for (size_t i = VIDEO_SCREEN_BYTES; i < VIDEO_PAGE_BYTES; ++i)
      ASSERT_EQ(after[i], before[i]) << c.name << " wrote past the screen at " << i;
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col) {
        bool may = false;
        for (auto [mc, mr] : c.cells) may = may || (mc == col && mr == r);
        // The 300 visible cells of this case are described by a condition instead of being listed.
        if (std::string(c.name) == "restoreRect") may = col >= 60 && r >= 10;
        const size_t at = (r * 80 + col) * 2;
        // Cells that may change are not checked at all; this test proves only that nothing else is
        // touched.
        if (!may) {
          EXPECT_TRUE(after[at] == before[at] && after[at + 1] == before[at + 1])
              << c.name << " changed " << col << "," << r;
        }
      }
  }
}

TEST_F(ScreenTest, SaveAndRestoreAreExactAlsoPartlyOffTheScreen) {
  struct Rect {
    uint16_t left, top, right, bottom;
  } rects[] = {{10, 5, 20, 9}, {70, 20, 89, 29}, {0, 0, 79, 24}, {79, 24, 79, 24}, {75, 0, 120, 3}};
  for (const Rect& r : rects) {
    uint8_t* page = video_memory(0);
    for (size_t i = 0; i < VIDEO_SCREEN_BYTES; ++i) page[i] = static_cast<uint8_t>(i * 13 + 1);
    const auto original = page_bytes();
    // The buffer is sized for the whole rectangle, cells off the screen included, plus 16 guard
    // bytes: 70..89 by 20..29 gives 400 + 16.
    std::vector<uint8_t> saved((r.right - r.left + 1) * (r.bottom - r.top + 1) * 2 + 16, 0xEE);
    the_screen.saveRect(r.left, r.top, r.right, r.bottom, saved.data());
    for (size_t i = saved.size() - 16; i < saved.size(); ++i) EXPECT_EQ(saved[i], 0xEE);
    // Overwriting the whole screen ensures that the original bytes can return only from the saved
    // buffer.
    the_screen.fillRect(0, 0, 79, 24, 'w', 0x70);
    the_screen.restoreRect(r.left, r.top, r.right, r.bottom, saved.data());
    const auto back = page_bytes();
    for (int row = 0; row < 25; ++row)
      for (int col = 0; col < 80; ++col) {
        const size_t at = (row * 80 + col) * 2;
        const bool inside = col >= r.left && col <= r.right && row >= r.top && row <= r.bottom;
        if (inside) {
          EXPECT_EQ(back[at], original[at]) << col << "," << row;
          EXPECT_EQ(back[at + 1], original[at + 1]) << col << "," << row;
        } else {
          EXPECT_EQ(back[at], 'w');
        }
      }
  }
}

TEST_F(ScreenTest, PrintAtFormatsAndCutsAt255) {
  the_screen.fillRect(0, 0, 79, 24, '.', 0x07);
  the_screen.printAt(2, 1, 0x1F, "%d-%s", 42, "ok");
  EXPECT_EQ(row_chars(1, 0, 9), "..42-ok...");
  the_screen.printAt(0, 2, 0x1F, "%s", std::string(1000, 'L').c_str());
  EXPECT_EQ(row_chars(2), std::string(80, 'L'));
  EXPECT_EQ(row_chars(3), std::string(80, '.'));   // the row does not wrap
}

TEST_F(ScreenTest, ClearToLineEndStartsAtTheCursor) {
  the_screen.fillRect(0, 0, 79, 24, '.', 0x07);
  // The host call takes page, row, column, while the screen's own calls take the column first.
  // clearToLineEnd has no position argument and starts from this cursor, so columns 70..79 are
  // cleared.
  video_set_cursor(0, 4, 70);
  the_screen.clearToLineEnd(0x17);
  EXPECT_EQ(row_chars(4, 68, 79), ".." + std::string(10, ' '));
  EXPECT_EQ(the_screen.readCell(79, 4).attribute, 0x17);
  EXPECT_EQ(row_chars(5, 68, 79), std::string(12, '.'));
}

TEST_F(ScreenTest, PaletteFollowsTheMonochromeFlag) {
  EXPECT_EQ(palette_mono, 0);
  // The entry within a palette is 4 for mono, plus 2 for the first flag, plus 1 for the second.
  // Palette 12 with both flags is entry 3 in colour, 0x71, and entry 7 in mono, 0x70.
  EXPECT_EQ(palette_attribute(12, true, true), 0x71);
  EXPECT_EQ(palette_attribute(4, false, true), 0x31);
  the_screen.setMode(7);
  // Called after setMode so that it picks up the monochrome flag of the new mode; the same order
  // is kept on the way back.
  init_palette_mono();
  EXPECT_EQ(palette_mono, 1);
  EXPECT_EQ(palette_attribute(12, true, true), 0x70);
  EXPECT_EQ(palette_attribute(4, true, false), 0x0F);
  the_screen.setMode(3);
  init_palette_mono();
}
