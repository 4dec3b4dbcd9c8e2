// The text screen: cells of the host's video memory, clipped to the screen.
#include "textui/textui_screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/console/console_video.h"
#include "textui/textui_service.h"

bool screen_initialised = false;

namespace {

ServiceSlot<TextScreen> screen_slot;

// Both ends of a range are inclusive. The rows run in ascending order without gaps from mode 00h
// to 40h.
struct ModeRange {
  uint8_t first, last;
  uint16_t segment;
};
constexpr ModeRange mode_segments[] = {
    {0x00, 0x06, 0xB800}, {0x07, 0x07, 0xB000}, {0x08, 0x0C, 0},      {0x0D, 0x13, 0xA000},
    {0x14, 0x17, 0},      {0x18, 0x1A, 0xB000}, {0x1B, 0x21, 0},      {0x22, 0x24, 0xB800},
    {0x25, 0x25, 0xA000}, {0x26, 0x26, 0xB800}, {0x27, 0x27, 0xA000}, {0x28, 0x28, 0xB800},
    {0x29, 0x29, 0xA000}, {0x2A, 0x2A, 0xB800}, {0x2B, 0x2C, 0},      {0x2D, 0x30, 0xA000},
    {0x31, 0x36, 0},      {0x37, 0x38, 0xA000}, {0x39, 0x40, 0},
};

}  // namespace

// The reference is bound to the slot's storage, not to a finished object: init_the_screen must
// have run before anything is read or drawn through it.
TextScreen& the_screen = screen_slot.object();

// Mode 03h falls in the first range and gives B800h; 13h gives A000h, which videoMemory then turns
// down as graphics. A mode above 40h matches no range and gives 0.
uint16_t video_segment_of_mode(uint8_t mode) {
  for (const ModeRange& r : mode_segments)
    if (mode >= r.first && mode <= r.last) return r.segment;
  return 0;
}

TextScreen::TextScreen() {
  const VideoModeInfo info = video_get_mode();
  mode = info.mode;
  page = info.page;
  // The start mode and page are taken only while no screen is up, since they are what the
  // destructor goes back to.
  if (!screen_initialised) {
    start_mode = info.mode;
    start_page = info.page;
  }
  refresh();
  // Set last, once refresh has filled in the sizes, because scrolls, saves and the status line
  // take this flag as leave to use them.
  screen_initialised = true;
}

TextScreen::~TextScreen() {
  // The page and mode are set only where they differ from the start, so a program that changed
  // neither leaves the display untouched.
  if (page != start_page) video_set_page(start_page);
  if (mode != start_mode) video_set_mode(start_mode);
  screen_initialised = false;
}

// Reads the geometry and adapter facts again from the BIOS. It must follow every change of mode or
// page, since the cell addresses and clipping limits come from the fields set here.
void TextScreen::refresh() {
  const uint8_t ega_info = bios_ega_info();
  // 3B4h is the CRT controller port of monochrome adapters; colour ones use 3D4h.
  monochrome = bios_crt_port() == 0x3B4 ? 1 : 0;
  cga = 0;
  const uint8_t rows_minus_one = bios_rows_minus_one();
  // The BIOS keeps the row count less one, so 24 means 25 rows. A zero is taken as not filled in
  // and also becomes 24.
  last_row = rows_minus_one ? rows_minus_one : 24;

  const VideoModeInfo info = video_get_mode();
  mode = info.mode;
  page = info.page;
  last_column = static_cast<uint16_t>(info.columns ? info.columns - 1 : 79);
  screen_segment = video_segment_of_mode(mode);

  // The host's video BIOS always answers the display combination query;
  // the EGA fallback stays for one that does not (code 0: none).
  const uint8_t combination = video_display_combination();
  // With an answer the adapter type is known and cga stays at the 0 set above; the guesses below
  // serve only a code of 0.
  if (combination != 0) {
    display_type = combination;
    return;
  }
  display_type = ega_info ? (monochrome ? 5 : 4) : (mode == 7 ? 1 : 2);
  if (!ega_info) cga = monochrome ? 0 : 1;
  else cga = (!monochrome && (ega_info & 0x08)) ? 1 : 0;
}

// The limit for clipping, which can be smaller than the real row length: with last_column at 131
// this gives VIDEO_COLUMNS, while cell addresses still step by 132 cells a row.
uint16_t TextScreen::columns() const {
  const unsigned n = last_column + 1u;
  return static_cast<uint16_t>(n < VIDEO_COLUMNS ? n : VIDEO_COLUMNS);
}

