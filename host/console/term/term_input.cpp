// Terminal input bytes to BIOS key words (US layout) and pointer reports.
#include <cstring>

#include "host/console/term/internal/term_internal.h"

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t MOD_SHIFT = SHIFT_LEFT_SHIFT;
constexpr uint8_t MOD_CTRL = SHIFT_CTRL;
constexpr uint8_t MOD_ALT = SHIFT_ALT;

// Scan code of the key that types each printable ASCII character, and
// whether it needs Shift (US layout).
struct AsciiKey {
  // 0 when no key of the layout types the character.
  uint8_t scan;
  bool shifted;
};

// The scan code is the row's first code plus the place in the row: 'e' is at index 2 of the second
// row, so 0x10 + 2 = 0x12. The shifted rows must therefore line up with the plain ones, character
// by character.
AsciiKey ascii_key(uint8_t c) {
  static const char* const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static const char* const shifted_rows[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                             "|ZXCVBNM<>?"};
  static const uint8_t first_scan[] = {0x02, 0x10, 0x1E, 0x2B};
  if (c == ' ') return {0x39, false};
  for (int r = 0; r < 4; ++r) {
    const char* at = std::strchr(rows[r], c);
    // strchr also finds the closing NUL of a row, so without the test of c a zero byte would get a
    // scan code from past the row's end.
    if (at && c) return {static_cast<uint8_t>(first_scan[r] + (at - rows[r])), false};
    at = std::strchr(shifted_rows[r], c);
    if (at && c) return {static_cast<uint8_t>(first_scan[r] + (at - shifted_rows[r])), true};
  }
  return {0, false};
}

void emit_key(TermEventSink sink, void* context, uint16_t key, uint8_t modifiers) {
  TermInputEvent event{};
  event.key = key;
  event.modifiers = modifiers;
  sink(event, context);
}

// Scan code in the high byte, character in the low: 'a' is 0x1E61.
uint16_t word(uint8_t scan, uint8_t character) {
  return static_cast<uint16_t>(scan << 8 | character);
}

// A single byte typed without Alt.
void emit_plain_byte(uint8_t c, TermEventSink sink, void* context) {
  // These bytes must be taken before the Ctrl-letter rule below. Enter, Tab and Backspace send the
  // same bytes as Ctrl-M, Ctrl-I and Ctrl-H, and are reported as the named keys without a
  // modifier.
  switch (c) {
    case 0x0D: return emit_key(sink, context, KEY_ENTER, 0);
    case 0x0A: return emit_key(sink, context, word(0x1C, 0x0A), MOD_CTRL);   // Ctrl-Enter
    case 0x09: return emit_key(sink, context, KEY_TAB, 0);
    case 0x7F:
    case 0x08: return emit_key(sink, context, KEY_BACKSPACE, 0);
    case 0x00: return emit_key(sink, context, word(0x03, 0x00), MOD_CTRL);   // Ctrl-@
    case 0x1C: return emit_key(sink, context, word(0x2B, 0x1C), MOD_CTRL);
    case 0x1D: return emit_key(sink, context, word(0x1B, 0x1D), MOD_CTRL);
    case 0x1E: return emit_key(sink, context, word(0x07, 0x1E), MOD_CTRL);
    case 0x1F: return emit_key(sink, context, word(0x0C, 0x1F), MOD_CTRL);
    default: break;
  }
  if (c < 0x20) {   // Ctrl plus a letter
    // Byte 0x03 gives 'a' + 2 = 'c', whose scan code is 0x2E, so the word is 0x2E03.
    return emit_key(sink, context, word(ascii_key(static_cast<uint8_t>('a' + c - 1)).scan, c), MOD_CTRL);
  }
  const AsciiKey key = ascii_key(c);
  emit_key(sink, context, word(key.scan, c), key.shifted ? MOD_SHIFT : 0);
}

