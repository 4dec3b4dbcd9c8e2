// Typeface tools: the Intellifont loader core and the typeface library layer.
#pragma once
#include <cstdint>
#include <string>

// Loader core. argv: program name, library path with an optional "/C", "/D",
// "/N" or "/V" type suffix, typeface number, complement number, options
// ("/O=" threshold, "/D=" diskette directory) and, last, the decimal handle
// of the message file. Returns 0 or a LOADER_ code.
int load_typeface(int argc, const char* const argv[]);

enum LoaderCode : int {
  LOADER_OK = 0,
  LOADER_BAD_ARGUMENTS = 99,
  LOADER_BUFFER_OVERFLOW = 100,
  LOADER_ILLEGAL_TYPE = 101,
  LOADER_INDEX_NOT_FOUND = 102,
  LOADER_INDEX_READ = 103,
  LOADER_TOO_MANY_FILES = 104,
  LOADER_TYPEFACE_NOT_FOUND = 105,
  LOADER_FONT_FILE_OPEN = 106,
  LOADER_DISPLAY_READ = 109,
  LOADER_CGCHARNUMS_MISSING = 110,
  LOADER_ATTRIBUTE_READ = 111,
  LOADER_FONT_HEADER_MISSING = 113,
  LOADER_WIDTH_MISSING = 115,
  LOADER_ALREADY_IN_LIBRARY = 116,
  LOADER_CHARACTER_READ = 121,
  LOADER_LIBRARY_READ = 122,
  LOADER_DIRECTORY_FULL = 123,
  LOADER_LIBRARY_WRITE = 126,
  LOADER_DISPLAY_HEADER_MISSING = 1001,
  LOADER_ATTRIBUTE_HEADER_MISSING = 1004,
  LOADER_TYPEFACE_HEADER_MISSING = 1008,
};

// One typeface of a list, of if.dsc and of libinfo.dsc (144 bytes on disk).
constexpr int TYPEFACE_NAME_SIZE = 51;
constexpr int TYPEFACE_PATH_SIZE = 81;
constexpr int TYPEFACE_RECORD_SIZE = 144;
struct TypefaceRecord {
  uint32_t typeface = 0;
  uint32_t complement = 0;  // nonzero: still on a vendor diskette
  uint32_t size = 0;
  char name[TYPEFACE_NAME_SIZE] = {};
  char path[TYPEFACE_PATH_SIZE] = {};
};
void typeface_record_decode(const uint8_t* bytes, TypefaceRecord& record);
void typeface_record_encode(const TypefaceRecord& record, uint8_t* bytes);

enum LibraryCode : int {
  LIBRARY_OK = 0,
  LIBRARY_EMPTY = 99,
  LIBRARY_NO_MEMORY_DIRECTORY = 100,
  LIBRARY_INDEX_NOT_OPENED = 101,
  LIBRARY_INDEX_READ = 102,
  LIBRARY_NAME_TAKEN = 116,  // a typeface of that name is already in the library
  LIBRARY_NO_MEMORY = 200,
  LIBRARY_LIST_NOT_OPENED = 201,
  LIBRARY_NOT_CREATED = 202,
  LIBRARY_WRITE_SHORT = 203,
  LIBRARY_SIZE_UNKNOWN = 204,
  LIBRARY_READ_SHORT = 205,
  LIBRARY_TYP_NO_MEMORY = 300,
  LIBRARY_TYP_NOT_OPENED = 301,
  LIBRARY_NOT_TYPEFACE_FILE = 302,
  LIBRARY_TYP_READ_SHORT = 303,
  LIBRARY_TYP_SEEK = 304,
  LIBRARY_FONT_NOT_IN_HEADER = 307,
  LIBRARY_NO_HP_ALIAS = 308,
  LIBRARY_TOO_MANY_FONTS = 309,
  LIBRARY_NO_READY_FILES = 400,
};

// List providers: with count 0 they set the number of records; with a count
// and room for that many records they fill them. 0 or a LIBRARY_ code.
using TypefaceListProvider = int (*)(const std::string& source_dir, uint32_t& count,
                                     TypefaceRecord* records);
int list_library_typefaces(const std::string& library_dir, uint32_t& count, TypefaceRecord* records);
int list_diskette_typefaces(const std::string& source_dir, uint32_t& count, TypefaceRecord* records);
int list_typeface_files(const std::string& source_dir, uint32_t& count, TypefaceRecord* records);

// Adds one listed typeface: from a vendor diskette (complement nonzero) or a
// ready-built .typ file already in the library (complement 0, path set).
int add_typeface(const TypefaceRecord& record, const std::string& source_dir,
                 const std::string& library_dir);
// Removes a typeface from the index files and deletes its .typ file.
int delete_library_entry(const TypefaceRecord& record, const std::string& library_dir);
// Gives every if.dsc record without a font in if.fnt (as after a new base
// IF.FNT) its font again from its .typ file, or drops it when the file
// gives none, so that the two index files agree.
int reconcile_library_index(const std::string& library_dir);
// Rewrites if.dsc from the .typ files that if.fnt names.
int rebuild_library_description(const std::string& library_dir, const std::string& typ_dir);
