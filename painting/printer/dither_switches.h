// The switches RSEIKO, RJDL, RPJET and RQUAD share: "1" to "9" force the
// factor, "A" automatic, "N" swap off, "S" swap on, in either case.
#pragma once
#include "painting/printer/printer_frame.h"

// Returns the letter, folded to upper case, for a driver's own switches.
char take_dither_switch(PrinterRun& run, const char* argument);

// The usage text these drivers share, under the program's name: the
// scaling switches, with `swap_lines` the -S and -N lines, then `extra`.
void print_scaling_usage(DosStream* out, const char* program, bool swap_lines, const char* extra);
