// DXFXLAT's command line, start-up, title screen, main loop, critical-error
// and Ctrl-C handling, and the exit path that saves the menu file.
#include "dxf/xlat/xlat_shell.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "dxf/core/drawing_db.h"
#include "host/console/console.h"
#include "host/dos/dos.h"
#include "menu/menu.h"
#include "menu/menu_dravix.h"
#include "menu/menu_text.h"
#include "dxf/core/settings.h"
#include "dxf/core/vheap.h"
#include "dxf/xlat/xlat_internal.h"
#include "dxf/core/xlat_strings.h"
#if __has_include("menu/menu_graphics.h")
#include "menu/menu_graphics.h"

using namespace xlat;

using namespace menu_dravix;
#define XLAT_HAVE_STROKE_TEXT 1
#endif

// Set by xlat_request_interrupt, and given to the DOS layer as its break flag. convert_one and
// stop_requested test it between steps of a batch, and main_loop tests it after each command. The
// shell does not clear it, so a break that stops a batch also ends the program, with exit code 1.
volatile int xlat_interrupt_requested;

namespace {

constexpr uint8_t LOWEST_VECTOR = 0x20;
constexpr uint64_t TITLE_SECONDS = 3;
// A lasting disk error is given up after this many retries in one command.
constexpr int CRITICAL_RETRY_LIMIT = 3;

char menu_file[XLAT_MENU_NAME_SIZE];
// Counts the retries granted since dispatch_command last set it to zero, over all disk errors of
// that command together.
int critical_retries;
int in_critical_error;
// Set first thing in exit_translator, so that a Ctrl-C during the exit only sets the flag and does
// not start the exit a second time.
bool leaving;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// A character past the end of a short option counts as a missing digit.
char char_at(const char* arg, size_t i) { return i < std::strlen(arg) ? arg[i] : '\0'; }

void on_break_key() { xlat_request_interrupt(); }

KeyHook previous_key_hook;
// Passes each key on to the hook that was there before. A Ctrl-C outside a conversion does not get
// that far, because xlat_request_interrupt then leaves the program.
void on_key(uint16_t key) {
  if (key == KEY_CTRL_C) xlat_request_interrupt();
  if (previous_key_hook) previous_key_hook(key);
}

void draw_title_line(const char* text, int row) {
#if XLAT_HAVE_STROKE_TEXT
  if (dravix_display_present) {
    int n = static_cast<int>(std::strlen(text));
    // The text starts at column 10 and its span is one cell per character: 24 characters run from
    // column 10 to column 34.
    menu_draw_stroke_text(text, 10 * menu_cell_width, row * menu_cell_height,
                          (n + 10) * menu_cell_width, row * menu_cell_height, menu_cell_width,
                          menu_cell_height, 0);
    return;
  }
#endif
  text_put_string(15, row, text, 15, 0, TEXT_MARKER_NONE);
}

bool pointer_button_down() {
  // The pointer is read only when one is present.
  return dravix_pointer_present && dravix_read_pointer().buttons != 0;
}

}  // namespace

// Arguments without a leading dash are skipped, and a repeated -I overrides the earlier one.
// Without -I the default vector stands and counts as valid.
XlatOptions xlat_parse_arguments(int argc, const char* const* argv) {
  XlatOptions options{DRAVIX_DEFAULT_VECTOR, true, ""};
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-') continue;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(char_at(arg, 1))));
    if (letter == 'I') {
      // The digits are the fourth and fifth characters, so the one after the letter is skipped:
      // -I=60 gives 6 * 16 + 0 = 96. A bare -I gives 0, which is below LOWEST_VECTOR and ends the
      // start-up.
      options.vector = static_cast<uint8_t>(hex_digit(char_at(arg, 3)) * 16 + hex_digit(char_at(arg, 4)));
      options.vector_valid = options.vector >= LOWEST_VECTOR;
    } else if (letter == 'M' && argc > 2) {
      // the name is the second argument, wherever -M stands
      std::string name = dos_command_line_name(argv[2]);
      // A name too long for the field is dropped, not cut; the field stays empty and dxfxlat_main
      // uses the default menu file.
      if (name.size() < sizeof options.menu_file)
        std::snprintf(options.menu_file, sizeof options.menu_file, "%s", name.c_str());
    }
  }
  return options;
}

