// RJDL: JDL colour printer, bands of 24 dot rows; each colour goes as one
// positioned run of 3-byte columns between its first and last inked column.
#include <vector>

#include "painting/printer/dither_switches.h"
#include "host/dos/dos_stream.h"
#include "painting/printer/printer_frame.h"

namespace {

constexpr int CARRIAGE_DOTS = 2880;
constexpr int NARROW_CARRIAGE_DOTS = 2448;
constexpr int BAND_ROWS = 24;

void print_usage(DosStream* out) { print_scaling_usage(out, "RJDL", true, ""); }

void take_switch(PrinterRun& run, const char* argument) { take_dither_switch(run, argument); }

void start(PrinterRun&) {
  printer_put(27);
  printer_put('\\');
}

int print_page(PrinterRun& run) {
  const int width = run.header.width;
  // Automatic scaling fits the narrow carriage; a wider painting prints at
  // 1 and is cut (not an empty page).
  const int factor = printer_factor(run, NARROW_CARRIAGE_DOTS, width);
  BandDither band{factor, std::min(factor * width, CARRIAGE_DOTS), 0};
  const int bands = factor * run.header.height / BAND_ROWS;
  printer_put(27);
  printer_put(band.dots > NARROW_CARRIAGE_DOTS ? ')' : '(');
  uint32_t row_bits[BAND_ROWS];
  for (int l = 0; l < BAND_ROWS; ++l) row_bits[l] = 1u << (23 - l);
  std::vector<uint32_t> store(3 * static_cast<size_t>(band.dots) + 1);
  uint32_t* const columns[3] = {store.data(), store.data() + band.dots, store.data() + 2 * band.dots};
  // Yellow, cyan, magenta, in the order the printer lays them down.
  static const int SEND_ORDER[3] = {0, 2, 1};
  static const uint8_t COLOUR_CODES[3] = {8, 4, 2};
  for (int b = 0; b < bands; ++b) {
    const int failed = dither_checkered_band(run, band, row_bits, BAND_ROWS, columns);
    if (failed != 0) return failed;
    for (int k = 0; k < 3; ++k) {
      const uint32_t* colour = columns[SEND_ORDER[k]];
      int first = 0;
      int count = band.dots;
      if (!trim_row(colour, first, count, true)) continue;
      printer_put(27);
      printer_put('r');
      printer_put(COLOUR_CODES[k]);
      printer_put(27);
      printer_put('$');
      put_word_high_first(static_cast<uint16_t>(2 * first));
      printer_put(27);
      printer_put('H');
      put_word_low_first(static_cast<uint16_t>(count));
      for (int x = first; x < first + count; ++x) {
        printer_put(static_cast<uint8_t>(colour[x] >> 16));
        printer_put(static_cast<uint8_t>(colour[x] >> 8));
        printer_put(static_cast<uint8_t>(colour[x]));
      }
    }
    printer_put(27);
    printer_put('v');
  }
  printer_send("\x1br\x01\x1b$\x00\x00\x0c", 8);
  return 0;
}

}  // namespace

extern const PrinterDriver RJDL_DRIVER;
const PrinterDriver RJDL_DRIVER = {
    "ZEMBRIK BITMAP PRINTER (JDL version 5.0/881214)\n", print_usage, start, take_switch, print_page, false,
};
