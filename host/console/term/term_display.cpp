// The presenter: turns the text screen into terminal output, sending only
// the cells that differ from what the terminal already shows.
#include <cstdio>
#include <cstring>

#include "host/console/term/internal/term_internal.h"

namespace {

// CGA colour order to ANSI colour numbers.
constexpr uint8_t CGA_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool is_blank(const uint8_t* cell) { return cell[0] == 0x20 || cell[0] == 0x00 || cell[0] == 0xFF; }

void append_number(std::string& out, int value) {
  char digits[12];
  const int length = std::snprintf(digits, sizeof digits, "%d", value);
  out.append(digits, static_cast<size_t>(length));
}

void move_cursor(TermScreen& screen, int row, int column, std::string& out) {
  if (screen.cursor_row == row && screen.cursor_column == column) return;
  out += "\x1b[";
  if (row != 0 || column != 0) {
    append_number(out, row + 1);
    if (column != 0) {
      out += ';';
      append_number(out, column + 1);
    }
  }
  out += 'H';
  screen.cursor_row = row;
  screen.cursor_column = column;
}

void set_attribute(TermScreen& screen, const TermAttribute& wanted, std::string& out) {
  if (screen.attribute_known && screen.attribute == wanted) return;
  const TermAttribute& was = screen.attribute;
  const bool known = screen.attribute_known;
  out += "\x1b[";
  bool first = true;
  auto add = [&](int code) {
    if (!first) out += ';';
    append_number(out, code);
    first = false;
  };
  if (!known || was.fg != wanted.fg) add(wanted.fg);
  if (!known || was.bg != wanted.bg) add(wanted.bg);
  if (!known || was.blink != wanted.blink) add(wanted.blink ? 5 : 25);
  if (!known || was.underline != wanted.underline) add(wanted.underline ? 4 : 24);
  out += 'm';
  screen.attribute = wanted;
  screen.attribute_known = true;
}

void put_glyph(TermScreen& screen, const uint8_t* cell, const TermAttribute& attribute, std::string& out) {
  set_attribute(screen, attribute, out);
  const TermCharset* charset = screen.charset;
  if (charset == nullptr || charset->utf8) {
    char glyph[4];
    out.append(glyph, cp437_to_utf8(cell[0], glyph));
  } else {
    const bool line = charset->line_drawing[cell[0]];
    if (line != screen.line_drawing) {
      if (line && !screen.line_drawing_enabled) {
        out += charset->enacs;
        screen.line_drawing_enabled = true;
      }
      out += line ? charset->smacs : charset->rmacs;
      screen.line_drawing = line;
    }
    out += static_cast<char>(charset->glyph[cell[0]]);
  }
  // With autowrap off the cursor stays in the last column.
  screen.cursor_column = screen.cursor_column + 1 < VIDEO_COLUMNS ? screen.cursor_column + 1 : -1;
  if (screen.cursor_column < 0) screen.cursor_row = -1;
}

// The PC's cursor blinks whatever its shape: blinking block, blinking
// underline. The terminal's own shape comes back with "\x1b[0 q" on leaving.
const char* cursor_shape_sequence(CursorKind kind) {
  switch (kind) {
    case CURSOR_BLOCK:
    case CURSOR_HALF: return "\x1b[1 q";   // a half cell: nearest is the block
    default: return "\x1b[3 q";
  }
}

}  // namespace

TermAttribute term_translate_attribute(uint8_t attribute, bool monochrome, bool blink_enabled) {
  TermAttribute out{};
  const bool bit7 = attribute & 0x80;
  out.blink = bit7 && blink_enabled;
  if (monochrome) {
    // MDA: 0x70 reverse, x1 underline, bit 3 bright, 0x00/0x08/0x80/0x88 blank.
    const uint8_t fg = attribute & 0x07, bg = (attribute >> 4) & 0x07;
    const bool bright = attribute & 0x08;
    if (bg == 7 && fg == 0) {
      out.fg = 30;
      out.bg = 47;
    } else if (fg == 0) {
      out.fg = 30;
      out.bg = 40;
    } else {
      out.fg = bright ? 97 : 37;
      out.bg = 40;
      out.underline = fg == 1 && bg == 0;
    }
    if (bit7 && !blink_enabled && out.bg == 47) out.bg = 107;
    return out;
  }
  const uint8_t fg = attribute & 0x0F;
  const uint8_t bg = (attribute >> 4) & 0x07;
  out.fg = static_cast<uint8_t>((fg & 8 ? 90 : 30) + CGA_TO_ANSI[fg & 7]);
  out.bg = static_cast<uint8_t>((bit7 && !blink_enabled ? 100 : 40) + CGA_TO_ANSI[bg]);
  return out;
}

void term_screen_reset(TermScreen& screen) {
  std::memset(&screen, 0, sizeof screen);
  screen.valid = false;
  screen.attribute_known = false;
  screen.cursor_row = screen.cursor_column = -1;
  screen.cursor_state_known = false;
}

