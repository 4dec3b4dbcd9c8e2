// The console demo program's screen and loop.
#include "host/console/console_demo.h"

#include <cstdio>
#include <cstring>

#include "host/console/console.h"
#include "host/dos/dos_command.h"

namespace {

// The tables take rows 2 to 9, the log rows 12 to 21 with its frame on rows 11 and 22, the cursor
// sample row 23 and the status line row 24.
constexpr int GLYPH_TOP = 2, GLYPH_LEFT = 2;          // 8 rows of 32 characters
constexpr int ATTRIBUTE_TOP = 2, ATTRIBUTE_LEFT = 44;  // 8 rows of 32 attributes
constexpr int LOG_TOP = 12, LOG_BOTTOM = 21;
constexpr int CURSOR_ROW = 23, CURSOR_COLUMN = 10;
constexpr uint8_t FRAME_ATTRIBUTE = 0x1F, LOG_ATTRIBUTE = 0x07, STATUS_ATTRIBUTE = 0x70;

int events_logged = 0;

void put(int column, int row, const char* text, uint8_t attribute) {
  video_put_text(column, row, text, std::strlen(text), attribute);
}

// A new line at the bottom of the log window, scrolling the rest up.
void log_line(const char* text) {
  // Scrolls columns 1 to 78 only, so the frame in columns 0 and 79 stays in place.
  video_scroll_up(1, LOG_ATTRIBUTE, LOG_TOP, 1, LOG_BOTTOM, 78);
  put(2, LOG_BOTTOM, text, LOG_ATTRIBUTE);
  ++events_logged;
}

void show_status() {
  // Indexed by video_cursor_kind, so the order of these names must follow its values.
  static const char* const SHAPES[] = {"", "normal", "half", "block", "hidden"};
  char text[81];
  std::snprintf(text, sizeof text, " cursor %-6s  shift %02X  mode %u  blink %-3s  events %-5d  Esc quits",
                SHAPES[video_cursor_kind()], bios_shift_flags(), video_get_mode().mode,
                video_blink() ? "on" : "off", events_logged);
  video_fill(0, 24, 79, 24, ' ', STATUS_ATTRIBUTE);
  put(0, 24, text, STATUS_ATTRIBUTE);
}

// The report goes into the log here, but the event count on the status line is redrawn only when
// the key loop comes round again.
void on_mouse_event(uint16_t conditions, uint16_t buttons, int16_t x, int16_t y, int16_t, int16_t) {
  char text[80];
  std::snprintf(text, sizeof text, "mouse conditions %02X buttons %u x %d y %d cell %d,%d", conditions,
                buttons, x, y, x / MOUSE_PIXELS_PER_CELL, y / MOUSE_PIXELS_PER_CELL);
  log_line(text);
}

void draw_screen() {
  video_fill(0, 0, 79, 24, ' ', LOG_ATTRIBUTE);
  video_fill(0, 0, 79, 0, ' ', FRAME_ATTRIBUTE);
  put(1, 0, "ZEMBRIK MAKO console demo", FRAME_ATTRIBUTE);
  put(GLYPH_LEFT, GLYPH_TOP - 1, "Characters 00-FF", 0x0E);
  put(ATTRIBUTE_LEFT, ATTRIBUTE_TOP - 1, "Attributes 00-FF", 0x0E);
  for (int code = 0; code < 256; ++code) {
    const int row = code / 32, column = code % 32;
    // Cells are written straight to video memory, character byte then attribute byte, because put
    // stops at character 0. Code 41h goes to row 4, column 3, which is byte 646 with 80 columns.
    uint8_t* glyph = video_memory() + ((GLYPH_TOP + row) * VIDEO_COLUMNS + GLYPH_LEFT + column) * 2;
    glyph[0] = static_cast<uint8_t>(code);
    glyph[1] = 0x0F;
    static const char HEX[] = "0123456789ABCDEF";
    uint8_t* swatch = video_memory() + ((ATTRIBUTE_TOP + row) * VIDEO_COLUMNS + ATTRIBUTE_LEFT + column) * 2;
    // The digit shown is the lower half of the attribute, the foreground; a row of 32 spans two
    // values of the upper half.
    swatch[0] = static_cast<uint8_t>(HEX[code & 15]);
    swatch[1] = static_cast<uint8_t>(code);
  }
  // Single-line frame round the log window.
  video_fill(0, LOG_TOP - 1, 79, LOG_TOP - 1, 0xC4, LOG_ATTRIBUTE);
  video_fill(0, LOG_BOTTOM + 1, 79, LOG_BOTTOM + 1, 0xC4, LOG_ATTRIBUTE);
  video_fill(0, LOG_TOP, 0, LOG_BOTTOM, 0xB3, LOG_ATTRIBUTE);
  video_fill(79, LOG_TOP, 79, LOG_BOTTOM, 0xB3, LOG_ATTRIBUTE);
  // The corners go in after the lines, whose ends they overwrite; the title then covers part of
  // the top line.
  video_fill(0, LOG_TOP - 1, 0, LOG_TOP - 1, 0xDA, LOG_ATTRIBUTE);
  video_fill(79, LOG_TOP - 1, 79, LOG_TOP - 1, 0xBF, LOG_ATTRIBUTE);
  video_fill(0, LOG_BOTTOM + 1, 0, LOG_BOTTOM + 1, 0xC0, LOG_ATTRIBUTE);
  video_fill(79, LOG_BOTTOM + 1, 79, LOG_BOTTOM + 1, 0xD9, LOG_ATTRIBUTE);
  put(2, LOG_TOP - 1, " Input ", LOG_ATTRIBUTE);
  put(1, CURSOR_ROW, "Cursor:", LOG_ATTRIBUTE);
  put(20, CURSOR_ROW, "c: cursor  b: blink  m: mono  x: hand over  v: ver", LOG_ATTRIBUTE);
  video_set_cursor(0, CURSOR_ROW, CURSOR_COLUMN);
  show_status();
}

void next_cursor_shape() {
  const bool mono = video_is_monochrome();
  // Last scan line of the cursor: 7 in colour, 13 in monochrome. A shape is a first and a last
  // line, so normal is 6 to 7 or 12 to 13.
  const uint8_t end = mono ? 13 : 7;
  switch (video_cursor_kind()) {
    case CURSOR_NORMAL: video_set_cursor_shape(end == 7 ? 4 : 7, end); break;     // half
    case CURSOR_HALF: video_set_cursor_shape(0, end); break;                      // block
    case CURSOR_BLOCK: video_set_cursor_shape(0x30, 1); break;                    // hidden
    default: video_set_cursor_shape(static_cast<uint8_t>(end - 1), end); break;   // normal
  }
}

}  // namespace

