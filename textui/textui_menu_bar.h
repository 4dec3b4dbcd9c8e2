// The one-row menu bar across the top of the screen. Its loop runs until a
// command sets close_requested.
#pragma once
#include "textui/textui_menu_item.h"
#include "textui/textui_panel.h"
#include "textui/textui_popup_window.h"

class MenuBar : public PopupWindow {
 public:
  Panel background;      // child 1: the whole row in the bar's palette
  int next_column = 0;   // where the next item starts

  explicit MenuBar(int palette);
  ~MenuBar() override;           // view slot 15
  void handleEvent() override;   // 13: the bar's loop

  void addItem(MenuItem* item);
};