void term_render_frame(TermScreen& screen, const TermFrame& frame, std::string& out) {
  screen.charset = frame.charset;
  const bool cursor_on = frame.cursor_kind != CURSOR_HIDDEN && frame.cursor_row >= 0 &&
                         frame.cursor_row < VIDEO_ROWS && frame.cursor_column >= 0 &&
                         frame.cursor_column < VIDEO_COLUMNS;
  // The same bytes look different after a mode or blink change.
  if (screen.valid && (screen.monochrome != frame.monochrome || screen.blink != frame.blink)) screen.valid = false;
  screen.monochrome = frame.monochrome;
  screen.blink = frame.blink;
  const bool full = !screen.valid;
  // Hide the cursor while painting more than a row, so it does not flicker
  // across the screen; a small change is not worth the bytes.
  int dirty_rows = 0;
  for (int row = 0; row < VIDEO_ROWS && dirty_rows < 2; ++row) {
    const size_t offset = static_cast<size_t>(row) * VIDEO_COLUMNS * 2;
    if (full || std::memcmp(frame.cells + offset, screen.shown + offset, VIDEO_COLUMNS * 2) != 0) ++dirty_rows;
  }
  bool hid_cursor = dirty_rows < 2;
  for (int row = 0; row < VIDEO_ROWS; ++row) {
    const uint8_t* line = frame.cells + row * VIDEO_COLUMNS * 2;
    uint8_t* shown = screen.shown + row * VIDEO_COLUMNS * 2;
    if (!full && std::memcmp(line, shown, VIDEO_COLUMNS * 2) == 0) continue;
    // Trailing run of blanks in one attribute: one erase-to-end-of-line.
    int tail = VIDEO_COLUMNS;
    const TermAttribute last_attribute =
        term_translate_attribute(line[(VIDEO_COLUMNS - 1) * 2 + 1], frame.monochrome, frame.blink);
    while (tail > 0 && is_blank(line + (tail - 1) * 2) &&
           (line[(tail - 1) * 2 + 1] == line[(VIDEO_COLUMNS - 1) * 2 + 1] ||
            term_translate_attribute(line[(tail - 1) * 2 + 1], frame.monochrome, frame.blink).bg ==
                last_attribute.bg))
      --tail;
    int dirty_tail = 0;
    for (int column = tail; column < VIDEO_COLUMNS; ++column) {
      const uint8_t* was = shown + column * 2;
      const TermAttribute shown_attribute = term_translate_attribute(was[1], frame.monochrome, frame.blink);
      if (full || !is_blank(was) || shown_attribute.bg != last_attribute.bg ||
          shown_attribute.underline != last_attribute.underline)
        ++dirty_tail;
    }
    if (dirty_tail < 4 || last_attribute.underline) tail = VIDEO_COLUMNS;   // not worth an erase
    if (!hid_cursor && screen.cursor_visible) {
      out += "\x1b[?25l";
      screen.cursor_visible = false;
      hid_cursor = true;
    }
    for (int column = 0; column < tail; ++column) {
      const uint8_t* cell = line + column * 2;
      if (!full && cell[0] == shown[column * 2] && cell[1] == shown[column * 2 + 1]) continue;
      const TermAttribute attribute = term_translate_attribute(cell[1], frame.monochrome, frame.blink);
      // A short gap of unchanged cells in the same colours is cheaper to rewrite than to skip.
      if (screen.cursor_row == row && screen.cursor_column >= 0 && screen.cursor_column < column &&
          column - screen.cursor_column <= 3) {
        bool same = true;
        for (int k = screen.cursor_column; k < column && same; ++k)
          same = term_translate_attribute(line[k * 2 + 1], frame.monochrome, frame.blink) == attribute &&
                 line[k * 2] < 0x80;
        if (same) {
          for (int k = screen.cursor_column; k < column; ++k) put_glyph(screen, line + k * 2, attribute, out);
        }
      }
      move_cursor(screen, row, column, out);
      put_glyph(screen, cell, attribute, out);
    }
    if (tail < VIDEO_COLUMNS) {
      move_cursor(screen, row, tail, out);
      // The erase paints with the current background only.
      if (!screen.attribute_known || screen.attribute.bg != last_attribute.bg || screen.attribute.underline)
        set_attribute(screen, last_attribute, out);
      out += "\x1b[K";
    }
    std::memcpy(shown, line, VIDEO_COLUMNS * 2);
  }
  // Out of the line-drawing set at the end of each frame: whatever comes
  // next (a notice, a child program, the shell) starts in the normal set.
  if (screen.line_drawing) {
    out += frame.charset->rmacs;
    screen.line_drawing = false;
  }
  screen.valid = true;
  if (!screen.cursor_state_known || screen.cursor_shape != frame.cursor_kind) {
    if (frame.cursor_kind != CURSOR_HIDDEN) out += cursor_shape_sequence(frame.cursor_kind);
    screen.cursor_shape = frame.cursor_kind;
  }
  if (cursor_on) {
    move_cursor(screen, frame.cursor_row, frame.cursor_column, out);
    if (!screen.cursor_visible || !screen.cursor_state_known) out += "\x1b[?25h";
  } else if (screen.cursor_visible || !screen.cursor_state_known) {
    out += "\x1b[?25l";
  }
  screen.cursor_visible = cursor_on;
  screen.cursor_state_known = true;
}
