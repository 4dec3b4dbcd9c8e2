// DXFXLAT: the translator's shell. Command line, start-up, the settings read
// from the menu, the main loop, the batch driver, the translation log, the
// failure report and the one way out.
#pragma once
#include <cstdint>

#include "host/dos/dos_error.h"

// Reader and writer entries of the batch driver: nonzero on success, else 0
// with failure_status set.
using ImportFunction = int16_t (*)(const char* path);
using ExportFunction = int16_t (*)(const char* path);

constexpr const char* XLAT_DEFAULT_MENU_FILE = "dxfmain.dat";
constexpr int XLAT_MENU_NAME_SIZE = 260;
// Longest source path a batch hands to a reader; a longer one fails the file.
constexpr int XLAT_PATH_MAX = 80;

enum : int16_t {
  CMD_DXF_TO_DTD = 1100, CMD_DXF_TO_DSD = 1200, CMD_SETS_TO_DXF = 1300,
  CMD_DETAILS_TO_DXF = 1400, CMD_STEP_LOG = 1500, CMD_INVERT_FILES = 1600,
  CMD_STEP_INPUT_UNIT = 1700, CMD_STEP_OUTPUT_UNIT = 1800, CMD_STEP_ORIGIN = 1900,
  CMD_STEP_SET_PENS = 2000, CMD_STEP_FIT = 2100, CMD_STEP_ENTITIES_ONLY = 2200,
  CMD_STEP_SHARED_FILES = 2300, CMD_STEP_POLYLINES = 2400,
};

// Menus, buttons and strings of "dxfmain.dat" the shell works with.
enum : int16_t { MENU_LOG_NAME = 94 };
enum : int16_t {
  BTN_LOG_NAME_FIELD = 8, BTN_SOURCE_DIR = 153, BTN_PROGRESS_FRAME = 110,
  BTN_PROGRESS_TEXT = 109, BTN_PROGRESS_BACK = 111, BTN_FILE_ROW_FIRST = 59,
  BTN_FILE_ROW_LAST = 78, BTN_WORK_DIR = 10710, BTN_DXF_DIR = 10722, BTN_NATIVE_DIR = 10724,
};
enum : int16_t {
  STR_LOG_NAME = 52, STR_LOG_SUCCESS = 55, STR_LOG_FAILURE = 56, STR_PROGRESS_PREFIX = 200,
  STR_PROGRESS_LINE = 201, STR_NOTICE_FILE = 53,
};
// Messages of this shell beside those of the converters.
enum : int16_t { MSG_PATH_TOO_LONG = 13, MSG_NOT_AVAILABLE = 14 };
constexpr int PROGRESS_LINE_MAX = 27;

struct XlatOptions {
  uint8_t vector;
  bool vector_valid;
  char menu_file[XLAT_MENU_NAME_SIZE];  // empty: the default
};
XlatOptions xlat_parse_arguments(int argc, const char* const* argv);

// The whole program; leaves only through exit_translator.
[[noreturn]] void dxfxlat_main(int argc, char** argv);
[[noreturn]] void main_loop();
[[noreturn]] void exit_translator(int code);
void dispatch_command(int16_t command);

// Settings block from the menu; with `initial` 0 every change sets
// settings_changed.
void read_settings_from_menu(int initial);
void replace_floppy_directories();

// Button operations by id over the menu tables (the shell's differ: each
// program has its own namespace).
namespace xlat {
char* get_button_text(int16_t id);
void set_button_text(int16_t id, const char* text);
int is_button_selected(int16_t id);
void select_button(int16_t id, int redraw);
void deselect_button(int16_t id, int redraw);
void redraw_button(int16_t id);
void step_radio_group(int16_t first, int16_t last);
void toggle_file_buttons();
void redraw_current_menu();
}  // namespace xlat
extern int16_t xlat_current_menu;

int is_valid_base_name(const char* name);
int directory_exists(const char* path);
int is_floppy_path(const char* path);

// Conversion commands and the batch driver.
void convert_dxf_to_dtd();
void convert_dxf_to_dsd();
void convert_sets_to_dxf();
void convert_details_to_dxf();
// `discard` (may be null) removes the outputs of a file whose conversion
// was interrupted.
void run_batch(ImportFunction reader, ExportFunction writer, void (*discard)(const char* path));
void report_failure(int place);

// Translation log.
int ask_log_name(char* path_out, const char* directory);
void open_log(const char* path);
void close_log();
void write_log_line(const char* text);
int log_is_open();

// Ctrl-C: noted at once, acted on at the next safe point.
extern volatile int xlat_interrupt_requested;
void xlat_request_interrupt();
void install_interrupt_handler();
// Disk errors: the message and the drive, then Retry (at most three times in
// one command) or Cancel.
DosCriticalAnswer xlat_critical_error_handler(const DosCriticalError& error);
void show_title_screen();
