// FACEDESK front end: numbered prompts, BIOS text screen and keyboard, and
// the menu flows that add, list and remove typefaces.
#include "typeface/facedesk.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/console/console_keyboard.h"
#include "host/console/console_video.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_find.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_stream.h"
#include "typeface/library.h"

// Shared by the menu flows: show_typeface_list fills list and list_count, and the add and delete
// flows then turn a typed number into an index into that list.
FacedeskState facedesk;

namespace {

constexpr int STATUS_ROW = 24;
constexpr int PROMPT_LINE_MAX = 79;
constexpr int COPY_PIECE = 60000;
constexpr uint8_t RULE_CHARACTER = 0xC4;
constexpr int RULE_LENGTH = 78;
constexpr uint8_t SCAN_F9 = 0x43;
constexpr int SOURCE_VENDOR = 1;
constexpr int SOURCE_READY_BUILT = 0;
// The loader's message for a typeface already in the library, on one row.
constexpr const char* NAME_TAKEN_TEXT = "Typeface already in library. ";
constexpr char BASE_FILES[5][13] = {"IF.FNT", "HQ3.FNT", "IF.SS", "HQ3UPDT.TYQ", "PLUGIN.TYQ"};

// Each value is the number that starts a line of FACEDESK.DAT, so a change here needs the same
// change there. The seven menu lines are taken in sequence from 55 to 61.
enum Prompt : int {
  PROMPT_ADD_FAILED = 1,
  PROMPT_LIST_FAILED = 2,
  PROMPT_NO_MEMORY = 3,
  PROMPT_DELETE_FAILED = 4,
  PROMPT_BASE_FILE_MISSING = 5,
  PROMPT_BAD_LIBRARY = 7,
  PROMPT_ERROR_TAIL = 51,
  PROMPT_HEADER = 52,
  PROMPT_MAIN_TITLE = 53,
  PROMPT_MAIN_STATUS = 54,
  PROMPT_MAIN_FIRST_LINE = 55,
  PROMPT_LIBRARY_STATUS = 101,
  PROMPT_LIBRARY_TITLE = 102,
  PROMPT_PAGE_END = 103,
  PROMPT_LIST_TITLE = 151,
  PROMPT_ADDING = 152,
  PROMPT_ASK_NUMBER = 153,
  PROMPT_ASK_READY_DISK = 154,
  PROMPT_ASK_VENDOR_DISK = 155,
  PROMPT_READING_SOURCE = 156,
  PROMPT_ASK_BASE_DISK = 201,
  PROMPT_COPYING_BASE = 202,
  PROMPT_CONFIRM_INSTALL = 203,
  PROMPT_DELETE_TITLE = 251,
  PROMPT_ASK_DELETE = 252,
  PROMPT_DELETING = 253,
  PROMPT_DRIVE_TITLE = 301,
  PROMPT_ASK_DRIVE = 302,
  PROMPT_PATH_TITLE = 351,
  PROMPT_ASK_PATH = 352,
};

// Takes a copy because prompt_text answers from one static buffer that its next call overwrites. A
// missing prompt file gives an empty string.
std::string prompt_copy(int number) {
  const char* text = prompt_text(number);
  return text ? text : "";
}

// Keeps a program-wide directory inside its 79-character buffer.
std::string bounded_dir(const std::string& text) { return text.substr(0, FACEDESK_DIR_MAX); }

// An empty text is refused, so atoi is not handed a reply without digits.
bool all_digits(const char* text) {
  if (*text == '\0') return false;
  for (; *text; ++text)
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  return true;
}

// The BIOS key word holds the character in its low byte and the scan code in its high byte.
void read_key(uint8_t& character, uint8_t& scan) {
  uint16_t key = bios_read_key();
  character = static_cast<uint8_t>(key & 0xFF);
  scan = static_cast<uint8_t>(key >> 8);
}

// Bell, backspace, line feed and carriage return go to teletype alone, which acts on them instead
// of drawing them. For the rest, the first call paints count cells in the current attribute
// without moving the cursor, and teletype then repeats the character and advances one column,
// however large count is.
void screen_put_char(uint8_t character, int count) {
  if (character == 7 || character == 8 || character == 10 || character == 13) {
    video_teletype(character);
    return;
  }
  video_write_char_attr(0, character, facedesk.attribute, count);
  video_teletype(character);
}

void screen_clear_to_eol() {
  VideoCursor cursor = video_get_cursor(0);
  // The cursor stays where it was, so a caller can clear a row and write on it from the same
  // column.
  video_write_char_attr(0, ' ', facedesk.attribute, VIDEO_COLUMNS - cursor.column);
}

// Text placed on a row stops at the row's end instead of wrapping.
void screen_put_at(int column, int row, const std::string& text) {
  screen_set_cursor(column, row);
  size_t room = static_cast<size_t>(VIDEO_COLUMNS - column);
  screen_put_string(text.substr(0, room).c_str());
}

void show_screen_header(int title_prompt) {
  std::string title = prompt_copy(title_prompt);
  screen_clear();
  screen_put_at(1, 1, title);
  screen_set_cursor(1, 2);
  screen_put_char(RULE_CHARACTER, RULE_LENGTH);
  screen_put_at(64, 1, prompt_copy(PROMPT_HEADER));
}

void status_prompt(int number, const std::string& tail = "") {
  screen_status_line((prompt_copy(number) + tail).c_str());
}

// Only Enter leaves the box: read_line gives 27 for Esc and F9, and the loop reads again. With a
// maximum of 0 no character is stored, so one byte is enough for the terminator.
void show_error_box(const std::string& message) {
  std::string text = message + prompt_copy(PROMPT_ERROR_TAIL);
  screen_status_line(text.c_str());
  char nothing[1];
  while (read_line(0, nothing) != 0) {
  }
}

void wait_for_enter() {
  char nothing[1];
  read_line(0, nothing);
}

void make_library_dir() { dos_mkdir(facedesk.library_dir); }

int list_library() {
  show_screen_header(PROMPT_LIBRARY_TITLE);
  if (check_library_dir(facedesk.library_dir) != 0) return 1;
  if (show_typeface_list(list_library_typefaces, facedesk.library_dir) != 0) return 1;
  status_prompt(PROMPT_LIBRARY_STATUS);
  wait_for_enter();
  return 0;
}

// The file part of a listed path ("A:\30.TYP" gives "30.TYP").
std::string file_part(const std::string& path) {
  // The colon counts as a separator too, because source_drive has no backslash: "A:30.TYP" also
  // gives "30.TYP".
  size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

int add_listed_typeface(TypefaceRecord record, int source_kind) {
  status_prompt(PROMPT_ADDING, record.name);
  if (source_kind == SOURCE_READY_BUILT) {
    // The file the listing found is copied under its own name.
    std::string destination = library_join_path(facedesk.library_dir, file_part(record.path));
    // The length must stay below the size of the field, which leaves a zero byte at the end after
    // the memset and memcpy below.
    if (destination.size() >= sizeof record.path || copy_file(destination, record.path) != 0) {
      show_error_box(prompt_copy(PROMPT_ADD_FAILED));
      return 1;
    }
    std::memset(record.path, 0, sizeof record.path);
    std::memcpy(record.path, destination.data(), destination.size());
  }
  // From here on record.path names the library copy of a ready-built typeface, while the source
  // passed along is still the drive. For the other kind the source is the library directory.
  const std::string& source =
      source_kind == SOURCE_READY_BUILT ? facedesk.source_drive : facedesk.library_dir;
  int code = add_typeface(record, source, facedesk.library_dir);
  if (code != 0) {
    std::string message = prompt_copy(PROMPT_ADD_FAILED);
    if (code == LIBRARY_NAME_TAKEN) message += NAME_TAKEN_TEXT;
    show_error_box(message);
    return 1;
  }
  // An add that leaves the library without its if.fnt counts as failed, and the user is told so by
  // the check.
  return check_library_dir(facedesk.library_dir);
}

// Stops at the first failure; typefaces added before it stay in the library.
int add_all_listed(int source_kind) {
  for (uint32_t i = 0; i < facedesk.list_count; ++i)
    if (add_listed_typeface(facedesk.list[i], source_kind) != 0) return 1;
  return 0;
}

// Repeats until A or B is pressed in either case. Esc returns 1 and leaves the drive as it was.
int choose_source_drive() {
  show_screen_header(PROMPT_DRIVE_TITLE);
  for (;;) {
    status_prompt(PROMPT_ASK_DRIVE);
    uint8_t character, scan;
    read_key(character, scan);
    if (character == 27) return 1;
    character = static_cast<uint8_t>(std::toupper(character));
    if (character == 'A' || character == 'B') {
      facedesk.source_drive = std::string(1, static_cast<char>(character)) + ":";
      return 0;
    }
  }
}

int enter_library_path() {
  show_screen_header(PROMPT_PATH_TITLE);
  status_prompt(PROMPT_ASK_PATH);
  // The reply is typed on the row below the status line, so the question stays in view and a long
  // path has a row to itself.
  screen_set_cursor(1, 25);
  char reply[PROMPT_LINE_MAX + 1];
  // Esc or an empty reply keeps the old directory. A reply is at most 79 characters, the same
  // limit that bounded_dir sets.
  if (read_line(PROMPT_LINE_MAX, reply) == 0 && reply[0] != '\0') facedesk.library_dir = reply;
  return check_library_dir(facedesk.library_dir);
}

// Anything but a lone "+" as the reply leaves status at 1 and changes nothing on disk.
int first_install() {
  show_screen_header(PROMPT_MAIN_TITLE);
  status_prompt(PROMPT_CONFIRM_INSTALL);
  char reply[PROMPT_LINE_MAX + 1];
  int status = 1;
  if (read_line(PROMPT_LINE_MAX, reply) == 0 && std::strcmp(reply, "+") == 0) {
    make_library_dir();
    // The result is held back until the index is reconciled: IF.FNT is the first file copied, so
    // it may already be replaced even when a later one fails.
    int base = install_base_files(facedesk.library_dir);
    // A new base IF.FNT over a library that holds typefaces: their fonts go
    // back into it, so if.fnt and if.dsc never disagree.
    reconcile_library_index(facedesk.library_dir);
    if (base == 0) status = add_typefaces(list_typeface_files, false, SOURCE_READY_BUILT);
  }
  screen_clear();
  return status;
}

}  // namespace

// Callers count from 1 and give the column first; the video layer counts from 0 and takes the row
// first.
void screen_set_cursor(int column, int row) { video_set_cursor(0, row - 1, column - 1); }

void screen_put_string(const char* text) {
  for (; *text; ++text) screen_put_char(static_cast<uint8_t>(*text), 1);
}

void screen_clear() {
  // To the BIOS a scroll by 0 lines means blanking the whole window.
  video_scroll_up(0, facedesk.attribute, 0, 0, VIDEO_ROWS - 1, VIDEO_COLUMNS - 1, 0);
  screen_set_cursor(1, 1);
}

void screen_status_line(const char* text) {
  screen_set_cursor(1, STATUS_ROW);
  screen_clear_to_eol();
  // One row only: a long text must not wrap into the last row or scroll.
  std::string shown = std::string(text).substr(0, PROMPT_LINE_MAX);
  screen_put_string(shown.c_str());
}

// "C:\ZB\UTILS\FACEDESK.EXE" gives the program directory "C:\ZB\UTILS" and the library
// "C:\ZB\2D\TYPE". Without UTILS in the path only the drive is kept: "D:\TOOLS\FACEDESK.EXE" leads
// to "D:\ZB\2D\TYPE". The path is put in capitals first, so the searches match any spelling.
void find_directories(const std::string& program_path) {
  std::string path = dos_upper(program_path);
  size_t exe = path.find("\\FACEDESK.EXE");
  facedesk.program_dir = bounded_dir(exe == std::string::npos ? path.substr(0, path.rfind('\\'))
                                                              : path.substr(0, exe));
  size_t utils = path.find("UTILS");
  if (utils != std::string::npos)
    facedesk.library_dir = bounded_dir(path.substr(0, utils) + "2D\\TYPE");
  else
    facedesk.library_dir = bounded_dir(path.substr(0, 2) + "\\ZB\\" + "2D\\TYPE");
}

// Opens and scans the prompt file on each call, and the result holds only until the next one. A
// number that is not in the file gives the "not found" text; nullptr comes back only when the file
// cannot be opened, after the user has pressed Enter.
const char* prompt_text(int number) {
  static char text[PROMPT_LINE_MAX + 1];
  DosStream* file = dos_fopen(facedesk.program_dir + "\\FACEDESK.DAT", "r");
  if (file == nullptr) {
    screen_status_line("FACEDESK.DAT not found.  Press ENTER. ");
    char nothing[1];
    while (read_line(0, nothing) != 0) {
    }
    return nullptr;
  }
  std::strcpy(text, "Prompt not found. ");
  char line[PROMPT_LINE_MAX + 1];
  while (dos_fgets(line, sizeof line, file) != nullptr) {
    // The number fills the first three columns, padded with blanks on the left: "  7" is prompt 7
    // and "101" is prompt 101. Lines that start otherwise are passed over.
    char digits[4] = {};
    std::memcpy(digits, line, 3);
    const char* p = digits;
    while (*p == ' ') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)) || std::atoi(p) != number) continue;
    std::string body = std::strlen(line) > 3 ? std::string(line + 3) : std::string();
    // The text ends at the last apostrophe of the line, which lets a prompt keep trailing blanks
    // before it. A prompt with an apostrophe inside therefore needs a closing one as well; without
    // any, just the line end is removed.
    size_t apostrophe = body.rfind('\'');
    if (apostrophe != std::string::npos) body.resize(apostrophe);
    else while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
    std::snprintf(text, sizeof text, "%s", body.c_str());
    break;
  }
  dos_fclose(file);
  return text;
}

