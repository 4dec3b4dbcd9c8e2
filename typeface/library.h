// Library layer internals: the index files, the .typ reader and the style
// classification (shared with the tests).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "typeface/typeface.h"

constexpr int FONT_ENTRY_SIZE = 14;
constexpr int PATH_BUDGET = 3000;
constexpr int READY_FILE_MAX_FONTS = 32;

struct FontEntry {
  uint32_t font_number = 0;
  uint16_t pool_offset = 0;
  uint32_t font_offset = 0;
  uint16_t directory_length = 0;
  uint8_t style_class = 0;
  uint8_t flags = 0;  // 0x20 for a type U file
};

// Records collected by a listing or a rebuild, with its own path budget.
struct RecordSink {
  std::vector<TypefaceRecord> records;
  uint32_t path_total = 0;
};

std::string library_join_path(const std::string& directory, const std::string& name);
uint32_t get_file_length(const std::string& path);
void copy_trimmed(char* out, const char* text, int n);
int read_whole_file(const std::string& directory, const std::string& name, size_t extra,
                    std::vector<uint8_t>& buffer, size_t& length);
int write_whole_file(const std::string& directory, const std::string& name, const uint8_t* buffer,
                     size_t length);

int read_typeface_file_by_name(const std::string& path, FontEntry* entries, char (*names)[51],
                               int most_fonts, int& count);
int read_typeface_file(int handle, FontEntry* entries, char (*names)[51], int most_fonts,
                       int& count);
int classify_font_style(int handle, uint32_t font_number, uint32_t header_offset,
                        uint16_t header_length, uint8_t& style_class, char* name);
int append_typeface_records(RecordSink& sink, const std::string& path, int& count);
// if.fnt image without entry `index` and its path; returns the new length.
size_t remove_font_entry(std::vector<uint8_t>& image, size_t length, int index);
bool font_index_valid(const uint8_t* image, size_t length);

int run_loader(const TypefaceRecord& record, const std::string& directory, std::string& typ_path,
               std::string& work_path);
int insert_library_entry(const TypefaceRecord& record, const std::string& library_dir);
int remove_library_entry(const TypefaceRecord& record, const std::string& library_dir,
                         bool delete_file);
uint32_t sum_typeface_file_sizes(const std::string& source_dir, uint32_t typeface);
