// File selector, text viewer and help sections: they fill menu strings that
// buttons of the menu file show, and mark those buttons for redraw.
#pragma once
#include <cstdint>

struct DosStream;

enum : int {
  SELECTOR_PAGE_BACK = 1, SELECTOR_PAGE_FORWARD = 2, SELECTOR_PICK_ROW = 3,
  SELECTOR_CURRENT_DIR = 4, SELECTOR_REFRESH = 5,
};

constexpr int SELECTOR_MAX_ENTRIES = 100;
constexpr int SELECTOR_NAME_MAX = 14;
struct SelectorEntry {
  char name[SELECTOR_NAME_MAX + 1];
  uint8_t attributes;   // DOS attributes: 0x10 directory
};
extern SelectorEntry selector_entries[SELECTOR_MAX_ENTRIES];
extern int selector_count, selector_first;

void menu_file_selector(int mode, int row, int16_t name_field, int16_t dir_field,
                        int16_t mask_field);
void menu_read_directory(const char* dir, const char* mask);
void menu_list_drives();
void menu_get_current_dir(char* buffer);   // at least 66 characters
void menu_set_path_drive(char* path, char letter);
void menu_change_dir(char* path, const char* name);
void menu_sort_entries(int first, int last);
void menu_view_file(const char* name);
void menu_view_page(int n);
void menu_load_help(int section, const char* file_name);
// Free bytes of drive 1 = A, 2 = B ... (0 the current drive); 0 when unknown.
double menu_disk_free(int drive);
// One help line of at most 80 characters; 1 at the end of the file.
int menu_read_help_line(char* line, DosStream* in);
