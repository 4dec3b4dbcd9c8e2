// File selector, text viewer, help sections and the free-space query.
// They only fill menu strings and mark the buttons that show them for
// redraw; every text is cut to the slot of its string.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/dos/dos.h"
#include "menu/menu.h"
#include "menu/menu_selector.h"

namespace {

// Supplies the texts behind the file, help and viewer menus. The selector reads a directory or the
// drives into one shared table, selector_entries, and shows a window of 20 rows that starts at
// selector_first; paging moves the window, and picking a row changes the directory, the drive or
// the name field. The viewer keeps one file open between calls and reads on from where it stands,
// going back to the start only to page backwards. Help is read afresh from its file for each
// section.
constexpr int HELP_FIRST = STR_HELP_FIRST_ROW, HELP_LAST = 98;
constexpr int HELP_LINE_MAX = 80, HELP_ROW_MAX = 78;

// One line of at most 80 characters (the rest of a longer one is skipped).
// True at the end of the file, before a newline was found.
bool read_help_line(char* line, DosStream* in) {
  // Characters past the limit are still read, so the next call starts on a new line. The caller's
  // buffer needs room for 80 characters and the closing zero.
  int n = 0, c;
  while ((c = dos_fgetc(in)) >= 0 && c != '\n')
    if (n < HELP_LINE_MAX) line[n++] = static_cast<char>(c);
  line[n] = '\0';
  return c < 0;
}

// "H %d" at the start of the line.
bool help_header(const char* line, long& section) {
  if (line[0] != 'H') return false;
  const char* p = line + 1;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // The check for a digit or sign keeps words apart from headers: "H 12" gives section 12, while
  // "Help" stops here at the e.
  if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '-' && *p != '+') return false;
  char* end = nullptr;
  section = std::strtol(p, &end, 10);
  return end != p;
}

// The blanks and empty lines after a section header, as "H %d\n" takes them.
void skip_blanks(DosStream* in) {
  int c;
  while ((c = dos_fgetc(in)) >= 0 && std::isspace(c)) {
  }
  if (c >= 0) dos_ungetc(c, in);
}

}  // namespace

int menu_read_help_line(char* line, DosStream* in) { return read_help_line(line, in) ? 1 : 0; }

void menu_load_help(int section, const char* file_name) {
  // All rows are emptied first, so a short section doesn't leave lines of an earlier one below it.
  for (int id = HELP_FIRST; id <= HELP_LAST; ++id) menu_set_string(static_cast<int16_t>(id), "");
  char name[MENU_FILE_NAME_SIZE];
  std::strncpy(name, file_name, sizeof name - 1);
  name[sizeof name - 1] = '\0';
  DosStream* in = dos_fopen(name, "rt");
  if (!in) {
    menu_set_string(HELP_FIRST, menu_string(STR_HELP_MISSING));
    return;
  }
  char line[HELP_LINE_MAX + 1];
  bool found = false;
  while (!found && !read_help_line(line, in)) {
    long number = 0;
    if (!help_header(line, number)) continue;
    // Must follow the header at once, so that the section's first row is text and not an empty
    // line.
    skip_blanks(in);
    found = number == section;
  }
  if (found) {
    int row = HELP_FIRST;
    // The section ends at the next line that begins with H, header or not. Lines with ';' take up
    // no row, and a line with '|' gives an empty one.
    while (row <= HELP_LAST && !read_help_line(line, in) && line[0] != 'H') {
      if (line[0] == ';') continue;
      menu_set_string(static_cast<int16_t>(row++), line[0] == '|' ? "" : line, HELP_ROW_MAX);
    }
  } else {
    menu_set_string(HELP_FIRST, menu_string(STR_HELP_MISSING));
  }
  dos_fclose(in);
}

double menu_disk_free(int drive) {
  DosDiskInfo info{};
  if (!dos_disk_info(drive, info)) return 0;
  // The cast comes first so that the products are formed in double: 100000 clusters of 64 sectors
  // of 512 bytes are 3276800000, more than a signed 32-bit int holds.
  return static_cast<double>(info.free_clusters) * info.sectors_per_cluster * info.bytes_per_sector;
}


