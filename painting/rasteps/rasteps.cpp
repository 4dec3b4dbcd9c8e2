#include "painting/rasteps/rasteps.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_process.h"
#include "host/dos/dos_stream.h"
#include "painting/dpi/dpi.h"

namespace {

constexpr const char* BANNER =
    "ZEMBRIK PAINTING TO POSTSCRIPT FILE CONVERSION $Revision:   3.6  $$Date:   21 Apr 1993 "
    "18:34:32  $\n";
constexpr const char* NO_PAINTING = "\nYou must supply the name (or root) of at least one DPI file.\n";
constexpr const char* USAGE_LINES[] = {
    "Use -c   to create file for color printer.\n",
    "Use -1   to create only black and white (no greyscale).\n",
    "Use -8   to create full 256 shade greyscale.\n",
    "Use -po  to select portrait mode.\n",
    "Use -p S to use paper size S (e.g. -p A,-p A3, etc.).\n\n",
    "Use -mb distance    to set bottom/top margins.\n",
    "Use -ml distance    to set left/right margins.\n\n",
    "Use -o P to print directly to P (e.g. LPT1, LPT2, COM1).\n",
    "USAGE: rasteps [options] infile[.dpi] [infile[.dpi]] ... \n",
};

enum SwitchIndex : int {
  SW_PAPER, SW_COLOUR, SW_MARGIN_BOTTOM, SW_MARGIN_LEFT, SW_PORTRAIT, SW_GREY, SW_MONO, SW_PORT,
};

constexpr SwitchEntry SWITCH_TABLE[RASTEPS_SWITCH_COUNT] = {
    {"p", 0, -1}, {"c", 0, -1}, {"mb", 0, -1}, {"ml", 0, -1},
    {"po", 0, -1}, {"8", 0, -1}, {"1", 0, -1}, {"o", 0, -1},
};

bool switch_takes_value(int index) {
  return index == SW_PAPER || index == SW_MARGIN_BOTTOM || index == SW_MARGIN_LEFT ||
         index == SW_PORT;
}

constexpr PaperSize PAPER_SIZES[RASTEPS_PAPER_COUNT] = {
    {"A", 612, 792},      {"B", 792, 1224},     {"C", 1224, 1584},    {"D", 1584, 2448},
    {"18x24", 1296, 1728}, {"24x36", 1728, 2592}, {"30x42", 2160, 3024}, {"36x48", 2592, 3456},
    {"E", 2448, 3168},    {"A0", 2380, 3364},   {"A1", 1681, 2380},   {"A2", 1188, 1681},
    {"A3", 840, 1188},    {"A4", 594, 840},
};

constexpr PaperLayout PAPER_LAYOUTS[RASTEPS_PAPER_COUNT] = {
    {81, 54, 630, 504},          {72, 81, 1062, 648},         {72, 90, 1404, 1080},
    {90, 72, 2304, 1404},        {72, 108, 1512, 1152},       {108, 72, 2448, 1512},
    {72, 90, 2844, 2016},        {72, 90, 3276, 2448},        {72, 90, 2988, 2304},
    {70.87f, 72.28f, 3228.7f, 2239.4f}, {72.28f, 70.87f, 2239.4f, 1542},
    {70.87f, 70.87f, 1542, 1048.8f}, {70.87f, 70.87f, 1048.8f, 700.16f},
    {70.87f, 70.87f, 700.16f, 453.5f},
};

struct PageState {
  double width_inches = 8.5;
  double height_inches = 11;
  double a = 81, b = 54;
  double long_extent = 630, short_extent = 504;
  int rotation = 90;
  bool colour = false;
  bool grey = true;
  int bits = 8;
  bool has_port = false;
  std::string port;
};

struct RastepsRun {
  DosStream* console = nullptr;
  bool quiet = false;
  PageState page;
  ColourTable colours;
  PaintingFile input;
  int output = -1;  // DOS handle of the EPS, written through `output_buffer`
  std::unique_ptr<char[]> output_buffer;  // made once a run, made larger past the first blocks
  size_t output_capacity = 0;
  size_t output_used = 0;                 // always less than a block between calls
  long output_sent = 0;                   // bytes of this EPS written
  std::string output_dos_name;
  // The EPS is written beside its name and put there only when whole; a
  // device (-o LPT1) has no companion and takes the text as it comes.
  std::string companion;
  std::vector<std::string> painting_names;  // every painting of the run, as opened
  bool write_failed = false;
  // Progress dots not yet shown, and when dots were last shown.
  long dots_pending = 0;
  long long dots_shown_at = 0;
};

// The progress dots go out together, at least every DOT_INTERVAL_MS, and
// before any other message: a dot a write made most of a small painting's
// time on a terminal.
constexpr long long DOT_INTERVAL_MS = 100;

void show_dots(RastepsRun& run) {
  char dots[4096];
  if (run.dots_pending > 0) std::memset(dots, '.', std::min<size_t>(sizeof dots, static_cast<size_t>(run.dots_pending)));
  while (run.dots_pending > 0) {
    const size_t n = std::min<size_t>(sizeof dots, static_cast<size_t>(run.dots_pending));
    dos_fwrite(dots, 1, n, run.console);
    run.dots_pending -= static_cast<long>(n);
  }
  run.dots_shown_at = dos_clock_ms();
}

// Shows the pending dots when the interval has passed (or the clock went back).
void show_dots_when_due(RastepsRun& run) {
  if (run.dots_pending == 0) return;
  const long long now = dos_clock_ms();
  if (now - run.dots_shown_at >= DOT_INTERVAL_MS || now < run.dots_shown_at) show_dots(run);
}

void progress_dot(RastepsRun& run) {
  ++run.dots_pending;
  show_dots_when_due(run);
}

void say(RastepsRun& run, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say(RastepsRun& run, const char* format, ...) {
  show_dots(run);
  va_list args;
  va_start(args, format);
  dos_vfprintf(run.console, format, args);
  va_end(args);
}

void print_usage(RastepsRun& run) {
  show_dots(run);
  for (const char* line : USAGE_LINES) dos_fputs(line, run.console);
}

// Closes what is open; an EPS that cannot be finished is not left behind,
// and an older one of its name stays as it was.
void abandon_files(RastepsRun& run) {
  painting_file_close(run.input);
  if (run.output >= 0) dos_close(run.output);
  run.output = -1;
  dos_discard_companion(run.companion);
  run.companion.clear();
}

// What a failed write is called: a device here is the printer.
const char* write_failure(const RastepsRun& run) {
  return run.companion.empty() ? "Error writing to the printer" : "disk full";
}

int usage_exit(RastepsRun& run, int failure_class, const char* message) {
  if (failure_class < 0 || failure_class > 6) return 0;
  if (message == nullptr) {
    print_usage(run);
    return 0;
  }
  abandon_files(run);
  say(run, "ERROR: %s\n", message);
  return -1;
}

// The EPS goes out straight to its handle in whole blocks, each at a
// multiple of its size in the file: the system takes aligned large writes
// several times faster than odd-sized ones. The first four megabytes go in
// smaller blocks from a smaller buffer, since every page of the buffer
// costs a fault the first time it is touched: a painting of a screen's
// size then touches a fifth of the pages. Rows are made in place, so a
// buffer holds a block and the longest row made there.
constexpr size_t EPS_FIRST_BLOCK_BYTES = size_t{1} << 16;
constexpr size_t EPS_BLOCK_BYTES = size_t{1} << 18;
constexpr long EPS_FIRST_BLOCKS_END = long{1} << 22;  // a multiple of both
constexpr size_t EPS_ROW_ROOM = size_t{1} << 16;
constexpr size_t EPS_FIRST_BUFFER_BYTES = EPS_FIRST_BLOCK_BYTES + EPS_ROW_ROOM;
constexpr size_t EPS_BUFFER_BYTES = EPS_BLOCK_BYTES + EPS_ROW_ROOM;

size_t eps_block_bytes(const RastepsRun& run) {
  return run.output_sent < EPS_FIRST_BLOCKS_END ? EPS_FIRST_BLOCK_BYTES : EPS_BLOCK_BYTES;
}

void eps_send(RastepsRun& run, size_t count) {
  show_dots_when_due(run);  // before a write that may take long
  if (count > 0 && dos_write(run.output, run.output_buffer.get(), count) != static_cast<long>(count))
    run.write_failed = true;
  run.output_sent += static_cast<long>(count);
}

// Sends the full block and keeps what lies beyond it.
void eps_send_block(RastepsRun& run) {
  const size_t block = eps_block_bytes(run);
  eps_send(run, block);
  run.output_used -= block;
  if (run.output_sent == EPS_FIRST_BLOCKS_END && run.output_capacity < EPS_BUFFER_BYTES) {
    // From here on the blocks are larger: the larger buffer takes over.
    auto larger = std::make_unique_for_overwrite<char[]>(EPS_BUFFER_BYTES);
    std::memcpy(larger.get(), run.output_buffer.get() + block, run.output_used);
    run.output_buffer = std::move(larger);
    run.output_capacity = EPS_BUFFER_BYTES;
    return;
  }
  std::memmove(run.output_buffer.get(), run.output_buffer.get() + block, run.output_used);
}

// Sends everything held, the last block of a file.
void eps_flush(RastepsRun& run) {
  eps_send(run, run.output_used);
  run.output_used = 0;
}

void eps_write(RastepsRun& run, const void* data, size_t count) {
  const char* from = static_cast<const char*>(data);
  while (count > 0) {
    const size_t block = eps_block_bytes(run);
    const size_t step = std::min(count, block - run.output_used);
    std::memcpy(run.output_buffer.get() + run.output_used, from, step);
    run.output_used += step;
    from += step;
    count -= step;
    if (run.output_used == block) eps_send_block(run);
  }
}

// Room for `count` bytes at the end of the buffer; eps_commit then takes
// what was put there. Null when the count is more than a row's room.
char* eps_reserve(RastepsRun& run, size_t count) {
  if (count > EPS_ROW_ROOM) return nullptr;
  return run.output_buffer.get() + run.output_used;  // less than a block is ever held
}
void eps_commit(RastepsRun& run, const char* end) {
  run.output_used = static_cast<size_t>(end - run.output_buffer.get());
  if (run.output_used >= eps_block_bytes(run)) eps_send_block(run);
}

void eps_printf(RastepsRun& run, const char* format, ...) __attribute__((format(printf, 2, 3)));
void eps_printf(RastepsRun& run, const char* format, ...) {
  char line[256];
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length <= 0) {
    va_end(again);
    run.write_failed = true;
    return;
  }
  if (static_cast<size_t>(length) < sizeof line) {
    va_end(again);
    eps_write(run, line, static_cast<size_t>(length));
    return;
  }
  // A long title (the output's path) is formatted whole, never cut.
  std::vector<char> long_line(static_cast<size_t>(length) + 1);
  std::vsnprintf(long_line.data(), long_line.size(), format, again);
  va_end(again);
  eps_write(run, long_line.data(), static_cast<size_t>(length));
}

int match_switches(RastepsRun& run, int argc, char** argv, SwitchEntry* table, int entries) {
  int found = 0;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') continue;
    const char* text = argv[i] + 1;
    int matched = -1;
    for (int s = 0; s < entries && matched < 0; ++s) {
      const bool same = table[s].case_sensitive != 0 ? std::strcmp(text, table[s].name) == 0
                                                     : dos_equal_nocase(text, table[s].name);
      if (same) matched = s;
    }
    if (matched < 0) {
      say(run, "Unknown command-line switch %s\n", text);
      return -1;
    }
    table[matched].found_at = i;
    ++found;
  }
  return found;
}

