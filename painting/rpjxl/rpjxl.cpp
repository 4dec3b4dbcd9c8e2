// RPJXL: HP PaintJet XL. The colour table goes to the printer's palette,
// one index a pixel, and the printer scales the image to the paper.
#include <cctype>
#include <vector>

#include "host/dos/dos_stream.h"
#include "painting/printer/printer_frame.h"

namespace {

// Landscape printing holds this many columns in memory at once. A larger group needs more memory
// but fewer passes over the file: a painting 640 wide takes 32 passes.
constexpr int GROUP_COLUMNS = 20;

struct PaperBox {
  int code;
  int32_t width, height;  // decipoints
};
// There are 720 decipoints to the inch, so 5760 by 7380 is 8 by 10.25 inches, which lies inside
// the 8.5 by 11 sheet.
constexpr PaperBox PAPER_A{2, 5760, 7380};
constexpr PaperBox PAPER_B{6, 7652, 10532};
constexpr PaperBox PAPER_A4{26, 5760, 7516};
constexpr PaperBox PAPER_A3{27, 7696, 11160};

struct RpjxlSettings {
  PaperBox paper = PAPER_A;
  bool landscape = false;
  bool transparency = false;
};
// take_switch writes these and print_page reads them, so a switch stays in force for later files
// until another one replaces it. Transparency has no switch that turns it off again.
RpjxlSettings settings;

void print_usage(DosStream* out) {
  dos_fputs("\nUsage: RPJXL [options] filename [[options] filename]...\n\n"
            "Filenames may include an extension, or they will default to .DPI.\n\n"
            "Option switches: (items marked with * are default settings)\n\n"
            "*  -A   use A size paper, 8.5 X 11 inches\n"
            "   -B   use B size paper, 11 X 17 inches\n"
            "   -A4  use A4 size paper, 210 X 297 mm\n"
            "   -A3  use A3 size paper, 297 X 420 mm\n\n"
            "   -T   use transparency mode\n\n"
            "*  -P   Portrait mode\n"
            "   -L   Landscape mode, rotate image 90 degrees\n\n"
            "Example:\n\n"
            "    rpjxl file1 -A4 -L file2\n\n"
            "prints file1 using the defaults, and file2 at size A4,\n"
            "and rotated (which can take three times longer to print).\n\n",
            out);
}

void start(PrinterRun&) { send_escape("E"); }

void take_switch(PrinterRun&, const char* argument) {
  // The cast matters because tolower is undefined for a negative char.
  switch (std::tolower(static_cast<unsigned char>(argument[1]))) {
    case 'a':
      // Only the character right after the letter is looked at: 4 and 3 pick the metric sizes, and
      // anything else, the end of the argument included, means size A.
      settings.paper = argument[2] == '4' ? PAPER_A4 : (argument[2] == '3' ? PAPER_A3 : PAPER_A);
      break;
    case 'b': settings.paper = PAPER_B; break;
    case 'l': settings.landscape = true; break;
    case 'p': settings.landscape = false; break;
    case 't': settings.transparency = true; break;
    default: break;
  }
}

// The escape announces the byte count, so exactly that many index bytes must follow it.
void send_row(const uint8_t* indices, int count) {
  printer_sendf("\033*b%dW", count);
  printer_send(indices, static_cast<size_t>(count));
}

int print_portrait_rows(PrinterRun& run) {
  for (int r = 0; r < run.header.height; ++r) {
    const int failed = read_index_row(run);
    if (failed != 0) return failed;
    send_row(run.indices.data(), run.header.width);
  }
  return 0;
}

// Landscape: twenty painting columns at a time, each sent from the last
// painting row up; the pixel data is read again for every group.
int print_landscape_rows(PrinterRun& run) {
  const int w = run.header.width, h = run.header.height;
  // The file must stand at the first pixel row on entry, because each group comes back to this
  // place.
  const long data_start = painting_file_tell(run.input);
  std::vector<uint8_t> columns(static_cast<size_t>(GROUP_COLUMNS) * h);
  std::vector<uint8_t> turned(static_cast<size_t>(h));
  for (int c = 0; c < w; c += GROUP_COLUMNS) {
    if (!painting_file_seek(run.input, data_start)) return printer_fatal(run, DPI_FAIL_OPEN, "Error reading input file");
    for (int r = 0; r < h; ++r) {
      const int failed = read_index_row(run);
      if (failed != 0) return failed;
      // The second test handles a narrow last group: with w = 50 the groups start at 0, 20 and 40,
      // and the last one holds 10 columns.
      for (int k = 0; k < GROUP_COLUMNS && c + k < w; ++k)
        columns[static_cast<size_t>(k) * h + r] = run.indices[static_cast<size_t>(c + k)];
    }
    for (int k = 0; k < GROUP_COLUMNS && c + k < w; ++k) {
      // A column is stored top to bottom and sent reversed, so the bottom painting row becomes the
      // left dot. Sending the columns from left to right then turns the picture clockwise.
      for (int r = 0; r < h; ++r) turned[static_cast<size_t>(r)] = columns[static_cast<size_t>(k) * h + (h - 1 - r)];
      send_row(turned.data(), h);
    }
  }
  return 0;
}

int print_page(PrinterRun& run) {
  const int32_t w = run.header.width, h = run.header.height;
  const PaperBox& box = settings.paper;
  if (settings.transparency) printer_sendf("\033&k%dW", 3);
  printer_sendf("\033&l%dA", box.code);
  int32_t width = box.width, height = box.height;
  if (!settings.landscape) {
    printer_sendf("\033*r%dS", w);
    printer_sendf("\033*r%dT", h);
    // Cross-multiplying compares the two shapes without fractions. For 640 by 480 on size A, 7380
    // * 640 is more than 5760 * 480, so the full width stays and the height becomes 5760 * 480 /
    // 640 = 4320. The zero tests prevent a division by zero.
    if (box.height * w > box.width * h) height = w != 0 ? box.width * h / w : 0;
    else width = h != 0 ? box.height * w / h : 0;
  } else {
    printer_sendf("\033*r%dS", h);
    printer_sendf("\033*r%dT", w);
    // The same fit with w and h exchanged, since the painting's height now runs across the paper.
    // 640 by 480 on size A keeps the height of 7380 and gets a width of 7380 * 480 / 640 = 5535.
    if (box.height * h > box.width * w) height = h != 0 ? box.width * w / h : 0;
    else width = w != 0 ? box.height * h / w : 0;
  }
  printer_sendf("\033*t%dH", width);
  printer_sendf("\033*t%dV", height);
  // The 6 announces the configuration bytes sent next, so it must match the size of the array.
  printer_sendf("\033*v%dW", 6);
  const uint8_t configuration[6] = {0, 1, 8, 8, 8, 8};
  printer_send(configuration, sizeof configuration);
  for (int j = 0; j < 256; ++j) {
    const uint8_t* rgb = run.colours.rgb + 3 * j;
    printer_sendf("\033*v%dA", rgb[0]);
    printer_sendf("\033*v%dB", rgb[1]);
    printer_sendf("\033*v%dC", rgb[2]);
    printer_sendf("\033*v%dI", j);
  }
  printer_sendf("\033*t%dJ", 4);
  printer_sendf("\033*t%dI", 1);
  printer_sendf("\033*r%dA", 2);
  const int failed = settings.landscape ? print_landscape_rows(run) : print_portrait_rows(run);
  if (failed != 0) return failed;
  printer_sendf("\033*rC");
  printer_put(12);
  return 0;
}

}  // namespace

extern const PrinterDriver RPJXL_DRIVER;
const PrinterDriver RPJXL_DRIVER = {
    "ZEMBRIK BITMAP PRINTER (HP PaintJet XL version 6.0/900215)\n", print_usage, start, take_switch, print_page,
    false,
};
