// The file commands on what is selected in the file list: copy, delete,
// print and view, through the command processor with output to nul.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/dos.h"
#include "menu/menu.h"
#include "menu/menu_selector.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"

namespace {

enum : int16_t {
  STR_DEST_NAME = 31, STR_SOURCE_DIR = 32, STR_DEST_DIR = 33, STR_SAME_DIR_QUESTION = 18,
  STR_COMMAND_FAILED = 19, STR_DELETE_QUESTION = 300, STR_VIEWED_NAME = 78,
};
enum : int16_t { MENU_COPY = 109 };
constexpr int COMMAND_SIZE = 200;

bool same_first_64_without_case(const char* a, const char* b) {
  for (int i = 0; i < 64; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

bool run(const char* command) {
  if (dos_command(command) == 0) return true;
  menu_alert(STR_COMMAND_FAILED, 1, command);
  return false;
}

}  // namespace

void copy_selected_files() {
  SelectedFiles files;
  build_selected_files(files);
  menu_answer_yes = menu_answer_no = 0;  // answers of earlier dialogs do not count
  menu_run(MENU_COPY);
  // only OK copies: leaving the dialog any other way is no order to copy
  if (menu_answer_no || !menu_answer_yes) return;
  char destination[80];
  std::snprintf(destination, sizeof destination, "%s", menu_string(STR_DEST_DIR));
  if (files.count > 1) {
    menu_set_string(STR_DEST_NAME, "");
    size_t n = std::strlen(destination);
    if (n > 3 && destination[n - 1] == '\\') destination[n - 1] = '\0';
    if (same_first_64_without_case(menu_string(STR_SOURCE_DIR), menu_string(STR_DEST_DIR)) &&
        menu_alert(STR_SAME_DIR_QUESTION, 2, nullptr) == 1)
      return;
  }
  int drive = (destination[0] && destination[1] == ':')
                  ? std::toupper(static_cast<unsigned char>(destination[0])) - 'A' + 1
                  : 0;
  for (int i = 0; i < files.count; ++i) {
    char source[100], command[COMMAND_SIZE];
    std::snprintf(source, sizeof source, "%s%s", menu_string(STR_SOURCE_DIR), files.names[i]);
    std::snprintf(command, sizeof command, "copy %s %s%s > nul", source, destination,
                  menu_string(STR_DEST_NAME));
    DosFindData found;
    bool fits = !dos_find_first(source, 0, found) || found.size <= menu_disk_free(drive);
    if (!fits) {
      menu_alert(STR_COMMAND_FAILED, 1, command);
      return;
    }
    if (!run(command)) return;
  }
}

void delete_selected_files() {
  if (menu_alert(STR_DELETE_QUESTION, 2, nullptr) == 1) return;
  SelectedFiles files;
  build_selected_files(files);
  for (int i = 0; i < files.count; ++i) {
    char command[COMMAND_SIZE];
    std::snprintf(command, sizeof command, "del %s%s > nul", menu_string(STR_SOURCE_DIR), files.names[i]);
    run(command);
  }
}

void print_selected_files() {
  SelectedFiles files;
  build_selected_files(files);
  for (int i = 0; i < files.count; ++i) {
    char command[COMMAND_SIZE];
    std::snprintf(command, sizeof command, "copy %s%s prn > nul", menu_string(STR_SOURCE_DIR),
                  files.names[i]);
    run(command);
  }
}

void view_selected_files() {
  SelectedFiles files;
  build_selected_files(files);
  for (int i = 0; i < files.count; ++i) {
    char path[100];
    std::snprintf(path, sizeof path, "%s%s", menu_string(STR_SOURCE_DIR), files.names[i]);
    menu_set_string(STR_VIEWED_NAME, path);
    menu_view_file(path);
    menu_run(MENU_VIEWER);
  }
}
