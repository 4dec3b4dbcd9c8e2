// The push button.
#include "textui/textui_push_button.h"

#include "textui/textui_events.h"

// The indexes matter: 0 and 1 are the marks of an active button, 2 and 3 those of a focused one.
const char* button_marks = "[]\x10\x11";

PushButton::PushButton(const char* new_text, View* target_view, uint16_t extra_key1, uint16_t extra_key2,
                       int palette_number)
    : HotKeyText(new_text, extra_key1, extra_key2, palette_number), target(target_view) {
  focusable = 1;
  // Overwrites the first and last characters with "[" and "]", so the caller's text must keep both
  // ends free: " OK " becomes "[OK]".
  activate();
}

PushButton::~PushButton() = default;

// A text of one character holds both marks in one cell; an empty one none.
void PushButton::setMarks(char left, char right) {
  if (text && width >= 1) {
    text[0] = left;
    text[width - 1] = right;
  }
  dirty = 1;
}

int PushButton::focusOn() {
  const int result = HotKeyText::focusOn();
  setMarks(button_marks[2], button_marks[3]);
  return result;
}

int PushButton::focusOff() {
  const int result = View::focusOff();
  // The marks are set after the base call, as in the other state changes, and setMarks marks the
  // view dirty so that they are drawn.
  setMarks(button_marks[0], button_marks[1]);
  return result;
}

int PushButton::activate() {
  const int result = HotKeyText::activate();
  setMarks(button_marks[0], button_marks[1]);
  return result;
}

int PushButton::deactivate() {
  const int result = HotKeyText::deactivate();
  setMarks(' ', ' ');
  return result;
}

int PushButton::takeChosen() {
  const int was = chosen;
  chosen = 0;
  return was;
}

void PushButton::choose() {
  // Set before the target is called, so the target's handleEvent can already read the choice
  // through takeChosen.
  chosen = 1;
  if (target) static_cast<EventReceiver*>(target)->handleEvent();
}

void PushButton::handleEvent() {
  if (current_event.event_class == EVENT_MOUSE) {
    if (!containsMouse()) return;
    if (current_event.code == MOUSE_CODE_LEFT_PRESSED) {
      // A press only arms the button. A release over a button that is not focused chooses nothing,
      // so a drag that ends here from elsewhere has no effect on it.
      if (!focused) {
        focused = 1;   // no redraw: the release decides
        chosen = 0;
      }
    } else if (current_event.code == MOUSE_CODE_LEFT_RELEASED && focused) {
      choose();
    }
    return;
  }
  if (current_event.event_class == EVENT_KEY && focused &&
      (current_event.code == KEYCODE_ENTER || matchesKey(current_event.code)))
    choose();
}
