// Button drawing: BIOS text mode here, the graphics screen in menu_graphics.
#include <cstdio>
#include <cstring>

#include "menu/menu.h"
#include "menu/menu_dravix.h"
#include "menu/menu_graphics.h"
#include "menu/menu_internal.h"
#include "menu/menu_text.h"

using namespace menu_dravix;

namespace {

// Draws one menu button as text cells, or passes it to the graphics code when the DRAVIX display
// is present. In text mode the menu's offset is added to the button's cells, and the style picks a
// helper that clears the rectangle before writing its text. State shows through colour and
// markers: bit 8 of a colour makes it bright, so 7 becomes 15, and markers take cells that
// centring and cutting must allow for.
int bright(int colour) { return colour | 8; }
// Drops the bright bit: 15 becomes 7.
int dim(int colour) { return colour & 7; }

const char* label_text(const MenuButton& b) { return menu_string(static_cast<int16_t>(b.label)); }

// Cells to reserve beside the label. The disabled marker counts only in DXFXLAT, so the same label
// can be placed differently in the two programs.
int marker_width(int marker) {
  return (marker == TEXT_MARKER_OFF || marker == TEXT_MARKER_ON ||
          (marker == TEXT_MARKER_DISABLED && menu_config.program == MENU_PROGRAM_DXFXLAT))
             ? 2
             : 0;
}

// Clears the rectangle, with a frame when more than one row high (or always).
void clear_rect(int x1, int y1, int x2, int y2, const MenuButton& b, bool always_framed) {
  // A one-row button has no room for a frame around its text.
  int frame = (always_framed || y2 > y1) ? 1 : 0;
  text_draw_box(x1, y1, x2, y2, b.text_colour, b.back_colour, frame);
}

void put_centred(int x1, int x2, int row, const char* text, int fg, int bg, int marker) {
  int width = static_cast<int>(std::strlen(text)) + marker_width(marker);
  // Columns 10 to 20 with a 2-character label and a 2-cell marker give 31 / 2 - 4 / 2 = 13. Text
  // wider than the button starts at x1.
  int x = (x1 + x2 + 1) / 2 - width / 2;
  if (x < x1) x = x1;
  text_put_string(x, row, text, fg, bg, marker);
}

void draw_push(const MenuButton& b, int x1, int y1, int x2, int y2) {
  clear_rect(x1, y1, x2, y2, b, false);
  int fg = b.text_colour, marker = TEXT_MARKER_NONE;
  bool toggle = b.flags & BTN_TOGGLE;
  // A selected toggle is tested first, so it shows its on marker even while disabled.
  if (toggle && (b.flags & BTN_SELECTED)) {
    fg = bright(fg);
    marker = TEXT_MARKER_ON;
  } else if (!(b.flags & BTN_ENABLED)) {
    marker = TEXT_MARKER_DISABLED;
  } else if (toggle) {
    marker = TEXT_MARKER_OFF;
  }
  put_centred(x1, x2, (y1 + y2 + 1) / 2, label_text(b), fg, b.back_colour, marker);
}

void draw_edit(const MenuButton& b, int x1, int y1, int x2, int y2) {
  clear_rect(x1, y1, x2, y2, b, true);
  const char* text = label_text(b);
  int length = static_cast<int>(std::strlen(text));
  int row = (y1 + y2 + 1) / 2;
  char shown[84];
  int n = 0;
  // Stops one cell short of the width to leave room for the space added below: columns 10 to 20
  // show 10 characters and the space. That space gives the caret a cell after the text.
  for (; n < length && n < 80 && n < x2 - x1; ++n) shown[n] = text[n];
  length = n;
  shown[n++] = ' ';
  shown[n] = '\0';
  text_put_string(x1, row, shown, b.text_colour, b.back_colour, TEXT_MARKER_NONE);
  if (!(b.flags & BTN_SELECTED)) return;
  int caret = b.caret, end = b.select_end;
  // The caret is clamped first because it is the lower bound for the selection end. Both are local
  // copies; the button is not changed.
  menu_clamp(0, &caret, length);
  menu_clamp(caret, &end, length);
  char part[84];
  // The end is inclusive, so caret and end both at 3 highlight one cell, and both at the text's
  // length highlight the trailing space. At most 81 characters are copied, which fits the buffer.
  int count = end - caret + 1;
  std::memcpy(part, shown + caret, static_cast<size_t>(count));
  part[count] = '\0';
  text_put_string(x1 + caret, row, part, b.back_colour, bright(b.text_colour), TEXT_MARKER_NONE);
  text_goto(x1 + caret, row);
}

void draw_scroll(const MenuButton& b, int x1, int y1, int x2, int y2) {
  clear_rect(x1, y1, x2, y2, b, true);
  const char thumb[2] = {static_cast<char>(0xB1), '\0'};
  // The longer side decides the direction. Here label is the thumb position, not a string id, and
  // the + 1 steps over the frame.
  if (y2 - y1 > x2 - x1)
    text_put_string((x1 + x2 + 1) / 2, y1 + b.label + 1, thumb, b.back_colour, b.text_colour,
                    TEXT_MARKER_NONE);
  else
    text_put_string(x1 + b.label + 1, (y1 + y2 + 1) / 2, thumb, b.back_colour, b.text_colour,
                    TEXT_MARKER_NONE);
}

void draw_line(const MenuButton& b, int x1, int y1, int x2, int y2) {
  clear_rect(x1, y1, x2, y2, b, false);
  const char* text = label_text(b);
  int row = (y1 + y2 + 1) / 2;
  bool enabled = b.flags & BTN_ENABLED, toggle = b.flags & BTN_TOGGLE;
  int fg = dim(b.text_colour), marker = TEXT_MARKER_NONE;
  // A leading '|' is not shown; it makes the line bright and overrides the disabled and toggle
  // markers.
  if (text[0] == '|') {
    ++text;
    fg = bright(b.text_colour);
  } else if (!enabled) {
    marker = TEXT_MARKER_DISABLED;
  } else if (toggle && (b.flags & BTN_SELECTED)) {
    fg = bright(b.text_colour);
    marker = TEXT_MARKER_ON;
  } else if (toggle) {
    marker = TEXT_MARKER_OFF;
  }
  // the label is cut to the row, its last characters shown
  char shown[84];
  // Columns 0 to 19 with a 2-cell marker leave 18 cells, so a 25-character label loses its first
  // 7.
  int room = x2 - x1 + 1 - marker_width(marker);
  int length = static_cast<int>(std::strlen(text));
  if (room < 0) room = 0;
  if (room > 80) room = 80;
  if (length > room) text += length - room;
  std::snprintf(shown, sizeof shown, "%s", text);
  text_put_string(x1, row, shown, fg, b.back_colour, marker);
}

void draw_arrow(const MenuButton& b, int x1, int y1, int x2, int y2) {
  clear_rect(x1, y1, x2, y2, b, false);
  uint8_t arrow = b.style == BTN_STYLE_UP     ? 0x1E
                  : b.style == BTN_STYLE_DOWN ? 0x1F
                  : b.style == BTN_STYLE_RIGHT ? 0x10
                                               : 0x11;
  const char text[6] = {' ', ' ', static_cast<char>(arrow), ' ', ' ', '\0'};
  int fg = (b.flags & BTN_ENABLED) ? bright(b.text_colour) : dim(b.text_colour);
  // The text is five cells with the arrow in the middle, so it starts two cells left of the
  // centre: columns 10 to 14 have their centre at 12 and start at 10.
  text_put_string((x1 + x2 + 1) / 2 - 2, (y1 + y2 + 1) / 2, text, fg, b.back_colour,
                  TEXT_MARKER_NONE);
}

}  // namespace