// --- File selector -----------------------------------------------------------

SelectorEntry selector_entries[SELECTOR_MAX_ENTRIES];
int selector_count, selector_first;

namespace {

constexpr int ROWS = 20;
constexpr int ROW_BUTTON_FIRST = 59, VIEWER_BUTTON_FIRST = 23;
constexpr int PAGE_BACK_BUTTON = 55, PAGE_FORWARD_BUTTON = 56;
constexpr int ROW_WIDTH = 14, DIR_MAX = 63, MASK_MAX = 14;

// Directory and mask of the last listing. menu_file_selector compares them with the fields to see
// whether the table must be read again.
char last_dir[DIR_MAX + 3], last_mask[MASK_MAX + 1];
bool listed;

// Copies at most room characters and then the closing zero, so the target needs room + 1 bytes.
void copy_cut(char* to, const char* from, size_t room) {
  size_t n = 0;
  for (; n < room && from[n]; ++n) to[n] = from[n];
  to[n] = '\0';
}

// The label text of a field button, or an empty text when there is none.
const char* field_text(int16_t field) {
  // The code here takes button index 0 as "not found", so a missing field reads as an empty text.
  if (field == 0 || menu_find_button(field) == 0) return "";
  MenuButton& b = menu_buttons[menu_find_button(field)];
  // Reading a field also marks it for redraw; menu_file_selector calls this for the name field for
  // that effect alone.
  b.flags |= BTN_REDRAW;
  return menu_string(static_cast<int16_t>(b.label));
}

void set_field_text(int16_t field, const char* text) {
  if (field == 0 || menu_find_button(field) == 0) return;
  MenuButton& b = menu_buttons[menu_find_button(field)];
  menu_set_string(static_cast<int16_t>(b.label), text);
  b.flags |= BTN_REDRAW;
}

// Once the table is full, further entries are dropped without notice.
void add_entry(const char* name, uint8_t attributes) {
  if (selector_count >= SELECTOR_MAX_ENTRIES) return;
  SelectorEntry& e = selector_entries[selector_count++];
  copy_cut(e.name, name, SELECTOR_NAME_MAX);
  e.attributes = attributes;
}

bool is_directory(const SelectorEntry& e) { return e.attributes & DOS_ATTR_DIRECTORY; }

// Fills all 20 rows from selector_first on, padded with blanks to 14 characters. Directories get a
// leading '|', and a row past the end of the list holds just that mark. Selection is cleared
// because a row now stands for another entry.
void fill_rows(bool mark) {
  for (int k = 0; k < ROWS; ++k) {
    char row[ROW_WIDTH + 2];
    int i = selector_first + k;
    if (i < selector_count) {
      const SelectorEntry& e = selector_entries[i];
      std::snprintf(row, sizeof row, "%s%s", is_directory(e) ? "|" : "", e.name);
    } else {
      std::strcpy(row, "|");
    }
    size_t n = std::strlen(row);
    while (n < ROW_WIDTH) row[n++] = ' ';
    row[n] = '\0';
    menu_set_string(static_cast<int16_t>(STR_ROW_FIRST + k), row);
    int index = menu_find_button(static_cast<int16_t>(ROW_BUTTON_FIRST + k));
    if (index == 0) continue;
    menu_buttons[index].flags &= static_cast<uint8_t>(~BTN_SELECTED);
    if (mark) menu_buttons[index].flags |= BTN_REDRAW;
  }
}

void update_page_buttons() {
  // With 45 entries and the window at 25, 25 + 20 is not below 45, so paging forward is disabled;
  // at 0 paging back is.
  if (int back = menu_find_button(PAGE_BACK_BUTTON))
    selector_first != 0 ? menu_enable_button(back) : menu_disable_button(back);
  if (int forward = menu_find_button(PAGE_FORWARD_BUTTON))
    selector_first + ROWS < selector_count ? menu_enable_button(forward) : menu_disable_button(forward);
}

}  // namespace

