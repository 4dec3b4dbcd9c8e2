// The keyboard hook: key words leave the BIOS buffer as events.
#include "host/console/console.h"
#include "host/dos/dos_process.h"
#include "textui/textui_keyboard.h"
#include "textui/textui_clock.h"
#include "textui/textui_events.h"
#include "textui/textui_service.h"

const uint16_t alt_letter_codes[26] = {
    0x11E, 0x130, 0x12E, 0x120, 0x112, 0x121, 0x122, 0x123, 0x117, 0x124, 0x125, 0x126, 0x132,
    0x131, 0x118, 0x119, 0x110, 0x113, 0x11F, 0x114, 0x116, 0x12F, 0x111, 0x12D, 0x115, 0x12C,
};

uint16_t key_code_of(uint16_t key_word) {
  const uint8_t low = static_cast<uint8_t>(key_word);
  return low ? low : static_cast<uint16_t>(0x100 + (key_word >> 8));
}

namespace {

ServiceSlot<KeyboardHook> keyboard_slot;

struct KeyboardHookState {
  bool installed = false;
  bool constructed = false;
  bool key_ready = false;
  uint16_t raw_key = 0;
  uint16_t last_code = 0;
  bool alt_down = false;
  bool taking = false;          // inside our own read of the BIOS buffer
  bool break_waiting = false;   // a Ctrl-Break the full queue refused
  KeyHook saved_key_hook = nullptr;
  BreakHook saved_break_hook = nullptr;
  volatile int* saved_break_flag = nullptr;
};
KeyboardHookState state;
// Set from the signal by the host (the program's int 23h); the break hook clears it.
volatile int break_pending = 0;

void post(uint16_t event_class, uint16_t code) {
  the_event_queue.put(InputEvent{event_class, code, 0, 0, Clock::ticksNow()});
}

void track_alt(uint8_t shift) {
  const bool alt = (shift & SHIFT_ALT) != 0;
  if (alt && !state.alt_down) {
    state.alt_down = true;
    post(EVENT_ALT_DOWN, 0);
  } else if (!alt && state.alt_down) {
    state.alt_down = false;
    post(EVENT_ALT_UP, 0);
  }
}

bool queue_has_room(uint16_t events) {
  return the_event_queue.count + events + 3 <= the_event_queue.capacity;
}

void post_break() {
  const InputEvent event{EVENT_KEY, KEYCODE_BREAK, 0, 0, Clock::ticksNow()};
  state.break_waiting = !the_event_queue.pushFront(event);
  state.raw_key = KEYCODE_BREAK;
  state.last_code = KEYCODE_BREAK;
  state.key_ready = true;
}

// Takes waiting key words into the queue while it has room for the key and
// a possible Alt event; the rest wait in the BIOS buffer and the host's
// type-ahead behind it. Keys the host stores meanwhile (refilling the
// buffer) are left for this loop, so the order holds.
void take_keys() {
  if (state.taking) return;
  state.taking = true;
  while (bios_key_waiting()) {
    const uint8_t shift = bios_shift_flags();
    const bool alt_changes = ((shift & SHIFT_ALT) != 0) != state.alt_down;
    if (!queue_has_room(alt_changes ? 2 : 1)) break;
    track_alt(shift);
    const uint16_t word = bios_read_key();
    if (word == KEY_BREAK) continue;   // the break hook posts Ctrl-Break
    state.raw_key = word;
    state.key_ready = true;
    state.last_code = key_code_of(word);
    post(EVENT_KEY, state.last_code);
  }
  state.taking = false;
}

void on_key(uint16_t) {
  if (state.break_waiting) return;   // keys queue up behind the refused break
  take_keys();
}

void on_break() {
  break_pending = 0;
  if (!state.taking && bios_key_waiting()) {
    uint16_t word = 0xFFFF;
    state.taking = true;
    if (bios_peek_key(&word) && word == KEY_BREAK) bios_read_key();
    state.taking = false;
  }
  post_break();
}

}  // namespace

KeyboardHook& the_keyboard = keyboard_slot.object();

void keyboard_catch_up() {
  if (!state.installed) return;
  if (break_pending && !state.break_waiting) {
    // The signal came, but the host did not run the break hook.
    break_pending = 0;
    post_break();
  }
  if (state.break_waiting) {
    post_break();
    if (state.break_waiting) return;
  }
  take_keys();
}

KeyboardHook::KeyboardHook() {
  if (state.constructed) return;
  state.constructed = true;
  install();
  flush();
  break_pending = 0;
  state.key_ready = false;
}

KeyboardHook::~KeyboardHook() {
  remove();
  flush();
  state = KeyboardHookState{};
}

void KeyboardHook::install() {
  if (state.installed) return;
  state.saved_break_flag = dos_break_flag();
  state.saved_key_hook = bios_set_key_hook(on_key);
  state.saved_break_hook = bios_set_break_hook(on_break);
  dos_set_break_flag(&break_pending);
  state.installed = true;
}

void KeyboardHook::remove() {
  if (!state.installed) return;
  bios_set_key_hook(state.saved_key_hook);
  bios_set_break_hook(state.saved_break_hook);
  dos_set_break_flag(state.saved_break_flag);
  state.installed = false;
}

bool KeyboardHook::installed() const { return state.installed; }

uint16_t KeyboardHook::waitKey() {
  if (!state.installed) return bios_read_key();
  while (!state.key_ready) {
    console_pump(-1);
    keyboard_catch_up();
  }
  state.key_ready = false;
  return state.raw_key;
}

uint8_t KeyboardHook::shiftState() const { return bios_shift_flags(); }

void KeyboardHook::flush() {
  bios_flush_keys();
  state.key_ready = false;
}

void KeyboardHook::waitAnyKey() {
  flush();
  waitKey();
  flush();
}

uint16_t KeyboardHook::altLetterCode(char character) {
  if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
  if (character < 'A' || character > 'Z') return 0;
  return alt_letter_codes[character - 'A'];
}

void init_the_keyboard() { keyboard_slot.build(); }
void exit_the_keyboard() { keyboard_slot.destroy(); }
