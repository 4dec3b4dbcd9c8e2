// Drawing on the DRAVIX graphics screen.
#pragma once
#include "menu/menu.h"

// Stroke text in the pixel box; advance and height are the cell size.
// Flags: 2 fit and centre, 8 dotted, 0x10 bold. Returns the text's length.
int menu_draw_stroke_text(const char* text, int x1, int y1, int x2, int y2, int advance, int height,
                          int flags);
// The two-pixel raised frame: bottom and right in the shadow colour.
void menu_draw_bevel(bool swap, int x1, int y1, int x2, int y2, int light, int shadow);
void menu_draw_button_graphics(int ox, int oy, const MenuButton& button);
