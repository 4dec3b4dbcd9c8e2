// RDJ500: HP DeskJet 500C, 300 dots an inch, three planes a dot row.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <vector>

#include "host/dos/dos_stream.h"
#include "painting/printer/printer_frame.h"

namespace {

constexpr int CARRIAGE_DOTS = 2400;
constexpr int PAGE_ROWS = 3100;
constexpr int PLANE_BYTES = 300;
constexpr double DEFAULT_GAMMA = 2.0;
constexpr double DEFAULT_INK = 0.5;

struct Rdj500Settings {
  bool landscape = false;
  double gamma = DEFAULT_GAMMA;
  double ink = DEFAULT_INK;
  bool curve_built = false;
  uint16_t curve[256];
  uint16_t thresholds[16][16];
};
Rdj500Settings settings;

void print_usage(DosStream* out) {
  dos_fputs("\nUSAGE: RDJ500 [options] filename [[options] filename]...\n\n"
            "filenames may include an extension, or they will default to .DPI\n\n"
            "Option switches:\n\n"
            "  -1 to -9: force scaling from 1X to 9X\n\n"
            "  -L: print in landscape orientation\n"
            "  -P: print in portrait orientation (default)\n\n",
            out);
  dos_fprintf(out, "  -Gnumber: set gamma compensation to 'number' (default %1.1f)\n\n", DEFAULT_GAMMA);
  dos_fprintf(out, "  -Inumber: ink saturation limited to 'number' (default %1.1f)\n\n", DEFAULT_INK);
}

void start(PrinterRun&) {
  const DitherTable16 matrix = dither_matrix16();
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) settings.thresholds[x][y] = matrix.t[x][y];
}

void take_switch(PrinterRun& run, const char* argument) {
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(argument[1])));
  if (letter >= '1' && letter <= '9') run.factor = letter - '0';
  else if (letter == 'A') run.factor = 0;
  else if (letter == 'G') settings.gamma = std::atof(argument + 2);
  else if (letter == 'I') {
    settings.ink = std::atof(argument + 2);
    if (settings.ink == 0) settings.ink = 0.8;
  } else if (letter == 'L') settings.landscape = true;
  else if (letter == 'P') settings.landscape = false;
  else if (letter == 'S') run.swap = true;
}

// Built once, with the gamma and ink in force at the first pixel.
const uint16_t* ink_curve() {
  if (!settings.curve_built) {
    const double step = 1.0 / 255;
    for (int i = 0; i < 256; ++i) {
      const double level = std::pow(i * step, settings.gamma) * settings.ink * 255 + 0.5;
      // Any gamma or ink the switches give: a negative or undefined level
      // inks nothing, one past 16 bits inks everything.
      settings.curve[i] = !(level > 0) ? 0 : level >= 65535 ? 65535 : static_cast<uint16_t>(level);
    }
    settings.curve_built = true;
  }
  return settings.curve;
}

// Landscape: painting columns as dot rows, each from the last painting row
// up. The painting is read once, at the first turned row, keeping of each
// column the colour indexes the page prints: the turned rows the page
// takes (one a painting column, while there are columns) and of each its
// first pixels, as far as the printed width reaches. A turned row gets its
// ink levels when it is taken.
struct TurnedRows {
  bool read = false;
  int next = 0;
  size_t rows_wanted = 0;  // turned rows the page takes
  size_t length = 0;       // pixels kept of each turned row
  size_t columns = 0;      // turned rows kept
  std::vector<uint8_t> index;   // columns x length colour indexes
  std::vector<uint8_t> ink;     // the turned row taken last, 3 levels a pixel
  std::vector<uint8_t> no_ink;  // a turned row past the painting's columns
  uint8_t ink_of[256][3];       // levels of each index, with the swap
};

TurnedRows turned;

// Rows are taken in blocks and each block turned a few columns at a time,
// so that both sides of the copy stay in the cache.
constexpr int TURN_BLOCK_ROWS = 64;
constexpr size_t COLUMN_TILE = 64;

