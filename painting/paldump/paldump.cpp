/*
 * Prints the colour table of each named painting as one line per entry. paldump_main skips
 * arguments that start with a dash and gives the others in turn to list_painting, while one
 * PaldumpRun carries the open painting and the exit code. A bad header or table goes through
 * fatal, whose non-zero code ends the loop.
 */
#include "painting/paldump/paldump.h"

#include <algorithm>
#include <string>

#include "host/dos/dos_path.h"
#include "host/dos/dos_stream.h"
#include "painting/dpi/dpi.h"

namespace {

struct PaldumpRun {
  DosStream* console = nullptr;
  PaintingFile input;
  ColourTable colours;
  // Remembers a painting that could not be opened; it becomes the program's code only when no
  // fatal error came later.
  int exit_code = 0;
};

// Exit code of the fatal exit; closes the painting.
int fatal(PaldumpRun& run, int failure_class, const char* message) {
  // Class 0 with a null message is the call without arguments: usage is printed and the code is 0.
  if (failure_class == 0) dos_fputs("USAGE: paldump file[.dpi] [file[.dpi]] ...\n", run.console);
  if (failure_class == DPI_FAIL_HEADER)
    dos_fputs("File format does not conform to .DPI spec.\n", run.console);
  painting_file_close(run.input);
  if (message == nullptr) return 0;
  dos_fprintf(run.console, "%s\n", message);
  return -1;
}

bool open_listed(PaintingFile& file, const std::string& argument) {
  // The extension is tried first, so "pic" prefers "pic.dpi" over a file named just "pic".
  return painting_file_open(file, dos_command_line_name(argument + ".dpi")) ||
         painting_file_open(file, dos_command_line_name(argument));
}

int list_painting(PaldumpRun& run, const std::string& argument) {
  if (!open_listed(run.input, argument)) {
    // Reported, and the run goes on; the exit code tells.
    dos_fprintf(run.console, "Error reading input file: %s\n", argument.c_str());
    run.exit_code = -1;
    return 0;
  }
  BitmapHeader header;
  DpiError error;
  uint32_t cmap_length = 0;
  if (dpi_read_bitmap_header(run.input, header, error) != 0 ||
      dpi_read_colour_table(run.input, run.colours, cmap_length, error) != 0)
    return fatal(run, DPI_FAIL_HEADER, error.message);
  // Three bytes an entry: a 48-byte map lists 16. The cap keeps the loop inside the table.
  const uint32_t entries = std::min<uint32_t>(cmap_length / 3, DPI_COLOUR_ENTRIES);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* rgb = run.colours.rgb + 3 * i;
    dos_fprintf(run.console, "index %3d: R %3d  G %3d  B %3d\n", static_cast<int>(i), rgb[0], rgb[1],
                rgb[2]);
  }
  painting_file_close(run.input);
  return 0;
}

}  // namespace

int paldump_main(int argc, char** argv) {
  PaldumpRun run;
  run.console = dos_stdout();
  int exit_code = 0;
  if (argc < 2) {
    exit_code = fatal(run, 0, nullptr);
  } else {
    for (int i = 1; i < argc && exit_code == 0; ++i) {
      if (argv[i][0] == '-') continue;
      exit_code = list_painting(run, argv[i]);
    }
    if (exit_code == 0) exit_code = run.exit_code;
  }
  dos_fflush(run.console);
  return exit_code;
}
