// The end of a configuration: the start batch files and ZB.CFG, written
// together or not at all.
#pragma once
#include <cstdint>
#include <string>

#include "textui/textui_window.h"

class SaveConfiguration : public Window {
 public:
  int16_t cancelled = 1;

  SaveConfiguration() : Window(0, 0, 1) {}

  // In configuration mode asks for the directory first. Every file is
  // written complete beside its final name; only when all are, they are
  // put in place (each old .BAT becoming its .BAC). A failure changes
  // nothing, names the file and ends cancelled.
  void handleEvent() override;
};

// A notice of a text and the name it is about.
void show_named_notice(uint16_t text, const std::string& name);
