// The menu run loop: input, hit testing, click reactions, actions, edit
// fields and message boxes.
#include <cctype>
#include <cstring>

#include "host/console/console.h"
#include "host/dos/dos.h"
#include "host/dravix/dravix.h"
#include "menu/menu.h"
#include "menu/menu_dravix.h"
#include "menu/menu_graphics.h"
#include "menu/menu_internal.h"
#include "menu/menu_selector.h"
#include "menu/menu_text.h"

using namespace menu_dravix;

// Runs menus as a loop over shared globals. menu_poll_input turns keyboard and pointer into a key,
// a cursor cell and a click state; menu_wait_input waits until one of them is news; menu_run finds
// the button it belongs to and hands it to menu_do_action. An action answers through a leave flag
// and a next menu id, and may itself run a nested menu or replace the menu tables. menu_last_shown
// carries over from one run to the next and decides between a full and a partial redraw.
// menu_init_screen has to come first, since it opens the screen and sets the pointer scale.
int16_t menu_command;
int menu_quit;
uint32_t menu_option_mask;
int16_t menu_active_field;
// Id of the menu still on the screen, so that running it again redraws only flagged buttons. -2
// means there is no menu to go back to; -1 is left behind by a menu that was left.
int16_t menu_last_shown = -2;
// 0 keeps the loop going, -1 leaves the menu, 1 leaves it but keeps it as the one on the screen.
int16_t menu_leave;
int menu_shift_state;
int menu_cursor_x, menu_cursor_y;
int16_t menu_key;
int menu_key_pending, menu_click_state, menu_click_buttons;
int menu_answer_yes, menu_answer_no;
int16_t menu_name_field, menu_dir_field, menu_mask_field;
int menu_cell_width = 1, menu_cell_height = 1, menu_colour_count = 16;
int menu_cursor_colour = 15;
// Cells per pointer unit for x and y. A pointer range 640 wide gives 80 / 640 = 0.125, so x = 100
// becomes 12.5 and then cell 12.
float menu_pointer_scale[2] = {1.0f, 1.0f};

