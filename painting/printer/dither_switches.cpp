/*
 * Applies the scaling and colour-swap switches to the run and prints their usage text. A letter
 * that is not among them changes nothing but is still returned.
 */
#include "painting/printer/dither_switches.h"

#include <cctype>

#include "host/dos/dos_stream.h"

char take_dither_switch(PrinterRun& run, const char* argument) {
  // The argument starts with its dash, so the letter is at 1; a lone "-" yields the terminator and
  // matches nothing. The unsigned cast keeps toupper defined for characters above 127.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(argument[1])));
  if (letter >= '1' && letter <= '9') run.factor = letter - '0';
  else if (letter == 'A') run.factor = 0;
  else if (letter == 'N') run.swap = false;
  else if (letter == 'S') run.swap = true;
  return letter;
}

void print_scaling_usage(DosStream* out, const char* program, bool swap_lines, const char* extra) {
  dos_fprintf(out,
              "\nUSAGE: %s [options] filename [[options] filename]...\n\n"
              "filenames may include an extension, or they will default to .DPI\n\n"
              "Option switches:   (items marked with * are default settings)\n"
              "  -1 to -9: force scaling from 1X to 9X\n"
              "* -A:       automatic scaling to fit on wide page of paper\n\n",
              program);
  if (swap_lines)
    dos_fputs("  -S: swap the colors MAKO uses for white and black\n"
              "* -N: use normal color mapping\n\n",
              out);
  dos_fputs(extra, out);
}