void xlat_request_interrupt() {
  xlat_interrupt_requested = 1;
  // inside a conversion or a disk error the batch stops at its next safe point
  if (xlat_converting == 0 && in_critical_error == 0 && !leaving) exit_translator(1);
}

void install_interrupt_handler() {
  static bool installed;
  // A second installation would get on_key back as the previous hook, and on_key would then call
  // itself without end.
  if (installed) return;
  installed = true;
  dos_set_break_flag(&xlat_interrupt_requested);
  bios_set_break_hook(on_break_key);
  previous_key_hook = bios_set_key_hook(on_key);
}

// Asks the user whether to retry after a disk error and returns the answer to DOS. Drive 2 is
// shown as C:, while a number outside 0 to 25 shows the device name, cut to the seven characters
// that fit.
DosCriticalAnswer xlat_critical_error_handler(const DosCriticalError& error) {
  char drive[8] = "A:";
  if (error.drive >= 0 && error.drive < 26)
    drive[0] = static_cast<char>('A' + error.drive);
  else
    std::snprintf(drive, sizeof drive, "%.7s", error.device ? error.device : "");
  // the question is asked only while a Retry can still be taken
  if (critical_retries >= CRITICAL_RETRY_LIMIT) return DOSCRIT_FAIL;
  // While this is above zero a Ctrl-C only sets the flag, so the program is not left from inside
  // the question. The early return above comes before the count, which therefore stays balanced.
  ++in_critical_error;
  MenuState saved;
  save_menu_state(saved);
  // a question: Retry or give the operation up
  int16_t message = static_cast<int16_t>(MSG_DISK_ERROR_BASE + dos_critical_low_code(error.code));
  menu_set_string(STR_NOTICE_FILE, "");
  int give_up = menu_alert(message, 3, drive);
  redraw_current_menu();
  restore_menu_state(saved);
  --in_critical_error;
  if (give_up) return DOSCRIT_FAIL;
  // Only a Retry counts. After three of them the next error in the same command fails without a
  // question.
  ++critical_retries;
  return DOSCRIT_RETRY;
}

void show_title_screen() {
  if (dravix_display_present) {
    dravix_clear_screen(0);
    dravix_set_draw_mode(DRAVIX_MODE_NORMAL);
    dravix_set_line_pattern(0xFFFF);
    dravix_set_colour(7);
    dravix_set_fill_colour(0);
  } else {
    text_draw_box(0, 0, 79, 24, 7, 0, 0);
  }
  draw_title_line("ZEMBRIK DXF TRANSLATOR", 14);
  draw_title_line("Drawing sets and detail files to DXF, DXF to drawing sets", 12);
  draw_title_line("Select files in the list, then choose a conversion", 10);
  draw_title_line("Release 9.00 : July 1993", 8);
  uint64_t start_second = clock_monotonic_ms() / 1000;
  for (;;) {
    uint16_t key;
    if (bios_peek_key(&key) || pointer_button_down()) break;
    // Whole seconds are compared, so the title stays for between two and three seconds: begun at
    // 10.9 s it ends at 13.0 s, after 2.1 s. A key or a pointer button ends it sooner.
    if (clock_monotonic_ms() / 1000 - start_second >= TITLE_SECONDS) break;
    console_wait_key(100);
  }
}