// Returns 0 on Enter with the text in buffer, or 27 on Esc or F9 with buffer empty. The buffer
// needs max_length + 1 bytes. Characters past the limit are neither stored nor echoed, so a
// maximum of 0 simply waits for one of these keys.
int read_line(int max_length, char* buffer) {
  int held = 0;
  for (;;) {
    uint8_t character, scan;
    read_key(character, scan);
    if (character == 13) {
      buffer[held] = '\0';
      return 0;
    }
    // Function keys have no character of their own and arrive with 0 or 0xE0, so the scan code is
    // looked at only then; otherwise a plain character could pass for F9.
    if (character == 27 || ((character == 0 || character == 0xE0) && scan == SCAN_F9)) {
      buffer[0] = '\0';
      return 27;
    }
    if (character == 8) {
      if (held > 0) {
        // Teletype backspace only moves the cursor, so the cell is blanked and the cursor moved
        // back again.
        video_teletype(8);
        video_teletype(' ');
        video_teletype(8);
        --held;
      }
    } else if (character >= 32 && character <= 127 && held < max_length) {
      buffer[held++] = static_cast<char>(character);
      video_teletype(character);
    }
  }
}

// Measures how far each character lies from the last backslash. In "C:\ABCDEFGH\X" the second
// backslash is 9 places after the first and passes; with one letter more it is 10 places on and
// the path is refused.
bool library_dir_shape_ok(const std::string& path) {
  size_t last_backslash = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i - last_backslash > 9) return false;
    if (path[i] == '\\') last_backslash = i;
  }
  return true;
}

