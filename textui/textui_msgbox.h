// A framed, shadowed window with a title, a column of centred text lines
// and a row of push buttons; its handleEvent runs a modal loop until one
// button is chosen. The box grows to its texts and buttons, never wider
// than the screen leaves room for with its shadow.
#pragma once
#include <cstdint>

#include "textui/textui_views.h"
#include "textui/textui_window.h"

class MessageBox : public Window {
 public:
  Panel background;    // child 1
  Frame frame;         // child 2: its divider rows mark empty text lines
  TitleText title;     // child 3
  Group lines;         // child 4: one StaticText per non-empty line
  uint8_t line_count = 0;
  PushButton* cancel_button = nullptr;   // where Esc moves the focus; set by the owner
  uint8_t button_count = 0;    // button n is child n + 4
  uint8_t default_button = 1;
  uint8_t chosen_button = 0;   // the button that ended the last loop
  uint16_t min_gap = 5;
  uint16_t button_row = 1;     // rows between the buttons and the bottom line

  // `text_lines`: a null-terminated array of texts, or null; a null entry
  // ends it. Texts that are null read as empty.
  MessageBox(const char* const* text_lines, const char* title, int width, int height);
  ~MessageBox() override;

  void handleEvent() override;   // view slot 13: the modal loop

  void setTitle(const char* text);
  // 0 once a button exists, for a null array, or without memory ({1, 6, 9};
  // the lines made so far stay).
  int setLines(const char* const* text_lines);
  void clearLines();
  void addButton(PushButton* button);
  int setButtonRow(int distance);
  void alignLinesLeft();
  void alignLinesRight();
  void alignLinesCentre();
  void setPalette(int new_palette);
  void layout();

  // The widest box the screen takes with its shadow.
  static int widest();

 private:
  void resizeTo(int new_width, int new_height);
  template <class Each>
  void forEachLine(Each each);
  template <class Each>
  void forEachButton(Each each);
};
