#include "dither_switches.h"

#include <cctype>

char take_dither_switch(PrinterRun& run, const char* argument) {
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(argument[1])));
  if (letter >= '1' && letter <= '9') run.factor = letter - '0';
  else if (letter == 'A') run.factor = 0;
  else if (letter == 'N') run.swap = false;
  else if (letter == 'S') run.swap = true;
  return letter;
}
