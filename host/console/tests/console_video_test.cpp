// BIOS video services on the cell buffer.
#include <algorithm>
#include <cstring>

#include "host/console/tests/console_fixture.h"

namespace {

using VideoTest = ConsoleTest;

// Drives the text-mode video calls and compares the cells, cursor, mode and page they leave behind
// with fixed values. The tests read back mostly with video_read_cell, or with row_text when a
// stretch of a row matters. letter_rows gives the scroll and mode tests a screen on which the rows
// can be told apart. Within a test the steps share one screen, so a later check often relies on
// characters and attributes an earlier step left.
std::string row_text(int row, int page = 0) {
  std::string text;
  for (int column = 0; column < VIDEO_COLUMNS; ++column)
    text += static_cast<char>(video_read_cell(column, row, page).character);
  return text;
}

// Fills every row with its own letter so moves can be traced.
void letter_rows() {
  // Row 6, for instance, holds 'G' in attribute 6, so after a move both bytes of a cell tell which
  // row it came from.
  for (int row = 0; row < VIDEO_ROWS; ++row)
    video_fill(0, row, 79, row, static_cast<uint8_t>('A' + row), static_cast<uint8_t>(row));
}

TEST_F(VideoTest, BufferHasTheLayoutOfColourTextMemory) {
  video_set_cursor(0, 3, 5);
  video_write_char_attr(0, 'Q', 0x4E, 1);
  const uint8_t* memory = video_memory();
  // A cell is two bytes, character first: row 3, column 5 is cell 245, so bytes 490 and 491.
  EXPECT_EQ(memory[(3 * 80 + 5) * 2], 'Q');
  EXPECT_EQ(memory[(3 * 80 + 5) * 2 + 1], 0x4E);
  // Pages lie 4096 bytes apart although 80 x 25 cells fill just 4000 of them.
  EXPECT_EQ(video_memory(1) - video_memory(0), 4096);
  EXPECT_EQ(video_segment(), 0xB800);
  EXPECT_EQ(bios_crt_port(), 0x3D4);
  EXPECT_EQ(video_display_combination(), 8);
}

TEST_F(VideoTest, ModeSetClearsHomesAndSetsTheModesCursor) {
  letter_rows();
  video_set_cursor(0, 10, 10);
  ASSERT_TRUE(video_set_mode(VIDEO_MODE_MONO));
  EXPECT_EQ(video_read_cell(0, 10).character, ' ');
  EXPECT_EQ(video_read_cell(0, 10).attribute, 0x07);
  EXPECT_EQ(video_get_cursor(0).row, 0);
  EXPECT_EQ(video_get_cursor(0).start_line, 11);
  EXPECT_EQ(video_get_cursor(0).end_line, 12);
  EXPECT_EQ(video_segment(), 0xB000);
  EXPECT_EQ(bios_crt_port(), 0x3B4);
  EXPECT_EQ(video_display_combination(), 7);
  EXPECT_FALSE(video_set_page(1));   // mode 7 has one page
  // A refused mode must leave the current one in force, which the next line reads back.
  EXPECT_FALSE(video_set_mode(0x13));
  EXPECT_EQ(video_get_mode().mode, VIDEO_MODE_MONO);
  ASSERT_TRUE(video_set_mode(VIDEO_MODE_COLOUR));
  EXPECT_EQ(video_get_mode().columns, 80);
  EXPECT_EQ(video_get_cursor(0).start_line, 6);
  EXPECT_EQ(video_get_cursor(0).end_line, 7);
}

TEST_F(VideoTest, CursorShapesAsThePresenterReadsThem) {
  struct Case { uint8_t start, end; CursorKind kind; };
  // Bit 0x20 in the start line hides the cursor, as does a start line greater than the end line,
  // such as 8-2. With that bit ignored, 0x20-7 would read as 0-7, a block.
  const Case cases[] = {{6, 7, CURSOR_NORMAL}, {12, 13, CURSOR_NORMAL}, {4, 7, CURSOR_HALF},
                        {7, 13, CURSOR_HALF},  {0, 7, CURSOR_BLOCK},   {0, 13, CURSOR_BLOCK},
                        {0x30, 1, CURSOR_HIDDEN}, {0x20, 7, CURSOR_HIDDEN}, {8, 2, CURSOR_HIDDEN}};
  for (const Case& c : cases) {
    video_set_cursor_shape(c.start, c.end);
    EXPECT_EQ(video_cursor_kind(), c.kind) << int(c.start) << "-" << int(c.end);
  }
}

TEST_F(VideoTest, WritesAtTheCursorRunOnAndStopAtTheScreenEnd) {
  video_fill(0, 0, 79, 24, '.', 0x07, 1);
  video_set_cursor(0, 0, 78);
  video_write_char_attr(0, 'x', 0x1F, 3);   // two cells on row 0, one on row 1
  EXPECT_EQ(row_text(0).substr(76), "  xx");
  EXPECT_EQ(video_read_cell(0, 1).character, 'x');
  EXPECT_EQ(video_read_cell(1, 1).character, ' ');
  EXPECT_EQ(video_get_cursor(0).column, 78);   // the cursor stays
  video_set_cursor(0, 24, 70);
  // Only 10 cells remain from column 70 of the last row, so the other 4990 must be dropped and not
  // run on into page 1.
  video_write_char_attr(0, 'z', 0x2F, 5000);
  EXPECT_EQ(row_text(24).substr(70), std::string(10, 'z'));
  EXPECT_EQ(video_read_cell(0, 0, 1).character, '.');   // page 1 untouched
  // Characters only keep the attributes.
  video_set_cursor(0, 24, 78);
  // Nine are asked for but two cells are left; the attribute 0x2F checked below is the one the 'z'
  // write put there.
  video_write_char(0, 'k', 9);
  EXPECT_EQ(video_read_cell(79, 24).character, 'k');
  EXPECT_EQ(video_read_cell(79, 24).attribute, 0x2F);
  // A cursor off the screen writes nothing.
  video_set_cursor(0, 25, 0);
  video_write_char_attr(0, '!', 0x07, 80);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(row_text(row).find('!'), std::string::npos);
}

TEST_F(VideoTest, ScrollWindowsUpAndDown) {
  struct Case {
    bool up;
    int lines, top, left, bottom, right;
    const char* column_five;   // letters of column 5, rows 0..9 after the scroll
    const char* column_one;    // column 1 is outside the window
  };
  // The window rows 2 to 6 hold C to G. One line up gives D, E, F, G and a blank; two lines down
  // gives two blanks, then C, D, E. In the last case the clipped window covers rows 0 to 3 at full
  // width, so column 1 moves too.
  const Case cases[] = {
      {true, 1, 2, 3, 6, 70, "ABDEFG HIJ", "ABCDEFGHIJ"},
      {false, 2, 2, 3, 6, 70, "AB  CDEHIJ", "ABCDEFGHIJ"},
      {true, 0, 2, 3, 6, 70, "AB     HIJ", "ABCDEFGHIJ"},    // 0 clears
      {true, 9, 2, 3, 6, 70, "AB     HIJ", "ABCDEFGHIJ"},    // more than the height clears
      {true, 1, -5, -5, 3, 200, "BCD EFGHIJ", "BCD EFGHIJ"},  // clipped to the screen
  };
  for (const Case& c : cases) {
    letter_rows();
    if (c.up) video_scroll_up(c.lines, 0x5A, c.top, c.left, c.bottom, c.right);
    else video_scroll_down(c.lines, 0x5A, c.top, c.left, c.bottom, c.right);
    std::string five, one;
    for (int row = 0; row < 10; ++row) {
      five += static_cast<char>(video_read_cell(5, row).character);
      one += static_cast<char>(video_read_cell(1, row).character);
    }
    EXPECT_EQ(five, c.column_five) << c.up << c.lines;
    EXPECT_EQ(one, c.column_one) << c.up << c.lines;
  }
  letter_rows();
  video_scroll_up(1, 0x5A, 2, 3, 6, 70);
  EXPECT_EQ(video_read_cell(5, 6).attribute, 0x5A);   // vacated row in the given attribute
  EXPECT_EQ(video_read_cell(5, 5).attribute, 6);      // moved cells keep theirs
  EXPECT_EQ(video_read_cell(71, 6).character, 'G');   // right of the window untouched
  letter_rows();
  // Pulling the top row 30 back to 24 instead of ignoring the window would blank the last row, so
  // its 'Y's must survive.
  video_scroll_up(1, 0x07, 30, 0, 40, 79);            // entirely off the screen
  EXPECT_EQ(row_text(24), std::string(80, 'Y'));
}

TEST_F(VideoTest, TeletypeControlsWrapAndScroll) {
  video_fill(0, 0, 79, 24, ' ', 0x1E);
  video_set_cursor(0, 0, 0);
  // Backspace moves the cursor without erasing, so 'c' replaces 'b'.
  video_teletype_text("ab\bc\r\nxy");
  EXPECT_EQ(row_text(0).substr(0, 3), "ac ");
  EXPECT_EQ(row_text(1).substr(0, 3), "xy ");
  EXPECT_EQ(video_read_cell(0, 1).attribute, 0x1E);   // teletype keeps the cell's attribute
  video_set_cursor(0, 2, 0);
  video_teletype('\b');
  EXPECT_EQ(video_get_cursor(0).column, 0);
  // Wrap at the right edge.
  video_set_cursor(0, 3, 79);
  video_teletype('W');
  EXPECT_EQ(video_read_cell(79, 3).character, 'W');
  EXPECT_EQ(video_get_cursor(0).row, 4);
  EXPECT_EQ(video_get_cursor(0).column, 0);
  // Past the bottom the screen scrolls; the new row takes the cursor cell's attribute.
  video_fill(0, 24, 79, 24, 'L', 0x4F);
  video_set_cursor(0, 24, 0);
  // The scroll lifts the rows by one: the 'L' row lands on 23 and "xy" from row 1 on row 0.
  video_teletype('\n');
  EXPECT_EQ(video_get_cursor(0).row, 24);
  EXPECT_EQ(row_text(23), std::string(80, 'L'));
  EXPECT_EQ(row_text(24), std::string(80, ' '));
  EXPECT_EQ(video_read_cell(0, 24).attribute, 0x4F);
  EXPECT_EQ(row_text(0).substr(0, 2), "xy");
  // BEL sounds, writes nothing.
  const int tones = speaker_tone_count();
  video_teletype(7);
  EXPECT_EQ(speaker_tone_count(), tones + 1);
  EXPECT_EQ(video_read_cell(0, 24).character, ' ');
}

TEST_F(VideoTest, TeletypeGoesToTheActivePage) {
  ASSERT_TRUE(video_set_page(2));
  video_set_cursor(2, 0, 0);
  // Teletype takes no page argument; page 2 gets the character because video_set_page made it
  // active.
  video_teletype('P');
  EXPECT_EQ(video_read_cell(0, 0, 2).character, 'P');
  EXPECT_EQ(video_read_cell(0, 0, 0).character, ' ');
  EXPECT_EQ(video_get_mode().page, 2);
  EXPECT_FALSE(video_set_page(8));
}

TEST_F(VideoTest, HelpersClipToTheScreen) {
  const char text[] = "0123456789";
  // Five cells are left from column 75; the rest is cut off, unlike video_write_char_attr, which
  // runs on to the next row.
  video_put_text(75, 3, text, 10, 0x07);
  EXPECT_EQ(row_text(3).substr(75), "01234");
  EXPECT_EQ(row_text(4).substr(0, 5), "     ");
  // Starting at -3 drops the first three characters, so '3' lands in column 0.
  video_put_text(-3, 5, text, 10, 0x07);
  EXPECT_EQ(row_text(5).substr(0, 7), "3456789");
  video_put_text(0, 25, text, 10, 0x07);   // off the screen: nothing
  video_fill(78, 23, 200, 200, '#', 0x07);
  EXPECT_EQ(row_text(24).substr(76), "  ##");
  EXPECT_EQ(video_read_cell(100, 100).character, ' ');
}

TEST_F(VideoTest, DumpsShowGlyphsAndAttributes) {
  video_fill(0, 0, 79, 24, ' ', 0x07);
  const uint8_t glyphs[] = {0x01, 0xC4, 0xDB, 'A', 0x00, 0xE1};
  for (int i = 0; i < 6; ++i) {
    video_set_cursor(0, 0, i);
    video_write_char_attr(0, glyphs[i], static_cast<uint8_t>(0xA0 + i), 1);
  }
  const std::string text = console_dump_text(true);
  // The 0x00 cell comes out as a space, and the blanks after the last glyph are left off the line.
  EXPECT_EQ(text.substr(0, text.find('\n')), "\u263A\u2500\u2588A \u00DF");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  const std::string attributes = console_dump_attributes();
  EXPECT_EQ(attributes.substr(0, 14), "A0A1A2A3A4A507");
  EXPECT_EQ(attributes.find('\n'), 160u);
  // Each of the 25 rows is 80 cells of two hex digits plus a newline, 161 characters.
  EXPECT_EQ(attributes.size(), 25u * 161u);
}

}  // namespace
