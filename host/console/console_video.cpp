// Text video memory and the BIOS video services.
#include <algorithm>
#include <cstring>

#include "host/console/internal/console_internal.h"

namespace {

// Emulates the text-mode half of the BIOS video services on one static state block holding eight
// pages of character and attribute bytes, a cursor per page, the mode and the cursor shape.
// Services check or clip their coordinates first, then turn them into a byte address inside that
// block. Scrolling and cursor-relative writes each go through one shared routine, which teletype
// output also uses to scroll. Setting a mode rebuilds the whole block, so pages, cursors and blink
// set earlier are lost.
constexpr uint8_t COLOUR_CURSOR_START = 6, COLOUR_CURSOR_END = 7;
constexpr uint8_t MONO_CURSOR_START = 11, MONO_CURSOR_END = 12;

// Value-initialisation supplies the rest: page 0 active and every cursor at row 0, column 0.
VideoState make_initial_state() {
  VideoState state{};
  state.mode = VIDEO_MODE_COLOUR;
  state.cursor_start = COLOUR_CURSOR_START;
  state.cursor_end = COLOUR_CURSOR_END;
  state.blink = true;
  // Runs over the whole buffer, including the 96 bytes between a page's 4000 visible ones and the
  // next page.
  for (size_t i = 0; i < sizeof state.memory; i += 2) {
    state.memory[i] = 0x20;
    state.memory[i + 1] = 0x07;
  }
  return state;
}

VideoState the_video = make_initial_state();

int page_or_active(int page) { return page < 0 ? the_video.active_page : page; }

// Stricter than the plain 0..7 range test used elsewhere here: in mode 7 pages 1 to 7 can still be
// read or filled, but not scrolled, selected or written at the cursor.
bool page_valid(int page) {
  if (the_video.mode == VIDEO_MODE_MONO) return page == 0;
  return page >= 0 && page < VIDEO_PAGE_COUNT;
}

// Does no checking, so callers must validate first. Page 1, column 2, row 3 gives 4096 + (3 * 80 +
// 2) * 2 = byte 4580.
uint8_t* cell_address(int page, int column, int row) {
  return the_video.memory + page * VIDEO_PAGE_BYTES + (row * VIDEO_COLUMNS + column) * 2;
}

bool on_screen(int column, int row) {
  return column >= 0 && column < VIDEO_COLUMNS && row >= 0 && row < VIDEO_ROWS;
}

// Clips a window to the screen; false when nothing of it is left.
bool clip_window(int& top, int& left, int& bottom, int& right) {
  // The corners are changed in place, so callers go on with the clipped values.
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, VIDEO_ROWS - 1);
  right = std::min(right, VIDEO_COLUMNS - 1);
  return top <= bottom && left <= right;
}

void blank_row(int page, int row, int left, int right, uint8_t attribute) {
  for (int column = left; column <= right; ++column) {
    uint8_t* cell = cell_address(page, column, row);
    cell[0] = 0x20;
    cell[1] = attribute;
  }
}

// Needs left <= right; otherwise the unsigned byte count would wrap to a huge size.
void copy_row(int page, int from_row, int to_row, int left, int right) {
  std::memmove(cell_address(page, left, to_row), cell_address(page, left, from_row),
               static_cast<size_t>(right - left + 1) * 2);
}

void scroll_window(int lines, uint8_t attribute, int top, int left, int bottom, int right,
                   int page, bool up) {
  // Must precede the validity test, which rejects the negative value meaning the active page.
  page = page_or_active(page);
  if (!page_valid(page) || !clip_window(top, left, bottom, right)) return;
  const int height = bottom - top + 1;
  // Height is that of the clipped window. With lines equal to it the copy loops below do nothing
  // and the blanking loops clear every row.
  if (lines <= 0 || lines > height) lines = height;
  if (up) {
    // Goes top down so each source row is read before it is overwritten. For rows 5 to 9 and 2
    // lines, rows 7 to 9 move to 5 to 7, then 8 and 9 are blanked.
    for (int row = top; row + lines <= bottom; ++row) copy_row(page, row + lines, row, left, right);
    for (int row = bottom - lines + 1; row <= bottom; ++row) blank_row(page, row, left, right, attribute);
  } else {
    // Goes bottom up for the same reason, as the rows now move down.
    for (int row = bottom; row - lines >= top; --row) copy_row(page, row - lines, row, left, right);
    for (int row = top; row < top + lines; ++row) blank_row(page, row, left, right, attribute);
  }
}