// Applies the switches in table order. Returns 1 to go on, else the exit
// code with the program's messages printed.
int apply_switches(RastepsRun& run, int argc, char** argv, const SwitchEntry* table, int& exit_code) {
  PageState& page = run.page;
  for (int s = 0; s < RASTEPS_SWITCH_COUNT; ++s) {
    const int at = table[s].found_at;
    if (at < 0) continue;
    const char* value = nullptr;
    if (switch_takes_value(s)) {
      if (at + 1 >= argc) {
        exit_code = usage_exit(run, 0, nullptr);
        return 0;
      }
      value = argv[at + 1];
    }
    switch (s) {
      case SW_PAPER: {
        uint16_t width = 0, height = 0;
        const int index = find_paper_size(width, height, value);
        if (index < 0) {
          say(run, "Unknown paper size %s\n", value);
          exit_code = usage_exit(run, 0, nullptr);
          return 0;
        }
        float a, b, l, sh;
        get_paper_layout(index, a, b, l, sh);
        page.width_inches = width / 72.0;
        page.height_inches = height / 72.0;
        page.a = a;
        page.b = b;
        page.long_extent = l;
        page.short_extent = sh;
        if (!run.quiet)
          say(run, "Changing paper size to %3.3f wide by %3.3f tall.\n", page.width_inches,
              page.height_inches);
        break;
      }
      case SW_COLOUR:
        page.colour = true;
        page.bits = 8;
        if (!run.quiet) say(run, "Creating color image file.\n");
        break;
      case SW_MARGIN_BOTTOM:
        page.b = 2.83 * std::strtod(value, nullptr);
        page.short_extent = 72 * page.width_inches - 2 * page.b;
        if (!run.quiet) say(run, "Bottom margin: %s\n", value);
        break;
      case SW_MARGIN_LEFT:
        page.a = 2.83 * std::strtod(value, nullptr);
        page.long_extent = 72 * page.height_inches - 2 * page.a;
        if (!run.quiet) say(run, "Left margin: %s\n", value);
        break;
      case SW_PORTRAIT:
        page.rotation = 0;
        std::swap(page.a, page.b);
        page.long_extent = 72 * page.width_inches - 2 * page.a;
        page.short_extent = 72 * page.height_inches - 2 * page.b;
        if (!run.quiet) say(run, "Rotating drawing 0 degrees, for portrait mode.\n");
        break;
      case SW_GREY:
        page.grey = true;
        page.bits = 8;
        if (!run.quiet) say(run, "Full greyscale.\n");
        break;
      case SW_MONO:
        page.grey = false;
        page.bits = 1;
        if (!run.quiet) say(run, "Black and white image only.\n");
        break;
      case SW_PORT:
        page.has_port = true;
        page.port = value;
        say(run, "outputPort is '%s'\n", page.port.c_str());
        break;
    }
  }
  return 1;
}

