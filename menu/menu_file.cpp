// Menu file reader and writer, and the table lookups.
//
// The file is a stream of whitespace-separated records: ";" comment,
// "B" button, "M" menu, "S" string, "C" colour. The writer copies the old
// file record by record and puts the table's values in, so order and
// comments survive. The k-th record of a kind in the file is the k-th
// table entry of that kind; a record the tables do not hold (a full table,
// or an entry whose id differs) is written back with its own values.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/console/console.h"
#include "host/dos/dos.h"
#include "menu/menu.h"
#include "menu/menu_dravix.h"
#include "menu/menu_internal.h"
#include "menu/menu_selector.h"

using namespace menu_dravix;

MenuConfig menu_config = MENU_CONFIG_ZB_MENU;
MenuButton menu_buttons[MENU_STORE_BUTTONS];
MenuRecord menu_menus[MENU_STORE_MENUS];
int16_t menu_refs[MENU_STORE_REFS];
MenuString menu_strings[MENU_STORE_STRINGS];
char menu_string_pool[MENU_STORE_STRING_CHARS + 1];
MenuColour menu_palette[MENU_PALETTE_SIZE];
int menu_button_count, menu_menu_count, menu_string_count;
char menu_file_name[MENU_FILE_NAME_SIZE];
int menu_tables_generation;

namespace {

// End of the last string's text line, so the last string has a slot too.
char* string_pool_end = menu_string_pool;
// Once a string did not fit in the pool no later string is stored, so the
// file's string records and the table stay in step for the writer.
bool string_pool_full;
char scratch_text[8];
int reference_count;

constexpr int FILE_BUFFER = 8192;
constexpr int TOKEN_SIZE = 64;
// A string line that starts with this character keeps the blanks after it:
// the writer puts it before a text that begins with a blank (or with the
// mark itself) and before an empty text with no room, which would otherwise
// read back differently.
constexpr char TEXT_MARK = '~';

int16_t clamp_to_int16(long v) {
  return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
}

void set_default_palette() {
  for (int i = 0; i < MENU_PALETTE_SIZE; ++i) {
    menu_palette[i].r = (i & 4) ? 255 : 0;
    menu_palette[i].g = (i & 1) ? 255 : 0;
    menu_palette[i].b = (i & 2) ? 255 : 0;
  }
}

}  // namespace

// --- Scanner ---------------------------------------------------------------

int scan_getc(MenuScanner& s) { return dos_fgetc(s.in); }
void scan_ungetc(MenuScanner& s, int c) {
  if (c >= 0) dos_ungetc(c, s.in);
}

// Next non-blank character, consumed; -1 at the end.
int scan_nonblank(MenuScanner& s) {
  int c;
  do c = scan_getc(s);
  while (c >= 0 && std::isspace(c));
  return c;
}

bool scan_token(MenuScanner& s, char* token, int size) {
  int c = scan_nonblank(s);
  if (c < 0) return false;
  int n = 0;
  while (c >= 0 && !std::isspace(c)) {
    if (n < size - 1) token[n++] = static_cast<char>(c);
    c = scan_getc(s);
  }
  scan_ungetc(s, c);
  token[n] = '\0';
  return true;
}

// The first character of the next token. A comment's token is left in
// the stream as part of its line; of any other token the rest is read
// (into `token` after its first character, cut to the buffer).
bool scan_record_letter(MenuScanner& s, char* token, int size) {
  int c = scan_nonblank(s);
  if (c < 0) return false;
  token[0] = static_cast<char>(c);
  token[1] = '\0';
  if (c == ';') return true;
  int n = 1;
  while ((c = scan_getc(s)) >= 0 && !std::isspace(c))
    if (n < size - 1) token[n++] = static_cast<char>(c);
  scan_ungetc(s, c);
  token[n] = '\0';
  return true;
}

// A decimal integer as "%d" reads it. On failure the offending character
// is left for the caller.
bool scan_int(MenuScanner& s, long& value) {
  int c = scan_nonblank(s);
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    c = scan_getc(s);
  }
  if (c < 0 || !std::isdigit(c)) {
    scan_ungetc(s, c);
    return false;
  }
  long v = 0;
  while (c >= 0 && std::isdigit(c)) {
    if (v < 100000000L) v = v * 10 + (c - '0');
    c = scan_getc(s);
  }
  scan_ungetc(s, c);
  value = negative ? -v : v;
  return true;
}

