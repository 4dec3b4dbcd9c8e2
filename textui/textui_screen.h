// The text screen and the colour and frame tables; the hardware cursor has
// its own header. Cells are counted from 0 at the top left, column first;
// rectangles are left, top, right, bottom, inclusive. Every operation clips
// to the screen.
#pragma once
#include <cstdint>

#include "textui/textui_cursor.h"

class TextScreen {
 public:
  uint8_t start_mode = 0, start_page = 0;   // found at the first construction
  uint8_t mode = 0, page = 0;
  uint16_t last_column = 79;
  uint16_t last_row = 24;
  uint16_t monochrome = 0;
  uint16_t cga = 0;
  uint16_t screen_segment = 0;
  uint8_t display_type = 0;

  TextScreen();
  ~TextScreen();   // puts back the start page and mode

  void refresh();
  // Cell (column, row) is the byte pair at (column + row * (last_column + 1)) * 2:
  // character, then attribute. Null while the mode has no text segment.
  uint8_t* videoMemory() const;
  uint8_t setMode(uint8_t new_mode);   // returns `mode`
  uint8_t setPage(uint8_t new_page);   // returns `page`

  struct Cell {
    uint8_t character;
    uint8_t attribute;
  };
  Cell readCell(uint16_t column, uint16_t row) const;

  // Runs of `count` cells from a cell onward, on into the next rows; a run
  // ends at the screen's last cell.
  void putAttributes(uint16_t column, uint16_t row, uint8_t attribute, uint16_t count);
  void putChars(uint16_t column, uint16_t row, uint8_t character, uint16_t count);
  void putCells(uint16_t column, uint16_t row, uint8_t character, uint8_t attribute,
                uint16_t count);
  void fillAttributes(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                      uint8_t attribute);
  void fillChars(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                 uint8_t character);
  void fillRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                uint8_t character, uint8_t attribute);

  // A nonzero length is a field width: the text is cut to it or padded
  // with blanks; 0 writes the whole text.
  void putString(uint16_t column, uint16_t row, uint8_t attribute, const char* text,
                 uint16_t length = 0);
  // printf-style into a 256-byte buffer (cut at 255 characters), then putString.
  void printAt(uint16_t column, uint16_t row, uint8_t attribute, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  // Blanks from the hardware cursor to the end of its row.
  void clearToLineEnd(uint8_t attribute);
  void drawBox(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint8_t attribute,
               uint8_t style);

  // Shift the rectangle's cells by `count` rows (negative up) or columns
  // (negative left); attribute FFh leaves the vacated cells as they are.
  void scrollRows(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, int8_t count,
                  uint8_t attribute);
  void scrollColumns(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, int8_t count,
                     uint8_t attribute);

  // Buffer of (right - left + 1) * (bottom - top + 1) * 2 bytes, row after row.
  void saveRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                uint8_t* buffer) const;
  void restoreRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                   const uint8_t* buffer);

  uint16_t columns() const;   // the cells a row has (at most the host's 80)
  uint16_t rows() const;
};
extern TextScreen& the_screen;

// Video segment of a BIOS mode: B800h, B000h, A000h or 0 (no text memory).
uint16_t video_segment_of_mode(uint8_t mode);

// Set by the first construction of the screen; scrolls and saves wait for it.
extern bool screen_initialised;

// Attributes by palette and state: index palette * 8 + palette_mono * 4
// + active * 2 + focused.
constexpr int PALETTE_COUNT = 15;
extern const uint8_t palette_table[PALETTE_COUNT * 8];
extern uint16_t palette_mono;
uint8_t palette_attribute(int palette, bool active, bool focused);

// Box characters (code page 437): index kind * 10 + style.
enum FrameKind : uint8_t {
  FRAME_TOP_LEFT = 0,
  FRAME_TOP_RIGHT = 1,
  FRAME_BOTTOM_LEFT = 2,
  FRAME_BOTTOM_RIGHT = 3,
  FRAME_HORIZONTAL = 4,
  FRAME_LEFT_TEE = 5,
  FRAME_RIGHT_TEE = 6,
  FRAME_VERTICAL = 7,
  FRAME_TOP_TEE = 8,
  FRAME_BOTTOM_TEE = 9,
  FRAME_CROSS = 10,
};
constexpr int FRAME_KINDS = 11;
constexpr int FRAME_STYLES = 10;
extern const uint8_t frame_char_table[FRAME_KINDS * FRAME_STYLES];
uint8_t frame_char(int kind, int style);   // style outside 0..9: style 0

// Start-up and exit entries.
void init_the_screen();
void exit_the_screen();
void init_palette_mono();
