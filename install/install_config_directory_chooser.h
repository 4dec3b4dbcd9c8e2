// In configuration mode: another installation's directory, whose ZB.CFG
// is then configured. A directory without a readable ZB.CFG is refused and
// the previous one kept.
#pragma once
#include <cstdint>

#include "install/install_directory_dialog.h"
#include "textui/textui_window.h"

class ConfigDirectoryChooser : public Window {
 public:
  DirectoryDialog directory_dialog;
  int16_t cancelled = 1;

  ConfigDirectoryChooser();

  void handleEvent() override;
};

// The menu's Configure another installation command.
void configure_other_action();