// Writes `count` cells from the page's cursor on, stopping at the screen end.
void write_at_cursor(int page, uint8_t character, const uint8_t* attribute, int count) {
  if (!page_valid(page)) return;
  const int row = the_video.cursor_row[page], column = the_video.cursor_column[page];
  if (!on_screen(column, row)) return;
  const int first = row * VIDEO_COLUMNS + column;
  // Counts cells linearly, so a run flows into the next row. From row 24, column 78, first is
  // 1998; a count of 5 is cut at 2000 and writes two cells. A negative count writes none.
  const int last = std::min(first + std::max(count, 0), VIDEO_COLUMNS * VIDEO_ROWS);
  for (int index = first; index < last; ++index) {
    uint8_t* cell = the_video.memory + page * VIDEO_PAGE_BYTES + index * 2;
    cell[0] = character;
    // A null attribute keeps the colours already in the cell.
    if (attribute) cell[1] = *attribute;
  }
}

}  // namespace

VideoState& video_state() { return the_video; }

uint8_t* video_memory(int page) {
  if (page < 0 || page >= VIDEO_PAGE_COUNT) page = 0;
  return the_video.memory + page * VIDEO_PAGE_BYTES;
}

uint16_t video_segment() {
  return the_video.mode == VIDEO_MODE_MONO ? VIDEO_SEGMENT_MONO : VIDEO_SEGMENT_COLOUR;
}

VideoCell video_read_cell(int column, int row, int page) {
  if (!on_screen(column, row) || page < 0 || page >= VIDEO_PAGE_COUNT) return {0x20, 0x07};
  const uint8_t* cell = cell_address(page, column, row);
  return {cell[0], cell[1]};
}

bool video_set_mode(uint8_t mode) {
  // Tested before anything is touched, so a refused mode leaves the screen as it was.
  if (mode > 3 && mode != VIDEO_MODE_MONO) return false;
  // Assigns into the same object, so pointers from video_memory stay valid. The mode must be
  // stored afterwards because the fresh state carries the colour mode.
  the_video = make_initial_state();
  the_video.mode = mode;
  if (mode == VIDEO_MODE_MONO) {
    the_video.cursor_start = MONO_CURSOR_START;
    the_video.cursor_end = MONO_CURSOR_END;
  }
  return true;
}

VideoModeInfo video_get_mode() {
  return {the_video.mode, static_cast<uint8_t>(VIDEO_COLUMNS), the_video.active_page};
}

bool video_is_monochrome() { return the_video.mode == VIDEO_MODE_MONO; }

void video_set_cursor_shape(uint8_t start_line, uint8_t end_line) {
  // Six bits are kept here, against five for the end line, because bit 5 is the hide flag.
  the_video.cursor_start = start_line & 0x3F;
  the_video.cursor_end = end_line & 0x1F;
}

CursorKind video_cursor_kind() {
  const uint8_t start = the_video.cursor_start, end = the_video.cursor_end;
  // Hidden is tested first, so the later tests see a plain start line. Shapes 6-7 and 11-12 then
  // give normal, 0-7 block and 4-7 half.
  if ((start & 0x20) || (start & 0x1F) > end) return CURSOR_HIDDEN;
  if (start == 0) return CURSOR_BLOCK;
  if (start + 1 >= end) return CURSOR_NORMAL;
  return CURSOR_HALF;
}

void video_set_cursor(int page, int row, int column) {
  if (page < 0 || page >= VIDEO_PAGE_COUNT) return;
  // Stored unclipped: row 25 stays 25 and -1 becomes 255, both off the screen.
  the_video.cursor_row[page] = static_cast<uint8_t>(row);
  the_video.cursor_column[page] = static_cast<uint8_t>(column);
}

VideoCursor video_get_cursor(int page) {
  if (page < 0 || page >= VIDEO_PAGE_COUNT) page = 0;
  return {the_video.cursor_row[page], the_video.cursor_column[page], the_video.cursor_start,
          the_video.cursor_end};
}

bool video_set_page(int page) {
  if (!page_valid(page)) return false;
  the_video.active_page = static_cast<uint8_t>(page);
  return true;
}