namespace {

// Lies outside the ids and the small negative values such as -1 and -2, which are real results of
// a run.
constexpr int16_t NO_RESULT = INT16_MIN;
constexpr int ALERT_TEXT_MAX = 78;
constexpr int SHIFT_STATE_ALT = 4;
constexpr int POINTER_POLL_MS = 20;

// menu_last_shown at the end of the running menu, when an action asks for
// something other than the menu's own id.
int16_t shown_after_override = NO_RESULT;
bool text_cursor_hidden = true;

// Letters and digits by the scan code of their key (Alt combinations carry
// no character).
char alt_key_character(int key) {
  static const char* const ROW_Q = "QWERTYUIOP";  // scan 10h..19h
  static const char* const ROW_A = "ASDFGHJKL";   // 1Eh..26h
  static const char* const ROW_Z = "ZXCVBNM";     // 2Ch..32h
  static const char* const DIGITS = "1234567890"; // Alt+digit: 78h..81h
  // menu_poll_input stores a key without a character as scan code + 256. Alt+S has scan 1Fh, so it
  // arrives as 287; 287 - 256 = 1Fh picks ROW_A[1], 'S'. An ordinary character gives a negative
  // scan and falls through to 0.
  int scan = key - 256;
  if (scan >= 0x10 && scan <= 0x19) return ROW_Q[scan - 0x10];
  if (scan >= 0x1E && scan <= 0x26) return ROW_A[scan - 0x1E];
  if (scan >= 0x2C && scan <= 0x32) return ROW_Z[scan - 0x2C];
  if (scan >= 0x78 && scan <= 0x81) return DIGITS[scan - 0x78];
  return 0;
}

// A menu owns a run of button ids in menu_refs that starts at m.first; k counts from 0 within it
// and must stay below m.count.
MenuButton& button_of_ref(const MenuRecord& m, int k) {
  return menu_buttons[menu_find_button(menu_refs[m.first + k])];
}

// Searches from the last button back, like the click test in menu_run, so of two buttons with the
// same hot key the later one wins. The result may be a disabled button; menu_run checks that.
int hot_key_hit(const MenuRecord& m, int key) {
  for (int k = m.count - 1; k >= 0; --k) {
    int index = menu_find_button(menu_refs[m.first + k]);
    int hot = menu_hot_key_code(menu_buttons[index].hot_key);
    if (hot != 0 && hot == key) return index;
  }
  return -1;
}

void note_fields_and_draw(int menu_index) {
  const MenuRecord& m = menu_menus[menu_index];
  // Cleared first because the file selector takes 0 as "no such field", and ids of the menu shown
  // before must not remain.
  menu_name_field = menu_dir_field = menu_mask_field = 0;
  menu_active_field = 0;
  bool any_field = false;
  for (int k = 0; k < m.count; ++k) {
    const MenuButton& b = button_of_ref(m, k);
    if (b.action == ACT_NAME_FIELD) menu_name_field = b.id, any_field = true;
    if (b.action == ACT_DIR_FIELD) menu_dir_field = b.id, any_field = true;
    if (b.action == ACT_MASK_FIELD) menu_mask_field = b.id, any_field = true;
    if (b.style == BTN_STYLE_EDIT && (b.flags & BTN_SELECTED)) menu_active_field = b.id;
  }
  // The selector fills the row strings, so it has to run before the buttons are drawn.
  if (any_field)
    menu_file_selector(SELECTOR_REFRESH, 0, menu_name_field, menu_dir_field, menu_mask_field);
  if (!dravix_display_present) {
    text_place_cursor(0, -1);
    text_cursor_hidden = true;
  }
  menu_draw_menu_buttons(menu_index, true);
  // The click that opened this menu may still be held down; without the wait it would hit a button
  // of the new menu.
  menu_wait_release();
}

int text_length(const MenuButton& b) {
  return static_cast<int>(std::strlen(menu_string(static_cast<int16_t>(b.label))));
}

// A pointer coordinate scaled to a cell, limited before it becomes an int
// (the driver's numbers may lie far outside the screen).
int pointer_cell(int32_t value, float scale, int hi) {
  float cell = static_cast<float>(value) * scale;
  // Written as a negation so that a NaN, which fails every comparison, also ends up at 0.
  if (!(cell >= 0)) return 0;
  return cell >= static_cast<float>(hi) ? hi : static_cast<int>(cell);
}

}  // namespace

// The lower limit is applied last and wins when hi is below lo: a range of 0 to -1 gives 0. The
// slider code relies on this for very short sliders.
void menu_clamp(int lo, int* value, int hi) {
  if (*value > hi) *value = hi;
  if (*value < lo) *value = lo;
}

// Both edges belong to the button: x1 = 5 and x2 = 9 cover five cells.
bool menu_hit_test(int x, int y, const MenuButton& b) {
  return b.x1 <= x && x <= b.x2 && b.y1 <= y && y <= b.y2;
}

// Draws in the order of the menu's references, so a later button lies on top of an earlier one,
// which matches the backward search for clicks. An index out of range draws nothing.
void menu_draw_menu_buttons(int menu_index, bool all) {
  if (menu_index < 0 || menu_index >= menu_menu_count) return;
  const MenuRecord& m = menu_menus[menu_index];
  for (int k = 0; k < m.count; ++k) {
    MenuButton& b = button_of_ref(m, k);
    if (!all && !(b.flags & BTN_REDRAW)) continue;
    menu_draw_button(0, 0, b);
    b.flags &= static_cast<uint8_t>(~BTN_REDRAW);
  }
}

// --- Screen and input --------------------------------------------------------

