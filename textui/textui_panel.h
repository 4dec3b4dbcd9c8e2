// A rectangle filled with one character: backgrounds, the editor's base.
#pragma once
#include "textui/textui_view.h"

class Panel : public View {
 public:
  uint8_t fill_char;

  Panel(int width, int height, uint8_t fill_character, int palette, int column, int row);

  void draw() override;   // view slot 9: the whole panel in fill_char

  void setFillChar(uint8_t character);
  // Write at once and mark the panel dirty, so the next update repaints it
  // with fill_char. Cells are relative to the panel's top left.
  void fillRow(int column, int row, uint8_t character);
  void fillRect(int column, int row, uint8_t character);
  void scrollUp(int n);
  void scrollDown(int n);
  // scrollUp(1), then the text on the bottom row, cut or padded to the width.
  void appendLine(const char* text);
};
