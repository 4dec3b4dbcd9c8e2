// Inside the shell.
#pragma once
#include <cstddef>
#include <string>

#include "shell/shell.h"

// Joins a directory and a name that begins with a backslash, without
// doubling the backslash of a root.
std::string shell_join_path(const char* directory, const char* name);
void note_start_directory();

// Appends to a buffer of `size` characters, cut at its end.
void shell_append(char* buffer, size_t size, const char* text);
inline void shell_append(char* arguments, const char* text) {
  shell_append(arguments, SHELL_ARGUMENTS_SIZE, text);
}

// The first word of every selected file-list row, in row order; the rows
// are deselected and drawn. Returns the number of names.
constexpr int SELECTED_FILES_MAX = 20, SELECTED_NAME_MAX = 39;
struct SelectedFiles {
  char names[SELECTED_FILES_MAX][SELECTED_NAME_MAX + 1];
  int count;
};
void build_selected_files(SelectedFiles& files);
// temp.bat in the start directory, put in place only when every write and
// the close succeeded; false (and no temp.bat) otherwise.
bool write_temp_bat(const char* program, const char* arguments);
std::string temp_bat_name();
