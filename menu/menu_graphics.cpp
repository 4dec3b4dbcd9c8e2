// Drawing on the DRAVIX graphics screen: stroke text and the buttons.
// Pixel y grows upward, as the menu rows do.
#include <algorithm>
#include <cstring>

#include "menu/menu.h"
#include "menu/menu_dravix.h"
#include "menu/menu_font.h"
#include "menu/menu_graphics.h"

using namespace menu_dravix;

namespace {

// menu_draw_button_graphics turns a button's cells into a pixel box, clears it and picks a drawing
// routine by style. The routines share the current colour, draw mode and line pattern, so a colour
// must be set again after a marker or a bevel. Some leave dotted or XOR drawing on;
// menu_draw_button_graphics puts both back at the end.
constexpr uint16_t SOLID = 0xFFFF, DOTTED = 0x5555;
constexpr int STROKE_CENTRE = 2, STROKE_DOTTED = 8, STROKE_BOLD = 0x10;

int bright(int colour) { return colour | 8; }
int dim(int colour) { return colour & 7; }

struct Box {
  int x1, y1, x2, y2, cx, cy;
};

// Cell corners are inclusive, so the far edge is the last pixel before the next cell: cells 2 to 4
// at width 8 give x 16 to 39 and cx 28.
Box pixel_box(const MenuButton& b, int ox, int oy) {
  Box r;
  r.x1 = (b.x1 + ox) * menu_cell_width;
  r.y1 = (b.y1 + oy) * menu_cell_height;
  r.x2 = (b.x2 + ox + 1) * menu_cell_width - 1;
  r.y2 = (b.y2 + oy + 1) * menu_cell_height - 1;
  r.cx = (r.x1 + r.x2 + 1) / 2;
  r.cy = (r.y1 + r.y2 + 1) / 2;
  return r;
}

void rectangle(int x1, int y1, int x2, int y2) {
  dravix_draw_line(x1, y1, x2, y1);
  dravix_draw_line(x2, y1, x2, y2);
  dravix_draw_line(x2, y2, x1, y2);
  dravix_draw_line(x1, y2, x1, y1);
}

// The label is a string id here; an id the table lacks shows as "str_err".
const char* label_text(const MenuButton& b) { return menu_string(static_cast<int16_t>(b.label)); }

// Text needs STROKE_DOTTED as well, because menu_draw_stroke_text sets the pattern anew from its
// flags.
void dimmed() {
  dravix_set_draw_mode(DRAVIX_MODE_DIMMED);
  dravix_set_line_pattern(DOTTED);
}

// A toggle's marker: one cell at the box's lower-left corner.
void marker(const MenuButton& b, const Box& box) {
  int x2 = box.x1 + menu_cell_width - 1, y2 = box.y1 + menu_cell_height - 1;
  bool selected = b.flags & BTN_SELECTED;
  dravix_set_colour(selected ? bright(b.text_colour) : dim(b.text_colour));
  dravix_fill_rect(box.x1, box.y1, x2, y2);
  menu_draw_bevel(false, box.x1, box.y1, x2, y2, b.light_colour, b.shadow_colour);
}

void text(const char* t, const Box& box, int x1, int y1, int flags) {
  menu_draw_stroke_text(t, x1, y1, box.x2, box.y2, menu_cell_width, menu_cell_height, flags);
}

// The label is the kind of frame here, not a string id: 0 draws none, 1 a single one, 2 adds
// another two pixels further in, 3 adds a line across near the top and the bottom.
void draw_frame(const MenuButton& b, const Box& r) {
  dravix_set_colour(b.text_colour);
  if (b.label >= 1) rectangle(r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1);
  if (b.label == 2) rectangle(r.x1 + 3, r.y1 + 3, r.x2 - 3, r.y2 - 3);
  if (b.label == 3) {
    dravix_draw_line(r.x1 + 1, r.y2 - 4, r.x2 - 1, r.y2 - 4);
    dravix_draw_line(r.x1 + 1, r.y1 + 4, r.x2 - 1, r.y1 + 4);
  }
}

void draw_push(const MenuButton& b, const Box& r) {
  if (b.y2 > b.y1) menu_draw_bevel(false, r.x1, r.y1, r.x2, r.y2, b.light_colour, b.shadow_colour);
  if (b.flags & BTN_TOGGLE) marker(b, r);
  int flags = STROKE_CENTRE;
  int colour = b.text_colour;
  if (b.flags & BTN_SELECTED) {
    flags |= STROKE_BOLD;
    colour = bright(colour);
  }
  // Set only now, since the bevel and the marker leave their own colours behind.
  dravix_set_colour(colour);
  if (!(b.flags & BTN_ENABLED)) {
    dimmed();
    flags |= STROKE_DOTTED;
  }
  text(label_text(b), r, r.x1, r.y1, flags);
}

void draw_edit(const MenuButton& b, const Box& r) {
  dravix_set_colour(b.light_colour);
  rectangle(r.x1, r.y1, r.x2, r.y2);
  const char* t = label_text(b);
  dravix_set_colour(b.text_colour);
  menu_draw_stroke_text(t, r.x1 + 4, r.cy - menu_cell_height / 2 + 1, r.x2, r.y2, menu_cell_width,
                        menu_cell_height, 0);
  if (!(b.flags & BTN_SELECTED)) return;
  int length = static_cast<int>(std::strlen(t));
  int caret = b.caret, end = b.select_end;
  menu_clamp(0, &caret, length);
  menu_clamp(caret, &end, length);
  // the XOR box stays inside the field: what it marks outside would stay
  int left = r.x1 + 3 + caret * menu_cell_width;
  // The cell at select_end is included: with caret and end both 2 and cells 8 wide, the box runs
  // from x1 + 19 to x1 + 26.
  int right = std::min(r.x1 + 3 + (end + 1) * menu_cell_width - 1, r.x2 - 1);
  if (left > right) return;
  // XOR works on the pixels already there, so the text has to be drawn before this.
  dravix_set_draw_mode(DRAVIX_MODE_XOR);
  dravix_set_colour(b.shadow_colour);
  dravix_fill_rect(left, r.y1 + 1, right, r.y2 - 1);
}

void draw_scroll(const MenuButton& b, const Box& r) {
  dravix_set_colour(b.text_colour);
  rectangle(r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1);
  bool vertical = (b.y2 - b.y1) > (b.x2 - b.x1);
  // The label is the thumb's position here, and one cell stays free before it: label 2 in a
  // horizontal bar with cells 8 wide gives x1 + 24 to x1 + 31. A vertical bar counts from the
  // bottom.
  int at = static_cast<int>(b.label) + 1;
  int tx1, ty1, tx2, ty2;
  if (vertical) {
    int third = menu_cell_width / 3;
    tx1 = r.cx - third, tx2 = r.cx + third;
    ty1 = r.y1 + at * menu_cell_height, ty2 = ty1 + menu_cell_height - 1;
  } else {
    int third = menu_cell_height / 3;
    ty1 = r.cy - third, ty2 = r.cy + third;
    tx1 = r.x1 + at * menu_cell_width, tx2 = tx1 + menu_cell_width - 1;
  }
  dravix_fill_rect(tx1, ty1, tx2, ty2);
  menu_draw_bevel(false, tx1, ty1, tx2, ty2, b.light_colour, b.shadow_colour);
}

void draw_line_button(const MenuButton& b, const Box& r) {
  if (b.y2 > b.y1) menu_draw_bevel(false, r.x1, r.y1, r.x2, r.y2, b.light_colour, b.shadow_colour);
  const char* t = label_text(b);
  int x = r.x1, flags = 0, colour = b.text_colour;
  // A leading bar asks for bright, bold text and wins over the other two cases, so such a line
  // shows neither a marker nor dots. menu_draw_stroke_text skips the bar itself.
  if (t[0] == '|') {
    colour = bright(colour);
    flags = STROKE_BOLD;
  } else if (b.flags & BTN_TOGGLE) {
    marker(b, r);
    x += menu_cell_width + 4;
    if (b.flags & BTN_SELECTED) colour = bright(colour);
  } else if (!(b.flags & BTN_ENABLED)) {
    flags = STROKE_DOTTED;
  }
  dravix_set_colour(colour);
  if (flags & STROKE_DOTTED) dimmed();
  text(t, r, x, r.y1, flags);
}

void draw_arrow(const MenuButton& b, const Box& r) {
  menu_draw_bevel(false, r.x1, r.y1, r.x2, r.y2, b.light_colour, b.shadow_colour);
  dravix_set_colour(b.text_colour);
  if (!(b.flags & BTN_ENABLED)) dimmed();
  int w = menu_cell_width, h = menu_cell_height / 3;
  int ax, ay, bx, by, tx, ty;   // two base corners and the tip
  // The larger y is the higher one: for the up arrow with cells 8 by 16, h is 5, the base lies 5
  // below the centre and the tip 5 above it.
  switch (b.style) {
    case BTN_STYLE_UP: ax = r.cx - w, ay = r.cy - h, bx = r.cx + w, by = ay, tx = r.cx, ty = r.cy + h; break;
    case BTN_STYLE_DOWN: ax = r.cx - w, ay = r.cy + h, bx = r.cx + w, by = ay, tx = r.cx, ty = r.cy - h; break;
    case BTN_STYLE_RIGHT: ax = r.cx - w, ay = r.cy + h, bx = ax, by = r.cy - h, tx = r.cx + w, ty = r.cy; break;
    default: ax = r.cx + w, ay = r.cy + h, bx = ax, by = r.cy - h, tx = r.cx - w, ty = r.cy; break;
  }
  dravix_draw_line(ax, ay, bx, by);
  dravix_draw_line(bx, by, tx, ty);
  dravix_draw_line(tx, ty, ax, ay);
}

}  // namespace

