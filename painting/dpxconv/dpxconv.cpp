#include "painting/dpxconv/dpxconv.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_stream.h"
#include "painting/dpi/dpi.h"
#include "painting/dpxconv/dpxconv_dravix.h"
#include "host/le_bytes.h"

using namespace dpxconv_dravix;

namespace {

constexpr int DUMP_WIDTH = 640;
constexpr int DUMP_HEIGHT = 480;
constexpr int DUMP_ROW_BYTES = DUMP_WIDTH / 8;
constexpr size_t DISPLAY_ROW_BUFFER_BYTES = 2 * DUMP_WIDTH;  // room for any depth up to 16 bits

struct DumpFormat {
  const char* extension;
  int header_bytes;
  int planes;
};
constexpr DumpFormat DPB_DUMP{".DPB", 2048, 8};
constexpr DumpFormat DPA_DUMP{".DPA", 128, 3};

struct Conversion {
  DosStream* console = nullptr;
  int input = -1;
  DosStream* output = nullptr;
  std::string output_name;
  std::string companion;  // the painting as it is written, put in place when whole
};

void close_input(Conversion& run) {
  if (run.input >= 0) dos_close(run.input);
  run.input = -1;
}

// DPXCONV's exit. Class 0 closes nothing, 1 the input, 2 to 6 the output
// and the input; a painting left half written is removed, and an older
// painting of its name stays as it was.
int fatal(Conversion& run, int failure_class, const char* message) {
  if (failure_class < 0 || failure_class > 6) return 0;
  if (failure_class >= 2 && run.output != nullptr) {
    dos_fclose(run.output);
    run.output = nullptr;
  }
  if (failure_class >= 2 || run.output == nullptr) {
    dos_discard_companion(run.companion);
    run.companion.clear();
  }
  if (failure_class >= 1) close_input(run);
  if (message == nullptr) return 0;
  dos_fputs("\nUsage: DPXCONV filename\n", run.console);
  dos_fprintf(run.console, "ERROR: %s\n", message);
  dos_fflush(run.console);
  return -1;
}

bool write_bytes(Conversion& run, const void* bytes, size_t count) {
  return dos_fwrite(bytes, 1, count, run.output) == count;
}

bool write_u32_at(Conversion& run, long position, uint32_t value) {
  uint8_t bytes[4];
  le_put32(bytes, value);
  return dos_fseek(run.output, position, DOS_SEEK_SET) == 0 && write_bytes(run, bytes, 4);
}

// FORM .. BODY with both lengths as placeholders.
bool write_painting_head(Conversion& run, const DravixDisplayFacts& display, int planes,
                         const std::vector<uint8_t>& palette) {
  const size_t cmap_bytes = 3 * static_cast<size_t>(display.colours);
  std::vector<uint8_t> head(48 + cmap_bytes + 8, 0);
  uint8_t* h = head.data();
  std::memcpy(h, "FORM", 4);
  std::memcpy(h + 8, "ZBBM", 4);
  std::memcpy(h + 12, "BMHD", 4);
  le_put32(h + 16, DPI_BMHD_BYTES);
  uint8_t* bmhd = h + 20;
  le_put16(bmhd + 0, DUMP_WIDTH);
  le_put16(bmhd + 2, DUMP_HEIGHT);
  bmhd[8] = static_cast<uint8_t>(planes);
  bmhd[10] = DPI_COMPRESSION_COUNTED;
  bmhd[11] = display.packed ? 1 : 0;
  bmhd[14] = 1;
  bmhd[15] = 1;
  le_put16(bmhd + 16, display.page_width);
  le_put16(bmhd + 18, display.page_height);
  std::memcpy(h + 40, "CMAP", 4);
  le_put32(h + 44, static_cast<uint32_t>(cmap_bytes));
  std::memcpy(h + 48, palette.data(), cmap_bytes);
  std::memcpy(h + 48 + cmap_bytes, "BODY", 4);
  return write_bytes(run, head.data(), head.size());
}

void build_palette(const DumpFormat& dump, std::vector<uint8_t>& palette) {
  palette.assign(DPI_COLOUR_TABLE_BYTES, 0);
  if (dump.planes == 8) {
    for (int level = 0; level < 32; ++level)
      for (int code = 0; code < 8; ++code) {
        uint8_t* rgb = &palette[3 * static_cast<size_t>(8 * level + code)];
        palette_entry(code, level, rgb[0], rgb[1], rgb[2]);
      }
  } else {
    for (int code = 0; code < 7; ++code) palette_entry(code, 16, palette[3 * code], palette[3 * code + 1], palette[3 * code + 2]);
    palette_entry(7, 31, palette[21], palette[22], palette[23]);
  }
}

// The depths a painting holds: 1 to 8 bits, and when the rows come packed,
// a whole number of pixels a byte.
bool display_fits_painting(const DravixDisplayFacts& display) {
  if (display.bits_per_pixel < 1 || display.bits_per_pixel > 8) return false;
  return !display.packed || 8 % display.bits_per_pixel == 0;
}

// A packed display keeps whole indices of its own depth, so the dump's
// planes must fit in them; a planar one takes the planes as they come.
bool display_holds_dump(const DravixDisplayFacts& display, const DumpFormat& dump) {
  return !display.packed || display.bits_per_pixel >= dump.planes;
}

// One display row in the packed form: pixel x at bits (x mod ppb) x bits of
// byte x / ppb, the first pixel lowest.
void pack_row(const uint8_t* indices, int bits_per_pixel, uint8_t* row) {
  const int pixels_per_byte = 8 / bits_per_pixel;
  std::fill(row, row + DUMP_WIDTH / pixels_per_byte, 0);
  for (int x = 0; x < DUMP_WIDTH; ++x)
    row[x / pixels_per_byte] |= static_cast<uint8_t>(indices[x] << (x % pixels_per_byte * bits_per_pixel));
}

// Reads the dump's planes into the display. A planar display takes each
// plane row as it is read; for a packed one the planes are gathered into
// colour indices first (bit p from plane p) and each row is written once.
bool write_dump_to_display(Conversion& run, const DumpFormat& dump, const DravixDisplayFacts& display) {
  std::vector<uint8_t> header(static_cast<size_t>(dump.header_bytes));
  if (dos_read(run.input, header.data(), header.size()) != static_cast<long>(header.size())) return false;
  std::vector<uint8_t> row(DISPLAY_ROW_BUFFER_BYTES, 0);
  std::vector<uint8_t> indices(display.packed ? static_cast<size_t>(DUMP_WIDTH) * DUMP_HEIGHT : 0, 0);
  for (int plane = 0; plane < dump.planes; ++plane)
    for (int j = 0; j < DUMP_HEIGHT; ++j) {
      if (dos_read(run.input, row.data(), DUMP_ROW_BYTES) != DUMP_ROW_BYTES) return false;
      if (display.packed) {
        uint8_t* pixel = &indices[static_cast<size_t>(j) * DUMP_WIDTH];
        for (int x = 0; x < DUMP_WIDTH; ++x)
          pixel[x] |= static_cast<uint8_t>(((row[x / 8] >> (x % 8)) & 1) << plane);
        continue;
      }
      const auto y = static_cast<int16_t>(DUMP_HEIGHT - 1 - j);
      dravix_write_row(0, y, DUMP_WIDTH - 1, y, static_cast<uint16_t>(plane), row.data(),
                       static_cast<uint16_t>(row.size()));
    }
  if (!display.packed) return true;
  for (int j = 0; j < DUMP_HEIGHT; ++j) {
    pack_row(&indices[static_cast<size_t>(j) * DUMP_WIDTH], display.bits_per_pixel, row.data());
    const auto y = static_cast<int16_t>(DUMP_HEIGHT - 1 - j);
    dravix_write_row(0, y, DUMP_WIDTH - 1, y, 0, row.data(), static_cast<uint16_t>(row.size()));
  }
  return true;
}

}  // namespace