int check_library_dir(const std::string& path) {
  DosFindData found;
  // The shape is tested first, so a refused path never reaches the disk search. Both failures show
  // the same message.
  if (!library_dir_shape_ok(path) || !dos_find_first(path + "\\if.fnt", 0, found)) {
    show_error_box(prompt_copy(PROMPT_BAD_LIBRARY));
    return 1;
  }
  return 0;
}

// Asks the provider twice: with a null array for the count, then with an array of that size to
// fill. No entries or more than 100 is treated like a failed listing.
int show_typeface_list(TypefaceListProvider provider, const std::string& source_dir) {
  uint32_t count = 0;
  if (provider(source_dir, count, nullptr) != 0 || count == 0 || count > FACEDESK_LIST_MAX) {
    show_error_box(prompt_copy(PROMPT_LIST_FAILED));
    return 1;
  }
  facedesk.list.resize(count);
  // The count stays 0 while the array is being filled, so a failed second call leaves no entries
  // that a number could select.
  facedesk.list_count = 0;
  if (provider(source_dir, count, facedesk.list.data()) != 0) {
    show_error_box(prompt_copy(PROMPT_LIST_FAILED));
    return 1;
  }
  facedesk.list_count = count;
  show_screen_header(PROMPT_LIST_TITLE);
  for (uint32_t i = 0; i < count; ++i) {
    // Entries 1 to 20 fill rows 3 to 22; before entry 21, where i is 20, the user is asked to go
    // on and the rows are cleared, and it starts again at row 3.
    if (i > 0 && i % FACEDESK_PAGE == 0) {
      status_prompt(PROMPT_PAGE_END);
      char nothing[1];
      // Esc ends the display but not the choice: the result is still 0 and the whole list stays in
      // force, including the pages not shown.
      if (read_line(0, nothing) == 27) return 0;
      for (int row = 3; row <= 22; ++row) {
        screen_set_cursor(2, row);
        screen_clear_to_eol();
      }
    }
    char row[160];
    std::snprintf(row, sizeof row, "%u.  %lu  %s", static_cast<unsigned>(i + 1),
                  static_cast<unsigned long>(facedesk.list[i].typeface), facedesk.list[i].name);
    screen_put_at(2, 3 + static_cast<int>(i % FACEDESK_PAGE), row);
  }
  return 0;
}

