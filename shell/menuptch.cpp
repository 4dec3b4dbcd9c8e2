// MENUPTCH. It works on the text lines of the menu file and knows only the
// layout ZB_MENU writes a string record in: "S" in column 1 and the number
// right-aligned in columns 3 to 6.
#include "shell/menuptch.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/dos/dos.h"

namespace {

constexpr const char* MENU_FILE = "zb_menu.dat";
constexpr const char* BACKUP_FILE = "zb_menu.bac";
constexpr const char* TEMP_FILE = "132432xx";
constexpr size_t NUMBER_CHARS = 6, WORD_CHARS = 4, NEW_LINE_CHARS = 80, LINE_CHARS = 200;
constexpr int READ_FAULT = 100, WRITE_FAULT = 101;
// the reader's mark for a text that keeps what follows it as it stands
constexpr char TEXT_MARK = '~';

std::string build_line(int argc, const char* const* argv, std::string& number) {
  number = std::string(argv[1]).substr(0, NUMBER_CHARS);
  std::string word = std::string(argv[2]).substr(0, WORD_CHARS);
  std::string line = "S " + number + " ";
  if (!word.empty() && word[0] == TEXT_MARK) line += TEXT_MARK;
  line += word + ":";
  for (int i = 3; i < argc; ++i) line += std::string(" ") + argv[i];
  line = line.substr(0, NEW_LINE_CHARS);
  // a line break in an argument must not start records of its own
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return line;
}

bool matches(const std::string& line, const std::string& number) {
  return !line.empty() && line[0] == 'S' && line.size() >= 6 && line.compare(2, 4, number) == 0;
}

bool put_line(DosStream* out, const std::string& line) {
  return dos_fwrite(line.data(), 1, line.size(), out) == line.size() && dos_fputc('\n', out) == '\n';
}

// Copies a text file line by line; false when anything failed.
bool copy_lines(const char* from, const char* to) {
  DosStream* in = dos_fopen(from, "rt");
  if (!in) return false;
  DosStream* out = dos_fopen(to, "wt");
  if (!out) {
    dos_fclose(in);
    return false;
  }
  bool ok = true;
  std::string line;
  while (ok && dos_getline(in, line)) ok = put_line(out, line);
  ok = ok && !dos_ferror(in);
  dos_fclose(in);
  return dos_fclose(out) == 0 && ok;
}

[[noreturn]] void io_error(int code) {
  char report[40];
  std::snprintf(report, sizeof report, "Runtime error %d\r\n", code);
  dos_write(1, report, std::strlen(report));
  dos_exit(code);
}

int error_code(int fallback) {
  uint16_t code = dos_last_error_code();
  return code ? code : fallback;
}

// Step 2: the patched copy in the temporary file. False when anything of
// it failed; the temporary file is then gone and nothing else changed.
bool write_patched_copy(DosStream* in, const std::string& number, const std::string& new_line) {
  DosStream* out = dos_fopen(TEMP_FILE, "wt");
  if (!out) return false;
  bool ok = true;
  std::string line;
  while (ok && dos_getline(in, line)) {
    if (line.size() > LINE_CHARS) line.resize(LINE_CHARS);
    ok = put_line(out, matches(line, number) ? new_line : line);
  }
  ok = ok && !dos_ferror(in);
  if (dos_fclose(out) != 0) ok = false;
  if (!ok) dos_delete(TEMP_FILE);
  return ok;
}

}  // namespace

int menuptch_main(int argc, const char* const* argv) {
  if (argc < 3) {
    const char* usage = "usage: MENUPTCH number word [words...]\r\n";
    dos_write(1, usage, std::strlen(usage));
    return 0;
  }
  std::string number;
  std::string new_line = build_line(argc, argv, number);
  DosStream* in = dos_fopen(MENU_FILE, "rt");
  if (!in) return 0;
  bool copied = write_patched_copy(in, number, new_line);
  dos_fclose(in);
  if (!copied) io_error(error_code(WRITE_FAULT));

  if (dos_exists(BACKUP_FILE) && !dos_delete(BACKUP_FILE)) {
    int code = error_code(WRITE_FAULT);
    dos_delete(TEMP_FILE);
    io_error(code);
  }
  if (dos_exists(MENU_FILE) && !dos_rename(MENU_FILE, BACKUP_FILE) &&
      !copy_lines(MENU_FILE, BACKUP_FILE)) {
    int code = error_code(WRITE_FAULT);
    dos_delete(TEMP_FILE);
    io_error(code);
  }
  if (dos_exists(TEMP_FILE) && !dos_rename(TEMP_FILE, MENU_FILE) &&
      !copy_lines(TEMP_FILE, MENU_FILE))
    io_error(error_code(WRITE_FAULT));
  if (dos_exists(TEMP_FILE) && !dos_delete(TEMP_FILE)) io_error(error_code(READ_FAULT));
  return 0;
}
