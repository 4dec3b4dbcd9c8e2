// The menu library: menu file tables, reader and writer, the run loop with
// its buttons and input, message boxes. Used by ZB_MENU and DXFXLAT, each
// with its own table sizes (menu_configure).
#pragma once
#include <cstdint>

// --- Button styles, click styles, actions, flags -------------------------

enum : int16_t {
  BTN_STYLE_FRAME = 602, BTN_STYLE_PUSH = 603, BTN_STYLE_LABEL = 607,
  BTN_STYLE_EDIT = 608, BTN_STYLE_SCROLL = 610, BTN_STYLE_LINE = 617,
  BTN_STYLE_UP = 620, BTN_STYLE_DOWN = 621, BTN_STYLE_RIGHT = 622,
  BTN_STYLE_LEFT = 623,
};
enum : int16_t {
  CLICK_PLAIN = 700, CLICK_PUSH = 701, CLICK_CARET = 702, CLICK_SLIDER = 710,
};
enum : int16_t {
  ACT_NONE = 800, ACT_QUIT = 801, ACT_GOTO_MENU = 802, ACT_SUBMENU = 803,
  ACT_LOAD_MENUS = 804, ACT_TOGGLE = 807, ACT_COMMAND = 810,
  ACT_COMMAND_STAY = 812, ACT_PAGE_UP = 814, ACT_PAGE_DOWN = 815,
  ACT_PICK_ROW = 816, ACT_COMMAND_ONLY = 817, ACT_DIR_FIELD = 818,
  ACT_MASK_FIELD = 819, ACT_NAME_FIELD = 820, ACT_VIEW_FILE = 825,
  ACT_VIEW_BACK = 826, ACT_VIEW_FORWARD = 827,
};
enum : uint8_t {
  BTN_SELECTED = 0x01, BTN_ENABLED = 0x02, BTN_TOGGLE = 0x04,
  BTN_RADIO = 0x08, BTN_REDRAW = 0x10,
};

// Menus and strings with a fixed role in every menu program.
enum : int16_t {
  MENU_VIEWER = 95, MENU_QUESTION = 97, MENU_NOTICE = 98, MENU_HELP = 99,
  MENU_MAIN = 100,
};
enum : int16_t {
  STR_DRIVE_ENTRY = 25, STR_ALERT_TEXT = 50, STR_ALERT_EXTRA = 51,
  STR_HELP_FILE = 77, STR_HELP_FIRST_ROW = 78, STR_ROW_FIRST = 79,
  STR_HELP_MISSING = 99,
};
enum : int16_t { CMD_YES = 902, CMD_NO = 903 };

// Keys as menu_key holds them: the character, or scan code + 256.
enum : int16_t {
  MKEY_BACKSPACE = 8, MKEY_ENTER = 13, MKEY_ESC = 27,
  MKEY_ALT_ENTER = 256 + 0x1C, MKEY_F1 = 256 + 59,
  MKEY_UP = 328, MKEY_LEFT = 331, MKEY_RIGHT = 333, MKEY_DOWN = 336,
  MKEY_DEL = 339,
};

// --- Tables ---------------------------------------------------------------

struct MenuButton {
  int16_t id;
  int16_t hot_key;        // 0, a character (sign-extended above 127), or scan + 256
  int16_t style;
  int16_t click_style;
  int16_t action;
  int16_t x1, y1, x2, y2;  // cells, rows counted upward from the bottom
  int16_t text_colour, back_colour, light_colour, shadow_colour;
  int32_t label;          // string id, frame kind or thumb position
  int32_t value;          // action parameter
  int16_t caret, select_end;
  uint8_t flags;
  int16_t group;
};

struct MenuRecord {
  int16_t id;
  int16_t hot_key;
  int16_t count;   // its buttons are menu_refs[first .. first + count - 1]
  int16_t first;
};

struct MenuString {
  int16_t id;
  char* text;      // into menu_string_pool; the slot runs to the next entry's text
};

struct MenuColour {
  int16_t r, g, b;
};

// Table sizes and text-mode differences of one program.
enum MenuProgram : uint8_t { MENU_PROGRAM_ZB_MENU = 0, MENU_PROGRAM_DXFXLAT = 1 };
struct MenuConfig {
  int16_t max_buttons;
  int16_t max_menus;
  int16_t max_refs;
  int16_t max_strings;
  int32_t max_string_chars;
  MenuProgram program;
};
constexpr MenuConfig MENU_CONFIG_ZB_MENU{500, 50, 850, 400, 10000, MENU_PROGRAM_ZB_MENU};
constexpr MenuConfig MENU_CONFIG_DXFXLAT{197, 23, 504, 160, 6550, MENU_PROGRAM_DXFXLAT};

