// A hot-key text bound to a target: choosing the item calls the target's
// handleEvent (a pull-down, a dialog or a plain command object).
#pragma once
#include "textui/textui_hotkey_text.h"

class MenuItem : public HotKeyText {
 public:
  View* target = nullptr;
  int16_t opens_pull_down = 0;   // set when added with a pull-down as target

  // Palette 8, the letter in 9; focusable only with a target.
  MenuItem(const char* text, View* target, const char* help_text, uint16_t key1 = 0, uint16_t key2 = 0);
  ~MenuItem() override;          // view slot 12
  void handleEvent() override;   // 13: the target's handleEvent

  void setTarget(View* new_target);
};
