// The start loop: what the suite's start batch file does around ZB_MENU.
#pragma once
#include <string>
#include <vector>

// True for the exit codes by which ZB_MENU names a program for temp.bat.
bool zb_names_program(int code);

// Runs ZB_MENU with `arguments` in the current directory (its start
// directory) until it ends with 0; after a program code runs temp.bat of
// that directory through the command processor and starts ZB_MENU again.
// Returns the exit code for the caller. Started from a temp.bat of a loop
// (the hidden-line program's "ZB" line) it ends at once with 0, since that
// loop starts ZB_MENU again itself.
int zb_run(const std::vector<std::string>& arguments);
