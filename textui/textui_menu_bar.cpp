// The menu bar.
#include "textui/textui_menu_bar.h"

#include "host/console/console_video.h"
#include "textui/textui_events.h"
#include "textui/textui_pull_down.h"
#include "textui/textui_screen.h"

namespace {
// Runs a row of items as a loop in which choosing an item calls its target. The loop and an open
// pull-down share current_event and sub_menu_open: while the flag is set, no new event is fetched
// and the one that ended the pull-down is handled here. That is how Left and Right step from one
// open pull-down to the next. The loop ends only through close_requested; Esc merely closes the
// pull-down.
int screen_columns() { return (screen_initialised ? the_screen.last_column : VIDEO_COLUMNS - 1) + 1; }

PullDown* pull_down_of(View* target) {
  auto* popup = dynamic_cast<PopupWindow*>(target);
  return popup && popup->isPopup() && popup->is_pull_down ? static_cast<PullDown*>(popup) : nullptr;
}
}  // namespace

MenuBar::MenuBar(int palette_number) : background(screen_columns(), 1, ' ', palette_number, 0, 0) {
  setShadow(0);
  resize(screen_columns(), 1);
  add(background, 0, 0);
  moveTo(0, 0);
}

MenuBar::~MenuBar() = default;

void MenuBar::addItem(MenuItem* item) {
  if (!item) return;
  // The two extra cells with an indent of 1 leave a blank on either side: a 4-character text fills
  // 6 cells, and the next item starts 6 further on.
  item->setFieldWidth(item->width + 2);
  item->setIndent(1);
  if (PullDown* pull_down = pull_down_of(item->target)) {
    item->opens_pull_down = 1;
    pull_down->owner = this;
    pull_down->anchorAt(next_column, 1);
  }
  add(item, next_column, 0);
  next_column += item->field_width;
  moveTo(0, 0);
}

void MenuBar::handleEvent() {
  // Child 1 is the background, so the first item is child 2 and a bar without items returns at
  // once.
  if (children.count < 2) return;
  children.seek(2);
  current()->focusOn();
  open();
  sub_menu_open = 0;
  close_requested = 0;
  while (!close_requested) {
    // Taken once for each pass, because the cases below may clear sub_menu_open and still need to
    // know how the pass began.
    const bool open_now = sub_menu_open != 0;
    if (!open_now) {
      // Items drawn deactivated while their pull-down was open are active again.
      update();
      StatusLine::show(current()->help_text);
      current()->getEvent();
    }
    // While a pull-down is open, the event that ended it is taken again.
    const InputEvent& e = current_event;
    View* candidate = nullptr;
    bool choose = false;
    if (e.event_class == EVENT_MOUSE) {
      if (e.code == MOUSE_CODE_LEFT_PRESSED) {
        candidate = childAtMouse();
        choose = candidate != nullptr;
      }
    } else if (e.event_class == EVENT_KEY) {
      switch (e.code) {
        case KEYCODE_TAB:
        case KEYCODE_SPACE:
        case KEYCODE_RIGHT:
          candidate = focusNext();
          choose = open_now;
          break;
        case KEYCODE_SHIFT_TAB:
        case KEYCODE_LEFT:
          candidate = focusPrevious();
          choose = open_now;
          break;
        case KEYCODE_ENTER:
        case KEYCODE_DOWN:
          if (!open_now) {
            candidate = current();
            choose = true;
          }
          break;
        case KEYCODE_ESC:
          if (open_now) sub_menu_open = 0;
          break;
        default:
          if (!open_now) {
            candidate = childForKey(e.code);
            choose = candidate != nullptr;
          }
          break;
      }
    }
    if (close_requested) break;
    if (choose && candidate && candidate->focusable) {
      current()->focusOff();
      children.seek(children.indexOf(candidate));
      // The cast relies on every focusable child being a MenuItem.
      auto* item = static_cast<MenuItem*>(candidate);
      // Stepping from an open pull-down onto a plain command only focuses it; running it takes a
      // separate choice.
      if (open_now && !item->opens_pull_down) {
        sub_menu_open = 0;
      } else {
        sub_menu_open = item->opens_pull_down;
        item->deactivate();
        item->update();
        item->activate();
        item->handleEvent();
      }
      // The event led to no other item, so the same pull-down is entered again.
      current()->focusOn();
    } else if (sub_menu_open) {
      auto* item = static_cast<MenuItem*>(current());
      item->deactivate();
      item->update();
      item->handleEvent();
      item->activate();
    } else if (candidate && candidate != current()) {
      setCurrent(candidate);
    }
  }
  close();
}
