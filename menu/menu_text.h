// BIOS text mode of the menu library. Rows are counted upward from the
// bottom (row y is BIOS row 24 - y); colours are fg | bg * 16.
#pragma once
#include <cstdint>

enum : int { TEXT_MARKER_NONE = 0, TEXT_MARKER_OFF = 1, TEXT_MARKER_ON = 2, TEXT_MARKER_DISABLED = 3 };

void text_init_screen();
void text_restore_cursor();
void text_goto(int x, int y);
// Block cursor at the cell, remembered; (0, -1) puts it off the screen.
void text_place_cursor(int x, int y);
void text_put_char(int column, int bios_row, uint8_t character, uint8_t attribute);
void text_put_string(int x, int y, const char* text, int fg, int bg, int marker);
// Clears the rectangle and draws a frame of style 1..3 on its edge.
void text_draw_box(int x1, int y1, int x2, int y2, int fg, int bg, int frame_style);
