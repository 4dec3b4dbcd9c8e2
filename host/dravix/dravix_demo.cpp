// The demo's body: finds the driver, draws colour bars, a frame, the cell
// grid and diagonals, then shows the pointer as an XOR cell and in text.
#include "host/dravix/dravix_demo.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "host/console/console.h"
#include "host/dravix/dravix.h"

namespace {

// Display and pointer codes share this enum although each entry numbers its operations itself: 1
// is QUERY to the display entry and POINTER_RANGE to the pointer entry. OPEN is 0 for both.
enum : uint16_t {
  OPEN = 0, QUERY = 1, CLEAR = 2, FILL_RECT = 5, DRAW_MODE = 9, COLOUR = 10, PATTERN = 11,
  LINE = 13, PALETTE = 22, POINTER_RANGE = 1, POINTER_READ = 2,
};
enum : uint16_t { MODE_XOR = 1, MODE_NORMAL = 4 };

// Static because the driver keeps the address given with OPEN and uses the block on every later
// call. The largest request here is the palette, 2 + 3 * 16 = 50 words.
uint16_t display_block[70];
// The pointer entry uses 32-bit slots, not words; its range answer reaches slot 8.
uint32_t pointer_block[10];

struct Demo {
  FarPointer display = FAR_NULL;
  FarPointer pointer = FAR_NULL;
  int width = 0, height = 0, cell_width = 1, cell_height = 1;
};

// Follows the vector to the driver, then the first slot of the given table to an entry, and opens
// it with the block. FAR_NULL means no driver or an empty slot, and nothing was called then.
FarPointer attach(uint8_t vector, uint16_t table, void* block, size_t bytes) {
  FarPointer target = far_get_vector(vector);
  if (target.segment == 0) return FAR_NULL;
  FarPointer entry = far_peek_pointer(far_add(target, table));
  if (entry.offset == 0) return FAR_NULL;
  FarPointer at = far_register(block, bytes);
  far_call(entry, OPEN, at.offset, at.segment);
  return entry;
}

// Overwrites only the leading words of the block, so an operation must be given all its inputs or
// it sees those of an earlier call. BX:CX stay 0 because the driver already knows the block from
// OPEN.
void draw(const Demo& demo, uint16_t code, std::initializer_list<int> words) {
  int i = 0;
  for (int w : words) display_block[i++] = static_cast<uint16_t>(w);
  far_call(demo.display, code, 0, 0);
}

void draw_picture(Demo* demo) {
  draw(*demo, QUERY, {});
  demo->width = display_block[2];
  demo->height = display_block[3];
  // On 640 x 480 a cell is 8 x 19 pixels; the lower limit of 1 keeps tiny screens from giving
  // empty cells.
  demo->cell_width = display_block[0] / 80 > 0 ? display_block[0] / 80 : 1;
  demo->cell_height = display_block[1] / 25 > 0 ? display_block[1] / 25 : 1;
  // The 16 colours of an EGA, components in the high bytes.
  static const uint8_t EGA[16][3] = {
      {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170}, {170, 0, 0},    {170, 0, 170},
      {170, 85, 0},  {170, 170, 170}, {85, 85, 85},  {85, 85, 255}, {85, 255, 85},  {85, 255, 255},
      {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  // First palette entry and entry count; the colour triples follow from word 2.
  display_block[0] = 0;
  display_block[1] = 16;
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) display_block[2 + 3 * i + c] = static_cast<uint16_t>(EGA[i][c] << 8);
  far_call(demo->display, PALETTE, 0, 0);

  int w = demo->width, h = demo->height;
  draw(*demo, CLEAR, {1});
  for (int i = 0; i < 16; ++i) {
    draw(*demo, COLOUR, {i});
    // Multiplying before dividing leaves no gaps when the width is not a multiple of 16. At width
    // 640, bar 1 covers x 40 to 79. Since y runs upwards, the bars stand at the bottom.
    draw(*demo, FILL_RECT, {i * w / 16, 0, (i + 1) * w / 16 - 1, 2 * demo->cell_height - 1});
  }
  draw(*demo, COLOUR, {7});
  draw(*demo, PATTERN, {0x5555});
  for (int x = 0; x <= 80; x += 10) draw(*demo, LINE, {x * demo->cell_width, 0, x * demo->cell_width, h - 1});
  for (int y = 0; y <= 25; y += 5) draw(*demo, LINE, {0, y * demo->cell_height, w - 1, y * demo->cell_height});
  // The pattern persists in the driver, so it is made solid again before the diagonals and the
  // frame.
  draw(*demo, PATTERN, {0xFFFF});
  draw(*demo, COLOUR, {15});
  draw(*demo, LINE, {0, 0, w - 1, h - 1});
  draw(*demo, LINE, {0, h - 1, w - 1, 0});
  draw(*demo, COLOUR, {14});
  for (int ring = 0; ring < 2; ++ring) {
    int x1 = ring, y1 = ring, x2 = w - 1 - ring, y2 = h - 1 - ring;
    draw(*demo, LINE, {x1, y1, x2, y1});
    draw(*demo, LINE, {x2, y1, x2, y2});
    draw(*demo, LINE, {x2, y2, x1, y2});
    draw(*demo, LINE, {x1, y2, x1, y1});
  }
}

// The cell under the pointer, drawn with XOR so a second draw removes it.
void flip_cell(const Demo& demo, int column, int row) {
  // Normal mode is restored at the end, but the colour stays 15.
  draw(demo, DRAW_MODE, {MODE_XOR});
  draw(demo, COLOUR, {15});
  draw(demo, FILL_RECT, {column * demo.cell_width, row * demo.cell_height,
                         (column + 1) * demo.cell_width - 1, (row + 1) * demo.cell_height - 1});
  draw(demo, DRAW_MODE, {MODE_NORMAL});
}

void show_text(int row, const char* text) {
  char line[81];
  // Padding to 80 columns wipes what a longer text left on the row.
  std::snprintf(line, sizeof line, "%-80.80s", text);
  video_put_text(0, row, line, 80, video_attribute(7, 0));
}

}  // namespace

int dravix_demo_run(const DravixDemoOptions& options) {
  if (options.headless || console_open() != CONSOLE_OK) console_open(CONSOLE_HEADLESS);
  Demo demo;
  demo.display = attach(options.vector, DRAVIX_EMU_DISPLAY_TABLE, display_block, sizeof display_block);
  demo.pointer = attach(options.vector, DRAVIX_EMU_POINTER_TABLE, pointer_block, sizeof pointer_block);
  // Either device alone is enough to go on; the console is closed before the message goes to
  // stderr.
  if (far_is_null(demo.display) && far_is_null(demo.pointer)) {
    console_close();
    std::fprintf(stderr, "dravdemo: no DRAVIX driver on vector %02X (set ZB_DRAVIX)\n", options.vector);
    return 1;
  }
  char text[96];
  std::snprintf(text, sizeof text, "DRAVIX demo on vector %02X: display %s, pointer %s", options.vector,
                far_is_null(demo.display) ? "absent" : "present",
                far_is_null(demo.pointer) ? "absent" : "present");
  show_text(0, text);
  show_text(1, "Esc or the right button ends");
  if (!far_is_null(demo.display)) draw_picture(&demo);
  if (options.once || far_is_null(demo.pointer)) {
    // Gives the driver a chance to write its snapshot while the finished picture is up.
    dravix_emu_wait_hook();
    console_present();
    console_close();
    return 0;
  }

  far_call(demo.pointer, POINTER_RANGE, 0, 0);
  const int32_t max_x = static_cast<int32_t>(pointer_block[2] - pointer_block[0]);
  const int32_t max_y = static_cast<int32_t>(pointer_block[3] - pointer_block[1]);
  // -1 marks that no cell is drawn yet, so the first pass has nothing to erase.
  int shown_column = -1, shown_row = -1;
  for (;;) {
    // The emulated driver pumps the console during a read and waits after repeated empty ones,
    // which is why this loop has no sleep.
    far_call(demo.pointer, POINTER_READ, 0, 0);
    auto x = static_cast<int32_t>(pointer_block[0]), y = static_cast<int32_t>(pointer_block[1]);
    uint32_t buttons = pointer_block[3];
    // The cell as the menu programs compute it.
    int column = max_x > 0 ? static_cast<int>(static_cast<float>(x) * (80.0f / max_x)) : 0;
    // With a range of 475, y = 104 gives 5.47, so row 5. A zero range would divide by zero, hence
    // the test.
    int row = max_y > 0 ? static_cast<int>(static_cast<float>(y) * (25.0f / max_y)) : 0;
    // A position equal to the range would give column 80, one past the last.
    column = column < 0 ? 0 : column > 79 ? 79 : column;
    row = row < 0 ? 0 : row > 24 ? 24 : row;
    // Redrawing only on a change matters: XOR on an unmoved cell would make it blink.
    if (!far_is_null(demo.display) && (column != shown_column || row != shown_row)) {
      if (shown_column >= 0) flip_cell(demo, shown_column, shown_row);
      flip_cell(demo, column, row);
      shown_column = column;
      shown_row = row;
    }
    std::snprintf(text, sizeof text, "pointer x %d y %d buttons %u cell %d %d", x, y, buttons, column, row);
    show_text(2, text);
    if (buttons & 2) break;
    uint16_t key = 0;
    // Other keys are taken from the queue too, so they cannot hold back a later Esc.
    if (bios_peek_key(&key)) {
      bios_read_key();
      if (key == KEY_ESC) break;
    }
  }
  console_close();
  return 0;
}
