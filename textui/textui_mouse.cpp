// The mouse: the driver's functions and the event subroutine that posts
// button changes and moves to another cell.
#include <new>

#include "host/console/console_mouse.h"
#include "textui/textui_mouse.h"
#include "textui/textui_clock.h"
#include "textui/textui_error.h"
#include "textui/textui_events.h"
#include "textui/textui_service.h"

namespace {

// Wraps the mouse driver and turns its callbacks into queued events. Mouse methods do nothing, or
// return a fixed value, when the constructor found no driver. The callback has no Mouse object to
// work on, so it keeps its own state in handler_state, which installHandler supplies with the text
// mode. Events carry cells in text mode, whereas x and y in Mouse hold the driver's own
// coordinates.
ServiceSlot<Mouse> mouse_slot;
bool mouse_constructed = false;

struct MouseHandlerState {
  uint16_t text_mode = 1;
  uint16_t previous_buttons = 0;
  // No real cell has these values, so the first move is posted wherever it happens.
  uint16_t move_column = 0xFFFF, move_row = 0xFFFF;   // cell of the last posted event
};
MouseHandlerState handler_state;

constexpr uint16_t BUTTON_MASK = MOUSE_LEFT | MOUSE_RIGHT;

void on_mouse_event(uint16_t, uint16_t buttons, int16_t x, int16_t y, int16_t, int16_t) {
  // The middle button makes no codes: unmasked it would read as other buttons.
  buttons &= BUTTON_MASK;
  // Negative positions are raised to 0 before the cast, which would turn -1 into 65535.
  uint16_t column = static_cast<uint16_t>(x < 0 ? 0 : x);
  uint16_t row = static_cast<uint16_t>(y < 0 ? 0 : y);
  if (handler_state.text_mode) {
    column = static_cast<uint16_t>(column / MOUSE_PIXELS_PER_CELL);
    row = static_cast<uint16_t>(row / MOUSE_PIXELS_PER_CELL);
  }
  // Pressing the right button while the left is held gives 1 * 4 + 3 = 7; holding both afterwards
  // gives 3 * 4 + 3 = 15.
  const uint16_t code = static_cast<uint16_t>(handler_state.previous_buttons * 4 + buttons);
  handler_state.previous_buttons = buttons;
  // These four codes mean that the buttons did not change. Only they are dropped within the same
  // cell; a press or release is posted even if the pointer has not moved.
  if (code == 0 || code == 5 || code == 10 || code == 15) {
    if (column == handler_state.move_column && row == handler_state.move_row) return;
  }
  // Every posted event marks its cell, so a move back to a cell a click
  // has left is posted again.
  handler_state.move_column = column;
  handler_state.move_row = row;
  the_event_queue.put(InputEvent{EVENT_MOUSE, code, column, row, Clock::ticksNow()});
}

// The reverse of the division in on_mouse_event: callers give cells in text mode, and other modes
// pass the number through.
uint16_t scale(const Mouse& m, uint16_t cells) {
  return static_cast<uint16_t>(m.text_mode ? cells * MOUSE_PIXELS_PER_CELL : cells);
}

}  // namespace

Mouse& the_mouse = mouse_slot.object();

Mouse::Mouse() {
  if (mouse_constructed) return;
  mouse_constructed = true;
  uint16_t count = 0;
  // On a failed reset driver_present stays 0, which turns the other methods into no-ops.
  if (mouse_reset(&count) == 0) {
    driver_present = 0;
    return;
  }
  driver_present = 1;
  text_mode = 1;
  pointer_shown = 0;
  button_count = count;
  handler_state = MouseHandlerState{};
  hide();
  moveTo(0, 0);
  installHandler();
}

// The handler is removed before the object goes, and clearing mouse_constructed lets a later
// construction set up the driver again.
Mouse::~Mouse() {
  hide();
  removeHandler();
  delete[] saved_state_;
  saved_state_ = nullptr;
  mouse_constructed = false;
}

void Mouse::installHandler() {
  if (!driver_present || handler_installed) return;
  uint16_t count = 0;
  // The reset must come before the handler is set, because a reset also drops an installed
  // handler; removeHandler relies on that.
  mouse_reset(&count);
  pointer_shown = 0;   // the reset hides the pointer
  // The callback sees this copy, so a later change of text_mode reaches it only at the next
  // installation.
  handler_state.text_mode = text_mode;
  mouse_set_event_handler(MOUSE_EVENT_ALL, on_mouse_event);
  handler_installed = 1;
}

void Mouse::removeHandler() {
  if (!driver_present || !handler_installed) return;
  uint16_t count = 0;
  mouse_reset(&count);
  pointer_shown = 0;
  handler_installed = 0;
}

