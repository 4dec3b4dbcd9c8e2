// The event receiver and the view base.
#include "textui/textui_view.h"

#include <initializer_list>
#include <new>

#include "host/console/console_video.h"
#include "textui/textui_clock.h"
#include "textui/textui_events.h"
#include "textui/textui_screen.h"

namespace {

// Supplies the position, state, colour and key matching that visible elements build on, and the
// loops that wait for events. Setters and state changes mark a view dirty, and update later calls
// the virtual draw and clears the mark. beginWait updates before it shows the pointer, endWait
// after it hides it. Colour depends on the active and focused flags as well as the palette, so a
// state change may need a redraw.
int allocation_to_fail = 0;

int screen_last_column() { return screen_initialised ? the_screen.last_column : VIDEO_COLUMNS - 1; }
int screen_last_row() { return screen_initialised ? the_screen.last_row : VIDEO_ROWS - 1; }

// Centred on a line of `last + 1` cells; a size beyond the line gives 0.
int centred(int last, int size) {
  // With last 79 and size 56 this is 24 / 2 = 12; an odd remainder leaves its extra cell after the
  // view.
  int at = (last - size + 1) / 2;
  return at < 0 ? 0 : at;
}

}  // namespace

char* view_allocate(size_t bytes) {
  // Set to 2, the first call lowers it to 1 and allocates, the second reaches 0 and returns null;
  // later calls allocate again.
  if (allocation_to_fail > 0 && --allocation_to_fail == 0) return nullptr;
  // The caller owns the array and frees it with delete[]. Exhausted memory gives null, not an
  // exception.
  return new (std::nothrow) char[bytes];
}

void view_fail_allocation(int nth) { allocation_to_fail = nth < 0 ? 0 : nth; }

// --- EventReceiver -----------------------------------------------------------

int EventReceiver::focusOn() { return focused = 1; }
int EventReceiver::focusOff() { return focused = 0; }
int EventReceiver::activate() { return active = 1; }
int EventReceiver::deactivate() { return active = 0; }
bool EventReceiver::isSelectable() { return active != 0 && focusable != 0; }
void EventReceiver::beginWait() { the_mouse.show(); }
void EventReceiver::endWait() { the_mouse.hide(); }
void EventReceiver::spare() {}
void EventReceiver::handleEvent() {}

void EventReceiver::getEvent() {
  beginWait();
  fetch_event();
  endWait();
}

uint32_t EventReceiver::idleWait() {
  const uint32_t start = Clock::ticksNow();
  for (;;) {
    keyboard_catch_up();
    if (the_event_queue.count > 0) {
      handleEvent();
      return Clock::ticksNow();
    }
    const uint32_t now = Clock::ticksNow();
    // If the count has gone back below start, the unsigned difference wraps to a huge value and
    // the wait ends at once.
    if (now - start >= IDLE_TICKS) return now;
    // Until the count next changes; input that comes meanwhile is queued.
    Timeout::waitSeconds(0.01f);
  }
}

// --- View --------------------------------------------------------------------

View::View(int palette_number, const char* help)
    : palette(static_cast<uint8_t>(palette_number < 0 || palette_number >= PALETTE_COUNT ? 0 : palette_number)),
      help_text(text_or_empty(help)) {
  if (screen_initialised) palette_mono = the_screen.monochrome ? 1 : 0;
}

bool View::isDirty() { return dirty != 0; }

int View::setDirty(int value) {
  dirty = static_cast<int16_t>(value);
  return value;
}

void View::update() {
  if (dirty != 1) return;
  draw();
  // Cleared after draw, so a dirty mark set during drawing does not survive.
  dirty = 0;
}

void View::moveTo(int new_column, int new_row) {
  setColumn(new_column);
  setRow(new_row);
}

bool View::containsMouse() {
  const int r = current_event.row, c = current_event.column;
  // Both edges are inclusive; a view of width or height 0 contains no cell.
  return row <= r && r <= row + height - 1 && column <= c && c <= column + width - 1;
}

uint8_t View::attributeOf(int palette_number) const {
  return palette_attribute(palette_number, active != 0, focused != 0);
}

uint8_t View::attribute() const { return attributeOf(palette); }

// Compares the colour before and after the change, so a flag that leaves the attribute the same
// causes no redraw. Returns the attribute now in force.
int View::changeState(int16_t& flag, int16_t value) {
  const uint8_t before = attribute();
  flag = value;
  const uint8_t after = attribute();
  if (before != after) dirty = 1;
  return after;
}

int View::focusOn() { return changeState(focused, 1); }
int View::focusOff() { return changeState(focused, 0); }
int View::activate() { return changeState(active, 1); }
int View::deactivate() { return changeState(active, 0); }

void View::draw() {}

void View::beginWait() {
  update();
  the_mouse.show();
}

void View::endWait() {
  the_mouse.hide();
  update();
}

// Negative sizes become 0 before centring uses them. Unlike the single setters it marks the view
// dirty even when nothing changes, and it writes the fields directly, so no moveTo override runs.
void View::setBounds(int new_width, int new_height, int new_column, int new_row) {
  dirty = 1;
  width = new_width < 0 ? 0 : new_width;
  height = new_height < 0 ? 0 : new_height;
  row = new_row == -1 ? centred(screen_last_row(), height) : new_row;
  column = new_column == -1 ? centred(screen_last_column(), width) : new_column;
}

namespace {
void store(int& field, int value, int16_t& dirty) {
  if (field == value) return;
  field = value;
  dirty = 1;
}
}  // namespace

void View::setRow(int value) { store(row, value, dirty); }
void View::setColumn(int value) { store(column, value, dirty); }
void View::setWidth(int value) { store(width, value < 0 ? 0 : value, dirty); }
void View::setHeight(int value) { store(height, value < 0 ? 0 : value, dirty); }
void View::setRowOffset(int value) { store(row_offset, value, dirty); }
void View::setColumnOffset(int value) { store(column_offset, value, dirty); }

uint16_t View::hotKey() const {
  if (key1 != 0) return key1;
  if (key2 != 0) return key2;
  return static_cast<uint8_t>(hot_letter);
}

bool View::matchesKey(uint16_t key) const {
  // Unset key fields hold 0, so a key of 0 would otherwise match them.
  if (key == 0) return false;
  if (key == alt_code) return true;
  const uint16_t letter = static_cast<uint8_t>(hot_letter);
  if (key >= 32 && key <= 126) {
    // Both cases of a letter are tried: 'Q' (81) gives lower 113 and upper 81, so a hot letter of
    // either case matches. A digit gives the same value twice.
    const uint16_t lower = (key >= 'A' && key <= 'Z') ? key + 32 : key;
    const uint16_t upper = (lower >= 'a' && lower <= 'z') ? lower - 32 : lower;
    for (uint16_t form : {lower, upper})
      if (form == letter || form == key1 || form == key2) return true;
    return false;
  }
  // Codes outside the printable range are compared exactly, with no case folding.
  return key == letter || key == key1 || key == key2;
}
