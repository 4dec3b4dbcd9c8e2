// Help sections and the free-space query. The file selector and the text
// viewer are not in yet: their calls do nothing.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "host/dos.h"
#include "menu/menu.h"
#include "menu/menu_selector.h"

namespace {

constexpr int HELP_FIRST = STR_HELP_FIRST_ROW, HELP_LAST = 98;
constexpr int HELP_LINE_MAX = 80, HELP_ROW_MAX = 78;

// One line of at most 80 characters (the rest of a longer one is skipped).
// True at the end of the file, before a newline was found.
bool read_help_line(char* line, DosStream* in) {
  int n = 0, c;
  while ((c = dos_fgetc(in)) >= 0 && c != '\n')
    if (n < HELP_LINE_MAX) line[n++] = static_cast<char>(c);
  line[n] = '\0';
  return c < 0;
}

// "H %d" at the start of the line.
bool help_header(const char* line, long& section) {
  if (line[0] != 'H') return false;
  const char* p = line + 1;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '-' && *p != '+') return false;
  char* end = nullptr;
  section = std::strtol(p, &end, 10);
  return end != p;
}

}  // namespace

int menu_read_help_line(char* line, DosStream* in) { return read_help_line(line, in) ? 1 : 0; }

void menu_load_help(int section, const char* file_name) {
  for (int id = HELP_FIRST; id <= HELP_LAST; ++id) menu_set_string(static_cast<int16_t>(id), "");
  char name[MENU_FILE_NAME_SIZE];
  std::strncpy(name, file_name, sizeof name - 1);
  name[sizeof name - 1] = '\0';
  DosStream* in = dos_fopen(name, "rt");
  if (!in) {
    menu_set_string(HELP_FIRST, menu_string(STR_HELP_MISSING));
    return;
  }
  char line[HELP_LINE_MAX + 1];
  bool found = false;
  while (!found && !read_help_line(line, in)) {
    long number = 0;
    found = help_header(line, number) && number == section;
  }
  if (found) {
    int row = HELP_FIRST;
    while (row <= HELP_LAST && !read_help_line(line, in) && line[0] != 'H') {
      if (line[0] == ';') continue;
      menu_set_string(static_cast<int16_t>(row++), line[0] == '|' ? "" : line, HELP_ROW_MAX);
    }
  } else {
    menu_set_string(HELP_FIRST, menu_string(STR_HELP_MISSING));
  }
  dos_fclose(in);
}

double menu_disk_free(int drive) {
  DosDiskInfo info{};
  if (!dos_disk_info(drive, info)) return 0;
  return static_cast<double>(info.free_clusters) * info.sectors_per_cluster * info.bytes_per_sector;
}

void menu_file_selector(int, int, int16_t, int16_t, int16_t) {}
void menu_view_file(const char*) {}
void menu_view_page(int) {}