// "pic.x" and "pic" both give "pic.eps"; only the last name's dot counts.
std::string eps_name_for(const std::string& painting) {
  const size_t separator = painting.find_last_of("\\/:");
  const size_t base = separator == std::string::npos ? 0 : separator + 1;
  const size_t dot = painting.rfind('.');
  if (dot == std::string::npos || dot < base) return painting + ".eps";
  return painting.substr(0, dot) + ".eps";
}

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// The two hex digits of each level as one 16-bit word, the first digit in
// the low byte, so that words stored little-endian give the text.
static_assert(std::endian::native == std::endian::little);
struct HexTable {
  uint16_t digits[256];
};

HexTable hex_of_levels(const uint8_t* levels) {
  HexTable table;
  for (int i = 0; i < 256; ++i)
    table.digits[i] = static_cast<uint16_t>(HEX_DIGITS[levels[i] >> 4] | HEX_DIGITS[levels[i] & 15] << 8);
  return table;
}

char* put_hex_pixels(char* out, const uint8_t* indices, size_t count, const HexTable& hex) {
  size_t x = 0;
  // Four pixels a store: the hot loop of every colour and grey image.
  for (; x + 4 <= count; x += 4) {
    const uint64_t eight = static_cast<uint64_t>(hex.digits[indices[x]]) |
                           static_cast<uint64_t>(hex.digits[indices[x + 1]]) << 16 |
                           static_cast<uint64_t>(hex.digits[indices[x + 2]]) << 32 |
                           static_cast<uint64_t>(hex.digits[indices[x + 3]]) << 48;
    std::memcpy(out, &eight, 8);
    out += 8;
  }
  for (; x < count; ++x) {
    std::memcpy(out, &hex.digits[indices[x]], 2);
    out += 2;
  }
  return out;
}

