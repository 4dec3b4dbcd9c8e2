// FACEDESK, the typeface manager: prompts, screen, keyboard and menu flows
// over the typeface library layer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "typeface/typeface.h"

constexpr int FACEDESK_DIR_MAX = 79;
constexpr int FACEDESK_LIST_MAX = 100;
constexpr int FACEDESK_PAGE = 20;

struct FacedeskState {
  std::string program_dir;  // at most 79 characters
  std::string library_dir;  // at most 79 characters
  std::string source_drive = "A:";
  uint8_t attribute = 7;
  std::vector<TypefaceRecord> list;
  uint32_t list_count = 0;
};
extern FacedeskState facedesk;

// The program: argv[0] in DOS form ("C:\ZB\UTILS\FACEDESK.EXE"). Exit status.
int facedesk_main(int argc, const char* const argv[]);

void find_directories(const std::string& program_path);
// The text of a prompt, or nullptr when the prompt file is missing.
const char* prompt_text(int number);
int read_line(int max_length, char* buffer);
int check_library_dir(const std::string& path);
bool library_dir_shape_ok(const std::string& path);
int show_typeface_list(TypefaceListProvider provider, const std::string& source_dir);
int add_typefaces(TypefaceListProvider provider, bool interactive, int source_kind);
int delete_typeface();
int main_menu();
int copy_file(const std::string& destination, const std::string& source);
int install_base_files(const std::string& library_dir);

// Screen, columns and rows counted from 1.
void screen_set_cursor(int column, int row);
void screen_put_string(const char* text);
void screen_clear();
void screen_status_line(const char* text);
