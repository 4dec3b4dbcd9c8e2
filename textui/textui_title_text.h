// The static text of a window's title.
#pragma once
#include "textui/textui_static_text.h"

class TitleText : public StaticText {
 public:
  TitleText(const char* text, int palette, int column, int row);
};
