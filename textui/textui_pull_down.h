// A framed pull-down menu of items, with separator rules between them.
#pragma once
#include "textui/textui_frame.h"
#include "textui/textui_menu_item.h"
#include "textui/textui_popup_window.h"

class PullDown : public PopupWindow {
 public:
  Frame frame;        // child 1; starts 6 x 2
  int longest = 0;    // widest item text

  PullDown(int palette, uint8_t frame_style);
  ~PullDown() override;          // view slot 15
  void handleEvent() override;   // 13: the pull-down's loop

  // Null adds a separator. Items get the width of the widest + 4.
  void addItem(MenuItem* item);
  // Opens below the cell given, moved left (and up) as far as it and its
  // shadow need to stay on the screen.
  void anchorAt(int column, int row);

 private:
  bool anchored_ = false;
  int anchor_column_ = 0, anchor_row_ = 0;
  void place();
};
