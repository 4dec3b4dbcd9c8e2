// ZB_MENU's exit codes, read by the start batch file (and the start loop
// standing in for it): 0 quits, an even code from 2 to 14 names the
// program temp.bat starts.
#pragma once

enum ShellExitCode : int {
  SHELL_EXIT_QUIT = 0,
  SHELL_EXIT_MODELLER = 2,  // 3DKUBO
  SHELL_EXIT_DRAFT = 4,     // 2DMAKO
  SHELL_EXIT_PAINT = 6,     // PAINT
  SHELL_EXIT_OTHER = 8,     // INST, HIDE, UTILS\DEZIDUVO and any other program
  SHELL_EXIT_MOVIE = 10,    // MOVIE
  SHELL_EXIT_DISP = 12,     // DISP
  SHELL_EXIT_DXF = 14,      // DXF
};

constexpr ShellExitCode SHELL_PROGRAM_CODES[] = {
    SHELL_EXIT_MODELLER, SHELL_EXIT_DRAFT, SHELL_EXIT_PAINT, SHELL_EXIT_OTHER,
    SHELL_EXIT_MOVIE,    SHELL_EXIT_DISP,  SHELL_EXIT_DXF,
};

// True for a code that names a program for temp.bat.
constexpr bool shell_code_names_program(int code) {
  for (ShellExitCode c : SHELL_PROGRAM_CODES)
    if (code == c) return true;
  return false;
}