void menu_init_screen() {
  if (!console_is_open()) {
    ConsoleStatus status = console_open(CONSOLE_AUTO);
    if (status != CONSOLE_OK) {
      menu_print_line(console_status_text(status));
      dos_exit(1);
    }
  }
  dravix_open(0);
  dravix_open_pointer(0);
  if (dravix_display_present) {
    dravix_query(0);
    if (menu_config.program == MENU_PROGRAM_ZB_MENU) {
      dravix_set_draw_mode(DRAVIX_MODE_NORMAL);
      dravix_set_line_pattern(0xFFFF);
      dravix_send_op6(1);
      dravix_send_op8(0);
      dravix_send_op7(0);
      dravix_clear_screen(0);
      dravix_set_colour(0);
      dravix_fill_rect(0, 0, dravix_screen_width, dravix_screen_height);
    } else {
      dravix_clear_screen(0);
    }
  } else {
    text_init_screen();
    text_draw_box(0, 0, 79, 24, 7, 0, 0);
    menu_cell_width = menu_cell_height = 1;
    menu_colour_count = 16;
  }
  if (dravix_pointer_present) {
    DravixRange r = dravix_get_pointer_range();
    // An empty range would divide by zero; the scale then keeps its old value.
    if (r.max_x != r.min_x) menu_pointer_scale[0] = 80.0f / static_cast<float>(r.max_x - r.min_x);
    if (r.max_y != r.min_y) menu_pointer_scale[1] = 25.0f / static_cast<float>(r.max_y - r.min_y);
  }
  menu_cursor_x = menu_cursor_y = 0;
  if (dravix_display_present) {
    // The last palette entry is limited by both the screen's colours and the size of the table.
    int last = menu_colour_count - 1;
    if (last > MENU_PALETTE_SIZE - 1) last = MENU_PALETTE_SIZE - 1;
    dravix_set_palette(0, last, menu_palette);
  }
}

// Takes at most one key per call and leaves it in menu_key with menu_key_pending set until
// menu_wait_input collects it. A further key read before that overwrites it.
void menu_poll_input(int) {
  uint16_t word = 0;
  bool key_read = false;
  bool key_ready = bios_peek_key(&word);
  // a terminal's shift state is that of the latest key: read it after the peek
  uint8_t shift = bios_shift_flags();
  menu_shift_state = ((shift & (SHIFT_LEFT_SHIFT | SHIFT_RIGHT_SHIFT)) ? 1 : 0) |
                     ((shift & SHIFT_CTRL) ? 2 : 0) | ((shift & SHIFT_ALT) ? 4 : 0);
  if (key_ready) {
    word = bios_read_key();
    int character = word & 0xFF;
    // A key without a character becomes its scan code + 256, clear of all character codes: F1,
    // scan 3Bh, gives 59 + 256 = 315.
    menu_key = static_cast<int16_t>(character ? character : (word >> 8) + 256);
    menu_key_pending = 1;
    key_read = true;
    // Without a pointer the arrow keys move the cursor cell and are used up here. In an active
    // edit field they stay keys, because they move the caret.
    if (!dravix_pointer_present && menu_active_field == 0) {
      switch (menu_key) {
        case MKEY_UP: ++menu_cursor_y, menu_key_pending = 0; break;
        case MKEY_DOWN: --menu_cursor_y, menu_key_pending = 0; break;
        case MKEY_LEFT: --menu_cursor_x, menu_key_pending = 0; break;
        case MKEY_RIGHT: ++menu_cursor_x, menu_key_pending = 0; break;
        default: break;
      }
    }
  }
  if (dravix_pointer_present) {
    DravixPointer p = dravix_read_pointer();
    menu_cursor_x = pointer_cell(p.x, menu_pointer_scale[0], 79);
    menu_cursor_y = pointer_cell(p.y, menu_pointer_scale[1], 24);
    menu_click_state = p.buttons;
  } else if (key_read && menu_key_pending && menu_active_field == 0 &&
             (menu_key == MKEY_ENTER || menu_key == MKEY_ALT_ENTER)) {
    // Enter clicks at the cursor cell (Alt+Enter asks for help there)
    menu_key_pending = 0;
    // Any nonzero state counts as a click. The next poll without Enter sets it back to 0, so a
    // keyboard click needs no release.
    menu_click_state = 2;
  } else {
    menu_click_state = 0;
  }
  // Arrow keys can step one cell off the 80 by 25 grid; this brings the cursor back to the edge.
  menu_clamp(0, &menu_cursor_x, 79);
  menu_clamp(0, &menu_cursor_y, 24);
}