// Without interactive the disk prompt and the number prompt are skipped and the whole list is
// added. Otherwise the list is read once and numbers are taken until 0 (result 0), Esc or a failed
// add (result 1), or A for all.
int add_typefaces(TypefaceListProvider provider, bool interactive, int source_kind) {
  show_screen_header(PROMPT_LIST_TITLE);
  if (interactive) {
    if (check_library_dir(facedesk.library_dir) != 0) return 1;
    status_prompt(source_kind == SOURCE_VENDOR ? PROMPT_ASK_VENDOR_DISK : PROMPT_ASK_READY_DISK);
    char nothing[1];
    if (read_line(0, nothing) == 27) return 1;
  }
  status_prompt(PROMPT_READING_SOURCE);
  screen_set_cursor(2, 5);
  if (show_typeface_list(provider, facedesk.source_drive) != 0) return 1;
  if (!interactive) return add_all_listed(source_kind);
  for (;;) {
    status_prompt(PROMPT_ASK_NUMBER);
    char reply[3];
    if (read_line(2, reply) == 27) return 1;
    if (reply[0] == '\0') continue;
    if (std::strcmp(reply, "A") == 0 || std::strcmp(reply, "a") == 0)
      return add_all_listed(source_kind);
    if (!all_digits(reply)) continue;
    uint32_t n = static_cast<uint32_t>(std::atoi(reply));
    if (n == 0) return 0;
    // A number past the list just asks again. The displayed numbers start at 1, the list at 0.
    if (n <= facedesk.list_count && add_listed_typeface(facedesk.list[n - 1], source_kind) != 0)
      return 1;
  }
}

