// The launcher, the option builder, the hand-over file and the file
// commands are not in yet: a program choice does nothing, and no hand-over
// request is taken.
#include "shell/shell.h"

void build_options(int16_t, char*) {}
void launch_program(const char*, const char*, char*) {}
void read_jump_request(const char*) {}
void copy_selected_files() {}
void delete_selected_files() {}
void print_selected_files() {}
void view_selected_files() {}
