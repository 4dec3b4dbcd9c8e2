// DPXCONV: turns a ".DPB" or ".DPA" screen dump into a ".DPI" painting
// through the DRAVIX display.
#pragma once
#include <cstdint>

// The colour of a code 0 to 7 at a level 0 to 31 in the dumps' palette.
void palette_entry(int code, int level, uint8_t& red, uint8_t& green, uint8_t& blue);

// The whole program; returns its exit code.
int dpxconv_main(int argc, char** argv);