int read_turned_rows(PrinterRun& run) {
  const int height = run.header.height;
  turned.columns = std::min(run.indices.size(), turned.rows_wanted);
  turned.length = std::min(turned.length, static_cast<size_t>(height));
  turned.index.assign(turned.columns * turned.length, 0);
  turned.ink.assign(turned.length * 3, 0);
  turned.no_ink.assign(turned.length * 3, 0);
  for (unsigned i = 0; i < 256; ++i) {
    unsigned index = i;
    if (run.swap && (index == 0 || index == 7)) index ^= 7;
    for (int c = 0; c < 3; ++c) turned.ink_of[i][c] = static_cast<uint8_t>(255 - run.colours.rgb[3 * index + c]);
  }
  const size_t row_bytes = turned.columns;
  const size_t length = turned.length;
  std::vector<uint8_t> block(static_cast<size_t>(TURN_BLOCK_ROWS) * row_bytes);
  for (int r = 0; r < height;) {
    // Rows r .. r + n - 1 are the turned rows' pixels a_low + n - 1 down to a_low.
    int n = 0;
    for (; n < TURN_BLOCK_ROWS && r < height; ++n, ++r) {
      const int failed = read_index_row(run);
      if (failed != 0) return failed;
      if (row_bytes > 0) std::memcpy(&block[static_cast<size_t>(n) * row_bytes], run.indices.data(), row_bytes);
    }
    const size_t a_low = static_cast<size_t>(height - r);
    if (a_low >= length) continue;
    const int kept = static_cast<int>(std::min<size_t>(static_cast<size_t>(n), length - a_low));
    for (size_t k0 = 0; k0 < turned.columns; k0 += COLUMN_TILE) {
      const size_t k_end = std::min(turned.columns, k0 + COLUMN_TILE);
      for (size_t k = k0; k < k_end; ++k) {
        uint8_t* to = turned.index.data() + k * length + a_low;
        const uint8_t* from = block.data() + static_cast<size_t>(n - 1) * row_bytes + k;
        for (int j = 0; j < kept; ++j, from -= row_bytes) to[j] = *from;
      }
    }
  }
  turned.read = true;
  return 0;
}

int next_landscape_row(PrinterRun& run, const uint8_t*& row) {
  if (!turned.read) {
    const int failed = read_turned_rows(run);
    if (failed != 0) return failed;
  }
  const size_t k = static_cast<size_t>(turned.next++);
  if (k >= turned.columns) {
    row = turned.no_ink.data();
    return 0;
  }
  const uint8_t* index = turned.index.data() + k * turned.length;
  uint8_t* ink = turned.ink.data();
  for (size_t a = 0; a < turned.length; ++a, ink += 3) std::memcpy(ink, turned.ink_of[index[a]], 3);
  row = turned.ink.data();
  return 0;
}

// A last byte that holds only some dots is sent like the others.
void send_planes(const uint8_t* const planes[3], int plane_bytes) {
  for (int c = 0; c < 3; ++c) {
    send_escape(c < 2 ? "*b300V" : "*b300W");
    printer_send(planes[c], static_cast<size_t>(plane_bytes));
  }
}

int print_page(PrinterRun& run) {
  const BitmapHeader& h = run.header;
  for (const char* text : {"E", "&l0O", "&l0L", "*rbC", "*r3U", "*t300R", "*o1D", "*o0Q", "*r2Q"})
    send_escape(text);
  int factor;
  const float ratio = static_cast<float>(h.height) / static_cast<float>(h.width == 0 ? 1 : h.width);
  if (!settings.landscape)
    factor = ratio >= 31.0f / 24 ? printer_factor(run, PAGE_ROWS, h.height)
                                 : printer_factor(run, CARRIAGE_DOTS, h.width);
  else
    factor = ratio >= 24.0f / 31 ? printer_factor(run, CARRIAGE_DOTS, h.height)
                                 : printer_factor(run, PAGE_ROWS, h.width);
  const int across = settings.landscape ? h.height : h.width;
  const int down = settings.landscape ? h.width : h.height;
  const int dots = std::min(factor * across, CARRIAGE_DOTS);
  const int rows = std::min(factor * down, PAGE_ROWS);
  send_escape("*r0A");
  send_escape("*b0M");

  // The curve is made at the first dot a run converts: a page without
  // dots leaves it to the next painting's switches.
  const uint16_t* curve = dots > 0 && rows > 0 ? ink_curve() : settings.curve;
  DitherPage page{factor, dots, rows, PLANE_BYTES, 16, &settings.thresholds[0][0], curve};
  turned = TurnedRows{};
  if (factor > 0) {
    turned.rows_wanted = static_cast<size_t>((rows + factor - 1) / factor);
    turned.length = static_cast<size_t>((std::min(dots, 8 * PLANE_BYTES) + factor - 1) / factor);
  }
  const int failed = print_dithered_page(run, page, settings.landscape ? next_landscape_row : fetch_next_pixel_row,
                                         send_planes);
  if (failed != 0) return failed;
  send_escape("*rB");
  printer_put(12);
  return 0;
}

}  // namespace

extern const PrinterDriver RDJ500_DRIVER;
const PrinterDriver RDJ500_DRIVER = {
    "ZEMBRIK BITMAP PRINTER (HP DeskJet 500C version 8.0/920303)\n",
    print_usage, start, take_switch, print_page, true,
};
