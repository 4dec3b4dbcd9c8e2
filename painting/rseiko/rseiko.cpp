// RSEIKO: Seikosha colour dot matrix, bands of 16 dot rows sent as two
// interleaved passes of 8 (even rows, then odd rows), one colour at a time.
#include <vector>

#include "painting/printer/dither_switches.h"
#include "host/dos/dos_stream.h"
#include "painting/printer/printer_frame.h"

namespace {

constexpr int CARRIAGE_DOTS = 1958;
constexpr int BAND_ROWS = 16;

void print_usage(DosStream* out) { print_scaling_usage(out, "RSEIKO", true, ""); }

void take_switch(PrinterRun& run, const char* argument) { take_dither_switch(run, argument); }

void start(PrinterRun&) {
  printer_put(27);
  printer_put(64);
}

// Even dot rows go to the high byte of a column word, odd rows to the low
// byte, the top row of each in bit 7.
constexpr uint32_t band_row_bit(int l) { return l % 2 == 0 ? 0x8000u >> (l / 2) : 0x0080u >> (l / 2); }

void send_pass(uint32_t* const columns[3], const int counts[3], int shift) {
  static const uint8_t COLOUR_CODES[3] = {4, 1, 2};  // yellow, magenta, cyan
  for (int c = 0; c < 3; ++c) {
    if (counts[c] == 0) continue;
    const uint8_t select[] = {27, 'r', COLOUR_CODES[c], 13, 27, '*', 7};
    printer_send(select, sizeof select);
    put_word_low_first(static_cast<uint16_t>(counts[c]));
    for (int x = 0; x < counts[c]; ++x) printer_put(static_cast<uint8_t>(columns[c][x] >> shift));
  }
}

int print_page(PrinterRun& run) {
  const int width = run.header.width;
  // A painting wider than the carriage prints at 1 and is cut, as on the
  // other drivers (not an empty page).
  const int factor = printer_factor(run, CARRIAGE_DOTS, width);
  BandDither band{factor, std::min(factor * width, CARRIAGE_DOTS), 0};
  const int bands = factor * run.header.height / BAND_ROWS;
  uint32_t row_bits[BAND_ROWS];
  for (int l = 0; l < BAND_ROWS; ++l) row_bits[l] = band_row_bit(l);
  std::vector<uint32_t> store(3 * static_cast<size_t>(band.dots) + 1);
  uint32_t* const columns[3] = {store.data(), store.data() + band.dots, store.data() + 2 * band.dots};
  for (int b = 0; b < bands; ++b) {
    const int failed = dither_checkered_band(run, band, row_bits, BAND_ROWS, columns);
    if (failed != 0) return failed;
    // The trim looks at whole column words, so both passes send as many.
    int counts[3];
    for (int c = 0; c < 3; ++c) {
      int first = 0;
      counts[c] = band.dots;
      if (!trim_row(columns[c], first, counts[c], false)) counts[c] = 0;
    }
    send_pass(columns, counts, 8);
    printer_send("\x1d\x01\x1b" "3\x01\n", 6);
    send_pass(columns, counts, 0);
    printer_send("\x1d\x00\x1b" "3\x17\n", 6);
  }
  printer_send("\x1br\x00\x1b<\x1b" "2\x0c", 8);
  return 0;
}

}  // namespace

extern const PrinterDriver RSEIKO_DRIVER;
const PrinterDriver RSEIKO_DRIVER = {
    "ZEMBRIK BITMAP PRINTER (Seikosha version 5.0/881214)", print_usage, start, take_switch, print_page, false,
};
