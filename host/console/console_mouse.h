// The mouse driver (int 33h) as the programs use it, fed by the terminal's
// mouse reports (xterm SGR mode with motion). Coordinates are the driver's
// text-mode pixels: 8 per cell, x 0..639, y 0..199; the cell is pixel / 8.
// Buttons are a bit set: bit 0 left, bit 1 right, bit 2 middle.
// With the "no mouse" setting (mouse_set_present(false)) reset reports no
// driver and every call does nothing.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint16_t MOUSE_LEFT = 0x01;
constexpr uint16_t MOUSE_RIGHT = 0x02;
constexpr uint16_t MOUSE_MIDDLE = 0x04;
constexpr int MOUSE_PIXELS_PER_CELL = 8;

// Event subroutine condition mask (function 0Ch).
constexpr uint16_t MOUSE_EVENT_MOVED = 0x01;
constexpr uint16_t MOUSE_EVENT_LEFT_DOWN = 0x02;
constexpr uint16_t MOUSE_EVENT_LEFT_UP = 0x04;
constexpr uint16_t MOUSE_EVENT_RIGHT_DOWN = 0x08;
constexpr uint16_t MOUSE_EVENT_RIGHT_UP = 0x10;
constexpr uint16_t MOUSE_EVENT_MIDDLE_DOWN = 0x20;
constexpr uint16_t MOUSE_EVENT_MIDDLE_UP = 0x40;
constexpr uint16_t MOUSE_EVENT_ALL = 0xFF;

// Present or absent driver (default present). Absent: reset gives 0.
void mouse_set_present(bool present);

// 00h: reset. Returns 0xFFFF when a driver is present (else 0) and the
// button count in *buttons (3). Hides the pointer (counter -1), centres it
// (320, 96), full range, page 0, clears counters, removes the event
// subroutine, default text pointer (screen mask 77FFh, cursor mask 7700h).
uint16_t mouse_reset(uint16_t* buttons);
// 01h / 02h: show (counter + 1, at most 0) and hide (counter - 1). The
// pointer is shown while the counter is 0; the presenter draws it on the
// cell with the text-pointer masks, video memory is never touched.
void mouse_show();
void mouse_hide();
bool mouse_visible();

// 03h: buttons and position.
struct MouseState {
  uint16_t buttons;
  int16_t x;
  int16_t y;
};
MouseState mouse_get_state();
// 04h: moves the pointer (clipped to the range).
void mouse_set_position(int16_t x, int16_t y);
// 05h / 06h: press or release count of a button (0 left, 1 right, 2 middle)
// since the last call, and the position of the last such event; the count
// is cleared by the call.
struct MouseButtonInfo {
  uint16_t buttons;   // current button state
  uint16_t count;
  int16_t x;
  int16_t y;
};
MouseButtonInfo mouse_press_info(int button);
MouseButtonInfo mouse_release_info(int button);
// 07h / 08h: horizontal and vertical range (swapped when min > max).
void mouse_set_x_range(int16_t min, int16_t max);
void mouse_set_y_range(int16_t min, int16_t max);
// 0Ah: text pointer: type 0 software (AND screen mask, XOR cursor mask on
// the cell word), 1 hardware (the cursor itself; kept as a setting).
void mouse_set_text_pointer(uint16_t type, uint16_t screen_mask, uint16_t cursor_mask);
// 0Bh: motion in mickeys since the last call (by the mickey ratio: at first
// 8 a cell across and 16 a cell down).
void mouse_read_motion(int16_t* horizontal, int16_t* vertical);
// 0Ch: event subroutine and its condition mask (0 or a null handler
// removes it). Called from the pump, never from a signal, with the
// conditions that occurred, the buttons, the position and the raw motion.
using MouseEventHandler = void (*)(uint16_t conditions, uint16_t buttons, int16_t x, int16_t y,
                                   int16_t mickeys_x, int16_t mickeys_y);
void mouse_set_event_handler(uint16_t mask, MouseEventHandler handler);
// 0Fh: mickeys per 8 pixels, 13h: double-speed threshold (kept, no effect
// on a terminal, whose reports are already cells).
void mouse_set_mickey_ratio(uint16_t horizontal, uint16_t vertical);
void mouse_set_double_speed(uint16_t threshold);
// 15h / 16h / 17h: size of the driver state, save it into and restore it
// from a buffer of at least that size (the event subroutine included).
uint16_t mouse_state_size();
void mouse_save_state(uint8_t* buffer);
void mouse_restore_state(const uint8_t* buffer);
// 1Dh / 1Eh: display page of the pointer.
void mouse_set_page(uint16_t page);
uint16_t mouse_get_page();

// --- The raw pointer, for the DRAVIX pointer emulation -------------------

// Every terminal mouse report, in cells, before any int 33h processing
// (range, visibility and presence settings do not apply).
struct PointerReport {
  int16_t column;       // 0..79
  int16_t row;          // 0..24, from the top
  uint16_t buttons;     // MOUSE_LEFT | MOUSE_RIGHT | MOUSE_MIDDLE
  uint8_t modifiers;    // SHIFT_LEFT_SHIFT, SHIFT_CTRL, SHIFT_ALT (console_keyboard.h)
  int8_t wheel;         // -1 up, 1 down, 0 none
  uint32_t ticks;       // BIOS ticks when it arrived
};
// Latest report (all zero before the first). Pumps like bios_peek_key.
PointerReport pointer_latest();
// Called by the pump for each report, after the int 33h emulation.
using PointerListener = void (*)(const PointerReport& report);
PointerListener pointer_set_listener(PointerListener listener);
