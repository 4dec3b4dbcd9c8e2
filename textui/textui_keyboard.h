// The keyboard hook: key words leave the BIOS buffer as events.
#pragma once
#include <cstdint>

class KeyboardHook {
 public:
  KeyboardHook();    // install, flush
  ~KeyboardHook();   // remove, flush

  void install();
  void remove();
  bool installed() const;
  // The raw key word of the next key (999 for Ctrl-Break).
  uint16_t waitKey();
  // The BIOS shift state; bit 3 (08h) is Alt.
  uint8_t shiftState() const;
  void flush();
  void waitAnyKey();
  // alt_letter_codes entry of a letter (either case), else 0.
  static uint16_t altLetterCode(char character);

};
extern KeyboardHook& the_keyboard;

// Moves key words that waited in the BIOS buffer while the queue was full
// (and a Ctrl-Break that found it full) into the queue, as far as it has
// room. The queue calls it after every get; nothing without the keyboard.
void keyboard_catch_up();

// Start-up and exit entries.
void init_the_keyboard();
void exit_the_keyboard();
