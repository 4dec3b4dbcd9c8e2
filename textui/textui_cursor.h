// The hardware cursor: its place and shape.
#pragma once
#include <cstdint>

enum CursorShape : uint8_t {
  CURSOR_SHAPE_NORMAL = 1,
  CURSOR_SHAPE_HALF = 2,
  CURSOR_SHAPE_BLOCK = 3,
  CURSOR_SHAPE_HIDDEN = 4,
};

class TextCursor {
 public:
  uint16_t start_shape = 0;   // start line << 8 | end line
  uint16_t row = 0, column = 0;
  uint8_t shape_kind = CURSOR_SHAPE_HIDDEN;

  TextCursor();
  ~TextCursor();   // puts back start_shape

  void moveTo(uint16_t new_column, uint16_t new_row);
  void readPosition();
  void setShape(uint8_t kind);   // other kinds change nothing
};
extern TextCursor& the_cursor;

// Start-up and exit entries.
void init_the_cursor();
void exit_the_cursor();