// Sorts from first to last, both included. An empty or one-entry range, such as a directory
// without files, returns at once.
void menu_sort_entries(int first, int last) {
  if (last - first < 1) return;
  std::sort(selector_entries + first, selector_entries + last + 1,
            [](const SelectorEntry& a, const SelectorEntry& b) { return std::strcmp(a.name, b.name) < 0; });
}

// A file the program keeps for itself (a swap file) is never offered.
namespace {
std::string hidden_file;
}

void menu_set_hidden_file(const char* dos_path) {
  // Stored as a full path, because menu_read_directory compares full paths. A null or empty name,
  // or one that can't be resolved, hides nothing.
  auto full = dos_path && *dos_path ? dos_full_path(dos_path) : std::nullopt;
  hidden_file = full ? *full : std::string();
}

// Builds the list as the drive entry, then the directories, then the files that match the mask.
// The two groups are sorted apart, and the drive entry keeps index 0 because the first sort starts
// at 1. dir must end in a backslash, as names are simply appended.
void menu_read_directory(const char* dir, const char* mask) {
  selector_count = selector_first = 0;
  char drives_entry[SELECTOR_NAME_MAX + 2];
  std::snprintf(drives_entry, sizeof drives_entry, "|%s", menu_string(STR_DRIVE_ENTRY));
  add_entry(drives_entry, 0);

  std::string all = std::string(dir) + "*.*";
  // "C:\" with "*.*" makes 6 characters and is a root; "C:\A\" makes 8.
  bool root = all.size() < 7;
  bool parent_found = false;
  DosFindData found;
  for (bool more = dos_find_first(all, DOS_ATTR_DIRECTORY, found);
       more && selector_count < SELECTOR_MAX_ENTRIES; more = dos_find_next(found)) {
    if (!(found.attributes & DOS_ATTR_DIRECTORY) || found.name == ".") continue;
    if (found.name == ".." || root) parent_found = true;
    add_entry(found.name.c_str(), found.attributes);
  }
  if (!parent_found) add_entry("..", DOS_ATTR_DIRECTORY);
  menu_sort_entries(1, selector_count - 1);

  int first_file = selector_count;
  for (bool more = dos_find_first(std::string(dir) + mask, 0, found);
       more && selector_count < SELECTOR_MAX_ENTRIES; more = dos_find_next(found)) {
    if (found.name[0] == '.' || (found.attributes & DOS_ATTR_DIRECTORY)) continue;
    if (!hidden_file.empty()) {
      auto full = dos_full_path(std::string(dir) + found.name);
      if (full && *full == hidden_file) continue;
    }
    add_entry(found.name.c_str(), found.attributes);
  }
  menu_sort_entries(first_file, selector_count - 1);
  copy_cut(last_dir, dir, sizeof last_dir - 1);
  copy_cut(last_mask, mask, MASK_MAX);
  listed = true;
}

// Tries each letter by making it the current drive, so the drive in use is noted and set again at
// the end. The notes on the last listing stay as they are, which lets the page buttons move
// through the drives without reading the directory again.
void menu_list_drives() {
  selector_count = selector_first = 0;
  int noted = dos_get_drive();
  for (int drive = 0; drive < 26; ++drive) {
    if (!dos_set_drive(drive) || dos_get_drive() != drive) continue;
    char entry[4] = {'|', static_cast<char>('A' + drive), ':', '\0'};
    add_entry(entry, 0);
  }
  dos_set_drive(noted);
}

void menu_get_current_dir(char* buffer) {
  int drive = dos_get_drive();
  std::string cwd = dos_get_cwd(drive);
  std::string path = std::string(1, static_cast<char>('A' + drive)) + ":\\" + cwd;
  // DOS gives an empty text for the root. "C:\" already ends in a backslash, and other directories
  // get one here.
  if (!cwd.empty()) path += "\\";
  copy_cut(buffer, path.c_str(), DIR_MAX + 2);
}

void menu_set_path_drive(char* path, char letter) {
  if (path[0] != '\0') path[0] = letter;
}

