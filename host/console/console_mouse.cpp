// The int 33h mouse driver, fed by terminal pointer reports.
#include <algorithm>
#include <cstring>

#include "host/console/internal/console_internal.h"
#include "host/console/term/internal/term_internal.h"

namespace {

// The button loops and the per-button arrays share this size, and index b stands for bit b of a
// button set: 0 left, 1 right, 2 middle.
constexpr int BUTTON_COUNT = 3;
constexpr int16_t MAX_X = VIDEO_COLUMNS * MOUSE_PIXELS_PER_CELL - 1;   // 639
constexpr int16_t MAX_Y = VIDEO_ROWS * MOUSE_PIXELS_PER_CELL - 1;      // 199

// Everything the driver keeps; saved and restored as bytes by 15h-17h.
struct DriverState {
  // mouse_show never raises it above 0, so after three hides from 0 it takes three shows before
  // the pointer appears again.
  int16_t show_counter;   // 0 shown, below hidden
  int16_t x, y;
  uint16_t buttons;
  int16_t min_x, max_x, min_y, max_y;
  uint16_t press_count[BUTTON_COUNT], release_count[BUTTON_COUNT];
  int16_t press_x[BUTTON_COUNT], press_y[BUTTON_COUNT];
  int16_t release_x[BUTTON_COUNT], release_y[BUTTON_COUNT];
  int16_t motion_x, motion_y;
  uint16_t pointer_type, screen_mask, cursor_mask;
  uint16_t mickey_x, mickey_y, double_speed;
  uint16_t page;
  uint16_t event_mask;
  MouseEventHandler handler;
};

// Only `driver` belongs to the int 33h emulation. The latest report, the collected presses and the
// listener sit outside it, so mouse_reset and mouse_restore_state leave them alone, and they keep
// working with the driver set absent.
struct MouseGlobals {
  bool present = true;
  DriverState driver{};
  PointerReport latest{};
  uint16_t pressed = 0;   // since mouse_take_presses
  PointerListener listener = nullptr;
};

MouseGlobals the_mouse;

// Clearing the whole struct first gives zero minimums, empty counters, page 0 and no handler, so
// just the nonzero defaults follow. It clears the buttons too, which is why mouse_reset puts them
// back afterwards.
void reset_driver(DriverState& d) {
  d = DriverState{};
  d.show_counter = -1;
  d.x = (MAX_X + 1) / 2;
  d.y = (MAX_Y + 1) / 2 - 4;   // 96: the middle of a cell row
  d.max_x = MAX_X;
  d.max_y = MAX_Y;
  d.screen_mask = 0x77FF;
  d.cursor_mask = 0x7700;
  d.mickey_x = 8;
  d.mickey_y = 16;
  d.double_speed = 64;
}

bool active() { return the_mouse.present; }

int16_t clamp16(int value, int lo, int hi) { return static_cast<int16_t>(std::clamp(value, lo, hi)); }

// Needs min <= max on both axes, as std::clamp does. The range setters swap their arguments to
// keep that true.
void clamp_position(DriverState& d) {
  d.x = clamp16(d.x, d.min_x, d.max_x);
  d.y = clamp16(d.y, d.min_y, d.max_y);
}

// Gives the driver its defaults before a program calls mouse_reset. A zeroed state would have a
// shown pointer and a range of 0..0 that pins it to the top left cell. It must stay below
// the_mouse, because globals in one source file are constructed in order.
struct MouseInit {
  MouseInit() { reset_driver(the_mouse.driver); }
} mouse_init;

// Driver state as little-endian bytes: 16-bit fields in order, then the handler.
constexpr size_t STATE_WORDS = 36;   // the fields visit_words walks
// With an 8-byte pointer this is 36 * 2 + 8 = 80 bytes.
constexpr size_t STATE_BYTES = STATE_WORDS * 2 + sizeof(uintptr_t);

// Saving and restoring both walk this one list, so the byte layout cannot differ between them. A
// new 16-bit field has to be added here and counted in STATE_WORDS, or callers would allocate too
// little. The count now is 8 + 3 * 6 + 10 = 36.
template <typename Visit>
void visit_words(DriverState& d, Visit visit) {
  visit(d.show_counter), visit(d.x), visit(d.y), visit(d.buttons);
  visit(d.min_x), visit(d.max_x), visit(d.min_y), visit(d.max_y);
  for (int b = 0; b < BUTTON_COUNT; ++b) {
    visit(d.press_count[b]), visit(d.release_count[b]);
    visit(d.press_x[b]), visit(d.press_y[b]), visit(d.release_x[b]), visit(d.release_y[b]);
  }
  visit(d.motion_x), visit(d.motion_y);
  visit(d.pointer_type), visit(d.screen_mask), visit(d.cursor_mask);
  visit(d.mickey_x), visit(d.mickey_y), visit(d.double_speed), visit(d.page), visit(d.event_mask);
}

}  // namespace