// ESC followed by one byte: Alt plus that key.
void emit_alt_byte(uint8_t c, TermEventSink sink, void* context) {
  // Alt words carry no character, only a code in the high byte. The digits, '-' and '=' have codes
  // of their own from 0x78 to 0x83, so Alt-1 is 0x7800; letters use their plain scan code, and 'A'
  // gives the same word as 'a'.
  uint16_t key = 0;
  if (c == 0x7F || c == 0x08) key = word(0x0E, 0);
  else if (c == 0x0D) key = word(0x1C, 0);
  else if (c == 0x09) key = word(0xA5, 0);
  else if (c >= '1' && c <= '9') key = word(static_cast<uint8_t>(0x78 + c - '1'), 0);
  else if (c == '0') key = word(0x81, 0);
  else if (c == '-') key = word(0x82, 0);
  else if (c == '=') key = word(0x83, 0);
  else if (c >= 0x20 && c < 0x7F) key = word(ascii_key(c).scan, 0);
  // Still 0 for the remaining control bytes and those from 0x7F up not handled above: they give no
  // event.
  if (key) emit_key(sink, context, key, MOD_ALT);
}

// Modifier bits of a CSI parameter (1 + shift 1 + alt 2 + ctrl 4).
uint8_t csi_modifiers(int parameter) {
  // A missing parameter reads as 0 and an unmodified key as 1. For example 6 gives bits 5, which
  // is Shift and Ctrl.
  if (parameter < 2) return 0;
  const int bits = parameter - 1;
  return static_cast<uint8_t>(((bits & 1) ? MOD_SHIFT : 0) | ((bits & 2) ? MOD_ALT : 0) |
                              ((bits & 4) ? MOD_CTRL : 0));
}

// Named keys and their words: plain, Shift, Ctrl, Alt.
enum NamedKey { NK_UP, NK_DOWN, NK_RIGHT, NK_LEFT, NK_HOME, NK_END, NK_INS, NK_DEL, NK_PGUP, NK_PGDN,
                // The names before NK_F1 index the rows of named_word's table, so the two must
                // keep the same order. Function key n is NK_F1 + n - 1, up to NK_F1 + 11; NK_NONE
                // lies well beyond that.
                NK_F1, NK_NONE = 100 };

// The key must not be NK_NONE, which would be taken for a function key; callers test for it first.
uint16_t named_word(int key, uint8_t modifiers) {
  static const uint16_t table[][4] = {
      {0x4800, 0x4800, 0x8D00, 0x9800}, {0x5000, 0x5000, 0x9100, 0xA000},
      {0x4D00, 0x4D00, 0x7400, 0x9D00}, {0x4B00, 0x4B00, 0x7300, 0x9B00},
      {0x4700, 0x4700, 0x7700, 0x9700}, {0x4F00, 0x4F00, 0x7500, 0x9F00},
      {0x5200, 0x5200, 0x9200, 0xA200}, {0x5300, 0x5300, 0x9300, 0xA300},
      {0x4900, 0x4900, 0x8400, 0x9900}, {0x5100, 0x5100, 0x7600, 0xA100},
  };
  // One column is chosen even with several modifiers held: Alt wins over Ctrl, and Ctrl over
  // Shift.
  const int column = (modifiers & MOD_ALT) ? 3 : (modifiers & MOD_CTRL) ? 2 : (modifiers & MOD_SHIFT) ? 1 : 0;
  if (key >= NK_F1) {
    const int n = key - NK_F1 + 1;   // 1..12
    if (n <= 10) {
      static const uint8_t base[] = {0x3B, 0x54, 0x5E, 0x68};
      // F1 to F10 run on from a base for each modifier: Shift-F5 is 0x54 + 4 = 0x58, so 0x5800.
      // F11 and F12 lie outside those runs and have their own bases below.
      return word(static_cast<uint8_t>(base[column] + n - 1), 0);
    }
    static const uint8_t f11[] = {0x85, 0x87, 0x89, 0x8B};
    return word(static_cast<uint8_t>(f11[column] + n - 11), 0);
  }
  return table[key][column];
}

