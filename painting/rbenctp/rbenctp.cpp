// RBENCTP: Benson CTP-12, one colour at a time: every painting goes in
// three separation passes (yellow, magenta, cyan), each a full page of
// centred one-colour dot rows up to 3008 dots wide.
#include <cctype>
#include <cstring>
#include <vector>

#include "painting/printer/dither_switches.h"
#include "host/dos/dos_stream.h"
#include "painting/printer/printer_frame.h"
#include "painting/rbenctp/rbenctp_curves.h"

namespace {

constexpr int CARRIAGE_DOTS = 3008;
constexpr int CARRIAGE_BYTES = CARRIAGE_DOTS / 8;

void print_usage(DosStream* out) { print_scaling_usage(out, "RBENCTP", false, ""); }

void take_switch(PrinterRun& run, const char* argument) {
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(argument[1])));
  if (letter >= '1' && letter <= '9') run.factor = letter - '0';
  else if (letter == 'A') run.factor = 0;
}

// The separation thresholds are the transpose of the recursive matrix:
// dot column x, dot row y meets its entry [y][x].
DitherTable16 separation_matrix;

void start(PrinterRun& run) {
  const DitherTable16 m = dither_matrix16();
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) separation_matrix.t[x][y] = m.t[y][x];
  dos_fputs("The Dither Matrix:\n", run.console);
  for (int i = 0; i < 16; ++i) {
    for (int k = 0; k < 16; ++k) dos_fprintf(run.console, " %3d", separation_matrix.t[k][i]);
    dos_fputs("\n", run.console);
  }
  printer_put(27);
  printer_put('G');
}

// The pixel's level in one pass, with its cross-colour correction.
uint8_t separation_level(int pass, const uint8_t* rgb) {
  const uint8_t r = rgb[0], g = rgb[1], b = rgb[2];
  const uint8_t* ty = RBENCTP_CURVE_YELLOW;
  const uint8_t* tm = RBENCTP_CURVE_MAGENTA;
  const uint8_t* tc = RBENCTP_CURVE_CYAN;
  uint8_t v;
  if (pass == 0) {
    v = ty[255 - b];
    if (v < 128) v = static_cast<uint8_t>(v + (tc[255 - r] >> 2));
    if (v > 128 && (g != 0 || r != 0)) v = static_cast<uint8_t>(v - (ty[255 - g] >> 5) - (ty[255 - r] >> 3));
  } else if (pass == 1) {
    v = tm[255 - g];
    if (v > 128 && (b != 0 || r != 0)) v = static_cast<uint8_t>(v - (tm[255 - r] >> 2));
  } else {
    v = tc[255 - r];
    if (v > 128 && (b != 0 || g != 0)) v = static_cast<uint8_t>(v - (tc[255 - b] >> 4) - (tc[255 - g] >> 7));
  }
  return v;
}

int read_separation_row(PrinterRun& run, int pass, std::vector<uint8_t>& levels) {
  const int failed = read_index_row(run);
  if (failed != 0) return failed;
  for (size_t x = 0; x < levels.size(); ++x)
    levels[x] = separation_level(pass, run.colours.rgb + 3 * run.indices[x]);
  return 0;
}

int print_page(PrinterRun& run) {
  const int width = run.header.width;
  const int factor = printer_factor(run, CARRIAGE_DOTS, width);
  const int dots = std::min(factor * width, CARRIAGE_DOTS);
  const int rows = factor * run.header.height;
  const int start_byte = (CARRIAGE_DOTS - dots) / 2 / 8;
  // The count takes the byte after the last dot too, which lies past the
  // carriage at the full 3008 dots: the row keeps one spare empty byte.
  const int sent_bytes = start_byte + dots / 8 + 1;
  std::vector<uint8_t> row(CARRIAGE_BYTES + 1);
  std::vector<uint8_t> levels(run.indices.size());
  // Each pass reads the painting again from its first row.
  const long pixel_data = painting_file_tell(run.input);
  for (int pass = 0; pass < 3; ++pass) {
    if (pass > 0 && !painting_file_seek(run.input, pixel_data))
      return printer_fatal(run, DPI_FAIL_OPEN, "Error reading input file");
    int countdown = 0;
    for (int y = 0; y < rows; ++y) {
      std::fill(row.begin(), row.end(), 0);
      if (--countdown <= 0) {
        const int failed = read_separation_row(run, pass, levels);
        if (failed != 0) return failed;
        countdown = factor;
      }
      for (int x = 0; x < dots; ++x)
        if (separation_matrix.t[x & 15][y & 15] < levels[static_cast<size_t>(x / factor)])
          row[static_cast<size_t>(start_byte + x / 8)] |= static_cast<uint8_t>(0x80 >> (x & 7));
      printer_put(27);
      printer_put('4');
      put_word_high_first(static_cast<uint16_t>(sent_bytes));
      printer_put(129);
      printer_send(row.data(), static_cast<size_t>(sent_bytes));
    }
    printer_put(27);
    printer_put(3);
  }
  return 0;
}

}  // namespace

extern const PrinterDriver RBENCTP_DRIVER;
const PrinterDriver RBENCTP_DRIVER = {
    "ZEMBRIK BITMAP PRINTER (Benson CTP-12 version 5.0/890814)\n", print_usage, start, take_switch, print_page,
    false,
};