void mouse_set_present(bool present) { the_mouse.present = present; }

// The held buttons survive the reset. If they were cleared, the next report with a button still
// down would look like a fresh press and be counted and sent to the handler again.
uint16_t mouse_reset(uint16_t* buttons) {
  if (buttons) *buttons = active() ? BUTTON_COUNT : 0;
  if (!active()) return 0;
  term_tty_set_mouse(true);   // a program that resets the mouse reads it
  const uint16_t held = the_mouse.driver.buttons;
  reset_driver(the_mouse.driver);
  the_mouse.driver.buttons = held;
  return 0xFFFF;
}

void mouse_show() {
  if (active() && the_mouse.driver.show_counter < 0) ++the_mouse.driver.show_counter;
}

void mouse_hide() {
  if (active() && the_mouse.driver.show_counter > -32767) --the_mouse.driver.show_counter;
}

bool mouse_visible() { return active() && the_mouse.driver.show_counter == 0; }

// Pumps once so that a program polling in a loop sees new reports. When the serial shows that
// nothing arrived, the call counts as an empty poll, and enough of those in a row make the loop
// wait for the next tick.
MouseState mouse_get_state() {
  if (!active()) return {0, 0, 0};
  const uint32_t serial = console_input_serial;
  console_pump(0);
  if (serial == console_input_serial) console_note_empty_poll();
  const DriverState& d = the_mouse.driver;
  return {d.buttons, d.x, d.y};
}

void mouse_set_position(int16_t x, int16_t y) {
  if (!active()) return;
  the_mouse.driver.x = x;
  the_mouse.driver.y = y;
  clamp_position(the_mouse.driver);
}

namespace {

// Functions 05h and 06h: a count since the last call and where it last happened.
MouseButtonInfo take_button_info(int button, uint16_t* counts, const int16_t* xs, const int16_t* ys) {
  // A button number out of range gives all zeros and clears nothing.
  if (!active() || button < 0 || button >= BUTTON_COUNT) return {0, 0, 0, 0};
  MouseButtonInfo info{the_mouse.driver.buttons, counts[button], xs[button], ys[button]};
  counts[button] = 0;
  return info;
}

}  // namespace

MouseButtonInfo mouse_press_info(int button) {
  DriverState& d = the_mouse.driver;
  return take_button_info(button, d.press_count, d.press_x, d.press_y);
}

MouseButtonInfo mouse_release_info(int button) {
  DriverState& d = the_mouse.driver;
  return take_button_info(button, d.release_count, d.release_x, d.release_y);
}

// Narrowing the range moves the pointer inside it at once, but adds no motion and calls no
// handler.
void mouse_set_x_range(int16_t min, int16_t max) {
  if (!active()) return;
  if (min > max) std::swap(min, max);
  the_mouse.driver.min_x = min;
  the_mouse.driver.max_x = max;
  clamp_position(the_mouse.driver);
}

void mouse_set_y_range(int16_t min, int16_t max) {
  if (!active()) return;
  if (min > max) std::swap(min, max);
  the_mouse.driver.min_y = min;
  the_mouse.driver.max_y = max;
  clamp_position(the_mouse.driver);
}

