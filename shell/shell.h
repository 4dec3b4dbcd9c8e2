// ZB_MENU: start-up, the main loop, the save rules, the critical-error
// handler and the exit, with the button operations the launcher and the
// file commands use.
#pragma once
#include <cstdint>

#include "host/dos/dos_error.h"

constexpr int SHELL_DIRECTORY_SIZE = 80;
constexpr int SHELL_ARGUMENTS_SIZE = 250;
constexpr const char* SHELL_DEFAULT_MENU_FILE = "zb_menu.dat";

enum : int16_t {
  CMD_COPY_FILES = 1400, CMD_DELETE_FILES = 1450, CMD_PRINT_FILES = 1610,
  CMD_INVERT_SELECTION = 1620, CMD_SAVE_MENUS = 1630, CMD_VIEW_FILES = 1640,
};
enum : int16_t { MENU_BUSY = 94, FILE_ROW_FIRST = 59, FILE_ROW_LAST = 78 };
enum : int16_t { STR_CRITICAL_BASE = 400 };

extern char start_directory[SHELL_DIRECTORY_SIZE];
extern char shell_menu_file[260];
extern int shell_skip_save;
extern int16_t shell_current_menu;

// The command line: the DRAVIX vector (-I[7A]) and the menu file (-M name).
struct ShellOptions {
  uint8_t vector;
  bool vector_valid;
  char menu_file[260];   // empty: the default
};
ShellOptions shell_parse_arguments(int argc, const char* const* argv);

// The whole program; returns only through exit_with_code.
[[noreturn]] void shell_main(int argc, char** argv);

void show_opening_screen(const char* line1, const char* line2, const char* line3);
void check_program_buttons();
// The main loop up to ACT_QUIT; the menu file is saved when due.
void shell_loop();
DosCriticalAnswer critical_error_handler(const DosCriticalError& error);

// The shell's own button routines (the translator's differ): its namespace.
namespace shell {
bool is_button_selected(int16_t id);
char* get_button_text(int16_t id);
void select_button(int16_t id);
void deselect_button(int16_t id);
void toggle_file_buttons();
void clear_screen();
void show_busy_menu();
void redraw_current_menu();
}  // namespace shell
void save_menus_on_exit(const char* name);
[[noreturn]] void exit_with_code(int code);

// Program entries: string N the program, N + 1 its directory below the start
// directory, N + 2 the fixed start of its arguments.
void build_options(int16_t command, char* arguments);
void launch_program(const char* program, const char* directory, char* arguments);
void read_jump_request(const char* directory);
void copy_selected_files();
void delete_selected_files();
void print_selected_files();
void view_selected_files();
