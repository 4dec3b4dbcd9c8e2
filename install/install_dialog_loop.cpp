/*
 * Runs a dialog as one modal loop. Each turn fetches an event through the current child, offers it
 * to `before` and then to the common rules, delivers it unless consumed, and asks `decide` whether
 * to end. Buttons have to be added before run(), since the loop learns of a choice only from the
 * ones it holds. The rules may change the current child in mid-turn; the new one then receives the
 * event.
 */
#include "install/install_dialog_loop.h"

#include "textui/textui_events.h"
#include "textui/textui_status_line.h"

namespace {

bool is_alt_letter(uint16_t key) {
  for (uint16_t code : alt_letter_codes)
    if (code == key) return true;
  return false;
}

}  // namespace

void DialogLoop::addButton(PushButton& button) {
  if (button_count < static_cast<int>(sizeof buttons / sizeof buttons[0])) buttons[button_count++] = &button;
}

bool DialogLoop::buttonCurrent() const {
  View* now = window.current();
  for (int i = 0; i < button_count; ++i)
    if (buttons[i] == now) return true;
  return false;
}

bool DialogLoop::altHeld() { return (the_keyboard.shiftState() & 0x08) != 0; }

DialogLoop::Step DialogLoop::commonRules() {
  const InputEvent& e = current_event;
  if (e.event_class == EVENT_MOUSE) {
    if (e.code == MOUSE_CODE_LEFT_PRESSED)
      if (View* child = window.childAtMouse()) window.setCurrent(child);
    return COMMON;
  }
  if (e.event_class != EVENT_KEY) return COMMON;
  switch (e.code) {
    case KEYCODE_TAB:
      window.setCurrent(window.focusNext());
      return CONSUMED;
    case KEYCODE_SHIFT_TAB:
      window.setCurrent(window.focusPrevious());
      return CONSUMED;
    case KEYCODE_ENTER:
      if (buttonCurrent() || !ok_button) return COMMON;  // on a button: chooses it
      window.setCurrent(ok_button);
      return CONSUMED;
    case KEYCODE_ESC:
      if (cancel_button) window.setCurrent(cancel_button);
      return CONSUMED;
    default:
      // While an input field is current, a plain letter must reach it as text, so it counts as a
      // hot key only on a button or with Alt.
      if (buttonCurrent() || altHeld() || is_alt_letter(e.code))
        if (View* child = window.childForKey(e.code)) window.setCurrent(child);
      return COMMON;
  }
}

void DialogLoop::run() {
  // A choice left over from an earlier run would end this one on its first turn.
  for (int i = 0; i < button_count; ++i) buttons[i]->takeChosen();
  window.open();
  View* start = first ? first : window.current();
  if (start && start == window.current()) {
    start->focusOn();
    StatusLine::show(start->help_text);
    window.update();
  } else if (start) {
    window.setCurrent(start);
  }
  for (;;) {
    if (!window.current()) break;
    window.current()->getEvent();
    Step step = before ? before() : COMMON;
    if (step == COMMON) step = commonRules();
    if (step != CONSUMED) window.current()->handleEvent();
    window.update();
    PushButton* chosen = nullptr;
    // takeChosen() is called on every button even after one is found, so no choice lingers into
    // the next turn; the first one added wins.
    for (int i = 0; i < button_count; ++i)
      if (buttons[i]->takeChosen() && !chosen) chosen = buttons[i];
    if (decide ? decide(chosen) : chosen != nullptr) break;
  }
  if (window.current()) window.current()->focusOff();
  window.close();
}
