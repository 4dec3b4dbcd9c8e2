// RDJ500: HP DeskJet 500C, 300 dots an inch, three planes a dot row.
#include <cmath>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <vector>

#include "dos_stream.h"
#include "printer_frame.h"

namespace {

constexpr int CARRIAGE_DOTS = 2400;
constexpr int PAGE_ROWS = 3100;
constexpr int PLANE_BYTES = 300;
constexpr int TURNED_ROWS = 5;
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

// Landscape: painting columns as dot rows, five at a time, each from the
// last painting row up. The pixel data is read again for every five.
struct TurnedRows {
  long data_start = -1;
  int next_column = 0;
  int used = TURNED_ROWS;
  std::vector<uint8_t> ink;  // TURNED_ROWS x height x 3
};

TurnedRows turned;

int next_landscape_row(PrinterRun& run, const uint8_t*& row) {
  const int height = run.header.height;
  if (turned.data_start < 0) turned.data_start = painting_file_tell(run.input);
  if (turned.used == TURNED_ROWS) {
    if (!painting_file_seek(run.input, turned.data_start))
      return printer_fatal(run, DPI_FAIL_OPEN, "Error reading input file");
    turned.ink.assign(static_cast<size_t>(TURNED_ROWS) * height * 3, 0);
    for (int r = 0, a = height - 1; r < height; ++r, --a) {
      const int failed = read_pixel_row(run);
      if (failed != 0) return failed;
      for (int k = 0; k < TURNED_ROWS; ++k) {
        const size_t column = static_cast<size_t>(turned.next_column + k);
        if (column >= run.indices.size()) break;
        std::memcpy(&turned.ink[(static_cast<size_t>(k) * height + a) * 3], &run.ink[column * 3], 3);
      }
    }
    turned.next_column += TURNED_ROWS;
    turned.used = 0;
  }
  row = turned.ink.data() + static_cast<size_t>(turned.used++) * height * 3;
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
