// DRAVIX driver binding. The driver is looked for on its vector; until the
// binding is in, it always counts as absent and every call is skipped.
#include "menu/menu_dravix.h"

uint8_t dravix_vector = DRAVIX_DEFAULT_VECTOR;
bool dravix_display_present = false, dravix_pointer_present = false;
int dravix_screen_width = 0, dravix_screen_height = 0;

bool dravix_open(int) { return dravix_display_present = false; }
bool dravix_open_pointer(int) { return dravix_pointer_present = false; }
void dravix_query(int) {}
void dravix_clear_screen(int, int) {}
void dravix_fill_rect(int, int, int, int, int) {}
void dravix_set_draw_mode(int, int) {}
void dravix_set_colour(int, int) {}
void dravix_set_fill_colour(int, int) {}
void dravix_set_line_pattern(uint16_t, int) {}
void dravix_draw_line(int, int, int, int, int) {}
void dravix_send_op6(int, int) {}
void dravix_send_op7(int, int) {}
void dravix_send_op8(int, int) {}
void dravix_set_palette(int, int, const MenuColour*, int) {}
DravixRange dravix_get_pointer_range(int) { return {0, 0, 79, 24}; }
DravixPointer dravix_read_pointer(int) { return {0, 0, 0}; }
