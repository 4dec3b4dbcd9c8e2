// The frame every printer driver shares: command line, painting opening
// and header, row reading, the buffered printer port, dithering tables and
// the fatal exit.
#pragma once
#include <cstdint>
#include <vector>

#include "painting/dpi/dpi.h"

struct DosStream;
struct PrinterRun;

struct PrinterDriver {
  const char* banner;
  void (*print_usage)(DosStream* console);
  void (*start)(PrinterRun& run);                      // sent once before the arguments; may be null
  void (*take_switch)(PrinterRun& run, const char* argument);
  int (*print_page)(PrinterRun& run);                  // 0, or the fatal exit's code
  bool width_line_names_layout;                        // "Multibit"/"Multiplane" after the sizes
};

struct PrinterRun {
  const PrinterDriver* driver = nullptr;
  DosStream* console = nullptr;
  PaintingFile input;
  BitmapHeader header;
  ColourTable colours;
  PaintingRows rows;
  std::vector<uint8_t> indices;  // colour index of each pixel of the current row
  std::vector<uint8_t> ink;      // cyan, magenta, yellow levels of each pixel
  int factor = 0;                // 0 automatic, 1 to 9 forced
  bool swap = false;             // exchange colour indexes 0 and 7
};

int printer_driver_main(const PrinterDriver& driver, int argc, char** argv);

// Printer port: every byte goes through one buffer to the host printer sink.
void printer_put(uint8_t byte);
void printer_send(const void* data, size_t count);
void send_escape(const char* text);  // ESC and the text
void printer_sendf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void put_word_high_first(uint16_t value);
void put_word_low_first(uint16_t value);
void printer_port_flush();

// The drivers' one error exit: closes the painting, prints "ERROR: ..",
// flushes what was sent. Returns the program's exit code.
int printer_fatal(PrinterRun& run, int failure_class, const char* message);

// Reads the next painting row into `indices` and, for read_pixel_row, its
// ink levels (with the swap). 0, or the fatal exit's code.
int read_pixel_row(PrinterRun& run);
int read_index_row(PrinterRun& run);
// The factor a driver uses: forced, or `fit` / size (1 when that is 0),
// reported as "autoscaling factor:%d".
int printer_factor(PrinterRun& run, int fit, int size);

// Threshold tables, looked up [x mod n][y mod n].
struct DitherTable16 {
  uint8_t t[16][16];
};
DitherTable16 dither_matrix16();
extern const uint16_t DITHER8_DISPERSED[8][8];
extern const uint16_t DITHER8_DISPERSED_SHIFTED[8][8];
extern const uint16_t DITHER8_CHECKERED[8][8];

// A page of ordered-dithered dot rows, each sent as three planes (cyan,
// magenta, yellow) of `plane_bytes` bytes, inverted for the printers that
// take red, green and blue. Dot x of pixel x / factor, first dot in bit 7.
using InkRowFetch = int (*)(PrinterRun& run, const uint8_t*& ink_row);
using InvertedPlanesSend = void (*)(const uint8_t* const planes[3], int plane_bytes);
struct DitherPage {
  int factor;
  int dots;         // printed width, already cut to the carriage
  int rows;         // dot rows
  int plane_bytes;  // bytes sent a plane, padded with 255 (no dots)
  int table_size;   // 8 or 16
  const uint16_t* thresholds;  // table_size x table_size, [x][y]
  const uint16_t* level_map;   // 256 entries, or null
};
int print_dithered_page(PrinterRun& run, const DitherPage& page, InkRowFetch fetch, InvertedPlanesSend send);
// The plain fetch: the next painting row's ink levels.
int fetch_next_pixel_row(PrinterRun& run, const uint8_t*& ink_row);

// Bands of the serial printers: each dot row of a band sets its bit in one
// column value per dot column and colour (yellow, magenta, cyan) where the
// checkered table's threshold lies below the colour's level.
struct BandDither {
  int factor;
  int dots;       // printed width, already cut to the carriage
  int countdown;  // dot rows left of the current painting row; 0 at the start
};
int dither_checkered_band(PrinterRun& run, BandDither& band, const uint32_t* row_bits, int band_rows,
                          uint32_t* const columns[3]);
// The columns worth sending: `count` lowered past the empty columns at the
// end and, with `skip_leading`, `first` moved past those at the start.
// False when every column is empty.
bool trim_row(const uint32_t* columns, int& first, int& count, bool skip_leading);
