// RenderMan configuration files, read into a list of key and value pairs.
#include "render/slo_env.h"

#include <cstring>
#include <vector>

#include "host/dos/dos_process.h"
#include "host/dos/dos_stream.h"

namespace {

// Reads configuration files line by line into one shared list of pairs, which the lookups search
// from the newest pair back. The files are read from the most general to the most local, so a pair
// in the current directory overrides the same key from the home directory or the installation.
// Initialise before looking up: a lookup does not load anything itself and finds nothing in an
// empty list.
struct RmanConfigPair {
  std::string key, value;
};

// Newest pair last; lookups walk from the back so the last definition wins.
std::vector<RmanConfigPair> config_pairs;
bool config_loaded = false;

constexpr int CONFIG_LINE_MAX = 1023;

bool is_word_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The key is the first word and the value is the rest of the line with its outer blanks removed,
// so blanks inside a value survive. "  /shaderpath   a b  " gives the key "/shaderpath" and the
// value "a b". A key without a value is dropped and so does not hide an earlier definition.
void config_add_line(const char* line) {
  const char* p = line;
  while (*p && is_word_separator(*p)) ++p;
  const char* key_start = p;
  while (*p && !is_word_separator(*p)) ++p;
  if (p == key_start || *key_start == '#') return;
  std::string key(key_start, p);
  while (*p && is_blank(*p)) ++p;
  const char* value_start = p;
  while (*p && *p != '\r' && *p != '\n') ++p;
  const char* value_end = p;
  while (value_end > value_start && is_blank(value_end[-1])) --value_end;
  if (value_end == value_start) return;
  config_pairs.push_back({std::move(key), std::string(value_start, value_end)});
}

bool config_read_named(const std::string& name) {
  DosStream* file = dos_fopen(name_map_lookup(name), "rb");
  if (!file) return false;
  rman_config_read_file(file);
  return true;
}

}  // namespace

void rman_config_read_file(DosStream* file) {
  char line[CONFIG_LINE_MAX + 1];
  while (shader_read_line(file, line, sizeof line) == SLO_OK) config_add_line(line);
  dos_fclose(file);
}

void rman_config_load() {
  // RMANCONFIG replaces the installed file and the PATH search, even when the file it names can't
  // be opened.
  if (dos_has_env("RMANCONFIG")) {
    config_read_named(dos_getenv("RMANCONFIG"));
  } else if (!config_read_named(std::string("\\rman") + "/bin/" + CONFIG_FILE_NAME)) {
    if (DosStream* file = path_env_fopen(CONFIG_FILE_NAME, "rb", true)) rman_config_read_file(file);
  }
  if (dos_has_env("HOME")) config_read_named(dos_getenv("HOME") + "/" + CONFIG_FILE_NAME);
  config_read_named(CONFIG_FILE_NAME);
}

void rman_config_init() {
  if (config_loaded) return;
  // Set whether or not a file turns up, so a run without configuration files does not search for
  // them again.
  config_loaded = true;
  rman_config_load();
}

void rman_config_reset() {
  config_pairs.clear();
  config_loaded = false;
}

std::optional<std::string> rman_config_lookup(const std::string& key) {
  for (auto it = config_pairs.rbegin(); it != config_pairs.rend(); ++it)
    if (it->key == key) return it->value;
  return std::nullopt;
}

std::optional<std::string> rman_config_lookup_parts(std::initializer_list<std::string> parts) {
  std::string key;
  bool first = true;
  for (const std::string& part : parts) {
    if (!first) key += '/';
    key += part;
    first = false;
  }
  return rman_config_lookup(key);
}

std::optional<std::string> rman_config_lookup_copy(std::initializer_list<std::string> parts) {
  return rman_config_lookup_parts(parts);
}
