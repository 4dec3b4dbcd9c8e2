// A bracketed hot-key text that, when chosen, calls the handleEvent of its
// target. The first and last characters of its text hold the two marks:
// "[" and "]" while active, 10h and 11h while focused, blanks while inactive.
#pragma once
#include "textui/textui_hotkey_text.h"

extern const char* button_marks;   // "[", "]", 10h, 11h

class PushButton : public HotKeyText {
 public:
  int16_t chosen = 0;
  View* target;            // may be null

  PushButton(const char* text, View* target, uint16_t key1, uint16_t key2, int palette);
  ~PushButton() override;  // view slot 12

  int focusOn() override;      // view slot 5
  int focusOff() override;     // 6
  int activate() override;     // 7
  int deactivate() override;   // 8
  // View slot 13: a press then a release inside, or Enter or a matching key
  // while focused, chooses the button.
  void handleEvent() override;

  int takeChosen();            // returns chosen and clears it

 private:
  void setMarks(char left, char right);
  void choose();
};
