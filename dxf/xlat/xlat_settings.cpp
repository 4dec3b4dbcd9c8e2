// The settings block read from the buttons of the menu file, the button
// operations by id, and the checks on names and directories.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/dos/dos.h"
#include "menu/menu.h"
#include "dxf/core/settings.h"
#include "dxf/xlat/xlat_shell.h"
#include "dxf/core/xlat_strings.h"

using namespace xlat;

// The menu that redraw_current_menu paints again after a dialog; main_loop updates it after each
// menu_run. The buttons of the menus hold what the user entered, and read_settings_from_menu
// copies that into translator_settings. Where an entry is not acceptable the copy goes the other
// way, and the button gets the held value back.
int16_t xlat_current_menu = MENU_MAIN;

namespace {

constexpr int DIRECTORY_SIZE = 70;
constexpr int DIRECTORY_TEST_MAX = 69;

// Index of the first button with the id, -1 when there is none (the menu
// library answers 0 for both).
int button_index(int16_t id) {
  int index = menu_find_button(id);
  if (index < 0 || index >= menu_button_count || menu_buttons[index].id != id) return -1;
  return index;
}

// Handed out by get_button_text for an unknown id. Callers get a writable pointer, so it is
// emptied again before each use.
char empty_text[1];

void draw(int index) { menu_draw_button(0, 0, menu_buttons[index]); }

// The readers below share one pattern: a value that differs from the held one sets
// settings_changed, which makes exit_translator write the menu file. A nonzero initial loads the
// value without that mark, since at start-up the values come from the menu file itself.
void read_toggle(int16_t id, int16_t& field, int initial) {
  int16_t value = static_cast<int16_t>(is_button_selected(id));
  if (value != field && !initial) settings_changed = 1;
  field = value;
}

void read_directory(int16_t id, char* field, int initial) {
  const char* text = get_button_text(id);
  // A directory that cannot be found leaves the setting as it was, and the button shows the held
  // path again.
  if (!directory_exists(text)) {
    set_button_text(id, field);
    return;
  }
  char taken[DIRECTORY_SIZE];
  // directory_exists accepts 70 characters if the last is a backslash. The cut to 69 then drops
  // just that backslash, so the stored path still names the directory that was tested.
  copy_bounded(taken, text, sizeof taken);
  if (std::strcmp(taken, field) == 0) return;
  if (!initial && !is_floppy_path(taken)) settings_changed = 1;
  copy_bounded(field, taken, DIRECTORY_SIZE);
}

// With bounded set the value must lie strictly above the limit: scale_step, with its limit of
// 1.00000001, refuses 1 and takes 1.5. Without it, any finite number passes.
void read_real(int16_t id, double& field, double above, bool bounded, int initial) {
  float parsed = 0;
  const char* text = get_button_text(id);
  // "inf" and "nan" read as numbers but are none
  bool ok = std::sscanf(text, "%g", &parsed) == 1 && std::isfinite(parsed);
  if (ok && bounded && !(parsed > above)) ok = false;
  if (!ok) {
    char held[32];
    std::snprintf(held, sizeof held, "%g", field);
    set_button_text(id, held);
    return;
  }
  double value = parsed;
  // The text is parsed as a float and the field is a double, so equal entries can differ slightly:
  // 0.1 comes back as about 0.1000000015. The tolerance keeps that from counting as a change.
  if (std::fabs(value - field) >= 1e-06 && !initial) settings_changed = 1;
  field = value;
}

// "%d" would wrap a number past int's range back into the field's range
// (4294967396 reads as 100); such a number is out of range instead.
bool read_decimal(const char* text, long long& value) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number fail.
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return end != text && errno != ERANGE;
}

void read_integer(int16_t id, int16_t& field, int lo, int hi, int initial) {
  long long parsed = 0;
  bool ok = read_decimal(get_button_text(id), parsed) && parsed >= lo && parsed <= hi;
  if (!ok) {
    char held[16];
    std::snprintf(held, sizeof held, "%d", field);
    set_button_text(id, held);
    return;
  }
  if (parsed != field && !initial) settings_changed = 1;
  // The cast loses nothing because the range was checked first; the callers' highest limit is 128.
  field = static_cast<int16_t>(parsed);
}