// Lists the library anew after each deletion, because the numbers of the remaining entries may
// have shifted. A reply that is no number, or is too large, also comes back through the listing; 0
// ends with success.
int delete_typeface() {
  for (;;) {
    show_screen_header(PROMPT_DELETE_TITLE);
    if (check_library_dir(facedesk.library_dir) != 0) return 1;
    if (show_typeface_list(list_library_typefaces, facedesk.library_dir) != 0) return 1;
    char reply[4];
    do {
      status_prompt(PROMPT_ASK_DELETE);
      if (read_line(3, reply) == 27) return 1;
    } while (reply[0] == '\0');
    if (!all_digits(reply)) continue;
    uint32_t n = static_cast<uint32_t>(std::atoi(reply));
    if (n == 0) return 0;
    if (n > facedesk.list_count) continue;
    // Refers into facedesk.list, so it holds only until the next listing refills it.
    const TypefaceRecord& record = facedesk.list[n - 1];
    status_prompt(PROMPT_DELETING, record.name);
    if (delete_library_entry(record, facedesk.library_dir) != 0) {
      show_error_box(prompt_copy(PROMPT_DELETE_FAILED));
      return 1;
    }
  }
}

int main_menu() {
  screen_clear();
  // The result is ignored on purpose of the flow: the user sees the message and still reaches the
  // menu, where choice 6 can enter another path.
  check_library_dir(facedesk.library_dir);
  static const int rows[7] = {5, 8, 10, 12, 15, 17, 20};
  for (;;) {
    show_screen_header(PROMPT_MAIN_TITLE);
    for (int i = 0; i < 7; ++i) {
      std::string line = prompt_copy(PROMPT_MAIN_FIRST_LINE + i);
      // Prompt 59 is completed with the current drive and prompt 60 with the library directory, so
      // both show a change as soon as the menu is redrawn.
      if (i == 4) line += facedesk.source_drive;
      if (i == 5) line += facedesk.library_dir;
      screen_put_at(3, rows[i], line);
    }
    status_prompt(PROMPT_MAIN_STATUS);
    uint8_t character, scan;
    read_key(character, scan);
    switch (character) {
      case '0': screen_clear(); return 0;
      // The results of the flows are dropped; a failed or cancelled one simply leads back to the
      // menu.
      case '1': list_library(); break;
      case '2': add_typefaces(list_diskette_typefaces, true, SOURCE_VENDOR); break;
      case '3': add_typefaces(list_typeface_files, true, SOURCE_READY_BUILT); break;
      case '4': delete_typeface(); break;
      case '5': choose_source_drive(); break;
      case '6': enter_library_path(); break;
      default: break;
    }
  }
}