// Returns the image bytes written, or -1 after the fatal exit's message.
long write_eps_image(RastepsRun& run, const BitmapHeader& header, double along_width,
                     double along_height, int& exit_code) {
  const PageState& page = run.page;
  PaintingRows rows;
  painting_rows_start(rows, header);
  // The painting's own width: the padding bits of a row's last byte are
  // no pixels.
  const size_t w = header.width;
  const size_t decoded_pixels = rows.row_bytes * static_cast<size_t>(dpi_pixels_per_byte(header));
  const int h = header.height;

  uint8_t grey[256];
  uint8_t ink[4][256];  // c, m, y, k
  for (int i = 0; i < 256; ++i) {
    const uint8_t* rgb = run.colours.rgb + 3 * i;
    grey[i] = static_cast<uint8_t>((rgb[0] + rgb[1] + rgb[2]) / 3);
    int c = 255 - rgb[0], m = 255 - rgb[1], y = 255 - rgb[2];
    const int k = static_cast<int>(std::min({c, m, y}) * 0.5);
    ink[0][i] = static_cast<uint8_t>(c - k);
    ink[1][i] = static_cast<uint8_t>(m - k);
    ink[2][i] = static_cast<uint8_t>(y - k);
    ink[3][i] = static_cast<uint8_t>(k);
  }

  eps_printf(run, "%f %f scale\r\n", along_width, along_height);
  if (page.colour) {
    for (const char* name : {"cstr", "mstr", "ystr", "kstr"})
      eps_printf(run, "/%s %zu string def\r\n", name, w);
    eps_printf(run, "%zu %d 8 [%zu 0 0 -%d 0 %d]\r\n", w, h, w, h, h);
    for (const char* name : {"cstr", "mstr", "ystr", "kstr"})
      eps_printf(run, "{currentfile %s readhexstring pop}\r\n", name);
    eps_printf(run, "true 4 colorimage\r\n");
  } else {
    // One row a string, so that the image never reads past its own rows.
    const size_t string_bytes = page.grey ? w : (w + 7) / 8;
    eps_printf(run, "/kstr %zu string def\r\n", string_bytes);
    eps_printf(run, "%zu %d %d [%zu 0 0 -%d 0 %d]\r\n", w, h, page.bits, w, h, h);
    eps_printf(run, "{currentfile kstr readhexstring pop} image\r\n");
  }

  std::vector<uint8_t> indices(std::max(decoded_pixels, w));
  // Only rows too long for the output buffer are made apart.
  const size_t line_bytes = 2 * w + 2;
  std::vector<char> line(line_bytes > EPS_ROW_ROOM ? line_bytes : 0);
  HexTable hex[4];
  if (page.colour)
    for (int pass = 0; pass < 4; ++pass) hex[pass] = hex_of_levels(ink[pass]);
  else
    hex[0] = hex_of_levels(grey);

  long image_bytes = 0;
  for (int y = 0; y < h; ++y) {
    const DpiRowResult result = painting_rows_read(rows, run.input);
    if (result == DPI_ROW_BAD_RUN) {
      exit_code = usage_exit(run, DPI_FAIL_BODY, "Bad run/dump count");
      return -1;
    }
    if (result == DPI_ROW_SHORT) {
      exit_code = usage_exit(run, DPI_FAIL_OPEN, "Error reading input file");
      return -1;
    }
    painting_rows_indices(rows, indices.data());
    const int passes = page.colour ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      // Rows go straight into the output buffer when they fit in it.
      char* const reserved = eps_reserve(run, line_bytes);
      char* const start = reserved != nullptr ? reserved : line.data();
      char* out = start;
      if (page.colour || page.grey) {
        out = put_hex_pixels(out, indices.data(), w, hex[pass]);
        image_bytes += static_cast<long>(w);
      } else {
        // One bit a pixel, first pixel in the top bit; 1 is white, so only
        // pure white leaves the paper blank.
        for (size_t x = 0; x < w; x += 8) {
          unsigned byte = 0;
          for (size_t k = 0; k < 8; ++k)
            if (x + k < w && grey[indices[x + k]] == 255) byte |= 0x80u >> k;
          *out++ = HEX_DIGITS[byte >> 4];
          *out++ = HEX_DIGITS[byte & 15];
          ++image_bytes;
        }
      }
      *out++ = '\r';
      *out++ = '\n';
      if (reserved != nullptr) eps_commit(run, out);
      else eps_write(run, line.data(), static_cast<size_t>(out - line.data()));
      if (!run.quiet) progress_dot(run);
    }
    if (run.write_failed) {
      exit_code = usage_exit(run, 0, write_failure(run));
      return -1;
    }
  }
  return image_bytes;
}