void Mouse::show() {
  // Mouse drivers count hides against shows, so the flag keeps the calls paired; a second hide
  // would otherwise need a second show.
  if (!driver_present || pointer_shown) return;
  mouse_show();
  pointer_shown = 1;
}

void Mouse::hide() {
  if (!driver_present || !pointer_shown) return;
  mouse_hide();
  pointer_shown = 0;
}

void Mouse::moveTo(uint16_t column, uint16_t row) {
  if (!driver_present) return;
  mouse_set_position(static_cast<int16_t>(scale(*this, column)), static_cast<int16_t>(scale(*this, row)));
}

void Mouse::setColumnRange(uint16_t min, uint16_t max) {
  if (!driver_present) return;
  mouse_set_x_range(static_cast<int16_t>(scale(*this, min)), static_cast<int16_t>(scale(*this, max)));
}

void Mouse::setRowRange(uint16_t min, uint16_t max) {
  if (!driver_present) return;
  mouse_set_y_range(static_cast<int16_t>(scale(*this, min)), static_cast<int16_t>(scale(*this, max)));
}

void Mouse::setRange(uint16_t column_min, uint16_t column_max, uint16_t row_min,
                     uint16_t row_max) {
  setColumnRange(column_min, column_max);
  setRowRange(row_min, row_max);
}

// Overwrites buttons, x and y together, so leftDown and rightDown also refresh the position.
void Mouse::readState() {
  if (!driver_present) return;
  const MouseState s = mouse_get_state();
  buttons = s.buttons;
  x = s.x;
  y = s.y;
}

bool Mouse::leftDown() {
  if (!driver_present) return false;
  readState();
  return (buttons & MOUSE_LEFT) != 0;
}

bool Mouse::rightDown() {
  if (!driver_present) return false;
  readState();
  return (buttons & MOUSE_RIGHT) != 0;
}

// Leaves in x and y the place of the button's last press, not of the pointer now; readState brings
// back the live position.
void Mouse::pressInfo(uint16_t button) {
  if (!driver_present) return;
  const MouseButtonInfo info = mouse_press_info(button);
  buttons = info.buttons;
  press_count = info.count;
  x = info.x;
  y = info.y;
}

void Mouse::releaseInfo(uint16_t button) {
  if (!driver_present) return;
  const MouseButtonInfo info = mouse_release_info(button);
  buttons = info.buttons;
  release_count = info.count;
  x = info.x;
  y = info.y;
}

void Mouse::readMotion() {
  if (!driver_present) return;
  mouse_read_motion(&motion_x, &motion_y);
}

void Mouse::setMickeyRatio(uint16_t horizontal, uint16_t vertical) {
  if (driver_present) mouse_set_mickey_ratio(horizontal, vertical);
}

void Mouse::setDoubleSpeed(uint16_t threshold) {
  if (driver_present) mouse_set_double_speed(threshold);
}

void Mouse::setTextPointer(uint16_t type, uint16_t screen_mask, uint16_t cursor_mask) {
  if (driver_present) mouse_set_text_pointer(type, screen_mask, cursor_mask);
}

uint16_t Mouse::page() { return driver_present ? mouse_get_page() : 255; }

uint16_t Mouse::setPage(uint16_t new_page) {
  if (!driver_present) return 255;
  mouse_set_page(new_page);
  // Read back from the driver, so the caller learns the page in force; 255 stands for no driver.
  return mouse_get_page();
}

int Mouse::saveDriverState() {
  if (!driver_present) return 0;
  const uint16_t size = mouse_state_size();
  uint8_t* block = new (std::nothrow) uint8_t[size ? size : 1];
  if (!block) {
    ErrorHandler::setError(ERROR_NO_MEMORY, ERROR_LOCUS_NONE, ERROR_ORIGIN_MOUSE);
    return 0;
  }
  mouse_save_state(block);
  // The earlier block is freed only once the new one is filled, so a failed allocation leaves the
  // previous save usable.
  delete[] saved_state_;
  saved_state_ = block;
  return 1;
}

int Mouse::restoreDriverState() {
  if (!driver_present) return 0;
  if (!saved_state_) {
    ErrorHandler::setError(ERROR_NO_MEMORY, ERROR_LOCUS_NONE, ERROR_ORIGIN_MOUSE);
    return 0;
  }
  mouse_restore_state(saved_state_);
  // A saved state serves one restore: a second call without a new save sets the error and returns
  // 0.
  delete[] saved_state_;
  saved_state_ = nullptr;
  return 1;
}

void init_the_mouse() { mouse_slot.build(); }
void exit_the_mouse() { mouse_slot.destroy(); }