// The rest of the current line, newline included, to `out` (or dropped).
void scan_copy_line(MenuScanner& s, DosStream* out) {
  int c;
  while ((c = scan_getc(s)) >= 0) {
    if (out) dos_fputc(c, out);
    if (c == '\n') break;
  }
}

// A hot-key group after its "(": a word and a value. In a button the
// closing bracket is one non-blank character; in a menu, characters are
// skipped up to it.
void scan_hot_key_group(MenuScanner& s, int16_t& key, bool in_menu) {
  char word[TOKEN_SIZE];
  key = 0;
  if (!scan_token(s, word, sizeof word)) return;
  if (word[0] == 'S' || word[0] == 's') {
    long scan = 0;
    if (scan_int(s, scan)) key = clamp_to_int16(scan + 256);
  } else {
    int c = scan_nonblank(s);
    if (c < 0) return;
    key = static_cast<int16_t>(static_cast<int8_t>(c));
  }
  if (!in_menu) {
    scan_nonblank(s);
    return;
  }
  int c;
  while ((c = scan_getc(s)) >= 0 && c != ')') {
  }
}

// Everything of a button record after its id.
void scan_button_body(MenuScanner& s, MenuButton& b) {
  int c = scan_nonblank(s);
  if (c == '(') {
    scan_hot_key_group(s, b.hot_key, false);
  } else {
    scan_ungetc(s, c);
    b.hot_key = 0;
  }
  long v[15] = {};
  for (long& each : v)
    if (!scan_int(s, each)) break;
  b.style = clamp_to_int16(v[0]);
  b.click_style = clamp_to_int16(v[1]);
  b.action = clamp_to_int16(v[2]);
  b.x1 = clamp_to_int16(v[3]);
  b.y1 = clamp_to_int16(v[4]);
  b.x2 = clamp_to_int16(v[5]);
  b.y2 = clamp_to_int16(v[6]);
  b.text_colour = clamp_to_int16(v[7]);
  b.back_colour = clamp_to_int16(v[8]);
  b.light_colour = clamp_to_int16(v[9]);
  b.shadow_colour = clamp_to_int16(v[10]);
  b.label = static_cast<uint16_t>(v[11] & 0xFFFF);
  b.value = static_cast<uint16_t>(v[12] & 0xFFFF);
  b.flags = static_cast<uint8_t>(v[13] & 0xFF);
  b.group = clamp_to_int16(v[14]);
  b.caret = 0;
  b.select_end = (b.flags & BTN_SELECTED) ? 127 : 0;
}

// Items of a menu record up to its "]". A token that is neither a bracket
// nor a number ends the record and is left for the caller, so a missing
// "]" cannot swallow the records after it.
void scan_menu_body(MenuScanner& s, int16_t& hot_key, int16_t* refs, int capacity, int& stored,
                    int& total) {
  hot_key = 0;
  stored = total = 0;
  for (;;) {
    int c = scan_nonblank(s);
    if (c < 0 || c == ']') return;
    if (c == '[') continue;
    if (c == '(') {
      scan_hot_key_group(s, hot_key, true);
      continue;
    }
    scan_ungetc(s, c);
    long id = 0;
    if (!scan_int(s, id)) return;
    ++total;
    if (stored < capacity) refs[stored++] = clamp_to_int16(id);
  }
}

// A string record's line: blanks (newlines included) are skipped, then up
// to 89 characters are read up to and including the newline; the newline
// (or, for a longer line, the 89th character) is not kept.
bool scan_string_line(MenuScanner& s, char* line, int& length) {
  length = 0;
  int c = scan_nonblank(s);
  if (c < 0) return false;
  if (c == TEXT_MARK) c = scan_getc(s);
  int read = 0;
  while (c >= 0) {
    ++read;
    if (c == '\n' || read == MENU_STRING_LINE_MAX) break;
    line[length++] = static_cast<char>(c);
    c = scan_getc(s);
  }
  line[length] = '\0';
  return true;
}

// --- Tables ----------------------------------------------------------------

