/*
 * Runs a printer driver over the command line and gives it row reading, dithering and buffered
 * output. printer_driver_main applies switches and prints paintings in argument order;
 * print_painting opens one, reads header, colour table and body start in that order, sizes the row
 * buffers and calls the driver's print_page. That function pulls rows through read_index_row or
 * read_pixel_row, turns them into dots and sends bytes to the port buffer. A non-zero code from
 * any of these steps ends the run, while a refused write is only remembered and reported at the
 * end.
 */
#include "painting/printer/printer_frame.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/dos/dos_path.h"
#include "host/dos/dos_printer.h"
#include "host/dos/dos_stream.h"

namespace {

constexpr size_t PORT_BUFFER_BYTES = 1 << 16;
uint8_t port_buffer[PORT_BUFFER_BYTES];
// Bytes held in port_buffer and not yet sent; shared by all the port functions and at most
// PORT_BUFFER_BYTES.
size_t port_used = 0;
bool port_failed = false;  // a write to the printer sink was refused

void send_port_buffer() {
  if (port_used > 0 && !printer_write(port_buffer, port_used)) port_failed = true;
  // Emptied even after a refused write: those bytes are dropped, so that later ones still have
  // room and the page can go on.
  port_used = 0;
}

}  // namespace

void printer_port_flush() {
  send_port_buffer();
  if (!printer_flush()) port_failed = true;
}

void printer_put(uint8_t byte) {
  // A full buffer is sent only when another byte arrives, which leaves room for the store below.
  if (port_used == PORT_BUFFER_BYTES) send_port_buffer();
  port_buffer[port_used++] = byte;
}

void printer_send(const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    if (port_used == PORT_BUFFER_BYTES) send_port_buffer();
    // Fills what room is left and goes round again: 70000 bytes into an empty buffer go as 65536
    // and then 4464.
    const size_t step = std::min(count, PORT_BUFFER_BYTES - port_used);
    std::memcpy(port_buffer + port_used, bytes, step);
    port_used += step;
    bytes += step;
    count -= step;
  }
}

void send_escape(const char* text) {
  printer_put(27);
  printer_send(text, std::strlen(text));
}

void printer_sendf(const char* format, ...) {
  char text[64];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have, not what fitted. A result of 80
  // characters is cut, and the 63 that were stored are sent without the terminator.
  if (length > 0) printer_send(text, std::min(static_cast<size_t>(length), sizeof text - 1));
}

// 0x1234 goes out as 0x12, then 0x34.
void put_word_high_first(uint16_t value) {
  printer_put(static_cast<uint8_t>(value >> 8));
  printer_put(static_cast<uint8_t>(value));
}

void put_word_low_first(uint16_t value) {
  printer_put(static_cast<uint8_t>(value));
  printer_put(static_cast<uint8_t>(value >> 8));
}

// What the driver had already buffered is sent before the message appears. A null message gives 0,
// which callers take as success.
int printer_fatal(PrinterRun& run, int failure_class, const char* message) {
  if (failure_class != 0) painting_file_close(run.input);
  printer_port_flush();
  if (message == nullptr) return 0;
  dos_fprintf(run.console, "ERROR: %s\n", message);
  return -1;
}

int read_index_row(PrinterRun& run) {
  const DpiRowResult result = painting_rows_read(run.rows, run.input);
  if (result == DPI_ROW_BAD_RUN) return printer_fatal(run, DPI_FAIL_BODY, "Bad run/dump count");
  // A painting that ends early is an error, not a page of stale rows.
  if (result == DPI_ROW_SHORT) return printer_fatal(run, DPI_FAIL_OPEN, "Error reading input file");
  // A painting of width 0 has no indices to unpack, though its records are still read.
  if (!run.indices.empty()) painting_rows_indices(run.rows, run.indices.data());
  return 0;
}

int read_pixel_row(PrinterRun& run) {
  const int failed = read_index_row(run);
  if (failed != 0) return failed;
  uint8_t* ink = run.ink.data();
  const size_t pixels = run.indices.size();
  for (size_t x = 0; x < pixels; ++x) {
    unsigned index = run.indices[x];
    // XOR with 7 turns 0 into 7 and 7 into 0; the test keeps the other indexes as they are.
    if (run.swap && (index == 0 || index == 7)) index ^= 7;
    const uint8_t* rgb = run.colours.rgb + 3 * index;
    // Ink is the complement of light: a red level of 255 needs no cyan, a red level of 0 needs
    // 255. The order cyan, magenta, yellow follows from red, green, blue.
    ink[0] = static_cast<uint8_t>(255 - rgb[0]);
    ink[1] = static_cast<uint8_t>(255 - rgb[1]);
    ink[2] = static_cast<uint8_t>(255 - rgb[2]);
    ink += 3;
  }
  return 0;
}

