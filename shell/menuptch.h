// MENUPTCH: replaces the string records of one number in "zb_menu.dat" of
// the current directory by a line built from the command line.
#pragma once

// "S " number " " word ":" and " " before each further argument, cut to 80.
// Returns the program's exit code.
int menuptch_main(int argc, const char* const* argv);