// Runs the command chosen in the menu. The step commands move only the button selection; the
// settings follow when a conversion or the exit next reads the menu.
void dispatch_command(int16_t command) {
  critical_retries = 0;
  switch (command) {
    case CMD_DXF_TO_DTD: convert_dxf_to_dtd(); break;
    case CMD_DXF_TO_DSD: convert_dxf_to_dsd(); break;
    case CMD_SETS_TO_DXF: convert_sets_to_dxf(); break;
    case CMD_DETAILS_TO_DXF: convert_details_to_dxf(); break;
    case CMD_STEP_LOG: step_radio_group(10740, 10741); break;
    case CMD_INVERT_FILES: toggle_file_buttons(); break;
    case CMD_STEP_INPUT_UNIT: step_radio_group(2000, 2004); break;
    case CMD_STEP_OUTPUT_UNIT: step_radio_group(2100, 2104); break;
    case CMD_STEP_ORIGIN: step_radio_group(8693, 8694); break;
    case CMD_STEP_SET_PENS: step_radio_group(21341, 21342); break;
    case CMD_STEP_FIT: step_radio_group(8401, 8402); break;
    case CMD_STEP_ENTITIES_ONLY: step_radio_group(8685, 8686); break;
    case CMD_STEP_SHARED_FILES: step_radio_group(4001, 4002); break;
    case CMD_STEP_POLYLINES: step_radio_group(4004, 4005); break;
    default: break;
  }
}

void main_loop() {
  int16_t next = MENU_MAIN;
  xlat_current_menu = MENU_MAIN;
  menu_quit = 0;
  while (!menu_quit && !xlat_interrupt_requested) {
    menu_set_hidden_file(vh_swap_path());  // the program's own swap file is no drawing
    // A negative result is handed back to menu_run unchanged on the next pass, while
    // xlat_current_menu gets the main menu's id, so that redraws find a real menu.
    next = menu_run(next);
    // a negative id makes the next run show the main menu in full
    xlat_current_menu = next < 0 ? static_cast<int16_t>(MENU_MAIN) : next;
    if (menu_command > 1000) dispatch_command(menu_command);
    menu_command = 0;
  }
  exit_translator(xlat_interrupt_requested ? 1 : 0);
}

// Ends in dos_exit and must not return: after a failed start dxfxlat_main would otherwise go on
// into main_loop. It can be entered from main_loop, from a failed start or from a key hook, so it
// relies on close_log doing nothing when no log is open.
void exit_translator(int code) {
  leaving = true;
  vh_shutdown();
  close_log();
  // Takes in edits made since the last command. It has to come before the test of
  // settings_changed, which it may set.
  read_settings_from_menu(0);
  menu_clear_screen();
  if (!dravix_display_present) text_restore_cursor();
  bool save_failed = false;
  if (settings_changed) {
    replace_floppy_directories();
    save_failed = !menu_write_file(menu_file_name, 1);
  }
  console_close();
  // said again where it outlives the screen
  if (save_failed) menu_print_line("Could not save menus!\a");
  dos_exit(code);
}

// The order matters: the vector is set before the screen is started, and the menu file is read
// before the settings, which come from its buttons. The start hook must be in place before the
// heap starts, because the heap calls it at that moment.
void dxfxlat_main(int argc, char** argv) {
  XlatOptions options = xlat_parse_arguments(argc, argv);
  if (!options.vector_valid) {
    menu_print_line("INVALID DRAVIX INTERRUPT VECTOR\a");
    dos_exit(0);
  }
  dravix_vector = options.vector;
  std::snprintf(menu_file, sizeof menu_file, "%s",
                options.menu_file[0] ? options.menu_file : XLAT_DEFAULT_MENU_FILE);
  menu_configure(MENU_CONFIG_DXFXLAT);
  menu_init_screen();
  menu_read_file(menu_file);
  init_settings();
  read_settings_from_menu(1);
  show_title_screen();
  dos_set_critical_hook(xlat_critical_error_handler);
  vh_set_start_hook(install_interrupt_handler);
  if (!db_start()) {
    failure_status = FailureStatus{MSG_START_FAILED, MSG_START_EXTRA};
    // With no file name and no log open, report_failure shows a notice that names no file.
    translator_settings.current_file_name[0] = '\0';
    report_failure(0);
    exit_translator(1);
  }
  main_loop();
}