int printer_factor(PrinterRun& run, int fit, int size) {
  if (run.factor != 0) return run.factor;
  // Whole division: a fit of 960 over a size of 320 gives 3. A size of 1200 gives 0, raised to 1,
  // so the driver has to cut what runs past the paper.
  int factor = size > 0 ? fit / size : 1;
  if (factor == 0) factor = 1;
  dos_fprintf(run.console, "autoscaling factor:%d\n", factor);
  return factor;
}

namespace {

bool open_named(PaintingFile& file, const std::string& argument) {
  // The name as typed wins; the extension is added only when that cannot be opened.
  return painting_file_open(file, dos_command_line_name(argument)) ||
         painting_file_open(file, dos_command_line_name(argument + ".dpi"));
}

int print_painting(PrinterRun& run, const char* argument) {
  dos_fprintf(run.console, "Now printing: %s\n", argument);
  if (!open_named(run.input, argument)) return printer_fatal(run, DPI_FAIL_OPEN, "Error reading input file");
  DpiError error;
  uint32_t cmap_length = 0;
  if (dpi_read_bitmap_header(run.input, run.header, error) != 0 ||
      dpi_check_compression(run.header, error) != 0 || dpi_check_depth(run.header, error) != 0)
    return printer_fatal(run, error.failure_class, error.message);
  const BitmapHeader& h = run.header;
  if (run.driver->width_line_names_layout)
    dos_fprintf(run.console, "Width:%d Height:%d Colors:%d %s\n", h.width, h.height, 1 << h.planes,
                h.multibit != 0 ? "Multibit" : "Multiplane");
  else
    dos_fprintf(run.console, "Width:%d Height:%d Colors:%d\n", h.width, h.height, 1 << h.planes);
  if (dpi_read_colour_table(run.input, run.colours, cmap_length, error) != 0 ||
      dpi_read_body_start(run.input, error) != 0)
    return printer_fatal(run, error.failure_class, error.message);
  // Row buffers are sized from the painting.
  painting_rows_start(run.rows, h);
  if (run.rows.planes.empty()) run.rows.planes.resize(1);  // width 0: empty records still need a buffer
  // Counted from the row's bytes rather than the width, so the padding pixels of the last byte
  // also have a place when a row is unpacked. Drivers must cut to the header's width themselves.
  run.indices.assign(run.rows.row_bytes * static_cast<size_t>(dpi_pixels_per_byte(h)), 0);
  run.ink.assign(3 * run.indices.size(), 0);
  const int result = run.driver->print_page(run);
  if (result != 0) return result;
  painting_file_close(run.input);
  return 0;
}

}  // namespace

int printer_driver_main(const PrinterDriver& driver, int argc, char** argv) {
  PrinterRun run;
  run.driver = &driver;
  run.console = dos_stdout();
  dos_fputs(driver.banner, run.console);
  int exit_code = 0;
  if (argc < 2) {
    driver.print_usage(run.console);
  } else {
    if (driver.start != nullptr) driver.start(run);
    bool named = false;
    // Settings stay in the run from one argument to the next, so a switch acts on the paintings
    // after it: with the shared switches, "-2 a -3 b" prints a at 2 and b at 3.
    for (int i = 1; i < argc && exit_code == 0; ++i) {
      if (argv[i][0] == '-') {
        driver.take_switch(run, argv[i]);
      } else {
        named = true;
        exit_code = print_painting(run, argv[i]);
      }
    }
    // Switches alone print nothing: not even the printer's initialisation
    // reaches the sink (which may be a print job of its own).
    if (named) printer_port_flush();
    else port_used = 0;
    // Closing hands the job over; a printer program that fails it is heard.
    if (!printer_close()) port_failed = true;
    // The run goes on past a printer that refuses output, but never ends
    // as if it had printed.
    if (port_failed && exit_code == 0) {
      dos_fputs("ERROR: Error writing to the printer\n", run.console);
      exit_code = -1;
    }
  }
  dos_fflush(run.console);
  return exit_code;
}

