/*
 * Calls the display driver behind an interrupt vector, passing arguments and results through one
 * shared word array. dravix_open comes first: it finds the slot's entry in the driver's table,
 * hands the driver the array's address and keeps the entry. After that each wrapper stores its
 * arguments from word 0 on and calls the entry with an operation code. Without an open slot the
 * calls do nothing.
 */
#include "painting/dpxconv/dpxconv_dravix.h"

#include "host/dravix/dravix.h"

namespace dpxconv_dravix {

uint16_t dravix_params[DPXCONV_PARAM_WORDS];

namespace {

FarPointer display_entry = FAR_NULL;

// The zeros stand where DRAVIX_OPEN passes the block's address; later calls rely on the block
// given then.
void call_display(uint16_t code) {
  if (display_entry.offset == 0) return;  // empty slot: skipped
  far_call(display_entry, code, 0, 0);
}

void call_with(uint16_t code, uint16_t p0) {
  dravix_params[0] = p0;
  call_display(code);
}

void call_row(uint16_t code, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t plane, uint8_t* buffer,
              uint16_t buffer_bytes) {
  // The driver takes a 16-bit offset and segment, so the buffer is registered to get such an
  // address, stored offset first.
  const FarPointer at = far_register(buffer, buffer_bytes);
  dravix_params[0] = static_cast<uint16_t>(x1);
  dravix_params[1] = static_cast<uint16_t>(y1);
  dravix_params[2] = static_cast<uint16_t>(x2);
  dravix_params[3] = static_cast<uint16_t>(y2);
  dravix_params[4] = at.offset;
  dravix_params[5] = at.segment;
  dravix_params[6] = plane;
  call_display(code);
}

}  // namespace

bool dravix_open(int slot) {
  display_entry = FAR_NULL;
  const FarPointer vector = far_get_vector(DPXCONV_DRAVIX_VECTOR);
  if (vector.segment == 0) return false;
  // Table entries are four bytes each, so slot 2 lies 8 bytes past DRAVIX_DISPLAY_TABLE.
  const FarPointer entry = far_peek_pointer(far_add(vector, static_cast<uint16_t>(DRAVIX_DISPLAY_TABLE + 4 * slot)));
  if (entry.offset == 0) return false;
  const FarPointer block = far_register(dravix_params, sizeof dravix_params);
  if (far_is_null(block)) return false;
  far_call(entry, DRAVIX_OPEN, block.offset, block.segment);
  // Kept only once the block is handed over, so a failed open leaves the calls skipped. call_with
  // needs it set.
  display_entry = entry;
  call_with(DRAVIX_SET_LINE_PATTERN, 0xFFFF);
  return true;
}

void dravix_close() { display_entry = FAR_NULL; }

// Needs an open slot; otherwise the facts come from whatever the array last held.
void dravix_query(DravixDisplayFacts& facts) {
  call_display(DRAVIX_QUERY);
  facts.page_width = dravix_params[2];
  facts.page_height = dravix_params[3];
  facts.bits_per_pixel = dravix_params[4] & 0xFF;
  // 4 bits give 16 colours; 16 bits or more give 0, meaning no palette count.
  facts.colours = facts.bits_per_pixel < 16 ? 1 << facts.bits_per_pixel : 0;
  facts.packed = dravix_params[6] == 1;
  // Packed pixels of 4 bits go 4 to a word; unpacked ones go 16 to a word.
  facts.pixels_per_word = facts.packed && facts.bits_per_pixel > 0 ? 16 / facts.bits_per_pixel : 16;
}

void dravix_send_op8(uint16_t value) { call_with(DRAVIX_OP_8, value); }
void dravix_send_op7(uint16_t value) { call_with(DRAVIX_OP_7, value); }
void dravix_send_op6(uint16_t value) { call_with(DRAVIX_OP_6, value); }
void dravix_clear_screen(uint16_t colour) { call_with(DRAVIX_CLEAR, colour); }
void dravix_set_draw_mode(uint16_t mode) { call_with(DRAVIX_SET_DRAW_MODE, mode); }
void dravix_set_colour(uint16_t colour) { call_with(DRAVIX_SET_COLOUR, colour); }

void dravix_draw_point(int16_t x, int16_t y) {
  dravix_params[0] = static_cast<uint16_t>(x);
  dravix_params[1] = static_cast<uint16_t>(y);
  call_display(DRAVIX_DRAW_POINT);
}

// Fills only words 0 and 1, leaving the entries after them intact. A row call in between would
// overwrite the first entries.
void dravix_set_palette(int count) {
  dravix_params[0] = 0;
  dravix_params[1] = static_cast<uint16_t>(count);
  call_display(DRAVIX_SET_PALETTE);
}

void dravix_write_row(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t plane, uint8_t* buffer,
                      uint16_t buffer_bytes) {
  call_row(DRAVIX_WRITE_ROW, x1, y1, x2, y2, plane, buffer, buffer_bytes);
}

void dravix_read_row(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t plane, uint8_t* buffer,
                     uint16_t buffer_bytes) {
  call_row(DRAVIX_READ_ROW, x1, y1, x2, y2, plane, buffer, buffer_bytes);
}

}  // namespace dpxconv_dravix