// The numbers skip 16 and 22, hence three separate runs: 15 is F5, 17 is F6, 21 is F10 and 23 is
// F11.
int tilde_key(int number) {
  switch (number) {
    case 1: case 7: return NK_HOME;
    case 2: return NK_INS;
    case 3: return NK_DEL;
    case 4: case 8: return NK_END;
    case 5: return NK_PGUP;
    case 6: return NK_PGDN;
    case 11: case 12: case 13: case 14: case 15: return NK_F1 + number - 11;
    case 17: case 18: case 19: case 20: case 21: return NK_F1 + 5 + number - 17;
    case 23: case 24: return NK_F1 + 10 + number - 23;
    default: return NK_NONE;
  }
}

// Serves both the CSI and the SS3 forms, which share these final letters.
int letter_key(uint8_t final) {
  switch (final) {
    case 'A': return NK_UP;
    case 'B': return NK_DOWN;
    case 'C': return NK_RIGHT;
    case 'D': return NK_LEFT;
    case 'H': return NK_HOME;
    case 'F': return NK_END;
    case 'P': return NK_F1;
    case 'Q': return NK_F1 + 1;
    case 'R': return NK_F1 + 2;
    case 'S': return NK_F1 + 3;
    default: return NK_NONE;
  }
}

// A report names at most one button, so d.buttons carries the set held down from one report to the
// next, and each event gets the whole set.
void emit_pointer(InputDecoder& d, int code, int x, int y, bool release, TermEventSink sink,
                  void* context) {
  TermInputEvent event{};
  event.is_pointer = true;
  PointerReport& p = event.pointer;
  // Reports count from 1 and cells from 0, so x = 1 is column 0. Positions outside the screen are
  // clamped to its edge, as the terminal window may be larger.
  p.column = static_cast<int16_t>(x < 1 ? 0 : x > VIDEO_COLUMNS ? VIDEO_COLUMNS - 1 : x - 1);
  p.row = static_cast<int16_t>(y < 1 ? 0 : y > VIDEO_ROWS ? VIDEO_ROWS - 1 : y - 1);
  p.modifiers = static_cast<uint8_t>(((code & 4) ? MOD_SHIFT : 0) | ((code & 8) ? MOD_ALT : 0) |
                                     ((code & 16) ? MOD_CTRL : 0));
  // Number 3 means no button; its 0 entry leaves the held set unchanged.
  static const uint16_t button_bits[] = {MOUSE_LEFT, MOUSE_MIDDLE, MOUSE_RIGHT, 0};
  const int button = code & 3;
  // The wheel is tested first because its low bits would otherwise read as buttons: 64 is -1 and
  // 65 is +1. Codes 66 and 67 give no event.
  if (code & 64) {                    // wheel
    if (button > 1) return;
    p.wheel = static_cast<int8_t>(button == 0 ? -1 : 1);
  } else if (code & 32) {             // motion: the buttons held now
    // Code 35 is 32 + 3, motion with nothing held, so a release that was never reported is made
    // good here.
    if (button == 3) d.buttons = 0;
    else d.buttons |= button_bits[button];
  } else if (release) {
    d.buttons &= static_cast<uint16_t>(~button_bits[button]);
    if (button == 3) d.buttons = 0;
  } else {
    d.buttons |= button_bits[button];
  }
  p.buttons = d.buttons;
  event.modifiers = p.modifiers;
  sink(event, context);
}

