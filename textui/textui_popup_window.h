// The window of the menu bar and of the pull-downs.
#pragma once
#include "textui/textui_window.h"

class PopupWindow : public Window {
 public:
  int16_t is_pull_down = 0;
  int16_t sub_menu_open = 0;     // a pull-down of this one is open
  int16_t close_requested = 0;   // ends the loop; the exit command sets the bar's
  PopupWindow* owner = nullptr;  // who opens this pull-down; null for the bar

  PopupWindow();                 // 0 x 0, shadowed
  ~PopupWindow() override;       // view slot 15
  int isPopup() override;        // 14: 1
};