void menu_change_dir(char* path, const char* name) {
  size_t n = std::strlen(path);
  if (std::strcmp(name, "..") == 0) {
    // cut after the last-but-one backslash; a root stays
    int seen = 0;
    for (size_t i = n; i-- > 0;) {
      if (path[i] != '\\') continue;
      // In "C:\A\B\" the second backslash from the end is the one after A, so the path becomes
      // "C:\A\". "C:\" has just one and stays.
      if (++seen == 2) {
        path[i + 1] = '\0';
        return;
      }
    }
    return;
  }
  std::string joined = std::string(path) + name + "\\";
  copy_cut(path, joined.c_str(), DIR_MAX);
}

// Carries out one selector request. The directory and mask are taken from their fields each time,
// so text typed there takes effect at the next call.
void menu_file_selector(int mode, int row, int16_t name_field, int16_t dir_field,
                        int16_t mask_field) {
  char dir[DIR_MAX + 3], mask[MASK_MAX + 1];
  copy_cut(dir, field_text(dir_field), DIR_MAX + 1);
  copy_cut(mask, field_text(mask_field), MASK_MAX);
  field_text(name_field);
  bool out_of_date = !listed || std::strcmp(dir, last_dir) != 0 ||
                     std::strcmp(mask, last_mask) != 0 || mode == SELECTOR_REFRESH;
  switch (mode) {
    case SELECTOR_PAGE_BACK:
      selector_first -= ROWS;
      [[fallthrough]];
    case SELECTOR_REFRESH:
      // A new listing also sets selector_first back to 0. Paging back reaches this with the window
      // already moved and reads again only if a field has changed.
      if (out_of_date) menu_read_directory(dir, mask);
      if (selector_first < 0) selector_first = 0;
      fill_rows(true);
      break;
    case SELECTOR_PAGE_FORWARD:
      if (out_of_date) menu_read_directory(dir, mask);
      selector_first += ROWS;
      // The last page stays full: with 45 entries the window goes 0, 20, 25. With 12 entries this
      // gives -8, which the next line turns into 0.
      if (selector_first > selector_count - ROWS) selector_first = selector_count - ROWS;
      if (selector_first < 0) selector_first = 0;
      fill_rows(true);
      break;
    case SELECTOR_PICK_ROW: {
      // row counts from 1: with the window at 20, row 3 is entry 22.
      int i = selector_first + row - 1;
      if (i < 0 || i >= selector_count) {
        // an empty row holds nothing to pick: its click does not select it
        int index = row >= 1 && row <= ROWS ? menu_find_button(static_cast<int16_t>(ROW_BUTTON_FIRST + row - 1)) : 0;
        if (index != 0) {
          MenuButton& b = menu_buttons[index];
          b.flags = static_cast<uint8_t>((b.flags & ~BTN_SELECTED) | BTN_REDRAW);
        }
        break;
      }
      // A copy, because reading a directory or the drives overwrites the table while the name is
      // still needed.
      const SelectorEntry picked = selector_entries[i];
      const char* text = picked.name[0] == '|' ? picked.name + 1 : picked.name;
      // Drive entries have the form "|A:", three characters with the colon last.
      bool is_drive = picked.name[0] == '|' && std::strlen(picked.name) == 3 && picked.name[2] == ':';
      if (std::strcmp(text, menu_string(STR_DRIVE_ENTRY)) == 0) {
        menu_list_drives();
        fill_rows(true);
      } else if (is_drive) {
        int previous = dos_get_drive();
        int drive = std::toupper(static_cast<unsigned char>(picked.name[1])) - 'A';
        // The drive must be current while its directory is asked for and read; the one in use
        // before is set again afterwards. If it can't be selected, the list and the field stay
        // unchanged.
        if (dos_set_drive(drive)) {
          char path[DIR_MAX + 3];
          menu_get_current_dir(path);
          menu_set_path_drive(path, picked.name[1]);
          set_field_text(dir_field, path);
          menu_read_directory(path, mask);
          selector_first = 0;
          fill_rows(true);
          dos_set_drive(previous);
        }
      } else if (is_directory(picked)) {
        menu_change_dir(dir, picked.name);
        set_field_text(dir_field, dir);
        menu_read_directory(dir, mask);
        fill_rows(true);
      } else {
        set_field_text(name_field, picked.name);
        if (name_field && menu_find_button(name_field)) {
          MenuButton& b = menu_buttons[menu_find_button(name_field)];
          // A caret or selection from the old name would not fit the new text.
          b.caret = b.select_end = 0;
        }
      }
      break;
    }
    case SELECTOR_CURRENT_DIR: {
      char path[DIR_MAX + 3];
      menu_get_current_dir(path);
      set_field_text(dir_field, path);
      menu_read_directory(path, mask);
      fill_rows(false);
      break;
    }
    default: break;
  }
  update_page_buttons();
}