void menu_configure(const MenuConfig& config) {
  menu_config = config;
  if (menu_config.max_buttons > MENU_STORE_BUTTONS) menu_config.max_buttons = MENU_STORE_BUTTONS;
  if (menu_config.max_menus > MENU_STORE_MENUS) menu_config.max_menus = MENU_STORE_MENUS;
  if (menu_config.max_refs > MENU_STORE_REFS) menu_config.max_refs = MENU_STORE_REFS;
  if (menu_config.max_strings > MENU_STORE_STRINGS) menu_config.max_strings = MENU_STORE_STRINGS;
  if (menu_config.max_string_chars > MENU_STORE_STRING_CHARS)
    menu_config.max_string_chars = MENU_STORE_STRING_CHARS;
}

int menu_find_button(int16_t id) {
  for (int i = 0; i < menu_button_count; ++i)
    if (menu_buttons[i].id == id) return i;
  return 0;
}

int menu_find_menu(int16_t id) {
  for (int i = 0; i < menu_menu_count; ++i)
    if (menu_menus[i].id == id) return i;
  return -1;
}

int menu_hot_key_code(int16_t hot_key) {
  return (hot_key < 0 && hot_key >= -128) ? hot_key + 256 : hot_key;
}

static int last_string_index(int16_t id) {
  for (int i = menu_string_count - 1; i >= 0; --i)
    if (menu_strings[i].id == id) return i;
  return -1;
}

static int slot_of_entry(int i) {
  const char* next = (i + 1 < menu_string_count) ? menu_strings[i + 1].text : string_pool_end;
  return static_cast<int>(next - menu_strings[i].text) - 1;
}

char* menu_string(int16_t id) {
  int i = last_string_index(id);
  if (i >= 0) return menu_strings[i].text;
  std::strcpy(scratch_text, "str_err");
  return scratch_text;
}

int menu_string_slot(int16_t id) {
  int i = last_string_index(id);
  return i >= 0 ? slot_of_entry(i) : static_cast<int>(sizeof scratch_text) - 1;
}

void menu_set_string(int16_t id, const char* text, int limit) {
  char* target = menu_string(id);
  int room = menu_string_slot(id);
  if (limit < room) room = limit;
  int n = 0;
  while (n < room && text[n]) {
    target[n] = text[n];
    ++n;
  }
  target[n] = '\0';
}

// --- Reader ----------------------------------------------------------------

// Messages go where DOS would put them: onto the text screen while the
// console is up, else to standard output.
static void print_raw(const char* text) {
  if (console_is_open()) {
    for (const char* p = text; *p; ++p) {
      if (*p == '\n') video_teletype('\r');
      video_teletype(static_cast<uint8_t>(*p));
    }
    return;
  }
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') dos_write(1, "\r", 1);
    dos_write(1, p, 1);
  }
}

void menu_print_line(const char* text) {
  print_raw(text);
  print_raw("\n");
}

static void report_illegal(const char* token) {
  menu_print_line("Menu file: ILLEGAL CHARACTERS FOUND");
  menu_print_line(token);
}

static void read_button(MenuScanner& s) {
  long id = 0;
  if (!scan_int(s, id)) return;
  MenuButton scratch{};
  bool stored = menu_button_count < menu_config.max_buttons;
  MenuButton& b = stored ? menu_buttons[menu_button_count] : scratch;
  b = MenuButton{};
  b.id = clamp_to_int16(id);
  scan_button_body(s, b);
  if (!stored) return;
  if (++menu_button_count == menu_config.max_buttons) print_raw("Too many buttons defined.\a\n");
}

static void read_menu(MenuScanner& s) {
  static int16_t dropped_refs[MENU_STORE_REFS];
  long id = 0;
  if (!scan_int(s, id)) return;
  int16_t hot = 0;
  int stored = 0, total = 0;
  if (menu_menu_count >= menu_config.max_menus) {
    scan_menu_body(s, hot, dropped_refs, MENU_STORE_REFS, stored, total);
    return;
  }
  MenuRecord& m = menu_menus[menu_menu_count];
  int room = menu_config.max_refs - reference_count;
  scan_menu_body(s, hot, menu_refs + reference_count, room, stored, total);
  m.id = clamp_to_int16(id);
  m.hot_key = hot;
  m.first = static_cast<int16_t>(reference_count);
  m.count = static_cast<int16_t>(stored);
  bool had_room = reference_count < menu_config.max_refs;
  reference_count += stored;
  if (total > stored || (had_room && reference_count == menu_config.max_refs))
    print_raw("Too many references defined.\a\n");
  if (++menu_menu_count == menu_config.max_menus) print_raw("Too many menus defined.\a\n");
}

