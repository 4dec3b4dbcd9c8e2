// Groups, windows, the status line and window titles. A Window is a group
// that saves the cells under itself while it is open, with an optional drop
// shadow two columns wide on its right and one row high below it.
#pragma once
#include <cstdint>

#include "textui/textui_group.h"
#include "textui/textui_status_line.h"
#include "textui/textui_title_text.h"

class Window : public Group {
 public:
  uint8_t* save_buffer = nullptr;   // two bytes a cell; null when none
  int16_t is_open = 0;
  int16_t has_shadow;

  // Centred on the screen. A shadowed window whose shadow would leave the
  // screen moves left and up until it fits, or to 0 (and is clipped).
  // No memory for the buffer: error {1, 0, 6}, and the window has none.
  Window(int width, int height, int shadow);
  ~Window() override;   // closes the window

  virtual int isPopup();   // view slot 14: 0

  // Saves the cells under the window, paints the shadow, draws the window
  // and clears the dirty flags; 0 when already open or without memory.
  int open();
  // Puts back what open saved; 0 when not open.
  int close();
  void saveUnder();
  void restoreUnder();
  // A new buffer and size, centred again; 0 without memory.
  int resize(int new_width, int new_height);
  // Only while no buffer exists; returns the flag in force.
  int setShadow(int flag);

 private:
  int allocateBuffer();
  void place();
  void savedRect(int& right, int& bottom) const;
};
