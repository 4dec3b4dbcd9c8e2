// The file commands on what is selected in the file list: copy, delete,
// print and view, through the command processor with output to nul.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/dos/dos.h"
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

bool same_first_64_without_case(const char* a, const char* b) {
  for (int i = 0; i < 64; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

bool run(const std::string& command) {
  if (dos_command(command) == 0) return true;
  menu_alert(STR_COMMAND_FAILED, 1, command.c_str());
  return false;
}

// A selected name in the source directory: built whole, never cut into
// the name of another file.
std::string source_path(const char* name) { return std::string(menu_string(STR_SOURCE_DIR)) + name; }

}  // namespace

void copy_selected_files() {
  SelectedFiles files;
  build_selected_files(files);
  menu_answer_yes = menu_answer_no = 0;  // answers of earlier dialogs do not count
  menu_run(MENU_COPY);
  // only OK copies: leaving the dialog any other way is no order to copy
  if (menu_answer_no || !menu_answer_yes) return;
  std::string destination = menu_string(STR_DEST_DIR);
  if (files.count > 1) {
    menu_set_string(STR_DEST_NAME, "");
    if (destination.size() > 3 && destination.back() == '\\') destination.pop_back();
    if (same_first_64_without_case(menu_string(STR_SOURCE_DIR), menu_string(STR_DEST_DIR)) &&
        menu_alert(STR_SAME_DIR_QUESTION, 2, nullptr) == 1)
      return;
  }
  int drive = (destination.size() > 1 && destination[1] == ':')
                  ? std::toupper(static_cast<unsigned char>(destination[0])) - 'A' + 1
                  : 0;
  for (int i = 0; i < files.count; ++i) {
    std::string source = source_path(files.names[i]);
    std::string command =
        "copy " + source + " " + destination + menu_string(STR_DEST_NAME) + " > nul";
    DosFindData found;
    bool fits = !dos_find_first(source, 0, found) || found.size <= menu_disk_free(drive);
    if (!fits) {
      menu_alert(STR_COMMAND_FAILED, 1, command.c_str());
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
    run("del " + source_path(files.names[i]) + " > nul");
  }
}

void print_selected_files() {
  SelectedFiles files;
  build_selected_files(files);
  for (int i = 0; i < files.count; ++i) {
    run("copy " + source_path(files.names[i]) + " prn > nul");
  }
}

void view_selected_files() {
  SelectedFiles files;
  build_selected_files(files);
  for (int i = 0; i < files.count; ++i) {
    std::string path = source_path(files.names[i]);
    menu_set_string(STR_VIEWED_NAME, path.c_str());
    menu_view_file(path.c_str());
    menu_run(MENU_VIEWER);
  }
}
