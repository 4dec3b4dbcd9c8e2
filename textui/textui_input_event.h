// The event record and its codes: event classes, key codes, mouse codes.
#pragma once
#include <cstdint>

struct InputEvent {
  uint16_t event_class;   // EVENT_NONE, EVENT_MOUSE, EVENT_KEY, EVENT_ALT_DOWN, EVENT_ALT_UP
  uint16_t code;          // key code or mouse code; 0 for the Alt events
  uint16_t column;        // pointer cell of a mouse event, else 0
  uint16_t row;
  uint32_t ticks;         // BIOS ticks when posted
};

constexpr uint16_t EVENT_NONE = 0;
constexpr uint16_t EVENT_MOUSE = 1;
constexpr uint16_t EVENT_KEY = 2;
constexpr uint16_t EVENT_ALT_DOWN = 0xF090;
constexpr uint16_t EVENT_ALT_UP = 0xF091;

// Key codes: the character of a key word with a nonzero low byte, else
// 100h + the scan code; Ctrl-Break is 999.
constexpr uint16_t KEYCODE_BACKSPACE = 0x08;
constexpr uint16_t KEYCODE_TAB = 0x09;
constexpr uint16_t KEYCODE_CTRL_K = 0x0B;
constexpr uint16_t KEYCODE_ENTER = 0x0D;
constexpr uint16_t KEYCODE_CTRL_R = 0x12;
constexpr uint16_t KEYCODE_CTRL_Y = 0x19;
constexpr uint16_t KEYCODE_ESC = 0x1B;
constexpr uint16_t KEYCODE_SPACE = 0x20;
constexpr uint16_t KEYCODE_SHIFT_TAB = 0x10F;
constexpr uint16_t KEYCODE_HOME = 0x147;
constexpr uint16_t KEYCODE_UP = 0x148;
constexpr uint16_t KEYCODE_PGUP = 0x149;
constexpr uint16_t KEYCODE_LEFT = 0x14B;
constexpr uint16_t KEYCODE_RIGHT = 0x14D;
constexpr uint16_t KEYCODE_END = 0x14F;
constexpr uint16_t KEYCODE_DOWN = 0x150;
constexpr uint16_t KEYCODE_PGDN = 0x151;
constexpr uint16_t KEYCODE_INS = 0x152;
constexpr uint16_t KEYCODE_DEL = 0x153;
constexpr uint16_t KEYCODE_CTRL_LEFT = 0x173;
constexpr uint16_t KEYCODE_CTRL_RIGHT = 0x174;
constexpr uint16_t KEYCODE_CTRL_PGDN = 0x176;
constexpr uint16_t KEYCODE_CTRL_PGUP = 0x184;
constexpr uint16_t KEYCODE_BREAK = 999;

// Key code of a BIOS key word.
uint16_t key_code_of(uint16_t key_word);

// Alt plus a letter, indexed A to Z.
extern const uint16_t alt_letter_codes[26];

// Mouse codes: previous buttons * 4 + buttons (bit 0 left, bit 1 right).
constexpr uint16_t MOUSE_CODE_MOVED = 0;
constexpr uint16_t MOUSE_CODE_LEFT_PRESSED = 1;
constexpr uint16_t MOUSE_CODE_RIGHT_PRESSED = 2;
constexpr uint16_t MOUSE_CODE_LEFT_RELEASED = 4;
constexpr uint16_t MOUSE_CODE_LEFT_DRAGGED = 5;
constexpr uint16_t MOUSE_CODE_RIGHT_RELEASED = 8;
constexpr uint16_t MOUSE_CODE_RIGHT_DRAGGED = 10;
constexpr uint16_t MOUSE_CODE_BOTH_DRAGGED = 15;
