// The one help line on the bottom screen row. Its state is shared by every
// instance; building any of them (every group does) sets it up.
#pragma once
#include <cstdint>

class StatusLine {
 public:
  static uint8_t attribute;   // 31h, or 07h on a monochrome screen
  static uint16_t column;     // 0
  static uint16_t row;        // the screen's last row
  static int16_t built;

  StatusLine();
  // The text padded to the screen's right edge; an empty or missing text
  // leaves the line as it is.
  static void show(const char* text);
};
