// The menu's way out: asks, and on yes closes the menu bar.
#pragma once
#include "textui/textui_view.h"

class ExitCommand : public View {
 public:
  ExitCommand() : View(0, nullptr) {}
  void handleEvent() override;
};
