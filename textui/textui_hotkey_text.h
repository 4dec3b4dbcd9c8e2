// A static text with a marked hot-key letter: the character after the first
// "#" of the text given (the "#" itself is not shown).
#pragma once
#include "textui/textui_static_text.h"

class HotKeyText : public StaticText {
 public:
  int hot_position = 0;      // index of the letter in the shown text
  uint8_t hot_palette = 4;   // palette of the letter

  // Centred on the screen until its owner moves it.
  HotKeyText(const char* text, uint16_t key1, uint16_t key2, int palette);
  ~HotKeyText() override;    // view slot 12

  // The view operations, and dirty when the letter's colour changes too.
  int focusOn() override;     // view slot 5
  int activate() override;    // 7
  int deactivate() override;  // 8
  void draw() override;       // 9

  // A text without "#" keeps the previous letter; a "#" at the end gives none.
  void setText(const char* new_text);

 private:
  template <class Change>
  int withLetterColour(Change change);
};