// Turns a group of five radio buttons into a unit code. With first at 2000 and button 2003
// selected, k is 3 and the code is 1. Button first itself is not tested: it and an empty selection
// both give 4. If several are selected, the lowest id wins.
void read_unit(int16_t first, int16_t& field, int initial) {
  // first + 1 foot, + 2 mm, + 3 cm, + 4 m, anything else inch
  static const int16_t CODES[5] = {4, 5, 0, 1, 2};
  int16_t value = 4;
  for (int k = 1; k < 5; ++k)
    if (is_button_selected(static_cast<int16_t>(first + k))) {
      value = CODES[k];
      break;
    }
  if (value != field && !initial) settings_changed = 1;
  field = value;
}

// Buttons 601 to 613 give the codes 0 to 12; 13 stands for none of them being selected.
void read_sheet(int16_t& field, int initial) {
  int16_t value = 13;
  for (int k = 0; k <= 12; ++k)
    if (is_button_selected(static_cast<int16_t>(601 + k))) {
      value = static_cast<int16_t>(k);
      break;
    }
  if (value != field && !initial) settings_changed = 1;
  field = value;
}

}  // namespace

namespace xlat {

char* get_button_text(int16_t id) {
  int index = button_index(id);
  if (index < 0) {
    empty_text[0] = '\0';
    return empty_text;
  }
  return menu_string(static_cast<int16_t>(menu_buttons[index].label));
}

// Changes the string that the button's label names, so another button with the same label changes
// too. Nothing is drawn here; the button is only flagged for redrawing.
void set_button_text(int16_t id, const char* text) {
  int index = button_index(id);
  if (index < 0) return;
  menu_set_string(static_cast<int16_t>(menu_buttons[index].label), text);
  menu_buttons[index].flags |= BTN_REDRAW;
}

int is_button_selected(int16_t id) {
  int index = button_index(id);
  return index >= 0 && (menu_buttons[index].flags & BTN_SELECTED) ? 1 : 0;
}

void select_button(int16_t id, int redraw) {
  int index = button_index(id);
  if (index < 0) return;
  menu_buttons[index].flags |= BTN_SELECTED;
  if (redraw) draw(index);
}

void deselect_button(int16_t id, int redraw) {
  int index = button_index(id);
  if (index < 0) return;
  menu_buttons[index].flags &= static_cast<uint8_t>(~BTN_SELECTED);
  if (redraw) draw(index);
}

void redraw_button(int16_t id) {
  int index = button_index(id);
  if (index >= 0) draw(index);
}

// Moves the selection one button on and wraps from last to first: in 2000 to 2004, 2004 leads back
// to 2000. In a group of two this is a plain switch. With nothing selected it does nothing.
void step_radio_group(int16_t first, int16_t last) {
  for (int16_t id = first; id <= last; ++id) {
    if (!is_button_selected(id)) continue;
    deselect_button(id, 1);
    select_button(id == last ? first : static_cast<int16_t>(id + 1), 1);
    // Without this return the loop would meet the button just selected and push the selection on
    // again.
    return;
  }
}

void toggle_file_buttons() {
  for (int16_t id = BTN_FILE_ROW_FIRST; id <= BTN_FILE_ROW_LAST; ++id) {
    const char* text = get_button_text(id);
    // Empty rows and rows that begin with a bar stay unselected, so run_batch does not take them
    // for files.
    if (text[0] == '\0' || text[0] == '|') continue;
    if (is_button_selected(id))
      deselect_button(id, 1);
    else
      select_button(id, 1);
  }
}

void redraw_current_menu() {
  int index = menu_find_menu(xlat_current_menu);
  if (index < 0) return;
  const MenuRecord& m = menu_menus[index];
  for (int k = 0; k < m.count; ++k) {
    int b = button_index(menu_refs[m.first + k]);
    // A menu lists its buttons by id; an id without a button is skipped.
    if (b >= 0) draw(b);
  }
}

}  // namespace xlat

