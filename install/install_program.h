// INSTALL from its start to its end: the two modes, the title screen, the
// language choice, the first installation or the main menu, and the way
// out that gives the screen back before anything is printed.
#pragma once
#include <cstdint>
#include <string>

// The program after dos_startup: its exit code.
int install_main();
// The window library, the catalogues, ZB.CFG's defaults, the installation
// state and the menu objects, in that order; every way out undoes them.
void install_startup();
void show_install_title();
// Clears the screen, runs FACEDESK after a completed first installation
// with the 2D part, gives the screen back, then prints the closing texts.
void finish_program();
int16_t run_language_choice();
void run_first_installation();
void run_main_menu();

// The FACEDESK command line for the UTILS path and the source drive; ""
// when the path cannot stay one word of a command line.
std::string facedesk_command(const std::string& utils_path, char drive);