// Draws two one-pixel rings, the second inside the first, with shadow at the bottom and right and
// light at the top and left. Light comes second and so takes the two corners they share.
void menu_draw_bevel(bool swap, int x1, int y1, int x2, int y2, int light, int shadow) {
  if (swap) {
    int t = light;
    light = shadow;
    shadow = t;
  }
  for (int i = 0; i < 2; ++i) {
    dravix_set_colour(shadow);
    dravix_draw_line(x1 + i, y1 + i, x2 - i, y1 + i);
    dravix_draw_line(x2 - i, y1 + i, x2 - i, y2 - i);
    dravix_set_colour(light);
    dravix_draw_line(x1 + i, y2 - i, x2 - i, y2 - i);
    dravix_draw_line(x1 + i, y1 + i, x1 + i, y2 - i);
  }
}

// The result is the full length of the text, bar and dropped characters included, even when
// nothing is drawn.
int menu_draw_stroke_text(const char* text, int x1, int y1, int x2, int y2, int advance, int height,
                          int flags) {
  int n = static_cast<int>(std::strlen(text));
  if (n == 0 || advance <= 0) return n;
  int w = x2 - x1 + 1;
  if (advance * n > w) {
    // Centred text is squeezed, not cut: 9 characters in 60 pixels get an advance of 6.
    if (flags & STROKE_CENTRE) {
      advance = w / (n + 1);
      if (advance <= 0) return n;
    } else {
      // Other text loses its beginning, so its end stays in view: 10 characters of 8 pixels in a
      // width of 50 keep the last 6.
      int drop = n - w / advance;
      text += drop;
    }
  }
  // Positions count 65536ths of a pixel, since a grid column is a fifth of the advance, 1.6 pixels
  // at advance 8. The step comes from the advance itself, so the rounding of x_unit does not add
  // up along the text.
  long x_unit = static_cast<long>(advance) * 65536 / 5;
  long y_unit = static_cast<long>(height) * 65536 / 9;
  long step = static_cast<long>(advance) * 65536;
  long x0, y0;
  if (flags & STROKE_CENTRE) {
    // The gap after the last character is not counted: 3 characters are 14 units wide and start 7
    // left of the centre. Vertically, grid row 3 falls on the middle.
    x0 = static_cast<long>(x1 + x2) * 32768 - x_unit * (5L * n - 1) / 2;
    y0 = static_cast<long>(y1 + y2) * 32768 - 3 * y_unit;
  } else {
    x0 = static_cast<long>(x1) * 65536;
    y0 = static_cast<long>(y1) * 65536;
  }
  dravix_set_line_pattern((flags & STROKE_DOTTED) ? DOTTED : SOLID);
  if (text[0] == '|') ++text;
  for (; *text; ++text, x0 += step) {
    unsigned char c = static_cast<unsigned char>(*text);
    int glyph = (c >= 32 && c <= 126) ? c : 0;
    // A character without strokes is drawn as glyph 0; only the blank may be empty.
    if (glyph != ' ' && MENU_FONT_INDEX[glyph] == MENU_FONT_INDEX[glyph + 1]) glyph = 0;
    long px = x0, py = y0 + y_unit;
    for (int k = MENU_FONT_INDEX[glyph]; k < MENU_FONT_INDEX[glyph + 1]; ++k) {
      // Bits 3 to 5 are the column and bits 0 to 2 the row; bit 7 draws a line from the last
      // point, else the pen just moves. 0x91 draws to column 2, row 1, and 0x11 only goes there.
      uint8_t s = MENU_FONT_STROKES[k];
      long nx = x0 + ((s >> 3) & 7) * x_unit, ny = y0 + (s & 7) * y_unit;
      if (s & 0x80) {
        int ax = static_cast<int>(px / 65536), ay = static_cast<int>(py / 65536);
        int bx = static_cast<int>(nx / 65536), by = static_cast<int>(ny / 65536);
        dravix_draw_line(ax, ay, bx, by);
        if (flags & STROKE_BOLD) dravix_draw_line(ax, ay + 1, bx, by + 1);
      }
      px = nx, py = ny;
    }
  }
  return n;
}