void mouse_set_text_pointer(uint16_t type, uint16_t screen_mask, uint16_t cursor_mask) {
  if (!active()) return;
  the_mouse.driver.pointer_type = type;
  the_mouse.driver.screen_mask = screen_mask;
  the_mouse.driver.cursor_mask = cursor_mask;
}

// Both totals are cleared even if the caller passes null for one of them, so that axis's motion is
// dropped.
void mouse_read_motion(int16_t* horizontal, int16_t* vertical) {
  DriverState& d = the_mouse.driver;
  if (horizontal) *horizontal = active() ? d.motion_x : 0;
  if (vertical) *vertical = active() ? d.motion_y : 0;
  d.motion_x = d.motion_y = 0;
}

// Mask and handler are set or removed together, so a nonzero mask never stands beside a null
// handler here.
void mouse_set_event_handler(uint16_t mask, MouseEventHandler handler) {
  if (!active()) return;
  the_mouse.driver.event_mask = handler ? mask : 0;
  the_mouse.driver.handler = mask ? handler : nullptr;
}

// A zero ratio on either axis leaves both old values in place.
void mouse_set_mickey_ratio(uint16_t horizontal, uint16_t vertical) {
  if (!active() || horizontal == 0 || vertical == 0) return;
  the_mouse.driver.mickey_x = horizontal;
  the_mouse.driver.mickey_y = vertical;
}

void mouse_set_double_speed(uint16_t threshold) {
  if (active()) the_mouse.driver.double_speed = threshold;
}

uint16_t mouse_state_size() { return active() ? static_cast<uint16_t>(STATE_BYTES) : 0; }

// The caller provides mouse_state_size() bytes; nothing here checks the length. Writing low byte
// first makes the layout independent of struct padding.
void mouse_save_state(uint8_t* buffer) {
  if (!active() || !buffer) return;
  uint8_t* out = buffer;
  visit_words(the_mouse.driver, [&out](auto& field) {
    const uint16_t word = static_cast<uint16_t>(field);
    *out++ = static_cast<uint8_t>(word & 0xFF);
    *out++ = static_cast<uint8_t>(word >> 8);
  });
  uintptr_t handler = reinterpret_cast<uintptr_t>(the_mouse.driver.handler);
  for (size_t i = 0; i < sizeof handler; ++i) *out++ = static_cast<uint8_t>(handler >> (8 * i));
}

// Builds the new state in a local and assigns it in one step. The handler comes back as a raw
// address, so a saved buffer has meaning only within the same run of the program.
void mouse_restore_state(const uint8_t* buffer) {
  if (!active() || !buffer) return;
  const uint8_t* in = buffer;
  DriverState restored{};
  visit_words(restored, [&in](auto& field) {
    const uint16_t word = static_cast<uint16_t>(in[0] | (in[1] << 8));
    in += 2;
    // The cast back to the field's own type restores the sign: a show counter of -1 is saved as FF
    // FF and read as -1 again.
    field = static_cast<std::remove_reference_t<decltype(field)>>(word);
  });
  uintptr_t handler = 0;
  for (size_t i = 0; i < sizeof handler; ++i) handler |= static_cast<uintptr_t>(*in++) << (8 * i);
  restored.handler = reinterpret_cast<MouseEventHandler>(handler);
  restored.buttons = the_mouse.driver.buttons;   // the hand keeps what it holds
  the_mouse.driver = restored;
}

void mouse_set_page(uint16_t page) {
  if (active()) the_mouse.driver.page = page;
}

uint16_t mouse_get_page() { return active() ? the_mouse.driver.page : 0; }

PointerReport pointer_latest() {
  const uint32_t serial = console_input_serial;
  console_pump(0);
  if (serial == console_input_serial) console_note_empty_poll();
  return the_mouse.latest;
}

PointerReport mouse_latest_report() { return the_mouse.latest; }

PointerListener pointer_set_listener(PointerListener listener) {
  const PointerListener previous = the_mouse.listener;
  the_mouse.listener = listener;
  return previous;
}

// Collects presses between two calls, so a click that began and ended in between is still seen. A
// button held throughout is reported once.
uint16_t mouse_take_presses() {
  const uint16_t pressed = the_mouse.pressed;
  the_mouse.pressed = 0;
  return pressed;
}

