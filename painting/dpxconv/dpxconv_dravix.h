// DPXCONV's own small binding to the DRAVIX display on vector 0x7A: the
// older attach, a block of p0, p1 and 768 palette words, one palette call.
#pragma once
#include <cstdint>

#include "host/dravix/dravix_protocol.h"

// Its own namespace: the menu library has a binding with the same names.
namespace dpxconv_dravix {

constexpr uint8_t DPXCONV_DRAVIX_VECTOR = DRAVIX_DEFAULT_VECTOR;
constexpr int DPXCONV_PARAM_WORDS = 2 + 768;

struct DravixDisplayFacts {
  uint16_t page_width = 0;
  uint16_t page_height = 0;
  int bits_per_pixel = 0;
  int colours = 0;
  bool packed = false;
  int pixels_per_word = 16;
};

// The parameter block; palette entries go from p2 on.
extern uint16_t dravix_params[DPXCONV_PARAM_WORDS];

// Attaches the display slot and sets a solid line pattern. False when
// there is no driver on the vector or the slot is empty.
bool dravix_open(int slot);
void dravix_query(DravixDisplayFacts& facts);
void dravix_send_op8(uint16_t value);
void dravix_send_op7(uint16_t value);
void dravix_send_op6(uint16_t value);
// Entries 0 to count - 1, already stored from p2 on.
void dravix_set_palette(int count);
void dravix_clear_screen(uint16_t colour);
void dravix_set_draw_mode(uint16_t mode);
void dravix_set_colour(uint16_t colour);
void dravix_draw_point(int16_t x, int16_t y);
// One row of one plane, x1..x2 on row y1 (= y2), through `buffer`.
void dravix_write_row(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t plane, uint8_t* buffer,
                      uint16_t buffer_bytes);
void dravix_read_row(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t plane, uint8_t* buffer,
                     uint16_t buffer_bytes);
// Forgets the attached slot (the block stays registered for the run).
void dravix_close();

}  // namespace dpxconv_dravix
