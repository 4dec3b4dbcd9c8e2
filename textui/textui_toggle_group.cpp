// The toggle group.
#include "textui/textui_toggle_group.h"

#include "textui/textui_events.h"
#include "textui/textui_screen.h"

// Applies one set of flip rules to a list of toggles, chosen by the radio and keep_one flags.
// handleEvent makes a member current by pointer or arrow key, and flipCurrent changes its state
// and marks all members dirty for a later update. beginWait and endWait put such an update on
// either side of a wait for input.
ToggleGroup::ToggleGroup(int is_radio, int keeps_one)
    : Group(0, 0), radio(static_cast<int16_t>(is_radio != 0)), keep_one(static_cast<int16_t>(keeps_one != 0)) {}

template <class Each>
void ToggleGroup::forEachMember(Each each) {
  // The cast is unchecked, so every child must be a Toggle. The next link is read after the call,
  // so `each` must not unlink its node.
  for (ListNode* node = children.head; node; node = node->next) each(static_cast<Toggle*>(node));
}

Toggle* ToggleGroup::currentMember() const { return static_cast<Toggle*>(children.current); }

void ToggleGroup::setFieldWidth(int width) {
  forEachMember([&](Toggle* t) { t->setFieldWidth(width); });
}
void ToggleGroup::setOnChar(uint8_t character) {
  forEachMember([&](Toggle* t) { t->on_char = character; });
}
void ToggleGroup::setOffChar(uint8_t character) {
  forEachMember([&](Toggle* t) { t->off_char = character; });
}

void ToggleGroup::checkAll() {
  Toggle* now = currentMember();
  // In radio mode without a current member, `now` is null and all members end at 0.
  forEachMember([&](Toggle* t) { t->state = radio ? (t == now ? 1 : 0) : 1; });
}

void ToggleGroup::uncheckAll() {
  forEachMember([](Toggle* t) { t->state = 0; });
}

bool ToggleGroup::anyChecked() {
  bool any = false;
  forEachMember([&](Toggle* t) { any = any || t->state == 1; });
  return any;
}

bool ToggleGroup::anyUnchecked() {
  bool any = false;
  forEachMember([&](Toggle* t) { any = any || t->state != 1; });
  return any;
}

int ToggleGroup::flipCurrent() {
  Toggle* member = currentMember();
  if (!member) return 0;
  if (keep_one) {
    if (member->state == 1) {
      // Cleared on trial, then set back if no other is checked: states 1,0,0 stay as they are,
      // while 1,1,0 becomes 0,1,0.
      member->state = 0;
      if (!anyChecked()) member->state = 1;
    } else if (radio) {
      checkAll();
    } else {
      member->state = 1;
    }
  } else if (radio && member->state != 1) {
    // A radio member that is already on takes the plain flip below instead, which may leave none
    // checked.
    checkAll();
  } else {
    member->flip();
  }
  // checkAll may have changed other members and leaves dirty alone, so all are marked here.
  forEachMember([](Toggle* t) { t->dirty = 1; });
  return member->state;
}

void ToggleGroup::beginWait() {
  update();
  the_mouse.show();
  if (Toggle* member = currentMember()) {
    the_cursor.moveTo(static_cast<uint16_t>(member->column + member->mark_position), static_cast<uint16_t>(member->row));
    the_cursor.setShape(CURSOR_SHAPE_NORMAL);
  }
}

void ToggleGroup::endWait() {
  the_mouse.hide();
  update();
  the_cursor.setShape(CURSOR_SHAPE_HIDDEN);
}

void ToggleGroup::handleEvent() {
  if (!currentMember()) return;
  const InputEvent& e = current_event;
  View* under = e.event_class == EVENT_MOUSE ? childAtMouse() : nullptr;
  if (under)
    setCurrent(under);
  else
    currentMember()->focusOn();
  update();
  if (e.event_class == EVENT_MOUSE) {
    // The member under the pointer became current above, so the flip acts on it; a release outside
    // the members flips nothing.
    if (e.code == MOUSE_CODE_LEFT_RELEASED && under) flipCurrent();
    return;
  }
  if (e.event_class != EVENT_KEY) return;
  switch (e.code) {
    case KEYCODE_SPACE:
      flipCurrent();
      break;
    case KEYCODE_UP:
    case KEYCODE_LEFT:
      setCurrent(focusPrevious());
      break;
    case KEYCODE_RIGHT:
    case KEYCODE_DOWN:
      setCurrent(focusNext());
      break;
    default:
      break;
  }
}