namespace {

// The XOR cursor cell of the graphics screen, while it is shown.
bool cell_shown;
int cell_x, cell_y;

// Drawing the XOR cell a second time restores what was under it, so it must happen exactly once
// for each time the cell was shown, and at the same place.
void hide_cursor_cell() {
  if (!cell_shown) return;
  menu_draw_cursor_cell(cell_x, cell_y, 0);
  cell_shown = false;
}

void show_cursor_cell() {
  // An unmoved cell is left alone; a second XOR would wipe it out.
  if (cell_shown && cell_x == menu_cursor_x && cell_y == menu_cursor_y) return;
  hide_cursor_cell();
  cell_x = menu_cursor_x;
  cell_y = menu_cursor_y;
  menu_draw_cursor_cell(cell_x, cell_y, 0);
  cell_shown = true;
}

// The cell is taken off before the caller draws anything. If a button were drawn over it first,
// the later XOR would leave an inverted cell behind.
int input_result(int result) {
  hide_cursor_cell();
  return result;
}

}  // namespace

// Returns 2 for a key and 1 for a click. When one poll brings both, the key goes first.
int menu_wait_input(int arg) {
  for (;;) {
    menu_poll_input(arg);
    if (menu_active_field == 0) {
      if (dravix_display_present) {
        show_cursor_cell();
      } else {
        text_place_cursor(menu_cursor_x, menu_cursor_y);
        text_cursor_hidden = false;
      }
    }
    if (menu_key_pending) {
      menu_key_pending = 0;
      return input_result(2);
    }
    if (menu_click_state) {
      // Kept apart because later polls, such as those in menu_wait_release, overwrite
      // menu_click_state.
      menu_click_buttons = menu_click_state;
      return input_result(1);
    }
    // the pointer is looked at again after a short wait in the pump
    if (dravix_pointer_present)
      console_pump(POINTER_POLL_MS);
    else
      console_wait_key(dravix_display_present ? POINTER_POLL_MS : -1);
  }
}

void menu_wait_release() {
  // keyboard clicks have no release; polling here would eat typed-ahead keys
  if (!dravix_pointer_present) return;
  for (;;) {
    menu_poll_input(0);
    if (menu_click_state == 0) return;
    console_pump(POINTER_POLL_MS);
  }
}

// --- Buttons -------------------------------------------------------------------

void menu_enable_button(int index) { menu_buttons[index].flags |= BTN_ENABLED | BTN_REDRAW; }

void menu_disable_button(int index) {
  menu_buttons[index].flags = static_cast<uint8_t>((menu_buttons[index].flags & ~BTN_ENABLED) |
                                                   BTN_REDRAW);
}

// Flips a toggle button and keeps menu_option_mask in step with it when its action is ACT_TOGGLE.
// Buttons without BTN_TOGGLE are left as they are, so actions may call this for any button.
void menu_toggle_button(int index) {
  MenuButton& b = menu_buttons[index];
  if (!(b.flags & BTN_TOGGLE)) return;
  menu_wait_release();
  if (b.flags & BTN_RADIO) {
    // Goes through the whole button table, not just this menu, and clears the group including b
    // itself; b is set again afterwards. With values 1, 2 and 4 and mask 2, picking 4 first clears
    // bit 2 and then gives mask 4.
    for (int i = 0; i < menu_button_count; ++i) {
      MenuButton& other = menu_buttons[i];
      if (other.group != b.group) continue;
      other.flags = static_cast<uint8_t>((other.flags & ~BTN_SELECTED) | BTN_REDRAW);
      uint32_t bits = static_cast<uint32_t>(other.value);
      if (other.action == ACT_TOGGLE && (bits & menu_option_mask)) menu_option_mask &= ~bits;
    }
    b.flags |= BTN_SELECTED | BTN_REDRAW;
    if (b.action == ACT_TOGGLE) menu_option_mask |= static_cast<uint32_t>(b.value);
  } else {
    b.flags ^= BTN_SELECTED;
    if (b.action == ACT_TOGGLE) menu_option_mask ^= static_cast<uint32_t>(b.value);
    b.flags |= BTN_REDRAW;
  }
  b.caret = b.select_end = 0;
  if (b.style == BTN_STYLE_EDIT) {
    // Deselecting an edit field leaves no field active, so keys go back to being hot keys.
    menu_active_field = 0;
    if (b.flags & BTN_SELECTED) menu_active_field = b.id;
  }
}

