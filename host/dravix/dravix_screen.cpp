// The emulated display's framebuffer: colour indices with row 0 at the
// bottom, drawn in normal, XOR or dimmed mode, and its row transfers.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/dravix/internal/dravix_internal.h"

namespace {

// The 16 colours of an EGA, then a 6 x 6 x 6 cube and a grey ramp.
const uint8_t EGA_COLOURS[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};

// Keeps a framebuffer of one byte per pixel, whatever the colour depth, and draws into it. Lines
// and filled rectangles go through dravix_plot, which applies the pen's window, the colour mask
// and the draw mode; clearing and row transfers bypass the pen. Drawing raises the screen's
// generation, which a viewer can compare with the number it last showed. dravix_screen_init must
// come first, since dravix_pen_init takes its defaults from the screen's size and depth.
void default_palette(uint8_t palette[256][3]) {
  for (int i = 0; i < 16; ++i) std::memcpy(palette[i], EGA_COLOURS[i], 3);
  for (int i = 16; i < 232; ++i) {
    // Index 100 gives n = 84, so red 2, green 2 and blue 0 in steps of 51: the colour 102, 102, 0.
    int n = i - 16;
    palette[i][0] = static_cast<uint8_t>(n / 36 * 51);
    palette[i][1] = static_cast<uint8_t>(n / 6 % 6 * 51);
    palette[i][2] = static_cast<uint8_t>(n % 6 * 51);
  }
  for (int i = 232; i < 256; ++i) {
    // Runs from 8 to 238; black and white are already in the cube.
    auto grey = static_cast<uint8_t>(8 + (i - 232) * 10);
    palette[i][0] = palette[i][1] = palette[i][2] = grey;
  }
}

bool inside_window(const DravixPen& pen, int x, int y) {
  return x >= pen.window_x1 && x <= pen.window_x2 && y >= pen.window_y1 && y <= pen.window_y2;
}

// The bits of one pixel in a row buffer: the whole index when packed, one
// bit of it for a plane.
unsigned buffer_bits(const DravixScreen& screen) { return screen.packed ? screen.bits_per_pixel : 1; }

}  // namespace

void dravix_screen_init(DravixScreen* screen, uint16_t width, uint16_t height, uint8_t bits,
                        bool packed) {
  screen->width = width;
  screen->height = height;
  screen->bits_per_pixel = bits;
  screen->packed = packed;
  // The cast comes before the multiplication, which in int could overflow for large 16-bit sizes.
  screen->pixels.assign(static_cast<size_t>(width) * height, 0);
  default_palette(screen->palette);
  // Counted on, not reset, so a viewer that showed the previous contents sees a new number.
  ++screen->generation;
}

void dravix_pen_init(DravixPen* pen, const DravixScreen& screen) {
  *pen = DravixPen{};
  // The highest index of the depth: 15 at 4 bits per pixel.
  pen->colour = dravix_colour_mask(screen);
  pen->window_x2 = screen.width - 1;
  pen->window_y2 = screen.height - 1;
}

uint8_t dravix_colour_mask(const DravixScreen& screen) {
  return static_cast<uint8_t>((1u << screen.bits_per_pixel) - 1);
}

void dravix_plot(DravixScreen* screen, const DravixPen& pen, int x, int y, uint8_t colour) {
  // The pen's window may reach beyond the framebuffer, so both limits are tested before the pixel
  // is indexed.
  if (!inside_window(pen, x, y) || x < 0 || y < 0 || x >= screen->width || y >= screen->height)
    return;
  uint8_t& pixel = screen->pixels[static_cast<size_t>(y) * screen->width + x];
  colour &= dravix_colour_mask(*screen);
  switch (pen.draw_mode) {
    case PEN_MODE_XOR:
      pixel ^= colour;
      break;
    case PEN_MODE_DIMMED:
      // Every other pixel in a checkerboard: what shows through is greyed.
      if (((x + y) & 1) == 0) pixel = colour;
      break;
    default:
      pixel = colour;
      break;
  }
  ++screen->generation;
}