void menu_draw_button(int ox, int oy, const MenuButton& b) {
  if (dravix_display_present) {
    menu_draw_button_graphics(ox, oy, b);
    return;
  }
  int x1 = b.x1 + ox, y1 = b.y1 + oy, x2 = b.x2 + ox, y2 = b.y2 + oy;
  switch (b.style) {
    case BTN_STYLE_FRAME:
      // For frames, label is the kind of frame passed to the box routine, not a string id.
      text_draw_box(x1, y1, x2, y2, b.text_colour, b.back_colour, static_cast<int>(b.label));
      break;
    case BTN_STYLE_PUSH: draw_push(b, x1, y1, x2, y2); break;
    case BTN_STYLE_LABEL:
      clear_rect(x1, y1, x2, y2, b, false);
      // Label text goes on row y1, not on the middle row as for push buttons.
      put_centred(x1, x2, y1, label_text(b), b.text_colour, b.back_colour, TEXT_MARKER_NONE);
      break;
    case BTN_STYLE_EDIT: draw_edit(b, x1, y1, x2, y2); break;
    case BTN_STYLE_SCROLL: draw_scroll(b, x1, y1, x2, y2); break;
    case BTN_STYLE_LINE: draw_line(b, x1, y1, x2, y2); break;
    case BTN_STYLE_UP:
    case BTN_STYLE_DOWN:
    case BTN_STYLE_RIGHT:
    case BTN_STYLE_LEFT: draw_arrow(b, x1, y1, x2, y2); break;
    default: break;
  }
}

void menu_clear_screen() {
  if (dravix_display_present) {
    dravix_clear_screen(0);
    return;
  }
  text_draw_box(0, 0, 79, 24, 7, 0, 0);
}