// On the graphics screen the button is drawn whole, so the erase call does nothing there. The text
// screen changes just the thumb's cell.
static void draw_slider_thumb(const MenuButton& b, int position, bool erase) {
  if (dravix_display_present) {
    if (!erase) menu_draw_button(0, 0, b);
    return;
  }
  bool vertical = (b.y2 - b.y1) > (b.x2 - b.x1);
  // Position 0 is one cell inside the frame, and the thumb sits in the middle across the slider:
  // edges 10 and 12 give (10 + 12 + 1) / 2 = 11.
  int x = vertical ? (b.x1 + b.x2 + 1) / 2 : b.x1 + position + 1;
  int y = vertical ? b.y1 + position + 1 : (b.y1 + b.y2 + 1) / 2;
  const char thumb[2] = {static_cast<char>(erase ? ' ' : 0xB1), '\0'};
  if (erase)
    text_put_string(x, y, thumb, b.text_colour, b.back_colour, TEXT_MARKER_NONE);
  else
    text_put_string(x, y, thumb, b.back_colour, b.text_colour, TEXT_MARKER_NONE);
}

// Gives the visible reaction to a click and returns true when the button's action should follow.
bool menu_click_button(int ox, int oy, int x, int y, int index) {
  MenuButton& b = menu_buttons[index];
  switch (b.click_style) {
    case CLICK_PLAIN: return true;
    case CLICK_PUSH: {
      if (!menu_hit_test(x, y, b) || !(b.flags & BTN_ENABLED)) return false;
      // Only a copy gets the swapped colours. The stored button stays normal, and menu_run draws
      // it once more after the action to release it.
      MenuButton pressed = b;
      pressed.text_colour = b.back_colour;
      pressed.back_colour = b.text_colour;
      pressed.light_colour = b.shadow_colour;
      pressed.shadow_colour = b.light_colour;
      menu_draw_button(ox, oy, pressed);
      menu_wait_release();
      return true;
    }
    case CLICK_CARET: menu_place_caret(ox, oy, x, y, index); return true;
    case CLICK_SLIDER: {
      bool vertical = (b.y2 - b.y1) > (b.x2 - b.x1);
      int position = vertical ? y - b.y1 - 1 : x - b.x1 - 1;
      int length = vertical ? b.y2 - b.y1 : b.x2 - b.x1;
      // With x1 = 10 and x2 = 20 a click at x = 15 gives position 4, and the limits are 0 and 8,
      // so the thumb never covers the frame.
      menu_clamp(0, &position, length - 2);
      draw_slider_thumb(b, static_cast<int>(b.label), true);
      // A slider keeps its position in label, where other buttons keep a string id. The old thumb
      // must be erased before this changes.
      b.label = position;
      draw_slider_thumb(b, position, false);
      if (b.value != 0) menu_command = static_cast<int16_t>(b.value);
      return true;
    }
    default: return false;
  }
}

// --- Edit fields -----------------------------------------------------------------

void menu_place_caret(int, int, int x, int, int index) {
  MenuButton& b = menu_buttons[index];
  int caret = x - b.x1;
  // A click beyond the text puts the caret at its end. Setting both ends to the caret drops any
  // selection.
  menu_clamp(0, &caret, text_length(b));
  b.caret = b.select_end = static_cast<int16_t>(caret);
}

