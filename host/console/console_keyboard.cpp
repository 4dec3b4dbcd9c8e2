// The BIOS keyboard buffer and shift flags.
#include "host/console/internal/console_internal.h"

namespace {

constexpr int KEY_BUFFER_SLOTS = 16;   // one slot stays free, as in the BIOS ring
// A terminal hands over a paste or a burst of keys at once, faster than any
// typist: such keys wait here, in order, until the BIOS buffer has room.
constexpr int TYPEAHEAD_SLOTS = 1024;
constexpr uint8_t MODIFIER_MASK = SHIFT_LEFT_SHIFT | SHIFT_RIGHT_SHIFT | SHIFT_CTRL | SHIFT_ALT;

struct KeyboardState {
  uint16_t buffer[KEY_BUFFER_SLOTS];
  uint8_t modifiers[KEY_BUFFER_SLOTS];   // Shift/Ctrl/Alt of each waiting key
  uint8_t current_modifiers;             // of the last key taken or pointer report
  bool delivering;                       // a hook runs for the event in hand
  uint8_t delivering_modifiers;
  int head;
  int tail;
  uint8_t shift_flags;
  bool break_flag;
  BreakHook break_hook;
  KeyHook key_hook;
  uint16_t typeahead[TYPEAHEAD_SLOTS];
  uint8_t typeahead_modifiers[TYPEAHEAD_SLOTS];
  int typeahead_head;
  int typeahead_count;
};

KeyboardState the_keyboard{};

int next_slot(int slot) { return (slot + 1) % KEY_BUFFER_SLOTS; }

bool buffer_put(uint16_t key, uint8_t modifiers) {
  if (next_slot(the_keyboard.tail) == the_keyboard.head) return false;
  the_keyboard.buffer[the_keyboard.tail] = key;
  the_keyboard.modifiers[the_keyboard.tail] = modifiers & MODIFIER_MASK;
  the_keyboard.tail = next_slot(the_keyboard.tail);
  return true;
}

bool buffer_empty() { return the_keyboard.head == the_keyboard.tail; }

}  // namespace

void keyboard_note_modifiers(uint8_t modifiers) {
  // A pointer report is newer than any key taken, but a key still waiting
  // keeps its own modifiers until it is read.
  the_keyboard.current_modifiers = modifiers & MODIFIER_MASK;
}

void keyboard_begin_delivery(uint8_t modifiers) {
  the_keyboard.delivering = true;
  the_keyboard.delivering_modifiers = modifiers & MODIFIER_MASK;
}

void keyboard_end_delivery() { the_keyboard.delivering = false; }

namespace {

// Puts a key into the BIOS buffer and runs the int 09h hook for it.
bool store_key(uint16_t key, uint8_t modifiers) {
  if (!buffer_put(key, modifiers)) return false;
  if (the_keyboard.key_hook) {
    keyboard_begin_delivery(modifiers);
    the_keyboard.key_hook(key);
    keyboard_end_delivery();
  }
  return true;
}

// Moves waiting type-ahead into the BIOS buffer as far as it has room.
void refill_from_typeahead() {
  while (the_keyboard.typeahead_count > 0) {
    const int slot = the_keyboard.typeahead_head;
    if (!store_key(the_keyboard.typeahead[slot], the_keyboard.typeahead_modifiers[slot])) return;
    the_keyboard.typeahead_head = (slot + 1) % TYPEAHEAD_SLOTS;
    --the_keyboard.typeahead_count;
  }
}

}  // namespace

void keyboard_deliver(uint16_t key, uint8_t modifiers) {
  if (key == KEY_INS) the_keyboard.shift_flags ^= SHIFT_INSERT;
  ++console_input_serial;
  if (the_keyboard.typeahead_count == 0 && store_key(key, modifiers)) return;
  if (the_keyboard.typeahead_count == TYPEAHEAD_SLOTS) {
    speaker_record(896, 110);   // the BIOS beeps when keys are lost
    return;
  }
  const int slot = (the_keyboard.typeahead_head + the_keyboard.typeahead_count) % TYPEAHEAD_SLOTS;
  the_keyboard.typeahead[slot] = key;
  the_keyboard.typeahead_modifiers[slot] = modifiers & MODIFIER_MASK;
  ++the_keyboard.typeahead_count;
}

void keyboard_deliver_break() {
  ++console_input_serial;
  bios_flush_keys();
  buffer_put(KEY_BREAK, SHIFT_CTRL);
  the_keyboard.break_flag = true;
  if (the_keyboard.break_hook) {
    keyboard_begin_delivery(SHIFT_CTRL);
    the_keyboard.break_hook();
    keyboard_end_delivery();
  }
}

void keyboard_reset_for_tests() {
  const BreakHook break_hook = the_keyboard.break_hook;
  const KeyHook key_hook = the_keyboard.key_hook;
  the_keyboard = KeyboardState{};
  the_keyboard.break_hook = break_hook;
  the_keyboard.key_hook = key_hook;
}

bool keyboard_has_key() { return !buffer_empty(); }
bool bios_key_waiting() { return !buffer_empty(); }

uint16_t bios_read_key() {
  while (buffer_empty()) console_pump(-1);
  const uint16_t key = the_keyboard.buffer[the_keyboard.head];
  the_keyboard.current_modifiers = the_keyboard.modifiers[the_keyboard.head];
  the_keyboard.head = next_slot(the_keyboard.head);
  refill_from_typeahead();
  return key;
}

bool bios_peek_key(uint16_t* key) {
  if (buffer_empty()) console_pump(0);
  if (buffer_empty()) {
    console_note_empty_poll();
    if (buffer_empty()) return false;
  }
  if (key) *key = the_keyboard.buffer[the_keyboard.head];
  return true;
}

uint8_t bios_shift_flags() {
  uint8_t modifiers = the_keyboard.current_modifiers;
  if (the_keyboard.delivering) modifiers = the_keyboard.delivering_modifiers;
  else if (!buffer_empty()) modifiers = the_keyboard.modifiers[the_keyboard.head];
  return static_cast<uint8_t>((the_keyboard.shift_flags & ~MODIFIER_MASK) | modifiers);
}

bool bios_stuff_key(uint16_t key) { return buffer_put(key, 0); }

void bios_flush_keys() {
  the_keyboard.head = the_keyboard.tail = 0;
  the_keyboard.typeahead_head = the_keyboard.typeahead_count = 0;
}

bool bios_break_flag() { return the_keyboard.break_flag; }
void bios_clear_break_flag() { the_keyboard.break_flag = false; }

BreakHook bios_set_break_hook(BreakHook hook) {
  const BreakHook previous = the_keyboard.break_hook;
  the_keyboard.break_hook = hook;
  return previous;
}

KeyHook bios_set_key_hook(KeyHook hook) {
  const KeyHook previous = the_keyboard.key_hook;
  the_keyboard.key_hook = hook;
  return previous;
}
