// DRAVIX driver binding: the driver is found through its interrupt vector,
// its entries are far-called with an operation code, and the parameters
// travel in two blocks of our own data that the driver reads and writes.
#include "menu/menu_dravix.h"

#include "host/dravix/dravix.h"

namespace menu_dravix {

// Attaches to driver slots and turns drawing, row, palette and pointer requests into driver calls.
// A call flows one way: a wrapper fills the parameter block, an operation code goes to the slot's
// stored entry, and answers are read back from the same block. The slots share these blocks, so
// parameters must be written just before a call and answers copied before the next one. Open a
// slot first, then query it, because clipping and clamping rely on the sizes and colour count that
// the query stores.
uint8_t dravix_vector = DRAVIX_DEFAULT_VECTOR;
bool dravix_display_present = false, dravix_pointer_present = false;
int dravix_screen_width = 0, dravix_screen_height = 0;
int dravix_drawable_width = 0, dravix_drawable_height = 0;
int dravix_colours = 16;
uint16_t dravix_query_answer[16];
int dravix_pixels_per_word = 16;

namespace {

constexpr int SLOTS = 10;
constexpr int PALETTE_CALL_MAX = 16;

DravixParams params;
DravixPointerParams pointer_params;
FarPointer display_entries[SLOTS], pointer_entries[SLOTS];
// Upper bound for dravix_send_op6. It lets every 16-bit value through until dravix_query replaces
// it with the driver's p[9].
int op6_limit = 0xFFFF;
// Once the vector was found empty, no later attach looks again.
bool no_driver;

// The vector's target serves as a base address: the table lies at a fixed offset from it and holds
// one 4-byte far pointer per slot, so slot 3 is read at table + 12.
FarPointer entry_of(uint16_t table, int slot) {
  FarPointer target = far_get_vector(dravix_vector);
  if (target.segment == 0) {
    no_driver = true;
    return FAR_NULL;
  }
  return far_peek_pointer(far_add(target, static_cast<uint16_t>(table + 4 * slot)));
}

// Returns nonzero (the entry's segment in the high word) when the slot's
// entry answered the open call.
uint32_t attach(uint16_t table, void* block, size_t bytes, int slot, FarPointer* entries) {
  if (no_driver || slot < 0 || slot >= SLOTS) return 0;
  FarPointer entry = entry_of(table, slot);
  // A zero offset marks an empty slot, whatever the segment holds; call() applies the same test to
  // the stored entries.
  if (entry.offset == 0) return 0;
  // The driver needs a far address for our block. If none can be had, nothing is stored and later
  // calls to a slot not yet attached are skipped.
  FarPointer at = far_register(block, bytes);
  if (far_is_null(at)) return 0;
  entries[slot] = entry;
  far_call(entry, DRAVIX_OPEN, at.offset, at.segment);
  return (static_cast<uint32_t>(entry.segment) << 16) | entry.offset;
}

void call(FarPointer* entries, uint16_t code, int slot) {
  if (slot < 0 || slot >= SLOTS || entries[slot].offset == 0) return;
  far_call(entries[slot], code, 0, 0);
}

void display(uint16_t code, int slot) { call(display_entries, code, slot); }

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Keeps the low 16 bits, so -1 travels as 0xFFFF.
uint16_t word(int v) { return static_cast<uint16_t>(v); }

// Outcodes of the clipping: 1 left, 2 right, 8 below, 4 above.
int outcode(double x, double y, int w, int h) {
  // Bits combine at the corners: x = -3 with y = h gives 1 | 4 = 5. The last inside pixel is w - 1
  // or h - 1.
  int code = 0;
  if (x < 0) code |= 1;
  if (x > w - 1) code |= 2;
  if (y < 0) code |= 8;
  if (y > h - 1) code |= 4;
  return code;
}

}  // namespace

// The present flag is shared by all slots and reflects the latest attempt, so a failed open of
// another slot clears it too.
bool dravix_open(int slot) {
  dravix_display_present = attach(DRAVIX_DISPLAY_TABLE, &params, sizeof params, slot, display_entries) != 0;
  if (dravix_display_present) {
    // All 16 pattern bits are set, so lines start out without gaps.
    params.p[0] = 0xFFFF;
    display(DRAVIX_SET_LINE_PATTERN, slot);
    dravix_send_op8(0, slot);
    dravix_send_op7(0, slot);
  }
  return dravix_display_present;
}

bool dravix_open_pointer(int slot) {
  dravix_pointer_present =
      attach(DRAVIX_POINTER_TABLE, &pointer_params, sizeof pointer_params, slot, pointer_entries) != 0;
  return dravix_pointer_present;
}

void dravix_query(int slot) {
  if (!dravix_display_present) return;
  display(DRAVIX_QUERY, slot);
  // Answers must be saved here, since the window call below reuses p[0] to p[3].
  for (int i = 0; i < 16; ++i) dravix_query_answer[i] = params.p[i];
  dravix_screen_width = params.p[0];
  dravix_screen_height = params.p[1];
  dravix_drawable_width = params.p[2];
  dravix_drawable_height = params.p[3];
  // The low four bits of p[4] give the bits per pixel: 4 yields 1 << 4 = 16 colours.
  dravix_colours = 1 << (params.p[4] & 15);
  op6_limit = params.p[9];
  int bits = params.p[4] & 15;
  // Packed rows with 4 bits per pixel hold 16 / 4 = 4 pixels in a word. The test on bits also
  // avoids a division by zero.
  dravix_pixels_per_word = (params.p[6] == 1 && bits > 0) ? 16 / bits : 16;
  // The 80 x 25 text grid is laid over the screen with integer division: 640 x 480 gives cells of
  // 8 x 19 pixels.
  menu_cell_width = dravix_screen_width / 80;
  menu_cell_height = dravix_screen_height / 25;
  menu_colour_count = dravix_colours;
  params.p[0] = 0;
  params.p[1] = 0;
  params.p[2] = word(dravix_drawable_width - 1);
  params.p[3] = word(dravix_drawable_height - 1);
  display(DRAVIX_SET_WINDOW, slot);
  params.p[0] = 1;
  display(DRAVIX_OP_4, slot);
}

void dravix_clear_screen(int colour, int slot) {
  params.p[0] = word(colour);
  display(DRAVIX_CLEAR, slot);
}

// Each corner is clamped by itself, so x1 = -5 becomes 0 while x2 stays where it is.
void dravix_fill_rect(int x1, int y1, int x2, int y2, int slot) {
  int w = dravix_drawable_width, h = dravix_drawable_height;
  params.p[0] = word(clamp(x1, 0, w - 1));
  params.p[1] = word(clamp(y1, 0, h - 1));
  params.p[2] = word(clamp(x2, 0, w - 1));
  params.p[3] = word(clamp(y2, 0, h - 1));
  display(DRAVIX_FILL_RECT, slot);
}

void dravix_set_draw_mode(int mode, int slot) {
  params.p[0] = word(mode);
  display(DRAVIX_SET_DRAW_MODE, slot);
}

void dravix_set_colour(int colour, int slot) {
  params.p[0] = word(clamp(colour, 0, dravix_colours - 1));
  display(DRAVIX_SET_COLOUR, slot);
}

void dravix_set_fill_colour(int colour, int slot) {
  params.p[0] = word(clamp(colour, 0, dravix_colours - 1));
  display(DRAVIX_SET_FILL_COLOUR, slot);
}

void dravix_set_line_pattern(uint16_t pattern, int slot) {
  params.p[0] = pattern;
  display(DRAVIX_SET_LINE_PATTERN, slot);
}

// Cuts the line at one edge per pass until both outcodes are zero, then sends the remaining piece.
void dravix_draw_line(int x1, int y1, int x2, int y2, int slot) {
  int w = dravix_drawable_width, h = dravix_drawable_height;
  double ax = x1, ay = y1, bx = x2, by = y2;
  int ca = outcode(ax, ay, w, h), cb = outcode(bx, by, w, h);
  while (ca | cb) {
    // Both ends lie beyond the same edge, so no part of the line can be visible.
    if (ca & cb) return;
    bool first = ca != 0;
    int code = first ? ca : cb;
    double x = 0, y = 0;
    // The other end is not above this edge, or the line would have been rejected, so by - ay is
    // never zero here. With w = 640 and h = 480, (0,0) to (100,959) gives t = 479 / 959, and the
    // upper end moves to (50,479).
    if (code & 4) {
      double t = (h - 1 - ay) / (by - ay);
      x = ax + static_cast<int>((bx - ax) * t + 0.5);
      // Set exactly to the edge instead of being computed from t, so the new outcode surely loses
      // this bit.
      y = h - 1;
    } else if (code & 8) {
      double t = -ay / (by - ay);
      x = ax + static_cast<int>((bx - ax) * t + 0.5);
      y = 0;
    } else if (code & 1) {
      double t = -ax / (bx - ax);
      y = ay + static_cast<int>((by - ay) * t + 0.5);
      x = 0;
    } else {
      double t = (w - 1 - ax) / (bx - ax);
      y = ay + static_cast<int>((by - ay) * t + 0.5);
      x = w - 1;
    }
    if (first) {
      ax = x, ay = y;
      ca = outcode(ax, ay, w, h);
    } else {
      bx = x, by = y;
      cb = outcode(bx, by, w, h);
    }
  }
  // Ends are whole numbers inside the drawable area by now, so the casts lose nothing.
  params.p[0] = word(static_cast<int>(ax));
  params.p[1] = word(static_cast<int>(ay));
  params.p[2] = word(static_cast<int>(bx));
  params.p[3] = word(static_cast<int>(by));
  display(DRAVIX_DRAW_LINE, slot);
}

void dravix_draw_point(int x, int y, int slot) {
  if (x < 0 || x > dravix_drawable_width - 1 || y < 0 || y > dravix_drawable_height - 1) return;
  params.p[0] = word(x);
  params.p[1] = word(y);
  display(DRAVIX_DRAW_POINT, slot);
}

namespace {

// The buffer is registered only for the length of the call, unlike the parameter blocks, which
// stay registered after attach. If registration fails, no call is made and the buffer is left
// untouched.
void row_call(uint16_t code, int x1, int y1, int x2, int y2, void* buffer, size_t bytes, int plane,
              int slot) {
  FarPointer at = far_register(buffer, bytes);
  if (far_is_null(at)) return;
  params.p[0] = word(x1);
  params.p[1] = word(y1);
  params.p[2] = word(x2);
  params.p[3] = word(y2);
  params.p[4] = at.offset;
  params.p[5] = at.segment;
  params.p[6] = word(plane);
  display(code, slot);
  far_release(buffer);
}

}  // namespace

void dravix_read_row(int x1, int y1, int x2, int y2, void* buffer, size_t bytes, int plane,
                     int slot) {
  row_call(DRAVIX_READ_ROW, x1, y1, x2, y2, buffer, bytes, plane, slot);
}

void dravix_write_row(int x1, int y1, int x2, int y2, void* buffer, size_t bytes, int plane,
                      int slot) {
  row_call(DRAVIX_WRITE_ROW, x1, y1, x2, y2, buffer, bytes, plane, slot);
}

void dravix_send_op17(int p0, int p1, int p2, int slot) {
  params.p[0] = word(p0);
  params.p[1] = word(p1);
  params.p[2] = word(p2);
  display(DRAVIX_OP_17, slot);
}

void dravix_send_op19(int p0, int p1, int slot) {
  params.p[0] = word(p0);
  params.p[1] = word(p1);
  display(DRAVIX_OP_19, slot);
}

void dravix_send_op24(int value, int slot) {
  params.p[0] = word(value);
  display(DRAVIX_OP_24, slot);
}

void dravix_send_op6(int value, int slot) {
  // Only the upper side is limited: with a limit of 8, a value of 12 is sent as 8.
  params.p[0] = word(value > op6_limit ? op6_limit : value);
  display(DRAVIX_OP_6, slot);
}

void dravix_send_op7(int value, int slot) {
  params.p[0] = word(value);
  display(DRAVIX_OP_7, slot);
}

void dravix_send_op8(int value, int slot) {
  params.p[0] = word(value);
  display(DRAVIX_OP_8, slot);
}

// Sends the range in batches of at most 16 colours, which take 2 + 3 * 16 = 50 of the block's 70
// words. The table is indexed by colour number, not from the start of the range, so it must reach
// up to the clamped last.
void dravix_set_palette(int first, int last, const MenuColour* table, int slot) {
  first = clamp(first, 0, dravix_colours - 1);
  last = clamp(last, 0, dravix_colours - 1);
  while (first <= last) {
    int count = last - first + 1;
    if (count > PALETTE_CALL_MAX) count = PALETTE_CALL_MAX;
    params.p[0] = word(first);
    params.p[1] = word(count);
    for (int i = 0; i < count; ++i) {
      const MenuColour& c = table[first + i];
      // The low 8 bits of a component move to the high byte: 255 is sent as 0xFF00.
      params.p[2 + 3 * i] = word((c.r & 0xFF) << 8);
      params.p[3 + 3 * i] = word((c.g & 0xFF) << 8);
      params.p[4 + 3 * i] = word((c.b & 0xFF) << 8);
    }
    display(DRAVIX_SET_PALETTE, slot);
    first += count;
  }
}

// Without a pointer the range is that of the text cells, columns 0..79 and rows 0..24.
DravixRange dravix_get_pointer_range(int slot) {
  if (!dravix_pointer_present) return {0, 0, 79, 24};
  call(pointer_entries, DRAVIX_POINTER_RANGE, slot);
  const int32_t* q = pointer_params.q;
  DravixRange r{q[0], q[1], q[2], q[3]};
  // In this case the maxima are derived from q[6] instead of being taken from the answer: min_x =
  // 0 and q[6] = 50 give max_x = 550.
  if (q[8] == 1) {
    r.max_x = r.min_x + 11 * q[6];
    r.max_y = r.min_y + 11 * q[6];
  }
  return r;
}

DravixPointer dravix_read_pointer(int slot) {
  // Without a pointer, callers see position 0,0 with no button down.
  if (!dravix_pointer_present) return {0, 0, 0};
  call(pointer_entries, DRAVIX_POINTER_READ, slot);
  return {pointer_params.q[0], pointer_params.q[1], pointer_params.q[3]};
}

}  // namespace menu_dravix
