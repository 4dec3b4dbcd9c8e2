// "Do you really want to cancel?" with yes and no; no is where Esc goes.
#pragma once
#include <cstdint>

#include "textui/textui_msgbox.h"
#include "textui/textui_push_button.h"
#include "textui/textui_window.h"

class ConfirmCancelBox : public Window {
 public:
  MessageBox box;
  PushButton yes_button;
  PushButton no_button;
  int16_t confirmed = 0;

  ConfirmCancelBox();
  ~ConfirmCancelBox() override;

  // Runs the box from yes; `confirmed` (and the result) is 1 for yes.
  void handleEvent() override;
  int run();
};
