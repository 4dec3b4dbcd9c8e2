// Text video memory and the BIOS video services (int 10h) of an 80 x 25
// text screen. The buffer has the layout of colour text video memory:
// per cell a CP437 character byte, then an attribute byte, row-major,
// 80 cells a row, pages 4096 bytes apart. Programs may write it directly;
// the presenter shows whatever changed at the next pump (console.h).
// Every service clips to the screen: nothing is written outside a page.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int VIDEO_COLUMNS = 80;
constexpr int VIDEO_ROWS = 25;
constexpr int VIDEO_PAGE_COUNT = 8;                 // mode 7 uses page 0 only
constexpr size_t VIDEO_PAGE_BYTES = 4096;           // page stride
constexpr size_t VIDEO_SCREEN_BYTES = VIDEO_COLUMNS * VIDEO_ROWS * 2;  // 4000

constexpr uint8_t VIDEO_MODE_COLOUR = 3;            // 80 x 25, 16 colours
constexpr uint8_t VIDEO_MODE_MONO = 7;              // 80 x 25 monochrome
constexpr uint16_t VIDEO_SEGMENT_COLOUR = 0xB800;
constexpr uint16_t VIDEO_SEGMENT_MONO = 0xB000;
constexpr uint16_t CRT_PORT_COLOUR = 0x3D4;
constexpr uint16_t CRT_PORT_MONO = 0x3B4;

// Attribute byte: bits 0-3 foreground (CGA order: 0 black, 1 blue,
// 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 bright),
// bits 4-6 background, bit 7 blink or bright background (video_set_blink).
constexpr uint8_t video_attribute(uint8_t fg, uint8_t bg) {
  return static_cast<uint8_t>((fg & 0x0F) | ((bg & 0x0F) << 4));
}

// Start of page `page` (0..7; other values give page 0) in the layout
// above. Valid for the whole program run.
uint8_t* video_memory(int page = 0);
// Segment the program would find the memory at: B800h, or B000h in mode 7.
uint16_t video_segment();

// One cell of a page; out-of-screen cells read as {0x20, 0x07}.
struct VideoCell {
  uint8_t character;
  uint8_t attribute;
};
VideoCell video_read_cell(int column, int row, int page = 0);

// --- BIOS video services -------------------------------------------------

// 00h: set mode. Modes 0-3 give the 80 x 25 colour screen (recorded as
// given), 7 the monochrome one; other modes are refused (false, nothing
// changes). Clears every page to blanks in attribute 07h, homes all cursors,
// selects page 0 and the mode's normal cursor (6-7 colour, 11-12 mono).
bool video_set_mode(uint8_t mode);

// 0Fh: current mode, columns (80) and active page.
struct VideoModeInfo {
  uint8_t mode;
  uint8_t columns;
  uint8_t page;
};
VideoModeInfo video_get_mode();
bool video_is_monochrome();            // mode 7

// 01h: cursor shape, start and end scan line (0..31 each; bit 5 of the
// start line, e.g. 20h or 30h, hides the cursor).
void video_set_cursor_shape(uint8_t start_line, uint8_t end_line);

// How the presenter reads a shape.
enum CursorKind : uint8_t {
  CURSOR_NORMAL = 1,   // underline: start >= end - 1
  CURSOR_HALF = 2,     // lower half
  CURSOR_BLOCK = 3,    // start 0
  CURSOR_HIDDEN = 4,   // bit 5 of start set, or start > end
};
CursorKind video_cursor_kind();

// 02h / 03h: cursor position per page (column 0..79, row 0..24; a row or
// column off the screen is kept, which hides the cursor, as the BIOS does
// for row 25).
void video_set_cursor(int page, int row, int column);
struct VideoCursor {
  uint8_t row;
  uint8_t column;
  uint8_t start_line;
  uint8_t end_line;
};
VideoCursor video_get_cursor(int page);

// 05h: active display page (0..7 in colour modes, 0 in mode 7); false and
// no change for another page.
bool video_set_page(int page);

// 06h / 07h: scroll the window (inclusive corners) up or down by `lines`,
// filling the vacated rows with blanks in `attribute`; lines 0, or more than
// the window's height, clears the window. Corners are clipped to the screen.
void video_scroll_up(int lines, uint8_t attribute, int top, int left, int bottom, int right,
                     int page = -1);   // -1: active page
void video_scroll_down(int lines, uint8_t attribute, int top, int left, int bottom, int right,
                       int page = -1);

// 08h: character and attribute at the page's cursor.
VideoCell video_read_at_cursor(int page);
// 09h: character and attribute `count` times from the cursor onward (on into
// the following rows, stopping at the end of the screen); the cursor stays.
void video_write_char_attr(int page, uint8_t character, uint8_t attribute, int count);
// 0Ah: the same, characters only, attributes unchanged.
void video_write_char(int page, uint8_t character, int count);
// 0Eh: teletype output on the active page: BEL sounds the speaker, BS moves
// left (not past column 0), LF moves down, CR to column 0; any other byte is
// written with its cell's attribute kept and the cursor advances, wrapping to
// the next row; below the last row the screen scrolls up one row, the new row
// taking the attribute of the cell the cursor was on.
void video_teletype(uint8_t character);
// Teletype of a whole text.
void video_teletype_text(const char* text);

// 10h/03h: bit 7 of the attribute blinks (true, the BIOS default after a
// mode set) or selects a bright background (false).
void video_set_blink(bool blink);
bool video_blink();

// 1A00h: display combination code: 8 (VGA colour), or 7 (VGA mono) in mode 7.
uint8_t video_display_combination();

// BIOS data area facts the window library reads directly.
uint16_t bios_crt_port();              // 0040h:0063h: 3D4h, or 3B4h in mode 7
uint8_t bios_rows_minus_one();         // 0040h:0084h: 24
uint8_t bios_ega_info();               // 0040h:0087h: 60h (EGA active, 256 KB)

// --- Helpers on top of the services --------------------------------------

// Writes `length` bytes from (column, row) rightward with one attribute,
// clipped at the end of the row; the cursor does not move.
void video_put_text(int column, int row, const char* text, size_t length, uint8_t attribute,
                    int page = 0);
// Fills a rectangle (inclusive corners, clipped) with one character and attribute.
void video_fill(int left, int top, int right, int bottom, uint8_t character, uint8_t attribute,
                int page = 0);