void palette_entry(int code, int level, uint8_t& red, uint8_t& green, uint8_t& blue) {
  if (code == 7) {
    red = green = blue = static_cast<uint8_t>(level * 255 / 31);
    return;
  }
  int on = 255;
  int off = 0;
  if (level < 16) on = level * 255 / 16;
  else off = (level * 255 - 4080) / 15;
  red = static_cast<uint8_t>(code & 4 ? on : off);
  green = static_cast<uint8_t>(code & 1 ? on : off);
  blue = static_cast<uint8_t>(code & 2 ? on : off);
}

int dpxconv_main(int argc, char** argv) {
  Conversion run;
  run.console = dos_stdout();
  dos_fputs("Zembrik Paint conversion program (881214 v5.0)\n", run.console);
  if (!dravix_open(0)) return fatal(run, 0, "Display device not initing.\n");
  DravixDisplayFacts display;
  dravix_query(display);
  dravix_query(display);
  dravix_send_op8(0);
  dravix_send_op7(0);
  dravix_send_op6(1);
  if (argc < 2) return fatal(run, 0, "Must supply the root name of one .DPA or .DPB file");
  // A depth the painting cannot hold would overflow its colour table.
  if (!display_fits_painting(display)) return fatal(run, 0, "Display depth not supported");

  const std::string root = argv[1];
  const DumpFormat* dump = &DPB_DUMP;
  std::string input_name = root + dump->extension;
  run.input = dos_open(dos_command_line_name(input_name), DOS_O_READ);
  if (run.input < 0) {
    dump = &DPA_DUMP;
    input_name = root + dump->extension;
    run.input = dos_open(dos_command_line_name(input_name), DOS_O_READ);
  }
  if (run.input < 0) return fatal(run, 1, "Must supply the root name of one .DPA or .DPB file");
  dos_fprintf(run.console, "converting: %s\n", input_name.c_str());
  if (!display_holds_dump(display, *dump)) return fatal(run, 1, "Display depth not supported");

  std::vector<uint8_t> palette;
  build_palette(*dump, palette);
  for (size_t i = 0; i < DPI_COLOUR_TABLE_BYTES; ++i)
    dravix_params[2 + i] = static_cast<uint16_t>(palette[i] * 256 + 255);
  dravix_set_palette(256);
  dravix_clear_screen(0);
  dos_fputs("Reading...\n", run.console);
  dos_fflush(run.console);

  // A dump that ends early is an error, not a painting of stale rows.
  if (!write_dump_to_display(run, *dump, display)) return fatal(run, 1, "Error reading input file");

  dos_fputs("Writing...\n", run.console);
  dos_fflush(run.console);
  const std::string output_name = root + ".DPI";
  run.output_name = dos_command_line_name(output_name);
  run.output = dos_fopen_companion(run.output_name, "wb", run.companion);
  if (run.output == nullptr) return fatal(run, 2, "creating output file");

  // A packed display's rows hold its own bits a pixel, and the readers take
  // the header's depth as the rows' bits a pixel.
  const int planes = display.packed ? display.bits_per_pixel : (dump->planes == 8 ? 8 : 4);
  if (!write_painting_head(run, display, planes, palette)) return fatal(run, 2, "Error writing output file");
  const size_t row_bytes = 2 * static_cast<size_t>((DUMP_WIDTH + display.pixels_per_word - 1) / display.pixels_per_word);
  const int records = display.packed ? 1 : planes;
  std::vector<uint8_t> row(DISPLAY_ROW_BUFFER_BYTES, 0);
  std::vector<uint8_t> coded(2 + counted_runs_bound(row_bytes));
  uint32_t body_length = 0;
  for (int i = 0; i < DUMP_HEIGHT; ++i)
    for (int plane = 0; plane < records; ++plane) {
      const auto y = static_cast<int16_t>(DUMP_HEIGHT - 1 - i);
      std::fill(row.begin(), row.end(), 0);
      dravix_read_row(0, y, DUMP_WIDTH - 1, y, static_cast<uint16_t>(plane), row.data(),
                      static_cast<uint16_t>(row.size()));
      const uint16_t count = pack_counted_runs(row.data(), coded.data() + 2, static_cast<uint16_t>(row_bytes));
      le_put16(coded.data(), count);
      if (!write_bytes(run, coded.data(), 2 + static_cast<size_t>(count)))
        return fatal(run, 2, "Error writing output file");
      body_length += count + 2u;
    }
  const long cmap_bytes = 3L * display.colours;
  if (!write_u32_at(run, 52 + cmap_bytes, body_length) ||
      !write_u32_at(run, 4, body_length + static_cast<uint32_t>(cmap_bytes) + 56))
    return fatal(run, 2, "Error writing output file");
  const int closed = dos_fclose(run.output);
  run.output = nullptr;
  close_input(run);
  dravix_close();
  const std::string companion = run.companion;
  run.companion.clear();
  if (closed != 0) {
    dos_discard_companion(companion);
    return fatal(run, 0, "Error writing output file");
  }
  if (!dos_put_in_place(companion, run.output_name)) return fatal(run, 0, "Error writing output file");
  return 0;
}
