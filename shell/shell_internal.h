// Inside the shell.
#pragma once
#include <string>

// Joins a directory and a name that begins with a backslash, without
// doubling the backslash of a root.
std::string shell_join_path(const char* directory, const char* name);
void note_start_directory();
