// Calls into the DRAVIX resident display and pointer driver. Without the
// driver every attach answers 0 and the programs run in BIOS text mode
// with the keyboard; every call into an empty slot is skipped.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/dravix/dravix_protocol.h"
#include "menu/menu.h"

// Its own namespace: DPXCONV has a binding of its own with the same names.
namespace menu_dravix {

struct DravixParams {
  uint16_t p[70];
};
struct DravixPointerParams {
  int32_t q[10];
};

extern uint8_t dravix_vector;
extern bool dravix_display_present, dravix_pointer_present;

bool dravix_open(int slot);
bool dravix_open_pointer(int slot);
void dravix_query(int slot);
void dravix_clear_screen(int colour, int slot = 0);
void dravix_fill_rect(int x1, int y1, int x2, int y2, int slot = 0);
void dravix_set_draw_mode(int mode, int slot = 0);
void dravix_set_colour(int colour, int slot = 0);
void dravix_set_fill_colour(int colour, int slot = 0);
void dravix_set_line_pattern(uint16_t pattern, int slot = 0);
void dravix_draw_line(int x1, int y1, int x2, int y2, int slot = 0);
// Sent only when the point lies inside the drawable area.
void dravix_draw_point(int x, int y, int slot = 0);
void dravix_send_op6(int value, int slot = 0);
void dravix_send_op7(int value, int slot = 0);
void dravix_send_op8(int value, int slot = 0);
void dravix_send_op17(int p0, int p1, int p2, int slot = 0);
void dravix_send_op19(int p0, int p1, int slot = 0);
void dravix_send_op24(int value, int slot = 0);
// One row (y1 = y2) of one plane between the driver and `buffer`, which
// must hold the row in the driver's row format.
void dravix_read_row(int x1, int y1, int x2, int y2, void* buffer, size_t bytes, int plane,
                     int slot = 0);
void dravix_write_row(int x1, int y1, int x2, int y2, void* buffer, size_t bytes, int plane,
                      int slot = 0);
void dravix_set_palette(int first, int last, const MenuColour* table, int slot = 0);
struct DravixRange {
  int32_t min_x, min_y, max_x, max_y;
};
DravixRange dravix_get_pointer_range(int slot = 0);
struct DravixPointer {
  int32_t x, y, buttons;
};
DravixPointer dravix_read_pointer(int slot = 0);
// From the last query: screen and drawable size (pixels), colours.
extern int dravix_screen_width, dravix_screen_height;
extern int dravix_drawable_width, dravix_drawable_height;
extern int dravix_colours;
// The query's answers p0..p15 as given, and the pixels a 16-bit word of a
// row buffer holds (16 / bits per pixel when packed, p6 = 1; else 16).
extern uint16_t dravix_query_answer[16];
extern int dravix_pixels_per_word;

}  // namespace menu_dravix