// Length of a complete escape sequence at the start of `s`, 0 when it is
// still incomplete, and the events it gives (unknown ones give none).
size_t parse_escape(InputDecoder& d, const uint8_t* s, size_t n, TermEventSink sink, void* context) {
  // Returning 0 makes drain keep the bytes until more arrive. A lone ESC waits this way until
  // term_decode_timeout decides that it was the Esc key.
  if (n < 2) return 0;
  const uint8_t kind = s[1];
  if (kind == '[') {
    // CSI: parameter bytes 0x30-0x3F, intermediates 0x20-0x2F, final 0x40-0x7E.
    size_t i = 2;
    while (i < n && s[i] >= 0x20 && s[i] <= 0x3F) ++i;
    if (i >= n) return 0;
    const uint8_t final = s[i];
    const size_t length = i + 1;
    // The offending byte is not counted, so it is parsed afresh: in ESC [ 1 ESC the first three
    // bytes go and the second ESC can begin a new sequence.
    if (final < 0x40 || final > 0x7E) return i;   // broken: drop what was read
    // Linux console F1-F5: ESC [ [ A..E
    if (final == '[' && i == 2) {
      // The second '[' falls in the range of final bytes, so without this case the sequence would
      // end there and its letter would be typed as a key.
      if (n < 4) return 0;
      if (s[3] >= 'A' && s[3] <= 'E') emit_key(sink, context, named_word(NK_F1 + s[3] - 'A', 0), 0);
      return 4;
    }
    int params[4] = {0, 0, 0, 0};
    int count = 0;
    const bool private_marker = s[2] == '<' || s[2] == '?' || s[2] == '>' || s[2] == '=';
    for (size_t k = private_marker ? 3 : 2; k < i; ++k) {
      if (s[k] >= '0' && s[k] <= '9') {
        if (count == 0) count = 1;
        // Digits stop counting once a value reaches 10000, so it never exceeds 99999 and cannot
        // overflow. Fields after the fourth are counted but not stored; an empty field stays 0.
        if (count <= 4 && params[count - 1] < 10000) params[count - 1] = params[count - 1] * 10 + (s[k] - '0');
      } else if (s[k] == ';') {
        if (count == 0) count = 1;
        ++count;
      }
    }
    if (s[2] == '<') {
      // SGR mouse report: code, column, row. The final 'M' is a press or motion and 'm' a release.
      if ((final == 'M' || final == 'm') && count >= 3) {
        emit_pointer(d, params[0], params[1], params[2], final == 'm', sink, context);
      }
      return length;
    }
    if (private_marker) return length;
    if (final == '~') {
      const int key = tilde_key(params[0]);
      // ESC [ 3 ; 5 ~ has key 3 (Del) and modifier 5 (Ctrl), which gives 0x9300. Without a second
      // parameter params[1] is 0, meaning no modifier.
      if (key != NK_NONE) emit_key(sink, context, named_word(key, csi_modifiers(params[1])), csi_modifiers(params[1]));
      return length;
    }
    if (final == 'Z') {
      emit_key(sink, context, KEY_SHIFT_TAB, MOD_SHIFT);
      return length;
    }
    const int key = letter_key(final);
    if (key != NK_NONE) {
      // In ESC [ 1 ; 5 A the first parameter is only a filler; the second makes it Ctrl-Up,
      // 0x8D00.
      const uint8_t modifiers = csi_modifiers(count >= 2 ? params[1] : 0);
      emit_key(sink, context, named_word(key, modifiers), modifiers);
    }
    return length;
  }
  if (kind == 'O') {   // SS3: application keypad and F1-F4
    if (n < 3) return 0;
    const int key = letter_key(s[2]);
    if (key != NK_NONE) emit_key(sink, context, named_word(key, 0), 0);
    else if (s[2] == 'M') emit_key(sink, context, KEY_ENTER, 0);   // keypad Enter
    return 3;
  }
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {
    // OSC, DCS, APC, PM: up to BEL or ESC \, all dropped.
    for (size_t i = 2; i < n; ++i) {
      if (s[i] == 0x07) return i + 1;
      // An ESC followed by anything but a backslash ends the string as well, but is left in place
      // to begin the next sequence. An ESC that is the last byte so far waits for its successor.
      if (s[i] == ESC && i + 1 < n) return s[i + 1] == '\\' ? i + 2 : i;
    }
    return n >= sizeof d.pending ? n : 0;
  }
  if (kind == ESC) {   // ESC ESC: the first is the Esc key
    emit_key(sink, context, KEY_ESC, 0);
    // Only the first ESC is used up, so ESC ESC [ A gives Esc and then Up.
    return 1;
  }
  emit_alt_byte(kind, sink, context);
  return 2;
}

