// The terminal back end of the console: what the console modules call to
// show the cell buffer and read keys and the mouse (not for programs).
#pragma once
#ifndef ZB_HOST_INTERNAL
#error "host/console/term/internal/term_internal.h is inside the host layer; programs use host/console/console.h"
#endif
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/console/console.h"

// -------------------------------------------------------------
// SGR components of one displayed cell.
struct TermAttribute {
  uint8_t fg;         // 30..37, 90..97
  uint8_t bg;         // 40..47, 100..107
  bool blink;
  bool underline;
  bool operator==(const TermAttribute&) const = default;
};
TermAttribute term_translate_attribute(uint8_t attribute, bool monochrome, bool blink_enabled);

struct TermCharset;

// What the terminal shows, so each frame sends only the differences.
struct TermScreen {
  uint8_t shown[VIDEO_SCREEN_BYTES];
  bool valid;                 // false: repaint everything
  bool monochrome, blink;     // how `shown` was translated
  TermAttribute attribute;    // current SGR state
  bool attribute_known;
  int cursor_row, cursor_column;   // terminal cursor, -1 unknown
  bool cursor_visible;
  CursorKind cursor_shape;
  bool cursor_state_known;
  const TermCharset* charset;   // of the frame being rendered (null: UTF-8)
  bool line_drawing;            // inside smacs
  bool line_drawing_enabled;    // enacs sent
};
// How glyphs reach a terminal whose locale is not UTF-8: through its
// line-drawing set where terminfo lists the character, else as ASCII.
struct TermAcsStrings {
  std::string acsc, smacs, rmacs, enacs;
};
struct TermCharset {
  bool utf8 = true;              // all glyphs as UTF-8; the rest is unused
  std::string smacs, rmacs, enacs;
  uint8_t glyph[256] = {};       // the byte sent for each CP437 glyph
  bool line_drawing[256] = {};   // sent inside smacs .. rmacs
};
// The terminfo entry's strings for `term` (false when none is found).
bool term_terminfo_strings(const std::string& term, TermAcsStrings* out);
void term_charset_for(TermCharset* out, bool utf8, const TermAcsStrings& strings);
bool term_locale_is_utf8();
// From the locale's character set and $TERM.
void term_charset_detect(TermCharset* out);

struct TermFrame {
  const uint8_t* cells;       // VIDEO_SCREEN_BYTES, pointer already applied
  bool monochrome;
  bool blink;
  int cursor_row, cursor_column;   // off-screen values hide it
  CursorKind cursor_kind;
  const TermCharset* charset = nullptr;   // null: UTF-8
};
void term_screen_reset(TermScreen& screen);
// Appends to `out` the bytes that turn what `screen` shows into `frame`.
void term_render_frame(TermScreen& screen, const TermFrame& frame, std::string& out);

// Terminal input decoder: raw bytes to key words and pointer reports.
struct TermInputEvent {
  bool is_pointer;
  uint16_t key;
  uint8_t modifiers;
  PointerReport pointer;
};
using TermEventSink = void (*)(const TermInputEvent& event, void* context);
struct InputDecoder {
  uint8_t pending[64];
  size_t length;
  uint64_t pending_since_ms;
  uint16_t buttons;           // buttons held, from SGR press and release
  uint8_t utf8_needed;
};
void term_decoder_reset(InputDecoder& decoder);
void term_decode(InputDecoder& decoder, const uint8_t* bytes, size_t count, uint64_t now_ms,
                 TermEventSink sink, void* context);
// A lone ESC (or ESC [ / ESC O) older than `timeout_ms` becomes a key;
// returns true when something is still pending.
bool term_decode_timeout(InputDecoder& decoder, uint64_t now_ms, int timeout_ms,
                         TermEventSink sink, void* context);

// The terminal device. All of it works on the descriptors given to
// term_tty_open; term_tty_emergency_restore is async-signal-safe.
bool term_tty_open(int input_fd, int output_fd);
void term_tty_close();
bool term_tty_enter();                 // raw mode, alternate screen, mouse on
void term_tty_leave();                 // everything back as found
bool term_tty_entered();
// Terminal mouse reporting, on while a program reads the mouse (int 33h
// reset, the DRAVIX pointer); sent again on every enter, off on leaving.
void term_tty_set_mouse(bool on);
bool term_tty_mouse();
void term_tty_emergency_restore();
bool term_tty_size(int* columns, int* rows);
bool term_tty_write(const char* bytes, size_t length);
long term_tty_read(uint8_t* buffer, size_t size);   // -1 on end or error
int term_tty_input_fd();
uint64_t term_tty_bytes_written();

// Signal plumbing (host/dos/internal/host_signals.h): handlers note the signal and wake the
// pump through a self-pipe; ending ones restore the terminal first.
int term_signals_install();            // the pipe's read end, -1 on failure
void term_signals_remove();
// Takes the signals noted since the last call (bit per signal number).
uint64_t term_signals_take();