uint16_t TextScreen::rows() const {
  const unsigned n = last_row + 1u;
  return static_cast<uint16_t>(n < VIDEO_ROWS ? n : VIDEO_ROWS);
}

uint8_t* TextScreen::videoMemory() const {
  // Graphics segments and segment 0 hold no text cells: nothing is drawn.
  if (screen_segment != 0xB800 && screen_segment != 0xB000) return nullptr;
  return video_memory(0);
}

uint8_t TextScreen::setMode(uint8_t new_mode) {
  // The fields are read again only when the host accepts the mode. On a refusal the old mode is
  // returned, so a caller can tell by comparing the result with what it asked for.
  if (new_mode != mode && video_set_mode(new_mode)) refresh();
  return mode;
}

uint8_t TextScreen::setPage(uint8_t new_page) {
  if (new_page != page && video_set_page(new_page)) refresh();
  return page;
}

TextScreen::Cell TextScreen::readCell(uint16_t column, uint16_t row) const {
  const uint8_t* memory = videoMemory();
  // A cell off the screen, or any cell in a mode without text memory, reads as a blank with
  // attribute 07h, so callers need no clipping of their own.
  if (!memory || column >= columns() || row >= rows()) return Cell{0x20, 0x07};
  const size_t at = (column + static_cast<size_t>(row) * (last_column + 1u)) * 2;
  return Cell{memory[at], memory[at + 1]};
}

namespace {

// The byte pair of an on-screen cell, or null.
uint8_t* cell_at(const TextScreen& s, unsigned column, unsigned row) {
  uint8_t* memory = s.videoMemory();
  if (!memory || column >= s.columns() || row >= s.rows()) return nullptr;
  // The row step is last_column + 1 and not columns(), as the memory is laid out by the mode's
  // full width. With 80 columns, column 5 of row 2 is at (5 + 160) * 2 = 330.
  return memory + (column + static_cast<size_t>(row) * (s.last_column + 1u)) * 2;
}

// The values are bits: BOTH is the other two together, so put_run and fill can test each half of a
// cell by itself.
enum Bytes { CHAR_ONLY = 1, ATTR_ONLY = 2, BOTH = 3 };

// A run from a cell onward, wrapping to the next rows, ending at the last cell.
void put_run(const TextScreen& s, unsigned column, unsigned row, uint8_t character,
             uint8_t attribute, unsigned count, Bytes what) {
  const unsigned cols = s.columns();
  // A start beyond the row's end draws nothing; it is not carried into the next row.
  if (column >= cols) return;
  while (count > 0 && row < s.rows()) {
    uint8_t* p = cell_at(s, column, row);
    if (!p) return;
    if (what & CHAR_ONLY) p[0] = character;
    if (what & ATTR_ONLY) p[1] = attribute;
    --count;
    // Five cells from column 78 of an 80-column row fill 78 and 79, then 0 to 2 of the row below.
    if (++column == cols) {
      column = 0;
      ++row;
    }
  }
}

void fill(const TextScreen& s, unsigned left, unsigned top, unsigned right, unsigned bottom,
          uint8_t character, uint8_t attribute, Bytes what) {
  // Clamping the far edges first keeps the loops short for oversized rectangles. A left or top
  // beyond the clamped edge leaves its loop with nothing to do.
  if (right >= s.columns()) right = s.columns() - 1u;
  if (bottom >= s.rows()) bottom = s.rows() - 1u;
  for (unsigned row = top; row <= bottom; ++row)
    for (unsigned column = left; column <= right; ++column)
      if (uint8_t* p = cell_at(s, column, row)) {
        if (what & CHAR_ONLY) p[0] = character;
        if (what & ATTR_ONLY) p[1] = attribute;
      }
}

}  // namespace

void TextScreen::putAttributes(uint16_t column, uint16_t row, uint8_t attribute, uint16_t count) {
  // The character 0 is only a filler here; ATTR_ONLY keeps it from reaching the screen.
  put_run(*this, column, row, 0, attribute, count, ATTR_ONLY);
}

void TextScreen::putChars(uint16_t column, uint16_t row, uint8_t character, uint16_t count) {
  put_run(*this, column, row, character, 0, count, CHAR_ONLY);
}

