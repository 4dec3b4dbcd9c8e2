// The list picker.
#include "textui/textui_picker.h"

#include <climits>
#include <cstring>

#include "textui/textui_events.h"
#include "textui/textui_screen.h"

namespace {

// Keeps a selection and a scroll position over the caller's string array and draws them as a grid
// filled column by column. Keys and clicks reach respond, which calls the movement methods; these
// go through select, which clamps the index and scrolls it into view. While count is above 0,
// selected stays within 0 to count - 1, and drawing and searching rely on that. A choice is only
// recorded in chosen, for the owner to read and clear.
char upper(unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }

char first_nonblank_char(const char* text) {
  if (!text) return 0;
  while (*text == ' ') ++text;
  return *text;
}

}  // namespace

ListPicker::ListPicker(const char* const* new_items, int column_count, int new_column_width, int rows)
    : View(11, ""), columns(column_count < 1 ? 1 : column_count) {
  // Set before setItems, which passes height on to setBounds.
  height = rows < 0 ? 0 : rows;
  setItems(new_items, new_column_width);
  focusable = 1;
}

void ListPicker::setItems(const char* const* new_items, int new_column_width) {
  if (!new_items) return;
  column_width = new_column_width < 0 ? 0 : new_column_width;
  first_shown = selected = count = chosen = 0;
  items = new_items;
  dirty = 1;
  // Counted in 32 bits, and never past what an int holds.
  size_t longest = 0;
  while (count < INT_MAX && items[count]) {
    const size_t length = std::strlen(items[count]);
    if (length > longest) longest = length;
    ++count;
  }
  if (column_width == 0) column_width = longest > 1000 ? 1000 : static_cast<int>(longest);
  // Three columns of 10 with a gap of 1 come to 32, as no gap follows the last column.
  setBounds(columns * column_width + (columns - 1) * gap, height, -1, -1);
}

// At least 1, so paging still moves when height is 0.
int ListPicker::page() const {
  const int p = height * columns;
  return p < 1 ? 1 : p;
}

void ListPicker::select(int index) {
  if (count == 0) return;
  if (index < 0) index = 0;
  if (index > count - 1) index = count - 1;
  if (index == selected) return;
  dirty = 1;
  if (index < first_shown) first_shown = index;
  // Scrolls just far enough: with a page of 10 and first_shown 0, index 12 gives first_shown 3 and
  // lands in the last cell.
  if (index > first_shown + page() - 1) first_shown = index - page() + 1;
  selected = index;
}

void ListPicker::setGap(int value) {
  setWidth((columns - 1) * value + columns * column_width);
  gap = value;
}

void ListPicker::setColumnWidth(int value) {
  setWidth((columns - 1) * gap + columns * value);
  column_width = value;
}

int ListPicker::firstShown() {
  if (count == 0 || selected == first_shown) return 0;
  select(first_shown);
  return 1;
}

int ListPicker::lastShown() {
  if (count == 0) return 0;
  select(first_shown + page() - 1);
  return 1;
}

int ListPicker::up() {
  if (count == 0 || selected <= 0) return 0;
  select(selected - 1);
  return 1;
}

int ListPicker::down() {
  if (count == 0 || selected + 1 >= count) return 0;
  select(selected + 1);
  return 1;
}

int ListPicker::left() {
  if (count == 0 || columns <= 1) return 0;
  // Items run down the columns, so the neighbour is height items away. Near the start select
  // clamps: item 2 with height 5 goes to 0.
  select(selected - height);
  return 1;
}

int ListPicker::right() {
  if (count == 0 || columns <= 1) return 0;
  select(selected + height);
  return 1;
}

int ListPicker::first() {
  if (count == 0 || selected <= 0) return 0;
  select(0);
  return 1;
}

int ListPicker::last() {
  if (count == 0 || selected == count - 1) return 0;
  select(count - 1);
  return 1;
}

int ListPicker::pageUp() {
  if (count == 0) return 0;
  if (selected < page()) return first();
  const int remembered = first_shown;
  select(selected - page());
  // Moves the view a whole page so the selection keeps its cell: with page 10, item 25 and
  // first_shown 20, select scrolls to 15 and this makes it 10.
  if (first_shown != remembered) first_shown = remembered - page() < 0 ? 0 : remembered - page();
  return 1;
}

