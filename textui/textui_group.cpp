// The group.
#include "textui/textui_group.h"

#include "textui/textui_events.h"

namespace {
// The cast keeps null as null, so callers can pass on an empty list's node and test the result.
View* as_view(ListNode* node) { return static_cast<View*>(node); }
}  // namespace

Group::Group(int new_row_offset, int new_column_offset) : View(0, "") {
  row_offset = new_row_offset;
  column_offset = new_column_offset;
}

template <class Each>
void Group::forEach(Each each) {
  // The next link is read after the call, so the callback must not take its child out of the list.
  for (ListNode* node = children.head; node; node = node->next) each(as_view(node));
}

bool Group::isDirty() {
  bool any = false;
  forEach([&](View* child) { any = any || child->isDirty(); });
  return any;
}

int Group::setDirty(int value) {
  forEach([&](View* child) { child->setDirty(value); });
  return value;
}

void Group::update() {
  forEach([](View* child) { child->update(); });
}

// A group moved to column 10, row 5 puts a child with offsets 2 and 1 at column 12, row 6.
void Group::moveTo(int new_column, int new_row) {
  setColumn(new_column);
  setRow(new_row);
  forEach([&](View* child) { child->moveTo(new_column + child->column_offset, new_row + child->row_offset); });
}

bool Group::containsMouse() {
  bool any = false;
  forEach([&](View* child) { any = any || (child->isSelectable() && child->containsMouse()); });
  return any;
}

int Group::focusOff() {
  focused = 0;
  forEach([](View* child) { child->focusOff(); });
  return attribute();
}

int Group::activate() {
  active = 1;
  focused = 0;
  forEach([](View* child) { child->activate(); });
  return attribute();
}

int Group::deactivate() {
  active = 0;
  focused = 0;
  forEach([](View* child) { child->deactivate(); });
  return attribute();
}

void Group::draw() {
  forEach([](View* child) { child->draw(); });
}

// Without a current child the group cannot be selected either.
bool Group::isSelectable() {
  View* child = current();
  return child && child->isSelectable();
}

void Group::handleEvent() {
  if (View* child = current()) child->handleEvent();
}

void Group::add(View* child, int new_column_offset, int new_row_offset) {
  if (!child) return;
  children.append(child);
  child->setColumnOffset(new_column_offset);
  child->setRowOffset(new_row_offset);
}

void Group::setPalette(int new_palette) {
  // Palettes 0 to 14 are kept; others become 0. The group's own palette is not changed.
  const uint8_t value = static_cast<uint8_t>(new_palette < 0 || new_palette >= 15 ? 0 : new_palette);
  forEach([&](View* child) { child->palette = value; });
}

View* Group::current() const { return as_view(children.current); }

uint16_t Group::currentIndex() const { return children.index; }

View* Group::childAt(uint16_t index) const { return as_view(children.nodeAt(index)); }

// Returns the child that is current afterwards, so the caller sees a refusal by comparing. The old
// child loses its focus before the new one gains it, and update() comes last so that both changes
// are drawn.
View* Group::setCurrent(View* child) {
  View* old = current();
  if (!child || child == old || !child->isSelectable()) return old;
  const uint16_t index = children.indexOf(child);
  if (index == 0) return old;
  if (old) old->focusOff();
  children.seek(index);
  child->focusOn();
  StatusLine::show(child->help_text);
  update();
  return child;
}

// Where selectable children overlap, the one added first is found.
View* Group::childAtMouse() {
  for (ListNode* node = children.head; node; node = node->next)
    if (as_view(node)->isSelectable() && as_view(node)->containsMouse()) return as_view(node);
  return nullptr;
}

// Only finds a child and changes nothing; the result has to go to setCurrent to move the focus.
// With A, an unselectable B and C, going forward from A gives C and from C wraps to A. Back at the
// start it returns the start, selectable or not.
View* Group::walk(bool forward) {
  ListNode* start = children.current;
  if (!start) return nullptr;
  ListNode* node = start;
  for (;;) {
    node = forward ? node->next : node->prev;
    if (!node) node = forward ? children.head : children.tail;
    if (node == start) return as_view(start);
    if (static_cast<EventReceiver*>(as_view(node))->isSelectable()) return as_view(node);
  }
}

View* Group::focusNext() { return walk(true); }
View* Group::focusPrevious() { return walk(false); }

// When two selectable children match the same key, the one added first gets it.
View* Group::childForKey(uint16_t key) {
  for (ListNode* node = children.head; node; node = node->next)
    if (as_view(node)->isSelectable() && as_view(node)->matchesKey(key)) return as_view(node);
  return nullptr;
}

bool Group::hasHotKey(uint16_t key) { return childForKey(key) != nullptr; }
