// What a caller and the DRAVIX driver agree on: where the entry tables lie
// after the vector's target, the operation codes, the draw modes. The
// emulated driver and every binding take them from here.
#pragma once
#include <cstdint>

constexpr uint8_t DRAVIX_DEFAULT_VECTOR = 0x7A;
// Entry tables, bytes after the vector's target: far pointers, slot k at 4 * k.
constexpr uint16_t DRAVIX_DISPLAY_TABLE = 0x80;
constexpr uint16_t DRAVIX_POINTER_TABLE = 0xA8;

// Display operation codes (AX of the far call).
enum DravixOp : uint16_t {
  DRAVIX_OPEN = 0,
  DRAVIX_QUERY = 1,
  DRAVIX_CLEAR = 2,
  DRAVIX_SET_WINDOW = 3,
  DRAVIX_OP_4 = 4,
  DRAVIX_FILL_RECT = 5,
  DRAVIX_OP_6 = 6,
  DRAVIX_OP_7 = 7,
  DRAVIX_OP_8 = 8,
  DRAVIX_SET_DRAW_MODE = 9,
  DRAVIX_SET_COLOUR = 10,
  DRAVIX_SET_LINE_PATTERN = 11,
  DRAVIX_DRAW_POINT = 12,
  DRAVIX_DRAW_LINE = 13,
  DRAVIX_OP_17 = 17,
  DRAVIX_SET_FILL_COLOUR = 18,
  DRAVIX_OP_19 = 19,
  DRAVIX_READ_ROW = 20,
  DRAVIX_WRITE_ROW = 21,
  DRAVIX_SET_PALETTE = 22,
  DRAVIX_OP_24 = 24,
  DRAVIX_DISPLAY_OP_COUNT = 25,
};

// Pointer operation codes; 0 opens, as on the display.
enum DravixPointerOp : uint16_t { DRAVIX_POINTER_OPEN = 0, DRAVIX_POINTER_RANGE = 1, DRAVIX_POINTER_READ = 2 };

// p0 of DRAVIX_SET_DRAW_MODE.
enum DravixDrawMode : int { DRAVIX_MODE_DIMMED = 0, DRAVIX_MODE_XOR = 1, DRAVIX_MODE_NORMAL = 4 };
