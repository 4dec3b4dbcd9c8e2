// The mouse: the driver's functions and the event subroutine that posts
// mouse events.
#pragma once
#include <cstdint>

// Puts the mouse driver's functions and their results behind one object. Query methods such as
// readState, pressInfo and readMotion return nothing, so a caller makes the call first and then
// reads the answer from the public fields.
class Mouse {
 public:
  uint16_t driver_present = 0;
  uint16_t text_mode = 0;
  uint16_t button_count = 0;
  uint16_t pointer_shown = 0;
  uint16_t handler_installed = 0;
  // Query results.
  uint16_t buttons = 0;
  int16_t x = 0, y = 0;
  uint16_t press_count = 0, release_count = 0;
  int16_t motion_x = 0, motion_y = 0;

  Mouse();
  ~Mouse();

  void installHandler();
  void removeHandler();
  void show();
  void hide();
  void moveTo(uint16_t column, uint16_t row);
  void setColumnRange(uint16_t min, uint16_t max);
  void setRowRange(uint16_t min, uint16_t max);
  void setRange(uint16_t column_min, uint16_t column_max, uint16_t row_min, uint16_t row_max);
  void readState();
  bool leftDown();
  bool rightDown();
  void pressInfo(uint16_t button);
  void releaseInfo(uint16_t button);
  void readMotion();
  void setMickeyRatio(uint16_t horizontal, uint16_t vertical);
  void setDoubleSpeed(uint16_t threshold);
  void setTextPointer(uint16_t type, uint16_t screen_mask, uint16_t cursor_mask);
  uint16_t page();   // 255 without a driver
  uint16_t setPage(uint16_t new_page);
  int saveDriverState();
  int restoreDriverState();

 private:
  uint8_t* saved_state_ = nullptr;
};
// A reference, so its users share one object and one set of result fields; copy an answer out
// before another query can replace it.
extern Mouse& the_mouse;

// Start-up and exit entries.
void init_the_mouse();
void exit_the_mouse();
