// The modal loop the installer's dialogs share: Tab and Shift-Tab walk the
// controls, Enter on a control moves to OK, Esc moves to cancel, hot keys
// pick a child while a button is current or Alt is held, a left press
// picks the child under the mouse. A dialog changes the rules through
// `before` and ends the loop through `decide`.
#pragma once
#include <cstdint>
#include <functional>

#include "textui/textui_push_button.h"
#include "textui/textui_window.h"

class DialogLoop {
 public:
  enum Step {
    COMMON,    // the common rules apply
    CONSUMED,  // dealt with; nobody else sees the event
    DELIVER,   // no common rule; the current child gets the event
  };

  Window& window;
  View* first = nullptr;               // current when the loop starts
  PushButton* ok_button = nullptr;     // where Enter on a control goes
  PushButton* cancel_button = nullptr; // where Esc goes
  PushButton* buttons[6] = {};
  int button_count = 0;
  std::function<Step()> before;                // sees current_event first
  std::function<bool(PushButton*)> decide;     // the button chosen (or null); true ends

  explicit DialogLoop(Window& dialog) : window(dialog) {}

  void addButton(PushButton& button);
  // Opens the window, runs to the end, takes the focus off and closes it.
  void run();
  bool buttonCurrent() const;
  static bool altHeld();

 private:
  Step commonRules();
};