int copy_file(const std::string& destination, const std::string& source) {
  int from = dos_open(source, DOS_O_READ);
  if (from < 0) return 1;
  // A file copied onto itself is already there; creating it anew would empty it.
  auto from_path = dos_full_path(source), to_path = dos_full_path(destination);
  if (from_path && to_path && *from_path == *to_path) {
    dos_close(from);
    return 0;
  }
  // Created anew: a shorter file must not keep the old file's tail.
  int to = dos_create(destination);
  if (to < 0) {
    dos_close(from);
    return 1;
  }
  static uint8_t piece[COPY_PIECE];
  bool ok = true;
  for (;;) {
    long got = dos_read(from, piece, sizeof piece);
    // A read error ends the loop just as the end of the file does, but marks the copy as failed.
    if (got < 0) ok = false;
    if (got <= 0) break;
    // DOS reports a full disk as a write of fewer bytes than asked, so a short count is a failure
    // too.
    if (dos_write(to, piece, static_cast<size_t>(got)) != got) {
      ok = false;
      break;
    }
  }
  dos_close(from);
  // The close stands before ok so that it runs even after an error and the handle is released. A
  // failing copy leaves whatever was written at the destination.
  ok = dos_close(to) && ok;
  return ok ? 0 : 1;
}

// A disk without the first file is taken for the wrong one and the user is asked again. If a later
// file is missing, say HQ3.FNT after IF.FNT was copied, the install gives up with 1, and the files
// already copied stay.
int install_base_files(const std::string& library_dir) {
  for (;;) {
    status_prompt(PROMPT_ASK_BASE_DISK);
    char nothing[1];
    if (read_line(0, nothing) == 27) return 1;
    int copied = 0;
    bool complete = true;
    for (const char* name : BASE_FILES) {
      std::string source = facedesk.source_drive + name;
      if (!dos_exists(source)) {
        complete = false;
        break;
      }
      status_prompt(PROMPT_COPYING_BASE, source);
      if (copy_file(library_join_path(library_dir, name), source) != 0) {
        show_error_box(prompt_copy(PROMPT_BASE_FILE_MISSING));
        return 1;
      }
      ++copied;
    }
    if (complete) return 0;
    show_error_box(prompt_copy(PROMPT_BASE_FILE_MISSING));
    if (copied > 0) return 1;
  }
}

int facedesk_main(int argc, const char* const argv[]) {
  facedesk.source_drive = "A:";
  facedesk.attribute = 7;
  find_directories(argc > 0 ? argv[0] : "");
  // The prompt itself is not used; the call finds out whether FACEDESK.DAT can be opened. It has
  // to follow find_directories, which sets the directory it is looked for in.
  if (prompt_text(PROMPT_LIST_FAILED) == nullptr) return 1;
  // Only the first letter of the argument counts: "b:\fonts" gives "B:".
  if (argc > 2 && argv[2][0] != '\0')
    facedesk.source_drive =
        std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(argv[2][0])))) + ":";
  // No argument opens the menu; a command other than the three below returns 1 without a message.
  if (argc < 2) return main_menu();
  std::string command = dos_upper(argv[1]);
  if (command == "/L") return add_typefaces(list_diskette_typefaces, true, SOURCE_VENDOR);
  if (command == "/D") return delete_typeface();
  if (command == "/I") return first_install();
  return 1;
}