void TextScreen::putCells(uint16_t column, uint16_t row, uint8_t character, uint8_t attribute,
                          uint16_t count) {
  put_run(*this, column, row, character, attribute, count, BOTH);
}

void TextScreen::fillAttributes(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                                uint8_t attribute) {
  fill(*this, left, top, right, bottom, 0, attribute, ATTR_ONLY);
}

void TextScreen::fillChars(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                           uint8_t character) {
  fill(*this, left, top, right, bottom, character, 0, CHAR_ONLY);
}

void TextScreen::fillRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                          uint8_t character, uint8_t attribute) {
  fill(*this, left, top, right, bottom, character, attribute, BOTH);
}

void TextScreen::putString(uint16_t column, uint16_t row, uint8_t attribute, const char* text,
                           uint16_t length) {
  if (!text) text = "";
  // The text is written on along the row, like a run, clipped at the row end.
  const size_t text_length = length ? strnlen(text, length) : strlen(text);
  // With a length given, strnlen reads no further than that many bytes, so the text need not end
  // in a zero. "OK" with length 5 writes the two letters and three blanks.
  const unsigned width = length ? length : static_cast<unsigned>(text_length);
  for (unsigned i = 0; i < width; ++i) {
    uint8_t* p = cell_at(*this, column + i, row);
    // Columns only grow, so once one is off the screen the rest are too.
    if (!p) break;
    p[0] = i < text_length ? static_cast<uint8_t>(text[i]) : ' ';
    p[1] = attribute;
  }
}

void TextScreen::printAt(uint16_t column, uint16_t row, uint8_t attribute, const char* format,
                         ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(buffer, sizeof buffer, format ? format : "", args);
  va_end(args);
  // A formatting error leaves the buffer's content unknown, so it is emptied and nothing is drawn.
  if (n < 0) buffer[0] = '\0';
  putString(column, row, attribute, buffer, 0);
}

void TextScreen::clearToLineEnd(uint8_t attribute) {
  const VideoCursor cursor = video_get_cursor(0);
  if (cursor.column >= columns()) return;
  fill(*this, cursor.column, cursor.row, columns() - 1u, cursor.row, ' ', attribute, BOTH);
}

void TextScreen::drawBox(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                         uint8_t attribute, uint8_t style) {
  // Each cell is clipped by itself, so a box partly off the screen still shows the sides and
  // corners that are on it.
  auto put = [&](unsigned column, unsigned row, int kind) {
    if (uint8_t* p = cell_at(*this, column, row)) {
      p[0] = frame_char(kind, style);
      p[1] = attribute;
    }
  };
  const unsigned r_limit = right;
  put(left, top, FRAME_TOP_LEFT);
  // Runs strictly between the corners: left 2 and right 6 draw columns 3, 4 and 5. Writing the
  // test as c + 1 <= right avoids right - 1, which would wrap in unsigned arithmetic when right is
  // 0.
  for (unsigned c = left + 1u; c + 1u <= r_limit && c < columns(); ++c) put(c, top, FRAME_HORIZONTAL);
  put(right, top, FRAME_TOP_RIGHT);
  for (unsigned r = top + 1u; r + 1u <= bottom && r < rows(); ++r) {
    put(left, r, FRAME_VERTICAL);
    put(right, r, FRAME_VERTICAL);
  }
  put(left, bottom, FRAME_BOTTOM_LEFT);
  for (unsigned c = left + 1u; c + 1u <= r_limit && c < columns(); ++c)
    put(c, bottom, FRAME_HORIZONTAL);
  put(right, bottom, FRAME_BOTTOM_RIGHT);
}