// Runs once all continuation bytes are in, so the length is 2, 3 or 4. C3 A9 gives (3 << 6) | 0x29
// = 0xE9. The key word has scan code 0, as no key is known for the character, and a character
// without a CP437 code gives no event.
void take_utf8(InputDecoder& d, TermEventSink sink, void* context) {
  const uint8_t* s = d.pending;
  char32_t code = 0;
  if (d.length == 2) code = ((s[0] & 0x1F) << 6) | (s[1] & 0x3F);
  else if (d.length == 3) code = ((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
  else code = ((s[0] & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
  const int character = cp437_from_unicode(code);
  if (character > 0) emit_key(sink, context, word(0, static_cast<uint8_t>(character)), 0);
  d.length = 0;
  d.utf8_needed = 0;
}

// Parses what is pending; keeps an incomplete tail.
void drain(InputDecoder& d, TermEventSink sink, void* context) {
  size_t start = 0;
  while (start < d.length) {
    const uint8_t c = d.pending[start];
    // Ordinary bytes turn up here when a broken sequence was dropped just ahead of them.
    if (c != ESC) {
      if (c < 0x80) emit_plain_byte(c, sink, context);
      ++start;
      continue;
    }
    const size_t used = parse_escape(d, d.pending + start, d.length - start, sink, context);
    if (used == 0) break;
    start += used;
  }
  // The unfinished tail moves to the front, since the next call parses from pending[0] again.
  std::memmove(d.pending, d.pending + start, d.length - start);
  d.length -= start;
}

}  // namespace

void term_decoder_reset(InputDecoder& decoder) { decoder = InputDecoder{}; }

// d.pending holds either a UTF-8 character, while utf8_needed is not 0, or an escape sequence.
// Both survive between calls, so input may be split at any byte.
void term_decode(InputDecoder& d, const uint8_t* bytes, size_t count, uint64_t now_ms,
                 TermEventSink sink, void* context) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t c = bytes[i];
    if (d.utf8_needed) {
      if ((c & 0xC0) == 0x80) {
        d.pending[d.length++] = c;
        if (--d.utf8_needed == 0) take_utf8(d, sink, context);
        continue;
      }
      d.length = 0;   // broken sequence: drop it, take this byte afresh
      d.utf8_needed = 0;
    }
    if (d.length == 0 && c >= 0x80) {
      // C0 and C1 could only start overlong forms, and bytes above F4 would lie beyond U+10FFFF.
      if (c >= 0xC2 && c <= 0xF4) {
        d.pending[0] = c;
        d.length = 1;
        d.utf8_needed = static_cast<uint8_t>(c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1);
      }
      continue;   // stray continuation or invalid lead byte: dropped
    }
    if (d.length == 0 && c != ESC) {
      emit_plain_byte(c, sink, context);
      continue;
    }
    // Set only when the buffer was empty, so the timeout runs from the first byte of a sequence
    // and not from the latest.
    if (d.length == 0) d.pending_since_ms = now_ms;
    if (d.length == sizeof d.pending) d.length = 0;   // runaway sequence: dropped whole
    d.pending[d.length++] = c;
    drain(d, sink, context);
  }
}

// Returns true while bytes are still waiting. A partial UTF-8 character is never timed out; it
// stays until the next byte completes or breaks it.
bool term_decode_timeout(InputDecoder& d, uint64_t now_ms, int timeout_ms, TermEventSink sink,
                         void* context) {
  if (d.length == 0 || d.utf8_needed) return d.length != 0;
  if (now_ms < d.pending_since_ms + static_cast<uint64_t>(timeout_ms)) return true;
  if (d.length == 1) {
    emit_key(sink, context, KEY_ESC, 0);
  } else if (d.length == 2 && (d.pending[1] == '[' || d.pending[1] == 'O')) {
    // These two bytes also open CSI and SS3, so parse_escape could not take them for Alt keys;
    // with nothing following, ESC [ becomes Alt-[, 0x1A00.
    emit_alt_byte(d.pending[1], sink, context);
  }
  d.length = 0;   // anything longer was an unfinished sequence: dropped
  return false;
}
