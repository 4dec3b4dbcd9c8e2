// A driver shown by its description in a field of a dialog; Space or a
// click asks for the driver's catalogue.
#pragma once
#include <cstdint>
#include <string>

#include "textui/textui_static_text.h"

class DriverNameField : public StaticText {
 public:
  static constexpr size_t NAME_LIMIT = 63;
  char name[NAME_LIMIT + 1] = {};        // the driver, without extension
  char init_file[NAME_LIMIT + 1] = {};   // its init data file, empty when none
  int16_t chosen = 0;

  DriverNameField(const char* text, int palette, int column, int row);

  // The name up to its first '.', at most NAME_LIMIT characters.
  void setName(const char* new_name);
  void setInitFile(const char* file);
  // No driver: empty name and init file, the none row's text.
  void clear();
  void handleEvent() override;   // view slot 12
};