// Builds a 16 x 16 ordered-dither table by doubling a square four times. Each value v becomes 4v,
// 4v+1, 4v+2 and 4v+3 in the four quadrants: the first pass gives 0 and 2 in the top row, 3 and 1
// below. After the pass with a = 8 every value from 0 to 255 occurs once, which just fits a byte.
DitherTable16 dither_matrix16() {
  DitherTable16 m{};
  for (int a = 1; a < 16; a *= 2)
    for (int r = a - 1; r >= 0; --r)
      for (int c = a - 1; c >= 0; --c) {
        // Read before its cell is overwritten; the three other cells lie outside the square still
        // being read.
        const int v = m.t[r][c];
        m.t[r][c] = static_cast<uint8_t>(4 * v);
        m.t[r + a][c + a] = static_cast<uint8_t>(4 * v + 1);
        m.t[r][c + a] = static_cast<uint8_t>(4 * v + 2);
        m.t[r + a][c] = static_cast<uint8_t>(4 * v + 3);
      }
  return m;
}

// A dot prints where the threshold is below the level. These run from 2 to 254, so level 0 prints
// nothing and 255 prints every dot.
const uint16_t DITHER8_DISPERSED[8][8] = {
    {2, 34, 146, 178, 14, 46, 158, 190},     {66, 98, 210, 242, 78, 110, 222, 254},
    {130, 162, 18, 50, 142, 174, 30, 62},    {194, 226, 82, 114, 206, 238, 94, 126},
    {10, 42, 154, 186, 6, 38, 150, 182},     {74, 106, 218, 250, 70, 102, 214, 246},
    {138, 170, 26, 58, 134, 166, 22, 54},    {202, 234, 90, 122, 198, 230, 86, 118},
};

// The dispersed table moved down and right by one cell, wrapping round.
const uint16_t DITHER8_DISPERSED_SHIFTED[8][8] = {
    {118, 202, 234, 90, 122, 198, 230, 86},  {190, 2, 34, 146, 178, 14, 46, 158},
    {254, 66, 98, 210, 242, 78, 110, 222},   {62, 130, 162, 18, 50, 142, 174, 30},
    {126, 194, 226, 82, 114, 206, 238, 94},  {182, 10, 42, 154, 186, 6, 38, 150},
    {246, 74, 106, 218, 250, 70, 102, 214},  {54, 138, 170, 26, 58, 134, 166, 22},
};

// No 8-bit level reaches 999, so those cells stay blank: even full ink covers only every other
// dot, in a checkerboard.
const uint16_t DITHER8_CHECKERED[8][8] = {
    {4, 999, 68, 999, 28, 999, 84, 999},     {999, 132, 999, 196, 999, 148, 999, 212},
    {100, 999, 36, 999, 116, 999, 52, 999},  {999, 228, 999, 164, 999, 244, 999, 180},
    {20, 999, 92, 999, 12, 999, 76, 999},    {999, 156, 999, 220, 999, 140, 999, 204},
    {124, 999, 60, 999, 108, 999, 44, 999},  {999, 252, 999, 188, 999, 236, 999, 172},
};

// The pointer leads into the run's own ink buffer, which the next read overwrites.
int fetch_next_pixel_row(PrinterRun& run, const uint8_t*& ink_row) {
  const int failed = read_pixel_row(run);
  ink_row = run.ink.data();
  return failed;
}