// Storage is that of the largest configuration.
constexpr int MENU_STORE_BUTTONS = 500;
constexpr int MENU_STORE_MENUS = 50;
constexpr int MENU_STORE_REFS = 850;
constexpr int MENU_STORE_STRINGS = 400;
constexpr int MENU_STORE_STRING_CHARS = 10000;
constexpr int MENU_PALETTE_SIZE = 16;
constexpr int MENU_FILE_NAME_SIZE = 260;
constexpr int MENU_STRING_LINE_MAX = 89;  // characters of a string line, newline included

extern MenuConfig menu_config;
extern MenuButton menu_buttons[MENU_STORE_BUTTONS];
extern MenuRecord menu_menus[MENU_STORE_MENUS];
extern int16_t menu_refs[MENU_STORE_REFS];
extern MenuString menu_strings[MENU_STORE_STRINGS];
extern char menu_string_pool[MENU_STORE_STRING_CHARS + 1];
extern MenuColour menu_palette[MENU_PALETTE_SIZE];
extern int menu_button_count, menu_menu_count, menu_string_count;
extern char menu_file_name[MENU_FILE_NAME_SIZE];
// Counts the reads of a menu file, so a run can tell that its tables went.
extern int menu_tables_generation;

// Selects the program's sizes; call before the first read.
void menu_configure(const MenuConfig& config);

// --- Menu file ------------------------------------------------------------

// A message line where DOS would print it: on the text screen while the
// console is up, else on standard output.
void menu_print_line(const char* text);

// Reads the file into the tables; ends the program (exit code 0) when it
// does not open.
void menu_read_file(const char* name);
// The same, returning false instead of ending the program.
bool menu_load_file(const char* name);
// Writes the tables back (backup 1: the old file becomes the .BAC file).
// False when nothing was saved; the old file is then still in place.
bool menu_write_file(const char* name, int backup);

// Text of the last string with the id, or a scratch "str_err".
char* menu_string(int16_t id);
// Characters the string may hold (its slot); 7 for the scratch text.
int menu_string_slot(int16_t id);
// Copies at most `limit` characters of `text`, cut to the slot.
void menu_set_string(int16_t id, const char* text, int limit = 32767);

// Index of the first button or menu with the id; 0 / -1 when there is none.
int menu_find_button(int16_t id);
int menu_find_menu(int16_t id);
// A hot key as a key code (characters above 127 as 128..255).
int menu_hot_key_code(int16_t hot_key);

// --- Run loop ---------------------------------------------------------------

extern int16_t menu_command;
extern int menu_quit;
extern uint32_t menu_option_mask;
extern int16_t menu_active_field;
extern int16_t menu_last_shown;
extern int16_t menu_leave;
extern int menu_shift_state;     // 1 Shift, 2 Ctrl, 4 Alt
extern int menu_cursor_x, menu_cursor_y;
extern int16_t menu_key;
extern int menu_key_pending, menu_click_state, menu_click_buttons;
extern int menu_answer_yes, menu_answer_no;
extern int16_t menu_name_field, menu_dir_field, menu_mask_field;
extern int menu_cell_width, menu_cell_height, menu_colour_count;
extern int menu_cursor_colour;
extern float menu_pointer_scale[2];

void menu_init_screen();
int16_t menu_run(int16_t id);
bool menu_hit_test(int x, int y, const MenuButton& button);
void menu_draw_button(int ox, int oy, const MenuButton& button);
bool menu_click_button(int ox, int oy, int x, int y, int index);
void menu_toggle_button(int index);
void menu_enable_button(int index);
void menu_disable_button(int index);
void menu_do_action(int16_t* leave, int16_t* next, int index);
// The file (a DOS path; empty or null: none) that the file lists never show.
void menu_set_hidden_file(const char* dos_path);
int menu_alert(int16_t id, int flags, const char* extra);
int menu_wait_input(int arg);
void menu_poll_input(int arg);
void menu_wait_release();
void menu_draw_cursor_cell(int x, int y, int arg);
void menu_place_caret(int ox, int oy, int x, int y, int index);
int menu_edit_key(int ox, int oy, int index, int key);
void menu_clamp(int lo, int* value, int hi);
// Blank screen: DRAVIX clear, or the 80 x 25 text window in 7 on 0.
void menu_clear_screen();
