// ZB_MENU's main loop, save rules, exit, critical-error handler and the
// button operations of the shell.
#include <cstdio>
#include <cstring>

#include "host/console/console.h"
#include "host/dos/dos.h"
#include "menu/menu.h"
#include "menu/menu_dravix.h"
#include "menu/menu_text.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"

using namespace shell;

using namespace menu_dravix;

// Runs the menus until menu_quit is set and acts on the command each pass leaves in menu_command.
// File commands go to their own functions; other numbers above 1000 pass through build_options to
// launch_program, which may end the process. Nonzero, this flag keeps save_menus_on_exit from
// writing the menu file, and commands that should be remembered clear it. The button functions
// change a record's flag and redraw it at once, and the critical-error handler shares its retry
// count with the loop.
int shell_skip_save = 1;
int16_t shell_current_menu = MENU_MAIN;

namespace {

// A lasting error is given up after this many retries in one pass of the
// main loop, or at once when the user leaves the notice without OK.
constexpr int CRITICAL_RETRY_LIMIT = 3;
int critical_retries;
// A save that failed on the way out is reported again after the screen is
// given back, where the user can still read it.
bool exit_save_failed;

// A menu record names a run of `count` entries in menu_refs from `first` on; these are button ids,
// so each is looked up before it is drawn.
void draw_menu(int16_t id) {
  int index = menu_find_menu(id);
  if (index < 0) return;
  const MenuRecord& m = menu_menus[index];
  for (int k = 0; k < m.count; ++k)
    menu_draw_button(0, 0, menu_buttons[menu_find_button(menu_refs[m.first + k])]);
}

}  // namespace

namespace shell {

bool is_button_selected(int16_t id) {
  int index = menu_find_button(id);
  // Index 0 means that no button has this id, unlike menu_find_menu, where a negative index does.
  return index != 0 && (menu_buttons[index].flags & BTN_SELECTED);
}

char* get_button_text(int16_t id) {
  return menu_string(static_cast<int16_t>(menu_buttons[menu_find_button(id)].label));
}

void select_button(int16_t id) {
  int index = menu_find_button(id);
  if (index == 0) return;
  menu_buttons[index].flags |= BTN_SELECTED;
  menu_draw_button(0, 0, menu_buttons[index]);
}

void deselect_button(int16_t id) {
  int index = menu_find_button(id);
  if (index == 0) return;
  menu_buttons[index].flags &= static_cast<uint8_t>(~BTN_SELECTED);
  menu_draw_button(0, 0, menu_buttons[index]);
}

void toggle_file_buttons() {
  for (int16_t id = FILE_ROW_FIRST; id <= FILE_ROW_LAST; ++id) {
    const char* text = get_button_text(id);
    // Empty rows and rows starting with '|' are passed over, so inverting does not select a row
    // without a file.
    if (text[0] == '\0' || text[0] == '|') continue;
    if (is_button_selected(id))
      deselect_button(id);
    else
      select_button(id);
  }
}

void clear_screen() { menu_clear_screen(); }

void show_busy_menu() {
  if (!dravix_display_present) text_place_cursor(0, -1);
  draw_menu(MENU_BUSY);
}

void redraw_current_menu() { draw_menu(shell_current_menu); }

}  // namespace shell

void save_menus_on_exit(const char* name) {
  if (shell_skip_save != 0) return;
  // The name may be relative, and a launch may have left another directory current.
  dos_chdir(start_directory);
  exit_save_failed = !menu_write_file(name, 1);
}

// Does not save; a caller that wants the menus kept calls save_menus_on_exit first, which also
// decides the message here. The message is printed after console_close.
void exit_with_code(int code) {
  clear_screen();
  if (!dravix_display_present) text_restore_cursor();
  dos_chdir(start_directory);
  console_close();
  menu_print_line(exit_save_failed ? "Could not save menus!\a" : "");
  dos_exit(code);
}

DosCriticalAnswer critical_error_handler(const DosCriticalError& error) {
  char drive[8] = "A:";
  // Drive 0 is A, so 2 gives "C:". Without a drive number the device name is shown, cut to the 7
  // characters that fit.
  if (error.drive >= 0 && error.drive < 26)
    drive[0] = static_cast<char>('A' + error.drive);
  else
    std::snprintf(drive, sizeof drive, "%.7s", error.device ? error.device : "");
  menu_alert(static_cast<int16_t>(STR_CRITICAL_BASE + dos_critical_low_code(error.code)), 1, drive);
  // The count covers all errors of one loop pass, not each error by itself: three retries are
  // granted, and the fourth notice ends in failure whatever the answer.
  bool retry = menu_answer_yes && critical_retries < CRITICAL_RETRY_LIMIT;
  redraw_current_menu();
  if (!retry) return DOSCRIT_FAIL;
  ++critical_retries;
  return DOSCRIT_RETRY;
}

void shell_loop() {
  int16_t menu = MENU_MAIN;
  menu_quit = 0;
  while (!menu_quit) {
    critical_retries = 0;
    // Kept because menu_run may return another menu along with the command; after a launch that
    // comes back, the user is in the menu the choice was made from.
    int16_t previous = menu;
    menu = menu_run(menu);
    shell_current_menu = menu;
    if (menu_command <= 1000) continue;
    switch (menu_command) {
      case CMD_COPY_FILES: shell_skip_save = 0, copy_selected_files(); break;
      case CMD_DELETE_FILES: shell_skip_save = 0, delete_selected_files(); break;
      case CMD_PRINT_FILES: shell_skip_save = 0, print_selected_files(); break;
      case CMD_INVERT_SELECTION: toggle_file_buttons(); break;
      case CMD_SAVE_MENUS: shell_skip_save = 0; break;
      case CMD_VIEW_FILES: shell_skip_save = 0, view_selected_files(); break;
      default: {
        int16_t n = menu_command;
        char arguments[SHELL_ARGUMENTS_SIZE];
        // Three strings in a row describe a program: for 1120 they are 1120 the name, 1121 the
        // directory and 1122 the fixed arguments. They are copied because switches and files are
        // appended.
        std::snprintf(arguments, sizeof arguments, "%s", menu_string(static_cast<int16_t>(n + 2)));
        build_options(n, arguments);
        launch_program(menu_string(n), menu_string(static_cast<int16_t>(n + 1)), arguments);
        menu = previous;
        break;
      }
    }
    // launch_program reads the number, so it is cleared only after the dispatch.
    menu_command = 0;
  }
  clear_screen();
  save_menus_on_exit(shell_menu_file);
}
