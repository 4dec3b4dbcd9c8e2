// JUMPPRG.DAT: a follow-up request left by a main program in its
// directory, taken over at start-up.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/dos.h"
#include "menu/menu.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"

namespace {

constexpr int JUMP_LINES = 5;
constexpr size_t JUMP_LINE_MAX = 127;

bool same_without_case(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A line without its leading and trailing blanks. An empty line stays an
// empty line, so a missing directory does not shift the file name up.
std::string clean(const std::string& line) {
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = line.find_last_not_of(" \t\r");
  return line.substr(first, std::min(last - first + 1, JUMP_LINE_MAX));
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
  for (int i = 0; i < JUMP_LINES && dos_getline(in, line); ++i) lines[i] = clean(line);
  dos_fclose(in);
  dos_delete(name);

  const std::string& keyword = lines[1];
  std::string dir = lines[2];
  const std::string& file = lines[3];
  const std::string& extra = lines[4];
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  bool both = !dir.empty() && !file.empty();
  std::string base = file.substr(0, file.find('.'));
  if (same_without_case(keyword, "2D MAKO")) {
    launch(1020, 1020, both ? "-R[" + dir + " " + base + "]" : extra);
  } else if (same_without_case(keyword, "3D/KUBO")) {
    launch(1030, 1030, both ? "-R[" + dir + " " + base + "]" : extra);
  } else if (same_without_case(keyword, "PAINT")) {
    launch(1040, 1040, both ? "-R[" + dir + " " + file + "]" : extra);
  } else if (same_without_case(keyword, "HIDE")) {
    std::string arguments = "-J -V0 -O0";
    if (!extra.empty() || both) arguments += " -D" + (extra.empty() ? dir : extra);
    if (both) arguments += " " + dir + "\\" + file;
    launch(1142, 1140, arguments);  // its temp.bat form without the pause
  }
}