static void read_string(MenuScanner& s) {
  long id = 0;
  if (!scan_int(s, id)) return;
  char line[MENU_STRING_LINE_MAX + 1];
  int length = 0;
  scan_string_line(s, line, length);
  if (menu_string_count >= menu_config.max_strings || string_pool_full) return;
  char* pool_limit = menu_string_pool + menu_config.max_string_chars;
  if (string_pool_end + length + 1 > pool_limit) {
    string_pool_full = true;
    menu_print_line("Too many total characters in strings.\a");
    return;
  }
  MenuString& entry = menu_strings[menu_string_count];
  entry.id = clamp_to_int16(id);
  entry.text = string_pool_end;
  for (int i = 0; i < length; ++i) entry.text[i] = line[i] == '^' ? '\0' : line[i];
  entry.text[length] = '\0';
  string_pool_end += length + 1;
  if (++menu_string_count == menu_config.max_strings) print_raw("Too many strings defined.\a\n");
  if (string_pool_end >= pool_limit) menu_print_line("Too many total characters in strings.\a");
}

static void read_colour(MenuScanner& s) {
  long v[4] = {};
  for (long& each : v)
    if (!scan_int(s, each)) return;
  if (v[0] < 0 || v[0] >= MENU_PALETTE_SIZE) return;
  menu_palette[v[0]] = {clamp_to_int16(v[1]), clamp_to_int16(v[2]), clamp_to_int16(v[3])};
}

// The name made absolute on the current drive and directory, so that it
// survives a change of directory; the case of the name is kept. A host
// path (with '/') is kept as it stands.
static bool copy_file_name(const char* name) {
  std::string full = name;
  bool has_drive = std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
  if (std::strchr(name, '/') == nullptr) {
    int drive = has_drive ? std::toupper(static_cast<unsigned char>(name[0])) - 'A'
                          : dos_get_drive();
    const char* rest = has_drive ? name + 2 : name;
    std::string prefix(1, static_cast<char>('A' + drive));
    prefix += ":";
    if (rest[0] != '\\') {
      std::string cwd = dos_get_cwd(drive);
      prefix += "\\" + cwd;
      if (!cwd.empty()) prefix += "\\";
    }
    full = prefix + rest;
  }
  if (full.size() >= sizeof menu_file_name) return false;
  std::strcpy(menu_file_name, full.c_str());
  return true;
}

bool menu_load_file(const char* name) {
  // The name may be a string of the tables themselves.
  char own_name[MENU_FILE_NAME_SIZE];
  std::snprintf(own_name, sizeof own_name, "%s", name);
  if (!copy_file_name(own_name)) return false;
  set_default_palette();
  ++menu_tables_generation;
  menu_button_count = menu_menu_count = menu_string_count = 0;
  reference_count = 0;
  string_pool_end = menu_string_pool;
  string_pool_full = false;
  DosStream* in = dos_fopen(own_name, "rt");
  if (!in) return false;
  MenuScanner s{in};
  char token[TOKEN_SIZE];
  while (scan_record_letter(s, token, sizeof token)) {
    switch (std::toupper(static_cast<unsigned char>(token[0]))) {
      case ';': scan_copy_line(s, nullptr); break;
      case 'B': read_button(s); break;
      case 'M': read_menu(s); break;
      case 'S': read_string(s); break;
      case 'C': read_colour(s); break;
      default: report_illegal(token); break;
    }
  }
  dos_fclose(in);
  if (dravix_display_present) {
    int last = menu_colour_count - 1;
    if (last > MENU_PALETTE_SIZE - 1) last = MENU_PALETTE_SIZE - 1;
    dravix_set_palette(0, last, menu_palette);
  }
  return true;
}

void menu_read_file(const char* name) {
  if (!menu_load_file(name)) {
    console_close();  // the message must outlive the screen
    menu_print_line("Menu file NOT FOUND!\a");
    dos_exit(1);   // a start that failed is not reported as success
  }
}