void TextScreen::scrollRows(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                            int8_t count, uint8_t attribute) {
  if (!screen_initialised || count == 0 || left > right || top > bottom) return;
  // The count is widened to int before the sign is turned, so -128 gives 128 and does not
  // overflow.
  const int n = count < 0 ? -count : count;
  auto copy_row = [&](int from, int to) {
    // Tested while still signed, before the casts to unsigned below.
    if (to < 0) return;
    for (unsigned c = left; c <= right && c < columns(); ++c) {
      const uint8_t* s = cell_at(*this, c, static_cast<unsigned>(from));
      uint8_t* d = cell_at(*this, c, static_cast<unsigned>(to));
      if (s && d) {
        d[0] = s[0];
        d[1] = s[1];
      }
    }
  };
  // Rows off the screen have nothing to copy.
  const int last = bottom < rows() ? bottom : rows() - 1;
  // The order keeps a row from being overwritten before it is copied. Moving rows 5 to 7 up by one
  // copies 5 to 4, 6 to 5, then 7 to 6; moving down starts from the last row. Targets are clipped
  // to the screen, not to the rectangle, so here row 4 is overwritten.
  if (count < 0) {
    for (int r = top; r <= last; ++r) copy_row(r, r - n);
  } else {
    for (int r = last; r >= top; --r) copy_row(r, r + n);
  }
  if (attribute == 0xFF) return;
  const int height = bottom - top + 1;
  // A shift by more than the height vacates just the rectangle. For rows 5 to 7, a count of -2
  // blanks 6 and 7, a count of 2 blanks 5 and 6, and 10 blanks all three.
  const int vacated = n < height ? n : height;
  const int first = count < 0 ? bottom - vacated + 1 : top;
  fill(*this, left, static_cast<unsigned>(first), right, static_cast<unsigned>(first + vacated - 1),
       ' ', attribute, BOTH);
}

void TextScreen::scrollColumns(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                               int8_t count, uint8_t attribute) {
  if (!screen_initialised || count == 0 || left > right || top > bottom) return;
  const int n = count < 0 ? -count : count;
  const int width = right - left + 1;
  // Holds one row at the host's greatest width; both loops below stop at VIDEO_COLUMNS so that a
  // wider rectangle cannot run past it.
  uint8_t line[VIDEO_COLUMNS * 2];
  for (unsigned r = top; r <= bottom && r < rows(); ++r) {
    // One copy of the row's cells, so overlapping moves keep their order.
    for (int i = 0; i < width && i < VIDEO_COLUMNS; ++i) {
      const TextScreen::Cell cell = readCell(static_cast<uint16_t>(left + i), static_cast<uint16_t>(r));
      line[i * 2] = cell.character;
      line[i * 2 + 1] = cell.attribute;
    }
    for (int i = 0; i < width && i < VIDEO_COLUMNS; ++i) {
      // readCell filled the places beyond the screen with made-up blanks; stopping here keeps
      // those from being moved into view.
      if (left + i >= columns()) break;
      const int to = left + i + (count < 0 ? -n : n);
      // Skips and does not stop, because on a move to the left the later cells may still land on
      // the screen.
      if (to < 0) continue;
      if (uint8_t* d = cell_at(*this, static_cast<unsigned>(to), r)) {
        d[0] = line[i * 2];
        d[1] = line[i * 2 + 1];
      }
    }
  }
  if (attribute == 0xFF) return;
  const int vacated = n < width ? n : width;
  // For columns 10 to 14, a count of 3 blanks 10 to 12 and a count of -3 blanks 12 to 14.
  const int first = count < 0 ? right - vacated + 1 : left;
  fill(*this, static_cast<unsigned>(first), top, static_cast<unsigned>(first + vacated - 1), bottom,
       ' ', attribute, BOTH);
}

void TextScreen::saveRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                          uint8_t* buffer) const {
  if (!screen_initialised || !buffer || left > right || top > bottom) return;
  // The offset advances for cells off the screen too, which are stored as blanks, so the buffer is
  // always filled to its full size in the layout restoreRect expects.
  size_t at = 0;
  for (unsigned r = top; r <= bottom; ++r)
    for (unsigned c = left; c <= right; ++c, at += 2) {
      const Cell cell = readCell(static_cast<uint16_t>(c), static_cast<uint16_t>(r));
      buffer[at] = cell.character;
      buffer[at + 1] = cell.attribute;
    }
}

void TextScreen::restoreRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                             const uint8_t* buffer) {
  if (!screen_initialised || !buffer || left > right || top > bottom) return;
  // The offset steps over clipped cells as well. The same four edges as in saveRect must be
  // passed, or the cells land in the wrong places.
  size_t at = 0;
  for (unsigned r = top; r <= bottom; ++r)
    for (unsigned c = left; c <= right; ++c, at += 2)
      if (uint8_t* p = cell_at(*this, c, r)) {
        p[0] = buffer[at];
        p[1] = buffer[at + 1];
      }
}

void init_the_screen() { screen_slot.build(); }
// Runs the destructor, which puts back the start page and mode; a second call does nothing.
void exit_the_screen() { screen_slot.destroy(); }