// Edits the field's string in place in the pool and returns 1 for Enter, which tells menu_run to
// perform the field's action.
int menu_edit_key(int ox, int oy, int index, int key) {
  MenuButton& b = menu_buttons[index];
  int16_t string_id = static_cast<int16_t>(b.label);
  char* text = menu_string(string_id);
  int length = static_cast<int>(std::strlen(text));
  // never past the string's room in the pool, nor past the field
  int room = menu_string_slot(string_id);
  if (b.x2 - b.x1 < room) room = b.x2 - b.x1;
  int caret = b.caret, end = b.select_end;
  // The text may have been replaced since the last key, so caret and selection are brought back
  // inside it before they are used as offsets.
  menu_clamp(0, &caret, length);
  menu_clamp(caret, &end, length);
  int result = 0;
  bool deleted = false;
  // Every key but Enter first removes the selection. With "README" selected as a whole, typing A
  // leaves "A". The + 1 in the move takes the closing zero along.
  if (key != MKEY_ENTER && end > caret) {
    std::memmove(text + caret, text + end, static_cast<size_t>(length - end + 1));
    length -= end - caret;
    deleted = true;
  }
  if (key != MKEY_ENTER) end = caret;
  if (key == MKEY_BACKSPACE) {
    // When a selection has just been removed, Backspace has done its work and takes no further
    // character.
    if (!deleted && caret > 0) {
      std::memmove(text + caret - 1, text + caret, static_cast<size_t>(length - caret + 1));
      --caret;
    }
  } else if (key == MKEY_ENTER) {
    result = 1;
  } else if (key == MKEY_LEFT) {
    if (caret > 0) --caret;
  } else if (key == MKEY_RIGHT) {
    if (caret < length) ++caret;
  } else if (key == MKEY_DEL) {
    if (caret < length)
      std::memmove(text + caret, text + caret + 1, static_cast<size_t>(length - caret));
  } else if (key >= 32 && key <= 255 && key != '^') {
    // '^' would end the text when the menu file is read again
    if (length < room) {
      std::memmove(text + caret + 1, text + caret, static_cast<size_t>(length - caret + 1));
      text[caret++] = static_cast<char>(key);
    }
  }
  b.caret = static_cast<int16_t>(caret);
  b.select_end = static_cast<int16_t>(key == MKEY_ENTER ? end : caret);
  menu_draw_button(ox, oy, b);
  return result;
}

// --- Actions ---------------------------------------------------------------------