// --- Writer ----------------------------------------------------------------

static void write_hot_key(DosStream* out, int16_t key) {
  if (key > 255)
    dos_fprintf(out, " (S %d)\n", key - 256);
  else if (key != 0 && !std::isspace(menu_hot_key_code(key)))
    dos_fprintf(out, " (K %c)\n", static_cast<char>(key));
  else
    dos_fputs("\n", out);
}

// Which table entries the writer has put into the file so far.
static bool button_written[MENU_STORE_BUTTONS], menu_written[MENU_STORE_MENUS],
    string_written[MENU_STORE_STRINGS];

// The table entry for the k-th record of a kind: entry k when its id
// matches, else the first entry with that id not yet written (the file was
// changed since it was read); -1 when the tables do not hold the record.
template <typename IdOf>
static int match_entry(int ordinal, int count, bool* written, long id, IdOf id_of) {
  int found = -1;
  if (ordinal < count && !written[ordinal] && id_of(ordinal) == id) found = ordinal;
  for (int i = 0; found < 0 && i < count; ++i)
    if (!written[i] && id_of(i) == id) found = i;
  if (found >= 0) written[found] = true;
  return found;
}

static void write_button(MenuScanner& s, DosStream* out, int ordinal) {
  long id = 0;
  if (!scan_int(s, id)) return;
  MenuButton own{};
  own.id = clamp_to_int16(id);
  scan_button_body(s, own);
  int entry = match_entry(ordinal, menu_button_count, button_written, own.id,
                          [](int i) { return menu_buttons[i].id; });
  const MenuButton& b = entry >= 0 ? menu_buttons[entry] : own;
  dos_fprintf(out, "B %4d ", b.id);
  write_hot_key(out, b.hot_key);
  dos_fprintf(out, "%4d %4d %4d\n", b.style, b.click_style, b.action);
  dos_fprintf(out, "%4d %4d %4d %4d\n", b.x1, b.y1, b.x2, b.y2);
  dos_fprintf(out, "%4d %4d %4d %4d\n", b.text_colour, b.back_colour, b.light_colour,
              b.shadow_colour);
  dos_fprintf(out, "%4d %4d %4d %4d\n", static_cast<int>(b.label & 0xFFFF),
              static_cast<int>(b.value & 0xFFFF), b.flags, b.group);
}

static void write_menu(MenuScanner& s, DosStream* out, int ordinal) {
  static int16_t own_refs[MENU_STORE_REFS];
  long id = 0;
  if (!scan_int(s, id)) return;
  int16_t own_hot = 0;
  int stored = 0, total = 0;
  scan_menu_body(s, own_hot, own_refs, MENU_STORE_REFS, stored, total);
  int16_t hot = own_hot;
  const int16_t* refs = own_refs;
  int count = stored;
  int entry = match_entry(ordinal, menu_menu_count, menu_written, clamp_to_int16(id),
                          [](int i) { return menu_menus[i].id; });
  // a menu that lost references to a full table keeps its own list
  if (entry >= 0 && menu_menus[entry].count == total) {
    const MenuRecord& m = menu_menus[entry];
    hot = m.hot_key;
    refs = menu_refs + m.first;
    count = m.count;
  }
  dos_fprintf(out, "M %4d", static_cast<int>(clamp_to_int16(id)));
  write_hot_key(out, hot);
  dos_fputs("[", out);
  for (int i = 0; i < count; ++i) dos_fprintf(out, " %d", refs[i]);
  dos_fputs("]\n", out);
}

static void write_string_line(DosStream* out, const char* text, int length, int slot) {
  bool needs_mark = (length == 0 && slot <= 0) ||
                    (length > 0 && (std::isspace(static_cast<unsigned char>(text[0])) ||
                                    text[0] == TEXT_MARK));
  if (needs_mark) dos_fputc(TEXT_MARK, out);
  dos_fwrite(text, 1, static_cast<size_t>(length), out);
  if (slot > length) {
    dos_fputc('^', out);
    for (int i = 0; i < slot - length - 1; ++i) dos_fputc('!', out);
  }
  dos_fputc('\n', out);
}