// Enlarges each painting row by the factor both ways, compares its levels with the thresholds and
// sends every dot row as three planes. The factor must be at least 1 and the table size a power of
// two. The fetch decides what ink a row has, and its failure code ends the page at once.
int print_dithered_page(PrinterRun& run, const DitherPage& page, InkRowFetch fetch, InvertedPlanesSend send) {
  const size_t plane_bytes = static_cast<size_t>(page.plane_bytes);
  // Cut to what a plane holds, so the bytes written below stay inside it.
  const size_t dots = std::min(static_cast<size_t>(page.dots), 8 * plane_bytes);
  // Rounded up to whole bytes: 100 dots take 13 bytes, and the last 4 columns keep level 0.
  const size_t used_bytes = (dots + 7) / 8;
  std::vector<uint8_t> plane_store(3 * plane_bytes);
  uint8_t* planes[3] = {plane_store.data(), plane_store.data() + plane_bytes,
                        plane_store.data() + 2 * plane_bytes};
  // The mapped level of every dot of the current painting row, per colour;
  // dots past the printed width stay at 0 and never print.
  std::vector<uint16_t> dot_levels(3 * 8 * used_bytes, 0);
  const int n = page.table_size;
  // The table's thresholds along each of its rows, repeated across the width.
  const size_t mask = static_cast<size_t>(n - 1);  // table sizes are powers of two
  const size_t width = 8 * used_bytes;
  std::vector<uint16_t> thresholds(static_cast<size_t>(n) * width);
  for (size_t r = 0; r < static_cast<size_t>(n); ++r)
    for (size_t x = 0; x < width; ++x) thresholds[r * width + x] = page.thresholds[(x & mask) * static_cast<size_t>(n) + r];
  std::vector<uint8_t> inked(8 * used_bytes);
  const uint8_t* pixels = nullptr;
  int countdown = 0;
  for (int y = 0; y < page.rows; ++y) {
    // Starts at 0, so the first dot row fetches; with a factor of 3 the next fetches come at dot
    // rows 3 and 6.
    if (--countdown <= 0) {
      const int failed = fetch(run, pixels);
      if (failed != 0) return failed;
      countdown = page.factor;
      const uint8_t* level = pixels;
      for (size_t x = 0, step = 0; x < dots; ++x) {
        for (int c = 0; c < 3; ++c)
          dot_levels[c * 8 * used_bytes + x] = page.level_map != nullptr ? page.level_map[level[c]] : level[c];
        if (++step == static_cast<size_t>(page.factor)) {
          step = 0;
          level += 3;
        }
      }
    }
    const uint16_t* threshold = thresholds.data() + (static_cast<size_t>(y) & mask) * width;
    // Bytes past used_bytes keep this value and so print as blank padding.
    std::fill(plane_store.begin(), plane_store.end(), 0xFF);
    for (int c = 0; c < 3; ++c) {
      const uint16_t* levels = dot_levels.data() + c * 8 * used_bytes;
      for (size_t x = 0; x < inked.size(); ++x) inked[x] = threshold[x] < levels[x];
      for (size_t b = 0; b < used_bytes; ++b) {
        // Eight 0/1 bytes to one byte, the first in bit 7.
        uint64_t flags = 0;
        // Byte k takes the flag of dot k, which the multiplication moves to bit 63 - k; the
        // partial products share no bit, so no carry disturbs the top byte. Dots 0 and 2 alone
        // give 0xA0, sent inverted as 0x5F.
        for (int k = 0; k < 8; ++k) flags |= static_cast<uint64_t>(inked[8 * b + k]) << (8 * k);
        const auto bits = static_cast<uint8_t>((flags * 0x8040201008040201ULL) >> 56);
        planes[c][b] = static_cast<uint8_t>(~bits);  // inverted: a dot is a cleared bit
      }
    }
    send(planes, page.plane_bytes);
  }
  return 0;
}

// Fills one band of columns, reading painting rows as they are needed. The countdown lives in the
// band state so that a painting row can run over into the next band: with a factor of 3 and 8
// rows, the third painting row covers rows 6 and 7 here and row 0 of the next. After a failure the
// columns are incomplete.
int dither_checkered_band(PrinterRun& run, BandDither& band, const uint32_t* row_bits, int band_rows,
                          uint32_t* const columns[3]) {
  const size_t dots = static_cast<size_t>(band.dots);
  for (int c = 0; c < 3; ++c) std::fill(columns[c], columns[c] + dots, 0u);
  for (int l = 0; l < band_rows; ++l) {
    if (--band.countdown <= 0) {
      const int failed = read_pixel_row(run);
      if (failed != 0) return failed;
      band.countdown = band.factor;
    }
    const uint32_t bit = row_bits[l];
    for (size_t x = 0; x < dots; ++x) {
      // Indexed by the row within the band, so the pattern starts afresh with each band.
      const uint16_t threshold = DITHER8_CHECKERED[x & 7][l & 7];
      const uint8_t* ink = &run.ink[3 * (x / static_cast<size_t>(band.factor))];
      if (threshold < ink[2]) columns[0][x] |= bit;  // yellow
      if (threshold < ink[1]) columns[1][x] |= bit;  // magenta
      if (threshold < ink[0]) columns[2][x] |= bit;  // cyan
    }
  }
  return 0;
}

bool trim_row(const uint32_t* columns, int& first, int& count, bool skip_leading) {
  while (count > 0 && columns[count - 1] == 0) --count;
  // An empty row leaves `first` untouched and `count` at 0.
  if (count == 0) return false;
  first = 0;
  if (skip_leading)
    while (columns[first] == 0) {
      // Needs no bound, since the last column kept is not empty. For 0 0 5 0 7 0 the result is
      // `first` 2 and `count` 3; the gap in the middle stays.
      ++first;
      --count;
    }
  return true;
}
