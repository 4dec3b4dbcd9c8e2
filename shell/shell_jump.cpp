// JUMPPRG.DAT: a follow-up request left by a main program in its
// directory, taken over at start-up.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/dos/dos.h"
#include "menu/menu.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"

namespace {

constexpr int JUMP_LINES = 5;
// Longer than any DOS path (128 characters with the drive).
constexpr size_t JUMP_LINE_MAX = 127;

// One line of at most JUMP_LINE_MAX characters; false at the end of the
// file. A longer line is read to its end and marks the request refused.
bool read_line(DosStream* in, std::string& line, bool& too_long) {
  line.clear();
  int c = dos_fgetc(in);
  if (c < 0) return false;
  for (; c >= 0 && c != '\n'; c = dos_fgetc(in)) {
    if (line.size() < JUMP_LINE_MAX) line += static_cast<char>(c);
    else too_long = true;
  }
  return true;
}

// A line without its leading and trailing blanks. An empty line stays an
// empty line, so a missing directory does not shift the file name up.
std::string clean(const std::string& line) {
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

// The characters of DOS names, the separators and a drive's colon after
// its letter: nothing that splits, redirects, pipes or expands in temp.bat.
bool looks_like_dos_path(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isalnum(c) || c > 127 || std::strchr("!#$&'()-@^_`{}~.\\", c)) continue;
    if (c == ':' && i == 1 && std::isalpha(static_cast<unsigned char>(text[0]))) continue;
    return false;
  }
  return true;
}

// An argument line: blanks part its words, but nothing may redirect, pipe,
// quote or expand.
bool looks_like_arguments(const std::string& text) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < ' ' || c == 127 || std::strchr("<>|%\"", c)) return false;
  }
  return true;
}

// Launches `command` with the program of string `program` and its
// directory in the string after it; the option switches are not added.
void launch(int16_t command, int16_t program, const std::string& arguments) {
  char args[SHELL_ARGUMENTS_SIZE];
  std::snprintf(args, sizeof args, "%s", arguments.c_str());
  menu_command = command;
  launch_program(menu_string(program), menu_string(static_cast<int16_t>(program + 1)), args);
  menu_command = 0;
}

}  // namespace

void read_jump_request(const char* directory) {
  std::string name = shell_join_path(start_directory, directory) + "\\JUMPPRG.DAT";
  DosStream* in = dos_fopen(name, "rt");
  if (!in) return;
  std::string lines[JUMP_LINES];
  std::string line;
  bool too_long = false;
  for (int i = 0; i < JUMP_LINES && read_line(in, line, too_long); ++i) lines[i] = clean(line);
  dos_fclose(in);
  dos_delete(name);

  const std::string& keyword = lines[1];
  std::string dir = lines[2];
  const std::string& file = lines[3];
  const std::string& extra = lines[4];
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  // written by another program: what does not look right is not launched
  if (too_long || !looks_like_dos_path(dir) || !looks_like_dos_path(file) || !looks_like_arguments(extra))
    return;
  bool both = !dir.empty() && !file.empty();
  std::string base = file.substr(0, file.find('.'));
  if (dos_equal_nocase(keyword, "2D MAKO")) {
    launch(1020, 1020, both ? "-R[" + dir + " " + base + "]" : extra);
  } else if (dos_equal_nocase(keyword, "3D/KUBO")) {
    launch(1030, 1030, both ? "-R[" + dir + " " + base + "]" : extra);
  } else if (dos_equal_nocase(keyword, "PAINT")) {
    launch(1040, 1040, both ? "-R[" + dir + " " + file + "]" : extra);
  } else if (dos_equal_nocase(keyword, "HIDE")) {
    // its -D names a directory
    if (!looks_like_dos_path(extra)) return;
    std::string arguments = "-J -V0 -O0";
    if (!extra.empty() || both) arguments += " -D" + (extra.empty() ? dir : extra);
    if (both) arguments += " " + dir + "\\" + file;
    launch(1142, 1140, arguments);  // its temp.bat form without the pause
  }
}
