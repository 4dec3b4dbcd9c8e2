// The switches RSEIKO, RJDL, RPJET and RQUAD share: "1" to "9" force the
// factor, "A" automatic, "N" swap off, "S" swap on, in either case.
#pragma once
#include "printer_frame.h"

// Returns the letter, folded to upper case, for a driver's own switches.
char take_dither_switch(PrinterRun& run, const char* argument);
