// The shader-object library's environment: the RenderMan configuration
// ("rendermn.ini"), the shader search path, opening along path lists,
// shader libraries (".slb"), the DOS name map ("rendfile.map") and
// key-and-value parameter files.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

struct DosStream;

// Result codes of the environment layer.
constexpr int SLO_OK = 0;
constexpr int SLO_ERR_NO_MEMORY = -2;
constexpr int SLO_ERR_CLOSE_OR_SEEK = -3;
constexpr int SLO_ERR_NOT_FOUND = -5;
constexpr int SLO_ERR_END_OF_FILE = -6;
constexpr int SLO_ERR_BAD_LIBRARY_LINE = -7;
constexpr int SLO_ERR_BAD_LIBRARY_HEADER = -10;

// Flags of the opening calls ("b" is always added).
constexpr int SLO_OPEN_READ = 1;
constexpr int SLO_OPEN_WRITE = 2;
constexpr int SLO_OPEN_APPEND = 8;

// Whence codes of shader_seek_file.
constexpr int SLO_SEEK_START = 0;
constexpr int SLO_SEEK_END = 1;
constexpr int SLO_SEEK_CURRENT = 2;

constexpr const char* CONFIG_FILE_NAME = "rendermn.ini";
constexpr const char* NAME_MAP_FILE_NAME = "rendfile.map";
constexpr int NAME_CACHE_BUCKETS = 31;

// ---- configuration (key and value pairs, last definition wins) ----
void rman_config_init();               // reads the files once per run
void rman_config_load();               // reads them in their order
void rman_config_read_file(DosStream* file);  // adds its pairs, closes it
std::optional<std::string> rman_config_lookup(const std::string& key);
// The key is the parts joined with "/".
std::optional<std::string> rman_config_lookup_parts(std::initializer_list<std::string> parts);
std::optional<std::string> rman_config_lookup_copy(std::initializer_list<std::string> parts);
void rman_config_reset();  // empties the list (tests)

// ---- search paths ----
struct SearchPath {
  std::optional<std::string> current;   // ';'-separated
  std::string current_key;
  std::optional<std::string> standard;
  std::string standard_key;
};

constexpr const char* DEFAULT_CURRENT_LIST = ".;@";

// User path-list syntax to the stored form: ':' separates like ';', "\:"
// is a colon that belongs to the element.
std::string path_list_normalise(const std::string& list);
void path_init_record(SearchPath& record, const std::string& default_standard);
void path_set_list(SearchPath& record, const std::string& list);
// 0, -2 or -5.
int path_fopen(const SearchPath& record, const std::string& name, int flags, DosStream** out);
// The same search with the handle calls; 0 and the handle, or -5.
int path_open(const SearchPath& record, const std::string& name, int flags, int* out_handle);

SearchPath& shader_search_path();
void shader_path_init();
void shader_path_set(const std::string& list);
int shader_path_open(const std::string& name, int flags, DosStream** out);

// One line without its line end (LF or CR LF). At most size-1 characters
// are kept; the rest of a longer line is passed over. 0, or -6 at the end.
int shader_read_line(DosStream* stream, char* buffer, int size);
// The whole line, however long. 0, or -6.
int shader_read_line(DosStream* stream, std::string& line);
int shader_close_file(DosStream* stream);
int shader_seek_file(DosStream* stream, int whence, long offset);

// ---- shader libraries ----
constexpr const char* SHADER_LIBRARY_EXTENSION = ".slb";
constexpr int LIBRARY_LINE_MAX = 140;
constexpr int LIBRARY_NAME_MAX = 128;

int slolib_open(const std::string& name, const std::string& extension, DosStream** out);
int slolib_open_library(const std::string& library_name, DosStream** out);
int slolib_find_member(const std::string& member, const std::string& extension, DosStream* stream);

// ---- name map ----
std::string name_map_lookup(const std::string& file_name);
std::string name_map_make_dos_name(const std::string& file_name);
uint16_t name_map_compute_hash(const std::string& text);
void name_map_reset();  // forgets the map and the cache (tests)

// ---- parameter files ----
DosStream* param_open(const std::string& file_name);
std::optional<std::string> param_lookup(DosStream* stream, const std::string& key);

// Opens a bare file name in each element of the DOS PATH in turn.
DosStream* path_env_fopen(const std::string& name, const char* mode, bool map_names);
