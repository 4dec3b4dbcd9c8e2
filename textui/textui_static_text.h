// A text shown in a field of a row: `indent` blanks, the text, then blanks
// up to `field_width`.
#pragma once
#include "textui/textui_view.h"

class StaticText : public View {
 public:
  char* text = nullptr;   // the view's own copy; null when it could not be made
  int field_width = 0;
  int indent = 0;

  // A null text is an empty one. No memory for the copy: error {1, 0, 3},
  // no text and zero size.
  StaticText(const char* text, int palette, int column, int row);
  ~StaticText() override;

  bool containsMouse() override;   // view slot 4: the field on the view's row
  void draw() override;            // view slot 9

  // Copies the text (a new copy when the length changes; without memory
  // the old text stays and error {1, 0, 3} is set); dirty when it changes.
  void setText(const char* new_text);
  void setFieldWidth(int value);
  void setIndent(int value);
  void alignLeft();
  void alignCentre();
  void alignRight();

 private:
  size_t capacity_ = 0;   // bytes of `text`
};
