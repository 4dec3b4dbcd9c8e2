// BIOS text mode: the menu library's text primitives over the video services.
#include <cstring>

#include "host/console/console_video.h"
#include "menu/menu.h"
#include "menu/menu_text.h"

namespace {

// Draws characters, strings and framed boxes through the BIOS video services, turning rows that
// count up from the bottom into BIOS rows. Strings and boxes go cell by cell through
// text_put_char, which moves the hardware cursor, so both end by sending it back to the cell last
// given to text_place_cursor. text_init_screen saves the cursor shape that text_restore_cursor
// later sets.
constexpr int PAGE = 0;
VideoCursor saved_cursor{0, 0, 6, 7};
// Row -1 becomes BIOS row 25, one below the last, so the cursor starts out of sight.
int placed_x = 0, placed_y = -1;

int bios_row(int y) { return 24 - y; }

// Frame characters: bottom-left, bottom-right, top-left, top-right,
// horizontal, vertical.
constexpr uint8_t FRAME_CHARS[4][6] = {
    {' ', ' ', ' ', ' ', ' ', ' '},
    {0xC0, 0xD9, 0xDA, 0xBF, 0xC4, 0xB3},
    {0xC8, 0xBC, 0xC9, 0xBB, 0xCD, 0xBA},
    {0xD4, 0xBE, 0xD5, 0xB8, 0xCD, 0xB3},
};

void return_cursor() { video_set_cursor(PAGE, bios_row(placed_y), placed_x); }

}  // namespace

void text_init_screen() {
  // Read before the mode is set, because a mode set resets the cursor.
  saved_cursor = video_get_cursor(PAGE);
  video_set_mode(3);
  // bright backgrounds for the reversed cells of edit fields and sliders
  video_set_blink(false);
  video_set_cursor_shape(0, 7);
}

void text_restore_cursor() { video_set_cursor_shape(saved_cursor.start_line, saved_cursor.end_line); }

void text_goto(int x, int y) { video_set_cursor(PAGE, bios_row(y), x); }

void text_place_cursor(int x, int y) {
  video_set_cursor_shape(0, 7);
  placed_x = x;
  placed_y = y;
  return_cursor();
}

void text_put_char(int column, int row, uint8_t character, uint8_t attribute) {
  // Cells off the screen are dropped, so "Label" put at x = -3 shows just "el" from column 0.
  if (column < 0 || column >= VIDEO_COLUMNS || row < 0 || row >= VIDEO_ROWS) return;
  video_set_cursor(PAGE, row, column);
  video_write_char_attr(PAGE, character, attribute, 1);
}

void text_put_string(int x, int y, const char* text, int fg, int bg, int marker) {
  video_set_cursor_shape(0, 0);
  uint8_t attribute = video_attribute(static_cast<uint8_t>(fg), static_cast<uint8_t>(bg));
  int row = bios_row(y);
  auto put = [&](uint8_t c) {
    text_put_char(x, row, c, attribute);
    ++x;
  };
  if (marker == TEXT_MARKER_OFF) {
    put(0xB0);
    put(' ');
  } else if (marker == TEXT_MARKER_ON) {
    put(0xDB);
    put(' ');
  } else if (marker == TEXT_MARKER_DISABLED) {
    if (menu_config.program == MENU_PROGRAM_DXFXLAT) {
      put(0x0A);
      put(' ');
    } else {
      // The label turns to colour 1 and starts at x itself, with no marker cells before it.
      attribute = video_attribute(1, static_cast<uint8_t>(bg));
    }
  }
  for (const char* p = text; *p && x < VIDEO_COLUMNS; ++p) put(static_cast<uint8_t>(*p));
  return_cursor();
}

void text_draw_box(int x1, int y1, int x2, int y2, int fg, int bg, int frame_style) {
  video_set_cursor_shape(0, 0);
  uint8_t attribute = video_attribute(static_cast<uint8_t>(fg), static_cast<uint8_t>(bg));
  // y2 is the upper edge: y1 = 2 and y2 = 6 give bottom 22 and top 18.
  int top = bios_row(y2), bottom = bios_row(y1);
  // Scrolling by 0 lines blanks the whole window.
  video_scroll_up(0, attribute, top, x1, bottom, x2, PAGE);
  // The style check also keeps the index inside FRAME_CHARS.
  if (frame_style > 0 && frame_style <= 3 && y2 > y1 && x2 > x1) {
    const uint8_t* f = FRAME_CHARS[frame_style];
    for (int x = x1 + 1; x < x2; ++x) {
      text_put_char(x, bottom, f[4], attribute);
      text_put_char(x, top, f[4], attribute);
    }
    for (int row = top + 1; row < bottom; ++row) {
      text_put_char(x1, row, f[5], attribute);
      text_put_char(x2, row, f[5], attribute);
    }
    text_put_char(x1, bottom, f[0], attribute);
    text_put_char(x2, bottom, f[1], attribute);
    text_put_char(x1, top, f[2], attribute);
    text_put_char(x2, top, f[3], attribute);
  }
  return_cursor();
}
