// The BIOS keyboard (int 16h) fed from the terminal. A key word is
// scan code << 8 | character, US layout, as int 16h function 00h returns it:
// keys with no character have character 0 (F1 = 3B00h, Up = 4800h), Alt plus a
// letter gives the letter's scan code with character 0 (Alt+A = 1E00h),
// Ctrl plus a letter the control character (Ctrl+C = 2E03h).
// The buffer holds 15 key words, as the BIOS one does; a burst from the
// terminal (a paste) waits behind it in a type-ahead of 1024 and moves up as
// keys are read. Keys beyond that are dropped with a beep.
#pragma once
#include <cstdint>

constexpr uint16_t KEY_ESC = 0x011B;
constexpr uint16_t KEY_ENTER = 0x1C0D;
constexpr uint16_t KEY_BACKSPACE = 0x0E08;
constexpr uint16_t KEY_TAB = 0x0F09;
constexpr uint16_t KEY_SHIFT_TAB = 0x0F00;
constexpr uint16_t KEY_SPACE = 0x3920;
constexpr uint16_t KEY_CTRL_C = 0x2E03;
constexpr uint16_t KEY_UP = 0x4800;
constexpr uint16_t KEY_DOWN = 0x5000;
constexpr uint16_t KEY_LEFT = 0x4B00;
constexpr uint16_t KEY_RIGHT = 0x4D00;
constexpr uint16_t KEY_HOME = 0x4700;
constexpr uint16_t KEY_END = 0x4F00;
constexpr uint16_t KEY_PGUP = 0x4900;
constexpr uint16_t KEY_PGDN = 0x5100;
constexpr uint16_t KEY_INS = 0x5200;
constexpr uint16_t KEY_DEL = 0x5300;
constexpr uint16_t KEY_CTRL_LEFT = 0x7300;
constexpr uint16_t KEY_CTRL_RIGHT = 0x7400;
constexpr uint16_t KEY_CTRL_HOME = 0x7700;
constexpr uint16_t KEY_CTRL_END = 0x7500;
constexpr uint16_t KEY_CTRL_PGUP = 0x8400;
constexpr uint16_t KEY_CTRL_PGDN = 0x7600;
constexpr uint16_t KEY_F1 = 0x3B00;    // F1..F10 = 3B00h..4400h
constexpr uint16_t KEY_F10 = 0x4400;
constexpr uint16_t KEY_F11 = 0x8500;
constexpr uint16_t KEY_F12 = 0x8600;
// Word the BIOS stores for Ctrl-Break (the buffer is emptied first).
constexpr uint16_t KEY_BREAK = 0x0000;

constexpr uint16_t key_f(int n) {      // n = 1..12
  return static_cast<uint16_t>(n <= 10 ? (0x3A + n) << 8 : (0x85 + n - 11) << 8);
}

// Shift flags (int 16h function 02h, byte 0040h:0017h).
constexpr uint8_t SHIFT_RIGHT_SHIFT = 0x01;
constexpr uint8_t SHIFT_LEFT_SHIFT = 0x02;
constexpr uint8_t SHIFT_CTRL = 0x04;
constexpr uint8_t SHIFT_ALT = 0x08;
constexpr uint8_t SHIFT_SCROLL_LOCK = 0x10;
constexpr uint8_t SHIFT_NUM_LOCK = 0x20;
constexpr uint8_t SHIFT_CAPS_LOCK = 0x40;
constexpr uint8_t SHIFT_INSERT = 0x80;   // toggled by the Ins key

// 00h: waits (pumping, never spinning) for a key and takes it.
uint16_t bios_read_key();
// 01h: true and the next key word in *key (left in the buffer) when one is
// waiting. Pumps without waiting; repeated empty peeks with nothing else
// happening wait up to one tick, so a DOS-style polling loop costs no CPU.
bool bios_peek_key(uint16_t* key);
// True when a key word waits in the buffer. Never pumps, so a hook may ask.
bool bios_key_waiting();
// 02h: shift flags. A terminal reports no key releases, so Shift, Ctrl and
// Alt come with each key word and pointer report: while a key waits they are
// those of the next key, else those of the last key read or pointer report
// (whichever came later), and inside a hook those of the event in hand. So
// Alt is set while an Alt combination or an Alt+click is current.
uint8_t bios_shift_flags();

// Puts a key word at the end of the buffer (int 16h 05h); false when full.
bool bios_stuff_key(uint16_t key);
// Empties the buffer.
void bios_flush_keys();

// Ctrl-Break (SIGINT, e.g. from kill -INT): the pump empties the buffer,
// stores KEY_BREAK, sets the break flag (bit 7 of 0040h:0071h) and calls
// the break hook (int 1Bh) synchronously; nothing stops the program.
// Ctrl-C typed on the keyboard is the plain key 2E03h.
bool bios_break_flag();
void bios_clear_break_flag();
using BreakHook = void (*)();
BreakHook bios_set_break_hook(BreakHook hook);   // returns the previous hook

// Hook called by the pump for every key word it stores (the window library's
// int 09h producer); it runs after the word is in the buffer.
using KeyHook = void (*)(uint16_t key);
KeyHook bios_set_key_hook(KeyHook hook);