// --- Text viewer ---------------------------------------------------------------

namespace {

constexpr int VIEW_ROW_WIDTH = 76;
// Stays open between pages; its position is just after the last row shown, which is why paging
// forward needs no seek.
DosStream* viewed;
long view_first_line = 1;

// The next row's piece: at most 76 characters, up to and including a
// newline, which is not kept. A longer line goes on in the next piece with
// nothing lost. False at the end of the file.
bool read_piece(char* row, int room) {
  int n = 0, c = -1;
  while (n < room && (c = dos_fgetc(viewed)) >= 0 && c != '\n') row[n++] = static_cast<char>(c);
  row[n] = '\0';
  if (n == room) {
    // a newline right after a full row belongs to it
    c = dos_fgetc(viewed);
    if (c >= 0 && c != '\n') dos_ungetc(c, viewed);
    // Without the look ahead, a line of exactly 76 characters would be followed by an empty row
    // for its newline.
    return true;
  }
  // An empty line is a row too: its newline makes c nonnegative although n is 0.
  return c >= 0 || n > 0;
}

// Also true when the last line was read but the end not yet seen, so that a
// file of exactly 20 lines does not page forward onto nothing.
bool at_end() {
  // Looks at one character and puts it back, so the next page loses nothing.
  int c = dos_fgetc(viewed);
  if (c < 0) return true;
  dos_ungetc(c, viewed);
  return false;
}

// Every row is cut at the same width, the narrowest row string's room, so
// that paging back finds the rows that paging forward showed.
int row_room() {
  int room = VIEW_ROW_WIDTH;
  for (int k = 0; k < ROWS; ++k) {
    int slot = menu_string_slot(static_cast<int16_t>(STR_ROW_FIRST + k));
    if (slot < room) room = slot;
  }
  // At least 1, so that each piece takes something from the file and skipping rows moves on.
  return room > 0 ? room : 1;
}

}  // namespace

void menu_view_file(const char* name) {
  // Closes the file viewed before. If the new one can't be opened, viewed is null and the page
  // comes out blank.
  if (viewed) dos_fclose(viewed);
  viewed = dos_fopen(name, "rt");
  view_first_line = 1;
  menu_view_page(0);
}

void menu_view_page(int n) {
  char row[VIEW_ROW_WIDTH + 1];
  // At the end of the file the page on the screen stays as it is.
  if (viewed && n > 0 && at_end()) return;
  if (n < 0 && view_first_line == 1) return;
  view_first_line += n;
  if (view_first_line < 1) view_first_line = 1;
  int room = row_room();
  if (viewed && n < 0) {
    // Rows have no index, so paging back reads from the start. To show row 21 first, 20 pieces are
    // skipped, cut at the same width as those shown.
    dos_fseek(viewed, 0, DOS_SEEK_SET);
    for (long skipped = 1; skipped < view_first_line && read_piece(row, room); ++skipped) {
    }
  }
  for (int k = 0; k < ROWS; ++k) {
    if (viewed && read_piece(row, room)) {
      menu_set_string(static_cast<int16_t>(STR_ROW_FIRST + k), row);
    } else {
      // Rows past the end are filled with blanks so that they cover the text of the page before.
      std::memset(row, ' ', VIEW_ROW_WIDTH);
      row[VIEW_ROW_WIDTH] = '\0';
      menu_set_string(static_cast<int16_t>(STR_ROW_FIRST + k), row);
      if (viewed) --view_first_line;
    }
    if (int index = menu_find_button(static_cast<int16_t>(VIEWER_BUTTON_FIRST + k)))
      menu_buttons[index].flags |= BTN_REDRAW;
  }
}