void menu_do_action(int16_t* leave, int16_t* next, int index) {
  MenuButton& b = menu_buttons[index];
  // With Alt held the button is not performed: its help text is loaded and the help menu becomes
  // the next one.
  if (menu_shift_state & SHIFT_STATE_ALT) {
    menu_load_help(b.id, menu_string(STR_HELP_FILE));
    *next = MENU_HELP;
    return;
  }
  menu_answer_no = 0;
  int16_t value = static_cast<int16_t>(b.value);
  auto selector = [&](int mode, int row) {
    menu_file_selector(mode, row, menu_name_field, menu_dir_field, menu_mask_field);
  };
  switch (b.action) {
    case ACT_QUIT:
      menu_quit = 1;
      *leave = -1;
      menu_clear_screen();
      break;
    case ACT_GOTO_MENU:
      *leave = -1;
      *next = value;
      break;
    case ACT_SUBMENU: menu_run(value); break;
    case ACT_LOAD_MENUS: {
      char name[MENU_FILE_NAME_SIZE];
      // The name is copied out before menu_read_file, because the text belongs to the menus that
      // are about to be replaced.
      std::strncpy(name, menu_string(value), sizeof name - 1);
      name[sizeof name - 1] = '\0';
      menu_write_file(menu_file_name, 1);
      menu_read_file(name);
      *next = MENU_MAIN;
      // Makes menu_run stop at once and record -1, so the next menu is drawn in full.
      shown_after_override = -1;
      *leave = -1;
      break;
    }
    case ACT_TOGGLE: menu_toggle_button(index); break;
    case ACT_COMMAND:
      *leave = -1;
      menu_toggle_button(index);
      menu_command = value;
      if (value == CMD_YES) menu_answer_yes = 1, menu_answer_no = 0;
      if (value == CMD_NO) menu_answer_no = 1, menu_answer_yes = 0;
      break;
    case ACT_COMMAND_STAY:
      menu_toggle_button(index);
      menu_command = value;
      *leave = 1;
      break;
    case ACT_PAGE_UP: selector(SELECTOR_PAGE_BACK, 0); break;
    case ACT_PAGE_DOWN: selector(SELECTOR_PAGE_FORWARD, 0); break;
    case ACT_PICK_ROW:
      // The toggle comes first because the selector may undo it: refilled rows are deselected, and
      // so is an empty row that was clicked.
      menu_toggle_button(index);
      selector(SELECTOR_PICK_ROW, value);
      break;
    case ACT_COMMAND_ONLY:
      *leave = -1;
      menu_command = value;
      break;
    case ACT_DIR_FIELD:
    case ACT_MASK_FIELD:
    case ACT_NAME_FIELD:
      menu_toggle_button(index);
      selector(SELECTOR_REFRESH, value);
      menu_command = value;
      break;
    case ACT_VIEW_FILE: {
      // Directory and name are joined and cut to the buffer. A missing field adds nothing.
      char name[MENU_FILE_NAME_SIZE] = "";
      if (menu_dir_field)
        std::strncat(name, menu_string(static_cast<int16_t>(
                               menu_buttons[menu_find_button(menu_dir_field)].label)),
                     sizeof name - 1);
      if (menu_name_field)
        std::strncat(name, menu_string(static_cast<int16_t>(
                               menu_buttons[menu_find_button(menu_name_field)].label)),
                     sizeof name - 1 - std::strlen(name));
      menu_view_file(name);
      *next = MENU_VIEWER;
      *leave = -1;
      break;
    }
    case ACT_VIEW_BACK: menu_view_page(-20); break;
    case ACT_VIEW_FORWARD: menu_view_page(20); break;
    default: break;
  }
}

// --- The loop ----------------------------------------------------------------------

