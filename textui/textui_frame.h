// A box in one of the ten frame styles, with optional divider rows and
// columns (positions relative to the frame's top row and left column).
#pragma once
#include "textui/textui_view.h"

class Frame : public View {
 public:
  uint8_t style;
  WordArray divider_rows{4};      // owners add rows with insertSorted
  WordArray divider_columns{4};

  Frame(int width, int height, uint8_t style, int column, int row, int palette);
  ~Frame() override;              // view slot 12

  void draw() override;           // view slot 9: the box, then the dividers

  void setStyle(uint8_t new_style);
  void drawDividerRow(int position);
  void drawDividerColumn(int position);
};