// Runs until Esc: each key is logged as a word, then its character picks a command. In a headless
// run with no script left, the pump supplies the Esc that ends the loop. Returns 1 when the
// console cannot be opened, else 0.
int console_demo_run(const ConsoleDemoOptions& options) {
  const ConsoleStatus status = console_open(options.headless ? CONSOLE_HEADLESS : CONSOLE_AUTO);
  if (status != CONSOLE_OK) {
    std::fprintf(stderr, "consdemo: %s\n", console_status_text(status));
    return 1;
  }
  video_set_mode(options.monochrome ? VIDEO_MODE_MONO : VIDEO_MODE_COLOUR);
  // Must come before mouse_reset, whose answer decides whether the handler is installed and what
  // the log says.
  mouse_set_present(!options.no_mouse);
  uint16_t buttons = 0;
  const bool have_mouse = mouse_reset(&buttons) != 0;
  if (have_mouse) {
    mouse_set_event_handler(MOUSE_EVENT_ALL, on_mouse_event);
    mouse_show();
  }
  draw_screen();
  log_line(have_mouse ? "mouse driver present, 3 buttons" : "no mouse");
  for (;;) {
    show_status();
    // The flags belong to the key about to be read, so take them first.
    console_wait_key(-1);
    const uint8_t shift = bios_shift_flags();
    const uint16_t key = bios_read_key();
    char text[80];
    // The low byte is the character and the high byte the scan code: c arrives as 2E63h. The
    // commands compare this byte, so just lower-case letters work.
    const uint8_t character = static_cast<uint8_t>(key & 0xFF);
    std::snprintf(text, sizeof text, "key %04X scan %02X char %02X shift %02X%s", key, key >> 8, character,
                  shift, key == KEY_BREAK ? " Ctrl-Break" : "");
    log_line(text);
    if (key == KEY_ESC) break;
    if (key == KEY_BREAK) bios_clear_break_flag();
    if (character == 'c') next_cursor_shape();
    if (character == 'b') video_set_blink(!video_blink());
    if (character == 'x') {
      // What a child program gets: the normal terminal, then a repaint.
      console_suspend();
      console_wait(1000);
      console_resume();
      log_line("terminal handed over and taken back");
    }
    if (character == 'v') {
      // A command through the command processor: it writes to the normal screen.
      const int result = dos_command("ver");
      std::snprintf(text, sizeof text, "ver returned %d", result);
      log_line(text);
    }
    if (character == 'm') {
      // The whole screen is drawn again after the switch, which empties the log window, while
      // events_logged keeps its count.
      video_set_mode(video_is_monochrome() ? VIDEO_MODE_COLOUR : VIDEO_MODE_MONO);
      draw_screen();
    }
  }
  if (have_mouse) mouse_reset(&buttons);
  console_close();
  return 0;
}