void dravix_fill(DravixScreen* screen, const DravixPen& pen, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Clipping first keeps the loops to visible pixels. An area wholly outside ends with x1 > x2 or
  // y1 > y2, so nothing is drawn.
  x1 = std::max({x1, pen.window_x1, 0});
  y1 = std::max({y1, pen.window_y1, 0});
  x2 = std::min({x2, pen.window_x2, screen->width - 1});
  y2 = std::min({y2, pen.window_y2, screen->height - 1});
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) dravix_plot(screen, pen, x, y, pen.colour);
}

void dravix_line(DravixScreen* screen, const DravixPen& pen, int x1, int y1, int x2, int y2) {
  // Bresenham, both ends included, each pixel once (so XOR lines undo).
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  // From (0,0) to (3,1), dx is 3, dy is -1 and error starts at 2. The first step moves x alone,
  // the second moves x and y, the third x alone, so the pixels are (0,0), (1,0), (2,1) and (3,1).
  int error = dx + dy;
  // Counts pixels outside the window too, so clipping does not shift the pattern. With 0xF0F0 four
  // pixels are drawn, then four skipped.
  unsigned step = 0;
  for (;;) {
    // The pattern runs from its top bit, one bit a pixel.
    if (pen.line_pattern & (0x8000u >> (step++ & 15))) dravix_plot(screen, pen, x1, y1, pen.colour);
    if (x1 == x2 && y1 == y2) break;
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x1 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y1 += sy;
    }
  }
}

void dravix_clear(DravixScreen* screen, uint8_t colour) {
  std::fill(screen->pixels.begin(), screen->pixels.end(),
            static_cast<uint8_t>(colour & dravix_colour_mask(*screen)));
  ++screen->generation;
}

size_t dravix_row_bytes(const DravixScreen& screen, int x1, int x2) {
  if (x2 < x1) return 0;
  // 640 pixels take 320 bytes packed at 4 bits, but 80 for one plane; a partial last byte is
  // rounded up.
  return (static_cast<size_t>(x2 - x1 + 1) * buffer_bits(screen) + 7) / 8;
}

void dravix_read_row(const DravixScreen& screen, int x1, int x2, int y, unsigned plane,
                     uint8_t* buffer, size_t capacity) {
  size_t bytes = std::min(dravix_row_bytes(screen, x1, x2), capacity);
  // Cleared before the checks below, so rows and pixels off the screen read as 0.
  std::memset(buffer, 0, bytes);
  if (y < 0 || y >= screen.height) return;
  if (!screen.packed && plane >= screen.bits_per_pixel) return;   // no such plane: reads as 0
  unsigned bits = buffer_bits(screen);
  unsigned mask = (1u << bits) - 1;
  const uint8_t* row = &screen.pixels[static_cast<size_t>(y) * screen.width];
  for (int x = std::max(x1, 0); x <= x2 && x < screen.width; ++x) {
    // Positions count from x1 even when it is negative: with x1 = -3, pixel 0 of a plane lands in
    // bit 3. Pixels fill a byte from its low bits.
    size_t bit = static_cast<size_t>(x - x1) * bits;
    if (bit / 8 >= bytes) break;
    unsigned value = screen.packed ? row[x] : (row[x] >> plane) & 1u;
    buffer[bit / 8] |= static_cast<uint8_t>((value & mask) << (bit % 8));
  }
}

void dravix_write_row(DravixScreen* screen, int x1, int x2, int y, unsigned plane,
                      const uint8_t* buffer, size_t capacity) {
  size_t bytes = std::min(dravix_row_bytes(*screen, x1, x2), capacity);
  if (y < 0 || y >= screen->height) return;
  if (!screen->packed && plane >= screen->bits_per_pixel) return;
  unsigned bits = buffer_bits(*screen);
  unsigned mask = (1u << bits) - 1;
  uint8_t* row = &screen->pixels[static_cast<size_t>(y) * screen->width];
  for (int x = std::max(x1, 0); x <= x2 && x < screen->width; ++x) {
    size_t bit = static_cast<size_t>(x - x1) * bits;
    if (bit / 8 >= bytes) break;
    unsigned value = (buffer[bit / 8] >> (bit % 8)) & mask;
    // Packed data replaces the whole index. A plane changes one bit: with index 5, a 1 written to
    // plane 1 gives 7 and leaves the other planes alone.
    if (screen->packed)
      row[x] = static_cast<uint8_t>(value);
    else
      row[x] = static_cast<uint8_t>((row[x] & ~(1u << plane)) | value << plane);
  }
  ++screen->generation;
}
