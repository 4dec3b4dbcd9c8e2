// A text with a two-state mark.
#include "textui/textui_toggle.h"

#include <cstring>

#include "textui/textui_events.h"
#include "textui/textui_screen.h"

// Shows a static text with one cell painted over by the character for the current state. setText
// finds that cell, draw paints the text and then the mark on top, and handleEvent flips the state.
Toggle::Toggle(const char* new_text, uint8_t on_character, uint8_t off_character, int initial_state,
               int palette_number)
    : StaticText(new_text, palette_number, -1, -1),
      state(static_cast<int16_t>(initial_state)),
      on_char(on_character),
      off_char(off_character) {
  // The base constructor got the text with its "#"; this call finds the mark and blanks it.
  setText(new_text);
  focusable = 1;
}

Toggle::~Toggle() = default;

void Toggle::setText(const char* new_text) {
  mark_position = 0;
  StaticText::setText(new_text);
  const char* source = text_or_empty(new_text);
  if (const char* mark = std::strchr(source, '#')) mark_position = static_cast<int>(mark - source);
  // A "#" at 0 stays in the text, where draw covers it. The bound keeps the write within width.
  if (mark_position != 0 && text && mark_position < width) text[mark_position] = ' ';
}

void Toggle::draw() {
  StaticText::draw();
  if (mark_position < width)
    the_screen.putCells(column + mark_position, row, state == 1 ? on_char : off_char, attribute(), 1);
}

int Toggle::flip() {
  state = state ? 0 : 1;
  dirty = 1;
  return state;
}

void Toggle::handleEvent() {
  if (current_event.event_class == EVENT_MOUSE) {
    if (current_event.code == MOUSE_CODE_LEFT_RELEASED && containsMouse()) flip();
  } else if (current_event.event_class == EVENT_KEY && current_event.code == KEYCODE_SPACE) {
    flip();
  }
}