int convert_painting(RastepsRun& run, const char* argument) {
  DpiError error;
  if (open_painting(argument, nullptr, run.input, error) != 0)
    return usage_exit(run, error.failure_class, error.message);
  BitmapHeader header;
  if (read_painting_header(run.input, header, run.colours, error) != 0)
    return usage_exit(run, error.failure_class, error.message);
  // A painting without pixels has no page to be placed on.
  if (header.width == 0 || header.height == 0) return usage_exit(run, DPI_FAIL_HEADER, "empty painting");

  const PageState& page = run.page;
  const std::string output_name = page.has_port ? page.port : eps_name_for(argument);
  if (!run.quiet) say(run, "Opening %s for PostScript output\n", output_name.c_str());
  run.output_dos_name = dos_command_line_name(output_name);
  // Never write over the painting being read, nor one still to be read.
  if (dos_exists(run.output_dos_name))
    for (const std::string& painting : run.painting_names)
      if (dos_same_file(run.output_dos_name, painting))
        return usage_exit(run, DPI_FAIL_OPEN, "Error opening output file");
  run.output = dos_create_companion(run.output_dos_name, run.companion);
  if (run.output < 0) return usage_exit(run, DPI_FAIL_OPEN, "Error opening output file");
  // A printer that cannot take output is found before the conversion.
  if (run.companion.empty() && dos_write(run.output, "", 0) != 0)
    return usage_exit(run, DPI_FAIL_OPEN, "Error writing to the printer");
  if (run.output_buffer == nullptr) {
    run.output_buffer = std::make_unique_for_overwrite<char[]>(EPS_FIRST_BUFFER_BYTES);
    run.output_capacity = EPS_FIRST_BUFFER_BYTES;
  }
  run.output_used = 0;
  run.output_sent = 0;
  run.write_failed = false;

  const size_t w = header.width;
  const double page_width = 72 * page.width_inches;
  const double page_height = 72 * page.height_inches;
  // Several paper rows store extents wider than their margins leave; the
  // image is kept between the margins, inside its bounding box.
  const double long_room = page.rotation == 90 ? page_height - 2 * page.a : page_width - 2 * page.a;
  const double short_room = page.rotation == 90 ? page_width - 2 * page.b : page_height - 2 * page.b;
  const EpsImageSize size =
      eps_image_size(static_cast<int>(w), header.height, std::min(page.long_extent, long_room),
                     std::min(page.short_extent, short_room));

  eps_printf(run, "%%!PS-Adobe-2.0 EPSF-1.2\r\n");
  eps_printf(run, "%%%%Creator:Zembrik MAKO\r\n");
  eps_printf(run, "%%%%For:Anyone\r\n");
  eps_printf(run, "%%%%Title:%s\r\n", output_name.c_str());
  eps_printf(run, "%%%%CreationDate:today\r\n");
  eps_printf(run, "%%%%DocumentProcSets:Zembrik MAKO\r\n");
  eps_printf(run, "%%%%DocumentSuppliedProcSets:Zembrik MAKO\r\n");
  eps_printf(run, "%%%%DocumentFonts:Courier\r\n");
  if (page.rotation == 90)
    eps_printf(run, "%%%%BoundingBox: %3.2f %3.2f %3.2f %3.2f\r\n", page.b, page.a,
               page_width - page.b, page.a + size.along_width);
  else
    eps_printf(run, "%%%%BoundingBox: %3.2f %3.2f %3.2f %3.2f\r\n", page.a, page.b,
               page.a + size.along_width, page_height - page.b);
  eps_printf(run, "%%%%EndComments\r\n");
  eps_printf(run, "%%%%BeginProcSet:Zembrik MAKO\r\n");
  eps_printf(run, "%%%%EndProcSet\r\n");
  eps_printf(run, "%%%%EndProlog\r\n");
  if (page.rotation == 90) {
    eps_printf(run, "%f %f translate\r\n", page_width - page.b, page.a);
    eps_printf(run, "%f rotate\r\n", 90.0);
  } else {
    eps_printf(run, "%f %f translate\r\n", page.a, page.b);
    eps_printf(run, "%f rotate\r\n", 0.0);
  }

  int exit_code = 0;
  const long image_bytes = write_eps_image(run, header, size.along_width, size.along_height, exit_code);
  if (image_bytes < 0) return exit_code;
  painting_file_close(run.input);

  if (!run.quiet) {
    say(run, "\n");
    say(run, "Output file is %ld bytes.\n", 2 * image_bytes);
  }
  eps_printf(run, "\r\n");
  eps_printf(run, "%%%%Trailer\r\n");
  eps_printf(run, "showpage\r\n");
  eps_printf(run, "%%%%EOF\r\n");
  eps_write(run, "\x04", 1);
  eps_flush(run);
  // The printer takes its text now, not at the end of the run.
  if (run.companion.empty() && !dos_commit(run.output)) run.write_failed = true;
  if (run.write_failed) return usage_exit(run, 0, write_failure(run));
  const int output = run.output;
  run.output = -1;
  // Closing the printer hands the job over, and a printer that fails it is
  // heard then.
  if (!dos_close(output))
    return usage_exit(run, 0, run.companion.empty() ? write_failure(run) : "error closing EPS file (disk full?).");
  const std::string companion = run.companion;
  run.companion.clear();
  if (!dos_put_in_place(companion, run.output_dos_name))
    return usage_exit(run, 0, "error closing EPS file (disk full?).");
  return 0;
}

}  // namespace

