// Input events: the event record and its codes, the event queue, the
// keyboard hook, the mouse, and the fetch with click counting.
// Producers (the keyboard and mouse hooks) run inside the host's pump; the
// foreground program is the only reader.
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

// --- Event queue --------------------------------------------------------

class EventQueue {
 public:
  static constexpr uint16_t CAPACITY = 200;
  static constexpr uint16_t LIMIT = CAPACITY - 3;   // most events held at once

  InputEvent entries[CAPACITY] = {};
  uint16_t head = 0;    // oldest entry
  uint16_t tail = 0;    // where the next entry goes
  uint16_t count = 0;
  uint16_t capacity = CAPACITY;

  // 0 and nothing stored when LIMIT events are held, else 1.
  int put(const InputEvent& event);
  // Ahead of every queued event; refused like put.
  int pushFront(const InputEvent& event);
  // Waits (in the host's pump) while empty, then takes the oldest event.
  void get(InputEvent& out);
  // Like get when an event is queued, else class 0 at once.
  void poll(InputEvent& out);
};
extern EventQueue& the_event_queue;

// --- Keyboard -------------------------------------------------------------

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

// --- Mouse ------------------------------------------------------------------

class Mouse {
 public:
  uint16_t driver_present = 0;
  uint16_t text_mode = 0;
  uint16_t button_count = 0;
  uint16_t pointer_shown = 0;
  uint16_t handler_installed = 0;
  // Query results.
  uint16_t buttons = 0;
  int16_t x = 0, y = 0;
  uint16_t press_count = 0, release_count = 0;
  int16_t motion_x = 0, motion_y = 0;

  Mouse();
  ~Mouse();

  void installHandler();
  void removeHandler();
  void show();
  void hide();
  void moveTo(uint16_t column, uint16_t row);
  void setColumnRange(uint16_t min, uint16_t max);
  void setRowRange(uint16_t min, uint16_t max);
  void setRange(uint16_t column_min, uint16_t column_max, uint16_t row_min, uint16_t row_max);
  void readState();
  bool leftDown();
  bool rightDown();
  void pressInfo(uint16_t button);
  void releaseInfo(uint16_t button);
  void readMotion();
  void setMickeyRatio(uint16_t horizontal, uint16_t vertical);
  void setDoubleSpeed(uint16_t threshold);
  void setTextPointer(uint16_t type, uint16_t screen_mask, uint16_t cursor_mask);
  uint16_t page();   // 255 without a driver
  uint16_t setPage(uint16_t new_page);
  int saveDriverState();
  int restoreDriverState();

 private:
  uint8_t* saved_state_ = nullptr;
};
extern Mouse& the_mouse;

// --- Fetch and click counting -------------------------------------------

extern InputEvent current_event;
extern uint16_t click_count;        // 3 is a double click
extern uint32_t last_mouse_ticks;
extern uint16_t CLICK_PRESS_TICKS;     // 8
extern uint16_t CLICK_RELEASE_TICKS;   // 3

// Updates click_count and last_mouse_ticks for one event taken.
void count_click(const InputEvent& event);
// Takes events into current_event, counting clicks, until one of a class
// other than 0 has been taken (waits while the queue is empty).
void fetch_event();

// Start-up and exit entries.
void init_the_event_queue();
void exit_the_event_queue();
void init_the_keyboard();
void exit_the_keyboard();
void init_the_mouse();
void exit_the_mouse();