// Takes one report through in a fixed order: raw state and modifiers first, then the emulated
// driver and its handler, then the listener. Both callbacks therefore find the new state already
// in place.
void mouse_deliver(const PointerReport& report) {
  ++console_input_serial;
  // Must run before `latest` is replaced, since it compares the two. With left held (1) and a
  // report of left and right (3), 3 & ~1 adds just right (2).
  the_mouse.pressed = static_cast<uint16_t>(the_mouse.pressed | (report.buttons & ~the_mouse.latest.buttons));
  the_mouse.latest = report;
  keyboard_note_modifiers(report.modifiers);
  if (active()) {
    DriverState& d = the_mouse.driver;
    const int16_t old_x = d.x, old_y = d.y;
    d.x = static_cast<int16_t>(report.column * MOUSE_PIXELS_PER_CELL);
    d.y = static_cast<int16_t>(report.row * MOUSE_PIXELS_PER_CELL);
    clamp_position(d);
    uint16_t conditions = 0;
    // Measured after clamping, so pushing against the edge of the range gives no motion and no
    // moved condition.
    const int16_t dx = static_cast<int16_t>(d.x - old_x), dy = static_cast<int16_t>(d.y - old_y);
    if (dx || dy) {
      conditions |= MOUSE_EVENT_MOVED;
      d.motion_x = static_cast<int16_t>(d.motion_x + dx * d.mickey_x / 8);
      d.motion_y = static_cast<int16_t>(d.motion_y + dy * d.mickey_y / 8);
    }
    const uint16_t new_buttons = report.buttons & (MOUSE_LEFT | MOUSE_RIGHT | MOUSE_MIDDLE);
    // Condition bits per button: left 1/2, right 3/4, middle 5/6.
    for (int b = 0; b < BUTTON_COUNT; ++b) {
      const uint16_t bit = static_cast<uint16_t>(1u << b);
      const bool was = d.buttons & bit, now = new_buttons & bit;
      if (now && !was) {
        ++d.press_count[b];
        d.press_x[b] = d.x;
        d.press_y[b] = d.y;
        // Each button's pair of bits lies two above the previous one: for right, b = 1 and 02h <<
        // 2 = 08h.
        conditions |= static_cast<uint16_t>(MOUSE_EVENT_LEFT_DOWN << (2 * b));
      } else if (was && !now) {
        ++d.release_count[b];
        d.release_x[b] = d.x;
        d.release_y[b] = d.y;
        conditions |= static_cast<uint16_t>(MOUSE_EVENT_LEFT_UP << (2 * b));
      }
    }
    // Stored before the handler runs, so that it can ask for the buttons and get the same answer
    // as its argument.
    d.buttons = new_buttons;
    const uint16_t wanted = conditions & d.event_mask;
    if (wanted && d.handler) {
      // The delivery bracket makes bios_shift_flags answer with this report's modifiers while the
      // callback runs, even if a key with other modifiers is waiting.
      keyboard_begin_delivery(report.modifiers);
      d.handler(wanted, d.buttons, d.x, d.y, static_cast<int16_t>(dx * d.mickey_x / 8),
                static_cast<int16_t>(dy * d.mickey_y / 8));
      keyboard_end_delivery();
    }
  }
  if (the_mouse.listener) {
    keyboard_begin_delivery(report.modifiers);
    the_mouse.listener(report);
    keyboard_end_delivery();
  }
}

// The outputs are written only when it returns true: the pointer must be shown and its page must
// be the active video page.
bool mouse_pointer_cell(int* column, int* row, uint16_t* screen_mask, uint16_t* cursor_mask) {
  if (!mouse_visible()) return false;
  const DriverState& d = the_mouse.driver;
  if (d.page != video_get_mode().page) return false;
  *column = d.x / MOUSE_PIXELS_PER_CELL;
  *row = d.y / MOUSE_PIXELS_PER_CELL;
  *screen_mask = d.screen_mask;
  *cursor_mask = d.cursor_mask;
  return true;
}