void video_scroll_up(int lines, uint8_t attribute, int top, int left, int bottom, int right,
                     int page) {
  scroll_window(lines, attribute, top, left, bottom, right, page, true);
}

void video_scroll_down(int lines, uint8_t attribute, int top, int left, int bottom, int right,
                       int page) {
  scroll_window(lines, attribute, top, left, bottom, right, page, false);
}

VideoCell video_read_at_cursor(int page) {
  if (page < 0 || page >= VIDEO_PAGE_COUNT) page = 0;
  // An off-screen cursor reads as a blank in attribute 07h.
  return video_read_cell(the_video.cursor_column[page], the_video.cursor_row[page], page);
}

void video_write_char_attr(int page, uint8_t character, uint8_t attribute, int count) {
  write_at_cursor(page, character, &attribute, count);
}

void video_write_char(int page, uint8_t character, int count) {
  write_at_cursor(page, character, nullptr, count);
}

void video_teletype(uint8_t character) {
  const int page = the_video.active_page;
  int row = the_video.cursor_row[page], column = the_video.cursor_column[page];
  // A cursor parked off the screen writes from the nearest edge.
  row = std::clamp(row, 0, VIDEO_ROWS - 1);
  // Every path ends by storing the position, so even BEL brings a parked cursor back on screen.
  column = std::clamp(column, 0, VIDEO_COLUMNS - 1);
  switch (character) {
    case 0x07:
      speaker_record(896, 250);
      break;
    case 0x08:
      // Only moves the cursor; the character there is not erased.
      if (column > 0) --column;
      break;
    case 0x0A:
      ++row;
      break;
    case 0x0D:
      column = 0;
      break;
    default:
      cell_address(page, column, row)[0] = character;
      // Writing in column 79 wraps at once, so the cursor never rests at column 80.
      if (++column >= VIDEO_COLUMNS) {
        column = 0;
        ++row;
      }
      break;
  }
  if (row >= VIDEO_ROWS) {
    row = VIDEO_ROWS - 1;
    // Read before scrolling, while the bottom row still holds its old cells. After a wrap column
    // is already 0, so the first cell of that row decides.
    const uint8_t attribute = cell_address(page, column, row)[1];
    scroll_window(1, attribute, 0, 0, VIDEO_ROWS - 1, VIDEO_COLUMNS - 1, page, true);
  }
  the_video.cursor_row[page] = static_cast<uint8_t>(row);
  the_video.cursor_column[page] = static_cast<uint8_t>(column);
}

void video_teletype_text(const char* text) {
  for (; *text; ++text) video_teletype(static_cast<uint8_t>(*text));
}

void video_set_blink(bool blink) { the_video.blink = blink; }
bool video_blink() { return the_video.blink; }

uint8_t video_display_combination() { return the_video.mode == VIDEO_MODE_MONO ? 7 : 8; }

uint16_t bios_crt_port() {
  return the_video.mode == VIDEO_MODE_MONO ? CRT_PORT_MONO : CRT_PORT_COLOUR;
}
uint8_t bios_rows_minus_one() { return VIDEO_ROWS - 1; }
uint8_t bios_ega_info() { return 0x60; }

void video_put_text(int column, int row, const char* text, size_t length, uint8_t attribute,
                    int page) {
  if (page < 0 || page >= VIDEO_PAGE_COUNT || row < 0 || row >= VIDEO_ROWS) return;
  for (size_t i = 0; i < length; ++i) {
    const long x = column + static_cast<long>(i);
    if (x >= VIDEO_COLUMNS) break;
    // Skips rather than stops, so text starting left of the screen shows its tail: "HELLO" at
    // column -3 puts "LO" in columns 0 and 1.
    if (x < 0) continue;
    uint8_t* cell = cell_address(page, static_cast<int>(x), row);
    cell[0] = static_cast<uint8_t>(text[i]);
    cell[1] = attribute;
  }
}

void video_fill(int left, int top, int right, int bottom, uint8_t character, uint8_t attribute,
                int page) {
  if (page < 0 || page >= VIDEO_PAGE_COUNT || !clip_window(top, left, bottom, right)) return;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      uint8_t* cell = cell_address(page, column, row);
      cell[0] = character;
      cell[1] = attribute;
    }
  }
}