static void write_string(MenuScanner& s, DosStream* out, int ordinal) {
  long id = 0;
  if (!scan_int(s, id)) return;
  char line[MENU_STRING_LINE_MAX + 1];
  int length = 0;
  scan_string_line(s, line, length);
  dos_fprintf(out, "S %4d ", static_cast<int>(clamp_to_int16(id)));
  int entry = match_entry(ordinal, menu_string_count, string_written, clamp_to_int16(id),
                          [](int i) { return menu_strings[i].id; });
  if (entry >= 0) {
    const char* text = menu_strings[entry].text;
    write_string_line(out, text, static_cast<int>(std::strlen(text)), slot_of_entry(entry));
    return;
  }
  // Not in the tables: the old line as it stood.
  bool needs_mark = length == 0 || std::isspace(static_cast<unsigned char>(line[0])) ||
                    line[0] == TEXT_MARK;
  if (needs_mark) dos_fputc(TEXT_MARK, out);
  dos_fwrite(line, 1, static_cast<size_t>(length), out);
  dos_fputc('\n', out);
}

static void write_colour(MenuScanner& s, DosStream* out) {
  long v[4] = {};
  for (long& each : v)
    if (!scan_int(s, each)) break;
  int16_t index = clamp_to_int16(v[0]);
  MenuColour c{clamp_to_int16(v[1]), clamp_to_int16(v[2]), clamp_to_int16(v[3])};
  if (v[0] >= 0 && v[0] < MENU_PALETTE_SIZE) c = menu_palette[v[0]];
  dos_fprintf(out, "C %4d %4d %4d %4d\n", index, c.r, c.g, c.b);
}

// The file name with its last three characters replaced.
static void companion_name(char* out, const char* name, const char* ending) {
  size_t n = std::strlen(name);
  size_t keep = n >= 3 ? n - 3 : 0;
  std::memcpy(out, name, keep);
  std::strcpy(out + keep, ending);
}

static bool copy_records(DosStream* in, DosStream* out) {
  std::fill(std::begin(button_written), std::end(button_written), false);
  std::fill(std::begin(menu_written), std::end(menu_written), false);
  std::fill(std::begin(string_written), std::end(string_written), false);
  MenuScanner s{in};
  char token[TOKEN_SIZE];
  int buttons = 0, menus = 0, strings = 0;
  while (scan_record_letter(s, token, sizeof token)) {
    switch (std::toupper(static_cast<unsigned char>(token[0]))) {
      case ';':
        dos_fputc(';', out);
        scan_copy_line(s, out);
        break;
      case 'B': write_button(s, out, buttons++); break;
      case 'M': write_menu(s, out, menus++); break;
      case 'S': write_string(s, out, strings++); break;
      case 'C': write_colour(s, out); break;
      default: report_illegal(token); break;
    }
  }
  return !dos_ferror(in) && !dos_ferror(out);
}

bool menu_write_file(const char* name_given, int backup) {
  char name[MENU_FILE_NAME_SIZE];
  std::snprintf(name, sizeof name, "%s", name_given);
  DosFindData found;
  if (dos_find_first(name, 0, found) && found.size > menu_disk_free(0)) return false;

  char temp_name[MENU_FILE_NAME_SIZE + 4], backup_name[MENU_FILE_NAME_SIZE + 4];
  companion_name(temp_name, name, "TMP");
  companion_name(backup_name, name, "BAC");
  DosStream* in = dos_fopen(name, "rt");
  DosStream* out = in ? dos_fopen(temp_name, "wt") : nullptr;
  if (!in || !out) {
    if (in) dos_fclose(in);
    menu_print_line("Could not save menus!\a");
    return false;
  }
  bool ok = copy_records(in, out);
  dos_fclose(in);
  if (dos_fclose(out) != 0) ok = false;
  bool keep_temp = false;
  if (ok) {
    if (backup == 1) {
      if (dos_exists(backup_name)) dos_delete(backup_name);
      ok = dos_rename(name, backup_name);
      if (ok && !dos_rename(temp_name, name)) {
        dos_rename(backup_name, name);
        ok = false;
      }
    } else if (dos_delete(name)) {
      ok = dos_rename(temp_name, name);
      keep_temp = !ok;  // the only copy left
    } else {
      ok = false;
    }
  }
  if (!ok) {
    if (!keep_temp) dos_delete(temp_name);
    menu_print_line("Could not save menus!\a");
  }
  return ok;
}