void menu_draw_button_graphics(int ox, int oy, const MenuButton& b) {
  Box r = pixel_box(b, ox, oy);
  dravix_set_draw_mode(DRAVIX_MODE_NORMAL);
  dravix_set_line_pattern(SOLID);
  dravix_set_colour(b.back_colour);
  dravix_set_fill_colour(b.back_colour);
  dravix_fill_rect(r.x1, r.y1, r.x2, r.y2);
  switch (b.style) {
    case BTN_STYLE_FRAME: draw_frame(b, r); break;
    case BTN_STYLE_PUSH: draw_push(b, r); break;
    case BTN_STYLE_LABEL:
      dravix_set_colour(b.text_colour);
      text(label_text(b), r, r.x1, r.y1, STROKE_CENTRE);
      break;
    case BTN_STYLE_EDIT: draw_edit(b, r); break;
    case BTN_STYLE_SCROLL: draw_scroll(b, r); break;
    case BTN_STYLE_LINE: draw_line_button(b, r); break;
    case BTN_STYLE_UP:
    case BTN_STYLE_DOWN:
    case BTN_STYLE_RIGHT:
    case BTN_STYLE_LEFT: draw_arrow(b, r); break;
    default: break;
  }
  dravix_set_draw_mode(DRAVIX_MODE_NORMAL);
  dravix_set_line_pattern(SOLID);
}

// With XOR a second call for the same cell and colour takes the cursor away again, provided the
// cell was not redrawn in between.
void menu_draw_cursor_cell(int x, int y, int) {
  dravix_set_draw_mode(DRAVIX_MODE_XOR);
  dravix_set_colour(menu_cursor_colour);
  dravix_fill_rect(x * menu_cell_width, y * menu_cell_height, (x + 1) * menu_cell_width - 1,
                   (y + 1) * menu_cell_height - 1);
  dravix_set_draw_mode(DRAVIX_MODE_NORMAL);
}
