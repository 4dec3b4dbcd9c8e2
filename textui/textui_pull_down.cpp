// The pull-down menu.
#include "textui/textui_pull_down.h"

#include "host/console/console_video.h"
#include "textui/textui_events.h"
#include "textui/textui_screen.h"

namespace {
// Builds a framed column of menu items, keeps it on the screen and runs its event loop. addItem
// sizes the frame and the items together and links a nested pull-down to this one through owner.
// handleEvent moves the focus, runs items that open a pull-down from inside its own loop, and ends
// when a plain item is chosen or the menu is left. On some of these ways out it clears the owner's
// sub_menu_open.
int last_column() { return screen_initialised ? the_screen.last_column : VIDEO_COLUMNS - 1; }
int last_row() { return screen_initialised ? the_screen.last_row : VIDEO_ROWS - 1; }

PullDown* pull_down_of(View* target) {
  // The cast also gives null for a null target; is_pull_down then tells a pull-down from the bar's
  // window, which is a PopupWindow too.
  auto* popup = dynamic_cast<PopupWindow*>(target);
  return popup && popup->isPopup() && popup->is_pull_down ? static_cast<PullDown*>(popup) : nullptr;
}
}  // namespace

PullDown::PullDown(int palette_number, uint8_t frame_style) : frame(6, 2, frame_style, 0, 0, palette_number) {
  is_pull_down = 1;
  add(frame, 0, 0);
  resize(frame.width, frame.height);
  moveTo(column, row);
}

PullDown::~PullDown() = default;

void PullDown::anchorAt(int at_column, int at_row) {
  anchored_ = true;
  anchor_column_ = at_column;
  anchor_row_ = at_row;
  place();
}

// Under the anchor cell, and wholly on the screen with the shadow's two
// columns and one row.
void PullDown::place() {
  if (!anchored_) return;
  int c = anchor_column_, r = anchor_row_;
  // On an 80-column screen a width of 20 anchored at column 70 moves to 58, leaving columns 78 and
  // 79 for the shadow.
  if (c + width + 1 > last_column()) c = last_column() - width - 1;
  if (r + height > last_row()) r = last_row() - height;
  moveTo(c < 0 ? 0 : c, r < 0 ? 0 : r);
}

void PullDown::addItem(MenuItem* item) {
  if (!item) {
    // This is the present bottom row, which becomes interior when the frame grows by one row
    // below.
    frame.divider_rows.insertSorted(static_cast<uint16_t>(frame.height - 1));
    frame.dirty = 1;
  } else if (item->width > 0) {
    const bool wider = item->field_width > longest;
    if (wider)
      longest = item->field_width;
    else
      item->setFieldWidth(longest + 4);
    item->setIndent(2);
    add(item, 1, frame.height - 1);
    // Runs after add, so the new widest item is set too: a text of 12 makes each item 16 wide in a
    // frame of 18.
    if (wider)
      for (ListNode* node = children.nodeAt(2); node; node = node->next)
        static_cast<MenuItem*>(node)->setFieldWidth(longest + 4);
    if (PullDown* nested = pull_down_of(item->target)) {
      item->opens_pull_down = 1;
      nested->owner = this;
    }
  }
  frame.setBounds(longest + 6, frame.height + 1, frame.column, frame.row);
  resize(frame.width, frame.height);
  moveTo(column, row);
  // Centred by the resize; back under its bar item when it has one.
  place();
  if (children.count >= 2) children.seek(2);
}

void PullDown::handleEvent() {
  place();
  if (current()) current()->focusOn();
  open();
  close_requested = 0;
  if (current()) StatusLine::show(current()->help_text);
  while (!close_requested) {
    update();   // an item drawn deactivated while its nested pull-down was open
    current()->getEvent();
    const InputEvent& e = current_event;
    View* candidate = nullptr;
    bool choose = false, leave = false;
    const bool owner_has_mouse = e.event_class == EVENT_MOUSE && owner && owner->containsMouse();
    if (e.event_class == EVENT_MOUSE) {
      if (e.code == MOUSE_CODE_LEFT_PRESSED) {
        leave = owner_has_mouse;   // the owner then takes the press
      } else if (e.code == MOUSE_CODE_LEFT_RELEASED) {
        candidate = childAtMouse();
        choose = candidate != nullptr;
        if (!candidate && !owner_has_mouse) {
          // Released outside both menus: clearing the flag tells the owner that its pull-down is
          // no longer open.
          if (owner) owner->sub_menu_open = 0;
          leave = true;
        }
      } else if (e.code == MOUSE_CODE_LEFT_DRAGGED) {
        candidate = childAtMouse();
      }
    } else if (e.event_class == EVENT_KEY) {
      switch (e.code) {
        case KEYCODE_ENTER:
          candidate = current();
          choose = true;
          break;
        case KEYCODE_ESC:
          leave = true;
          break;
        case KEYCODE_TAB:
        case KEYCODE_SHIFT_TAB:
        case KEYCODE_LEFT:
        case KEYCODE_RIGHT:
          // Without an owner these keys do nothing here.
          leave = owner != nullptr;   // the owner moves to its neighbour
          break;
        case KEYCODE_UP:
          candidate = focusPrevious();
          break;
        case KEYCODE_DOWN:
          candidate = focusNext();
          break;
        default:
          candidate = childForKey(e.code);
          choose = candidate != nullptr;
          break;
      }
    }
    if (leave) break;
    if (choose && candidate && candidate->focusable) {
      setCurrent(candidate);
      auto* item = static_cast<MenuItem*>(candidate);
      if (!item->opens_pull_down) {
        if (owner) owner->sub_menu_open = 0;
        // Closed before the item's handler runs, so the handler starts with this menu already
        // gone.
        close();
        item->handleEvent();
        break;
      }
      item->deactivate();
      item->update();
      item->activate();
      // When the nested pull-down returns, this loop goes on unless close_requested was set
      // meanwhile.
      item->handleEvent();
    } else if (candidate && candidate != current()) {
      setCurrent(candidate);
    }
  }
  if (current()) current()->focusOff();
  close();
}
