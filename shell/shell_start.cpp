// ZB_MENU's command line, start-up, opening screen and program buttons.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/console/console.h"
#include "host/dos/dos.h"
#include "host/dravix/dravix.h"
#include "menu/menu.h"
#include "menu/menu_dravix.h"
#include "menu/menu_graphics.h"
#include "menu/menu_text.h"
#include "shell/shell.h"
#include "shell/shell_exit_codes.h"
#include "shell/shell_internal.h"

using namespace shell;

using namespace menu_dravix;

// Brings the menu program up, from its command line to the main loop and the final exit.
// shell_main checks the options, loads the menu file, notes this directory and then takes over
// jump requests, which need both the loaded strings and the directory. If no request ends the
// process, the opening screen is shown, buttons of missing programs are disabled and shell_loop
// runs. Paths in the other shell files are built on this directory through shell_join_path.
char start_directory[SHELL_DIRECTORY_SIZE];
char shell_menu_file[260];

namespace {

constexpr uint8_t LOWEST_VECTOR = 0x20;
constexpr uint32_t OPENING_SCREEN_MS = 1000;

// An upper-case hexadecimal digit; anything else counts as 0.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Digits past the end of a short option count as missing.
char char_at(const char* arg, size_t i) { return i < std::strlen(arg) ? arg[i] : '\0'; }

}  // namespace

// Starts from the defaults and lets later arguments override the vector. Once a vector was too
// low, vector_valid stays false even if a good one follows.
ShellOptions shell_parse_arguments(int argc, const char* const* argv) {
  ShellOptions options{DRAVIX_DEFAULT_VECTOR, true, ""};
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    char second = static_cast<char>(std::toupper(static_cast<unsigned char>(char_at(arg, 1))));
    if (arg[0] == '-' && second == 'I') {
      // The digits are at positions 3 and 4, after "-I" and one bracket: "-I[7A]" gives 7 * 16 +
      // 10 = 122. Only the option letter is raised to upper case, not the digits.
      options.vector = static_cast<uint8_t>(hex_digit(char_at(arg, 3)) * 16 + hex_digit(char_at(arg, 4)));
      if (options.vector < LOWEST_VECTOR) options.vector_valid = false;
    }
    // the option works as the first two arguments: "-M name"
    if (second == 'M' && argc > 2) {
      std::string name = dos_command_line_name(argv[2]);
      std::snprintf(options.menu_file, sizeof options.menu_file, "%s", name.c_str());
    }
  }
  return options;
}

// Plain concatenation, as the shell names its files after start_directory;
// only the root's backslash is not doubled.
std::string shell_join_path(const char* a, const char* b) {
  std::string joined = a;
  // "C:\" and "\temp.bat" give "C:\temp.bat". No separator is ever added, so for a directory other
  // than the root the second part must bring its own backslash.
  if (!joined.empty() && joined.back() == '\\' && b[0] == '\\') ++b;
  return joined + b;
}

void note_start_directory() {
  int drive = dos_get_drive();
  // At the root of drive C, where the path part is empty, this gives "C:\", the one form that ends
  // in a backslash.
  std::string dir = std::string(1, static_cast<char>('A' + drive)) + ":\\" + dos_get_cwd(drive);
  std::snprintf(start_directory, sizeof start_directory, "%s", dir.c_str());
}

void show_opening_screen(const char* line1, const char* line2, const char* line3) {
  clear_screen();
  const char* lines[3] = {line1, line2, line3};
  const int rows[3] = {14, 12, 10};
  if (dravix_display_present) {
    dravix_set_draw_mode(DRAVIX_MODE_NORMAL);
    dravix_set_line_pattern(0xFFFF);
    dravix_set_colour(7);
    dravix_set_fill_colour(0);
    for (int i = 0; i < 3; ++i) {
      int length = static_cast<int>(std::strlen(lines[i]));
      // The box is as wide as the text: 12 characters in cells 8 wide run from x = 80 to 22 * 8 -
      // 1 = 175.
      menu_draw_stroke_text(lines[i], 10 * menu_cell_width, rows[i] * menu_cell_height,
                            (10 + length) * menu_cell_width - 1, (rows[i] + 1) * menu_cell_height - 1,
                            menu_cell_width, menu_cell_height, 2);
    }
  } else {
    for (int i = 0; i < 3; ++i) text_put_string(10, rows[i], lines[i], 15, 0, TEXT_MARKER_NONE);
  }
  uint64_t start = clock_monotonic_ms();
  for (;;) {
    // The remaining time is worked out again on each pass, so a wait that ends early without a key
    // does not shorten the screen: after 300 ms the next wait is 700.
    uint64_t passed = clock_monotonic_ms() - start;
    if (passed >= OPENING_SCREEN_MS) break;
    if (console_wait_key(static_cast<int>(OPENING_SCREEN_MS - passed))) {
      // The key is taken out of the queue, so it does not also act on the first menu.
      bios_read_key();
      break;
    }
  }
}

void check_program_buttons() {
  for (int i = 0; i < menu_button_count; ++i) {
    const MenuButton& b = menu_buttons[i];
    if (b.action != ACT_COMMAND && b.action != ACT_COMMAND_STAY) continue;
    // Only values 1001 to 1299 are looked at; other command buttons keep the state they were
    // loaded with.
    if (b.value <= 1000 || b.value >= 1300) continue;
    int16_t n = static_cast<int16_t>(b.value);
    // The same string pair the launcher uses: for 1120 the directory is string 1121 and the
    // program string 1120.
    std::string path = shell_join_path(start_directory, menu_string(static_cast<int16_t>(n + 1)));
    path += "\\";
    path += menu_string(n);
    if (dos_exists(path))
      menu_enable_button(i);
    else
      menu_disable_button(i);
  }
}

void shell_main(int argc, char** argv) {
  shell_menu_file[0] = '\0';
  ShellOptions options = shell_parse_arguments(argc, argv);
  // Refused before the screen is set up, so there is nothing to restore on leaving.
  if (!options.vector_valid) {
    menu_print_line("INVALID DRAVIX INTERRUPT VECTOR\a");
    dos_exit(0);
  }
  dravix_vector = options.vector;
  std::snprintf(shell_menu_file, sizeof shell_menu_file, "%s",
                options.menu_file[0] ? options.menu_file : SHELL_DEFAULT_MENU_FILE);
  menu_init_screen();
  menu_read_file(shell_menu_file);
  shell_skip_save = 1;
  note_start_directory();
  dos_set_critical_hook(critical_error_handler);
  // The directory strings of commands 1020, 1030, 1040 and 1140. An accepted request normally ends
  // the process through hand_over, so the directories after it are not read on this start.
  for (int16_t dir : {1021, 1031, 1041, 1141}) read_jump_request(menu_string(dir));
  show_opening_screen("ZEMBRIK MENU", "The utility set of the ZEMBRIK MAKO suite",
                      "A key in brackets chooses its button; Esc goes back");
  check_program_buttons();
  shell_loop();
  exit_with_code(SHELL_EXIT_QUIT);
}