int ListPicker::pageDown() {
  if (count == 0) return 0;
  if (selected > count - page()) return last();
  const int remembered = first_shown;
  select(selected + page());
  if (first_shown != remembered) {
    // Keeps the last page full: with 34 items, page 10, item 22 and first_shown 20, item 32 is
    // selected and first_shown is held at 24, not 30.
    const int most = count - page() < 0 ? 0 : count - page();
    first_shown = remembered + page() > most ? most : remembered + page();
  }
  return 1;
}

int ListPicker::searchLetter(uint16_t key) {
  if (count == 0 || key < 32 || key > 255) return 0;
  const char wanted = upper(static_cast<unsigned char>(key));
  // Starts after the selection and wraps, so repeating a letter steps through its items; coming
  // back to the selection means no other item matches.
  for (int i = selected + 1;; ++i) {
    if (i >= count) i = 0;
    if (i == selected) return 0;
    if (upper(static_cast<unsigned char>(first_nonblank_char(items[i]))) == wanted) {
      select(i);
      return 1;
    }
  }
}

int ListPicker::itemAtMouse() const {
  const int cell = column_width + gap;
  const int d = current_event.column - column;
  // With width 10 and gap 1, offset 10 falls in the gap and gives -1, while offset 12 is in the
  // second column.
  if (cell <= 0 || d < 0 || d % cell >= column_width) return -1;
  return (d / cell) * height + (current_event.row - row) + first_shown;
}

template <class Change>
int ListPicker::withSelectedColour(Change change) {
  // The selected item has its own palette, so its colour before and after the state change decides
  // whether to repaint.
  const uint8_t before = attributeOf(selected_palette);
  const int result = change();
  if (attributeOf(selected_palette) != before) dirty = 1;
  return result;
}

int ListPicker::focusOn() {
  return withSelectedColour([this] { return View::focusOn(); });
}
int ListPicker::focusOff() {
  return withSelectedColour([this] { return View::focusOff(); });
}
int ListPicker::activate() {
  return withSelectedColour([this] { return View::activate(); });
}
int ListPicker::deactivate() {
  return withSelectedColour([this] { return View::deactivate(); });
}

void ListPicker::draw() {
  if (count == 0 || column_width <= 0) return;
  const uint8_t normal = attribute(), marked = attributeOf(selected_palette);
  for (int j = 0; j < columns; ++j) {
    const int at = column + j * (column_width + gap);
    for (int k = 0; k < height; ++k) {
      const long index = static_cast<long>(first_shown) + static_cast<long>(j) * height + k;
      if (index < count)
        the_screen.putString(at, row + k, index == selected ? marked : normal, items[index], column_width);
      else
        the_screen.putCells(at, row + k, ' ', normal, column_width);
    }
  }
}

int ListPicker::respond() {
  if (count == 0) return 0;
  const InputEvent& e = current_event;
  if (e.event_class == EVENT_MOUSE) {
    if ((e.code & 1) && containsMouse()) {
      const int item = itemAtMouse();
      // A click on another item only selects it. This path returns 0 even when it sets chosen, so
      // the owner has to test chosen as well.
      if (item == selected && click_count == 3)
        chosen = 1;
      else if (item != -1)
        select(item);
    }
    return 0;
  }
  if (e.event_class != EVENT_KEY) return 0;
  switch (e.code) {
    case KEYCODE_ENTER:
      chosen = 1;
      return e.code;
    case KEYCODE_ESC:
      return e.code;
    case KEYCODE_HOME: firstShown(); break;
    case KEYCODE_END: lastShown(); break;
    case KEYCODE_UP: up(); break;
    case KEYCODE_DOWN: down(); break;
    case KEYCODE_LEFT: left(); break;
    case KEYCODE_RIGHT: right(); break;
    case KEYCODE_CTRL_PGUP: first(); break;
    case KEYCODE_CTRL_PGDN: last(); break;
    case KEYCODE_PGUP: pageUp(); break;
    case KEYCODE_PGDN: pageDown(); break;
    default: searchLetter(e.code); break;
  }
  return 0;
}

void ListPicker::handleEvent() { respond(); }
