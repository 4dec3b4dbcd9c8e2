// A static text with a two-state mark where the first "#" of its text
// stood (over the first character when there is none): check boxes and
// radio choices.
#pragma once
#include "textui/textui_static_text.h"

class Toggle : public StaticText {
 public:
  int mark_position = 0;
  int16_t state;           // 1 on, 0 off
  uint8_t on_char, off_char;

  // Centred on the screen until its owner moves it.
  Toggle(const char* text, uint8_t on_character, uint8_t off_character, int state, int palette);
  ~Toggle() override;      // view slot 13

  void draw() override;          // view slot 9
  void handleEvent() override;   // view slot 12: a left release inside, or Space, flips

  void setText(const char* new_text);
  int flip();                    // returns the new state
};