int find_paper_size(uint16_t& width, uint16_t& height, const char* name) {
  for (int i = 0; i < RASTEPS_PAPER_COUNT; ++i) {
    if (std::strcmp(PAPER_SIZES[i].name, name) == 0) {
      width = PAPER_SIZES[i].width;
      height = PAPER_SIZES[i].height;
      return i;
    }
  }
  return -1;
}

int get_paper_layout(int index, float& a, float& b, float& long_extent, float& short_extent) {
  if (index < 0 || index >= RASTEPS_PAPER_COUNT) return -1;
  const PaperLayout& layout = PAPER_LAYOUTS[index];
  a = layout.a;
  b = layout.b;
  long_extent = layout.long_extent;
  short_extent = layout.short_extent;
  return index;
}

EpsImageSize eps_image_size(int width, int height, double long_extent, double short_extent) {
  if (width <= 0 || height <= 0) return {0, 0};
  const double scale = std::min(long_extent / width, short_extent / height);
  return {width * scale, height * scale};
}

bool quiet_mode() {
  static const bool quiet = dos_getenv("ENTER") == "YES";
  return quiet;
}

int rasteps_main(int argc, char** argv) {
  RastepsRun run;
  run.console = dos_stdout();
  run.quiet = quiet_mode();
  int exit_code = 0;
  if (!run.quiet) say(run, "%s", BANNER);
  if (argc < 2) {
    if (!run.quiet) say(run, "%s", NO_PAINTING);
    exit_code = usage_exit(run, 0, nullptr);
  } else {
    SwitchEntry table[RASTEPS_SWITCH_COUNT];
    std::copy(std::begin(SWITCH_TABLE), std::end(SWITCH_TABLE), table);
    if (match_switches(run, argc, argv, table, RASTEPS_SWITCH_COUNT) < 0) {
      exit_code = usage_exit(run, 0, nullptr);
    } else if (apply_switches(run, argc, argv, table, exit_code) != 0) {
      // A painting is any argument that is neither a switch nor the value
      // right after a valued switch, so a repeated switch shifts nothing.
      std::vector<bool> is_value(static_cast<size_t>(argc), false);
      for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') continue;
        for (int s = 0; s < RASTEPS_SWITCH_COUNT; ++s)
          if (switch_takes_value(s) && dos_equal_nocase(argv[i] + 1, table[s].name) && i + 1 < argc)
            is_value[static_cast<size_t>(i + 1)] = true;
      }
      std::vector<const char*> paintings;
      for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-' && !is_value[static_cast<size_t>(i)]) paintings.push_back(argv[i]);
      for (const char* painting : paintings) run.painting_names.push_back(painting_file_name(painting, nullptr));
      int converted = 0;
      for (size_t i = 0; i < paintings.size() && exit_code == 0; ++i) {
        exit_code = convert_painting(run, paintings[i]);
        ++converted;
      }
      if (converted == 0) {
        say(run, "%s", NO_PAINTING);
        exit_code = usage_exit(run, 0, nullptr);
      }
    }
  }
  show_dots(run);
  dos_fflush(run.console);
  return exit_code;
}
