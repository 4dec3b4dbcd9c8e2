// The driver configuration: pointer and ports, then graphics (whose Back
// returns to the first dialog), the chosen drivers' files, then the start
// batch files and ZB.CFG.
#pragma once
#include <cstdint>

#include "textui/textui_window.h"

class ConfigureDrivers : public Window {
 public:
  int16_t cancelled = 1;

  ConfigureDrivers() : Window(0, 0, 1) {}

  void handleEvent() override;
  // ZB.CFG of config_dir, when it reads, gives the starting values; an
  // unreadable one is shown and the current values stay, all of them.
  void readExistingConfig();
};

// The menu's Configure command.
void configure_action();