int16_t menu_run(int16_t id) {
  int16_t result = NO_RESULT;
  if (id < 0) {
    id = MENU_MAIN;
    menu_last_shown = -2;
  }
  int menu_index = menu_find_menu(id);
  if (menu_index < 0) return MENU_MAIN;
  int16_t shown_after = id;
  shown_after_override = NO_RESULT;
  if (id != menu_last_shown)
    note_fields_and_draw(menu_index);
  else
    menu_draw_menu_buttons(menu_index, false);

  // Nested runs share this variable, so what a submenu leaves in it is what the outer loop tests
  // next.
  menu_leave = 0;
  while (menu_leave == 0 && result == NO_RESULT) {
    const MenuRecord m = menu_menus[menu_index];
    int hit = -1;
    int input = menu_wait_input(0);
    if (input == 1) {
      bool found = false;
      for (int k = m.count - 1; k >= 0 && !found; --k) {
        int index = menu_find_button(menu_refs[m.first + k]);
        const MenuButton& b = menu_buttons[index];
        // Buttons without an action let the click through to a button listed earlier, so they can
        // serve as a background.
        if (!menu_hit_test(menu_cursor_x, menu_cursor_y, b) || b.action == ACT_NONE) continue;
        // Set even if the button then refuses the click, as a disabled push button does; such a
        // click must not count as one outside the menu.
        found = true;
        if (menu_click_button(0, 0, menu_cursor_x, menu_cursor_y, index)) hit = index;
      }
      if (!found) {
        menu_wait_release();
        menu_leave = -1;
        // A click outside goes back to the menu shown before. In menu 5 opened from menu 3 the
        // result is 3, and -2 is recorded so that menu 3 is drawn in full.
        if (id != menu_last_shown && menu_last_shown != -2) {
          result = menu_last_shown;
          shown_after = -2;
        }
      }
    } else if (menu_active_field != 0) {
      int index = menu_find_button(menu_active_field);
      // Enter in the field runs its own action; other keys, Esc included, stay in the field.
      if (menu_edit_key(0, 0, index, menu_key)) hit = index;
    } else if (menu_key == MKEY_ESC) {
      menu_leave = -1;
    } else {
      int key = menu_key;
      // Only plain characters are upper-cased: the codes from 256 up are outside what toupper
      // accepts.
      if (key < 128) key = std::toupper(key);
      hit = hot_key_hit(m, key);
      // Alt with a letter: that letter's button, for its help
      if (hit < 0 && (menu_shift_state & SHIFT_STATE_ALT) && alt_key_character(key))
        hit = hot_key_hit(m, alt_key_character(key));
    }
    if (hit >= 0 && (menu_buttons[hit].flags & BTN_ENABLED)) {
      // Reading a menu file changes this count, which shows that menu_index and hit no longer
      // refer to the same tables.
      int generation = menu_tables_generation;
      menu_do_action(&menu_leave, &result, hit);
      if (shown_after_override != NO_RESULT) break;
      // the tables were read again (in a nested run): nothing of the old menu is drawn
      if (generation != menu_tables_generation) {
        if (menu_leave == 0) menu_leave = -1;
        break;
      }
      menu_draw_menu_buttons(menu_index, false);
      if (menu_buttons[hit].click_style == CLICK_PUSH) menu_draw_button(0, 0, menu_buttons[hit]);
    }
  }

  if (shown_after_override != NO_RESULT) {
    menu_last_shown = shown_after_override;
    shown_after_override = NO_RESULT;
    return result;
  }
  if (result != NO_RESULT) {
    menu_last_shown = shown_after;
    return result;
  }
  if (menu_leave == -1) {
    // The menu that was on the screen before is handed back, and -1 makes the next run draw
    // everything.
    result = menu_last_shown;
    menu_last_shown = -1;
    return result;
  }
  menu_last_shown = id;
  return id;
}

// --- Message boxes -------------------------------------------------------------------

static bool question_has_answer(int menu_index) {
  const MenuRecord& m = menu_menus[menu_index];
  for (int k = 0; k < m.count; ++k) {
    const MenuButton& b = button_of_ref(m, k);
    if (b.action == ACT_COMMAND && (b.value == CMD_YES || b.value == CMD_NO) &&
        (b.flags & BTN_ENABLED))
      return true;
  }
  return false;
}

// Returns 1 for No and 0 for Yes; a plain notice also gives 0.
int menu_alert(int16_t id, int flags, const char* extra) {
  char text[ALERT_TEXT_MAX + 1];
  std::strncpy(text, menu_string(id), ALERT_TEXT_MAX);
  text[ALERT_TEXT_MAX] = '\0';
  menu_set_string(STR_ALERT_TEXT, text, ALERT_TEXT_MAX);
  menu_set_string(STR_ALERT_EXTRA, (flags & 1) && extra ? extra : "", ALERT_TEXT_MAX);
  menu_answer_yes = menu_answer_no = 0;
  if (flags & 2) {
    int question = menu_find_menu(MENU_QUESTION);
    // A question that can't be answered counts as No.
    if (question < 0 || !question_has_answer(question)) return 1;
    // a script that has run dry answers Esc for ever: take that as No
    int exhausted = console_script_exhausted_count();
    // Esc or a click outside leaves the menu without an answer, so the question is shown again.
    while (!menu_answer_yes && !menu_answer_no) {
      menu_run(MENU_QUESTION);
      if (console_script_exhausted_count() != exhausted) return 1;
    }
    return menu_answer_no ? 1 : 0;
  }
  menu_run(MENU_NOTICE);
  return 0;
}