int is_valid_base_name(const char* name) {
  static const char OTHERS[] = "_$%'-@{}~`!#()&";
  size_t n = std::strlen(name);
  if (n < 1 || n > 8) return 0;
  for (size_t i = 0; i < n; ++i) {
    char c = name[i];
    // strchr would also find the terminator of OTHERS, but c cannot be zero here because i stays
    // below the length.
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::strchr(OTHERS, c) != nullptr;
    if (!ok) return 0;
  }
  return 1;
}

int directory_exists(const char* path) {
  char cut[DIRECTORY_TEST_MAX + 2];
  copy_bounded(cut, path, sizeof cut);
  size_t n = std::strlen(cut);
  if (n == 0) return 0;
  if (n > 3 && cut[n - 1] == '\\') cut[--n] = '\0';
  // a longer path is refused, never cut into another one
  if (n > DIRECTORY_TEST_MAX || std::strlen(path) > DIRECTORY_TEST_MAX + 1) return 0;
  // a root: the drive must be there
  if (std::strlen(cut) <= 3 && cut[1] == ':') {
    // Clearing bit 0x20 makes a lower-case letter upper case: c, 0x63, becomes C, 0x43.
    char letter = static_cast<char>(cut[0] & ~0x20);
    if (letter < 'A' || letter > 'Z') return 0;
    if (cut[2] != '\0' && cut[2] != '\\') return 0;
    return dos_drive_ready(letter - 'A') ? 1 : 0;
  }
  int attributes = dos_get_attributes(cut);
  return attributes >= 0 && (attributes & DOS_ATTR_DIRECTORY) ? 1 : 0;
}

int is_floppy_path(const char* path) {
  // The empty test comes first so that path[1] is not read past the terminator.
  if (path[0] == '\0' || path[1] != ':') return 0;
  char letter = static_cast<char>(path[0] & ~0x20);
  return letter == 'A' || letter == 'B' ? 1 : 0;
}

// Runs once at start-up with initial set, again before each conversion and on exit. Until then a
// click changes only the buttons. For a pair of buttons it is enough to read one: 8686 selected
// means entities only, and its partner 8685 means the opposite.
void read_settings_from_menu(int initial) {
  TranslatorSettings& s = translator_settings;
  read_toggle(8686, s.dxf_entities_only, initial);
  read_toggle(10740, s.log_enabled, initial);
  read_toggle(8401, s.fit_to_sheet, initial);
  read_toggle(8694, s.origin_at_zero, initial);
  read_toggle(21342, s.use_set_pens, initial);
  read_toggle(4001, s.shared_layer_files, initial);
  read_toggle(4004, s.write_polylines, initial);
  read_directory(BTN_WORK_DIR, s.work_dir, initial);
  read_directory(BTN_NATIVE_DIR, s.native_dir, initial);
  read_directory(BTN_DXF_DIR, s.dxf_dir, initial);
  read_directory(BTN_SOURCE_DIR, s.source_dir, initial);
  read_real(8675, s.start_scale, 1e-08, true, initial);
  read_real(8669, s.scale_step, 1.00000001, true, initial);
  read_real(21334, s.elevation, 0, false, initial);
  read_integer(8665, s.files_per_set, 1, 128, initial);
  read_integer(8667, s.file_fill_percent, 75, 100, initial);
  read_integer(8704, s.dxf_precision, 0, 16, initial);
  read_unit(2000, s.input_unit, initial);
  read_unit(2100, s.output_unit, initial);
  read_sheet(s.sheet_code, initial);
}

// Changes the button texts only, not translator_settings, so it belongs directly before the menu
// file is written.
void replace_floppy_directories() {
  for (int16_t id : {BTN_NATIVE_DIR, BTN_DXF_DIR, BTN_SOURCE_DIR, BTN_WORK_DIR})
    if (is_floppy_path(get_button_text(id))) set_button_text(id, "C:\\");
}
