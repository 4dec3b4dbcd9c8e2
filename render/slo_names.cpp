// The DOS name map "rendfile.map", name shortening, and key-and-value
// parameter files.
#include <cstring>
#include <vector>

#include "host/dos/dos_stream.h"
#include "render/slo_env.h"

namespace {

// Translates file names into the names used on disk, first through the map file and otherwise by
// shortening them. Each result is cached by hash, including the shortened ones, so a name missing
// from the map costs one search. The map file is opened at the first lookup and stays open, with
// its read position kept from one lookup to the next, until the reset closes it. The same
// key-and-value reader serves other parameter files.
constexpr int PARAM_LINE_MAX = 127;

struct NameMapping {
  std::string name, mapped;
};

bool map_opened = false;
DosStream* map_file = nullptr;
// Each bucket keeps every name that hashed into it, so a collision never
// hands out another name's mapping.
std::vector<NameMapping> name_cache[NAME_CACHE_BUCKETS];

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* skip_space(const char* p) {
  while (*p && is_space(*p)) ++p;
  return p;
}

const char* skip_word(const char* p) {
  while (*p && !is_space(*p)) ++p;
  return p;
}

void strip_prefix(std::string& name, const char* prefix) {
  size_t length = std::strlen(prefix);
  if (name.compare(0, length, prefix) == 0) name.erase(0, length);
}

}  // namespace

uint16_t name_map_compute_hash(const std::string& text) {
  uint32_t h = 0;
  for (unsigned char byte : text) {
    h = (h << 4) + byte;
    // Folding the top four bits back in and clearing them keeps h within 28 bits before the next
    // shift. "ab" gives 97 * 16 + 98 = 1650, which is bucket 7 of 31.
    uint32_t top = h & 0xF0000000u;
    if (top) h ^= top >> 24;
    h &= ~top;
  }
  return static_cast<uint16_t>(h & 0xFFFFu);
}

std::string name_map_make_dos_name(const std::string& file_name) {
  std::string name = file_name;
  for (char& c : name)
    if (c == '/') c = '\\';
  size_t slash = name.rfind('\\');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string component = name.substr(start);
  // The dot is sought in the last component, so dots in directory names don't count.
  // "lib/verylongname.slo" becomes "lib\verylong.slo".
  size_t dot = component.find('.');
  if (dot != std::string::npos && dot > 8) component = component.substr(0, 8) + component.substr(dot);
  if (component.size() > 13) component.resize(13);
  return name.substr(0, start) + component;
}

std::string name_map_lookup(const std::string& file_name) {
  if (!map_opened) {
    map_opened = true;
    // param_open does not map the names it tries, so opening the map does not lead back into this
    // function.
    map_file = param_open(NAME_MAP_FILE_NAME);
  }
  std::string name = file_name;
  strip_prefix(name, "./");
  strip_prefix(name, ".\\");

  std::vector<NameMapping>& bucket = name_cache[name_map_compute_hash(name) % NAME_CACHE_BUCKETS];
  for (const NameMapping& entry : bucket)
    if (entry.name == name) return entry.mapped;

  std::optional<std::string> mapped;
  if (map_file) {
    // The search starts where the previous one stopped, which suits names asked for in file order.
    // The second pass from the start finds entries that lie before that point.
    mapped = param_lookup(map_file, name);
    if (!mapped && shader_seek_file(map_file, SLO_SEEK_START, 0) == SLO_OK) mapped = param_lookup(map_file, name);
  }
  if (!mapped) mapped = name_map_make_dos_name(name);
  bucket.push_back({name, *mapped});
  return *mapped;
}

void name_map_reset() {
  if (map_file) dos_fclose(map_file);
  map_file = nullptr;
  map_opened = false;
  for (std::vector<NameMapping>& bucket : name_cache) bucket.clear();
}

DosStream* param_open(const std::string& file_name) {
  if (DosStream* file = dos_fopen(file_name, "rt")) return file;
  return path_env_fopen(file_name, "rt", false);
}

// Returns the first match from the current position and leaves the stream on the line after it.
// The value is a single word; anything behind it on the line is ignored.
std::optional<std::string> param_lookup(DosStream* stream, const std::string& key) {
  char line[PARAM_LINE_MAX + 1];
  while (shader_read_line(stream, line, sizeof line) == SLO_OK) {
    const char* key_start = skip_space(line);
    if (*key_start == '\0' || *key_start == '#') continue;
    const char* key_end = skip_word(key_start);
    const char* value_start = skip_space(key_end);
    if (*value_start == '\0') continue;
    if (key.compare(0, std::string::npos, key_start, key_end - key_start) != 0) continue;
    const char* value_end = skip_word(value_start);
    return std::string(value_start, value_end);
  }
  return std::nullopt;
}
