// Path lists, opening along them, and the shader search-path record.
#include <cstring>
#include <functional>

#include "host/dos/dos_file.h"
#include "host/dos/dos_process.h"
#include "host/dos/dos_stream.h"
#include "render/slo_env.h"

namespace {

// Finds files along ';'-separated directory lists and wraps the stream calls that the rest of the
// library reads with. A search path record holds a current and a standard list; setting a list
// converts the user's syntax and expands its marks from the lists already stored. Opening then
// tries each element in order, passing each candidate through the name map, and stops at the first
// that opens. One shared record serves the shader search and must be initialised before a list is
// set on it, since initialising resets the current list.
SearchPath shader_record{std::nullopt, "/shaderpath", std::nullopt, "/standardshaderpath"};

const char* open_mode(int flags) {
  // Append is tested first and wins over the other flags. With no known flag the file is opened
  // for reading.
  if (flags & SLO_OPEN_APPEND) return "a+b";
  if ((flags & SLO_OPEN_READ) && (flags & SLO_OPEN_WRITE)) return "r+b";
  if (flags & SLO_OPEN_WRITE) return "wb";
  return "rb";
}

int handle_access(int flags) {
  if (flags & SLO_OPEN_APPEND) return DOS_O_READWRITE;
  if ((flags & SLO_OPEN_READ) && (flags & SLO_OPEN_WRITE)) return DOS_O_READWRITE;
  if (flags & SLO_OPEN_WRITE) return DOS_O_WRITE;
  return DOS_O_READ;
}

bool names_a_place(const std::string& name) {
  return name.find_first_of("/\\:") != std::string::npos;
}

// Tries the name itself or each element of the current list; `try_open`
// gets the name already passed through the name map.
bool path_search(const SearchPath& record, const std::string& name,
                 const std::function<bool(const std::string&)>& try_open) {
  // A name with a slash, backslash or colon already says where the file is, so the list is not
  // used. Otherwise the list ".;lib" and the name "matte.slo" give the candidates "./matte.slo"
  // and "lib/matte.slo", in that order.
  if (names_a_place(name) || !record.current) return try_open(name_map_lookup(name));
  const std::string& list = *record.current;
  size_t start = 0;
  while (true) {
    size_t end = list.find(';', start);
    std::string element = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (try_open(name_map_lookup(element + "/" + name))) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

void replace_first(std::string& text, char mark, const std::string& with) {
  size_t at = text.find(mark);
  if (at != std::string::npos) text.replace(at, 1, with);
}

}  // namespace

std::string path_list_normalise(const std::string& list) {
  std::string out;
  out.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    // "c\:\sh:lib" becomes "c:\sh;lib". A backslash that is not followed by a colon stays as it
    // is.
    if (list[i] == '\\' && i + 1 < list.size() && list[i + 1] == ':') {
      out += ':';
      ++i;
    } else if (list[i] == ':') {
      out += ';';
    } else {
      out += list[i];
    }
  }
  return out;
}

void path_set_list(SearchPath& record, const std::string& list) {
  // The new text is converted before the stored list goes in. The stored list is already in the
  // final form, and converting it again would split an element such as "c:\sh" at its colon.
  std::string copy = path_list_normalise(list);
  if (record.current && copy.find('&') != std::string::npos)
    replace_first(copy, '&', *record.current);
  else if (record.standard && copy.find('@') != std::string::npos)
    replace_first(copy, '@', *record.standard);
  record.current = std::move(copy);
}

void path_init_record(SearchPath& record, const std::string& default_standard) {
  std::optional<std::string> standard = rman_config_lookup(record.standard_key);
  // The standard list has to be in place before the default list is set, because the '@' in that
  // list expands to it.
  record.standard = path_list_normalise(standard ? *standard : default_standard);
  record.current.reset();
  path_set_list(record, DEFAULT_CURRENT_LIST);
  // Applied on top of the default, so '&' in the configured list means the default list. With the
  // standard list "std", the current list is ".;std", and a configured "mine:&" gives
  // "mine;.;std".
  if (std::optional<std::string> current = rman_config_lookup(record.current_key))
    path_set_list(record, *current);
}

int path_fopen(const SearchPath& record, const std::string& name, int flags, DosStream** out) {
  *out = nullptr;
  const char* mode = open_mode(flags);
  bool found = path_search(record, name, [&](const std::string& candidate) {
    *out = dos_fopen(candidate, mode);
    return *out != nullptr;
  });
  return found ? SLO_OK : SLO_ERR_NOT_FOUND;
}

int path_open(const SearchPath& record, const std::string& name, int flags, int* out_handle) {
  *out_handle = -1;
  int access = handle_access(flags);
  bool found = path_search(record, name, [&](const std::string& candidate) {
    *out_handle = dos_open(candidate, access);
    // The handle calls have no append mode of their own here, so the position is moved to the end
    // to match what path_fopen does with "a+b".
    if (*out_handle >= 0 && (flags & SLO_OPEN_APPEND)) dos_seek(*out_handle, 0, DOS_SEEK_END);
    return *out_handle >= 0;
  });
  return found ? SLO_OK : SLO_ERR_NOT_FOUND;
}

SearchPath& shader_search_path() { return shader_record; }
void shader_path_init() { path_init_record(shader_record, "."); }
void shader_path_set(const std::string& list) { path_set_list(shader_record, list); }
int shader_path_open(const std::string& name, int flags, DosStream** out) {
  return path_fopen(shader_record, name, flags, out);
}

DosStream* path_env_fopen(const std::string& name, const char* mode, bool map_names) {
  std::string path = dos_getenv("PATH");
  size_t start = 0;
  // The last element has no ';' behind it, so end becomes the length and start then passes it,
  // which ends the loop. An empty PATH makes one pass that tries nothing.
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (!dir.empty()) {
      char last = dir.back();
      // A directory ending in ':' gets no backslash, so "c:" stays relative to the current
      // directory of that drive.
      if (last != '\\' && last != '/' && last != ':') dir += '\\';
      std::string candidate = map_names ? name_map_lookup(dir + name) : dir + name;
      if (DosStream* file = dos_fopen(candidate, mode)) return file;
    }
    start = end + 1;
  }
  return nullptr;
}

int shader_read_line(DosStream* stream, std::string& line) {
  line.clear();
  int c = dos_fgetc(stream);
  // The end is reported only when not one character could be read. A last line without a line end
  // is still returned as a line, and an empty line is a success with empty text.
  if (c < 0) return SLO_ERR_END_OF_FILE;
  while (c >= 0 && c != '\n') {
    line += static_cast<char>(c);
    c = dos_fgetc(stream);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return SLO_OK;
}

int shader_read_line(DosStream* stream, char* buffer, int size) {
  std::string line;
  int result = shader_read_line(stream, line);
  if (size <= 0) return result;
  // One byte is kept for the terminator, so a size of 5 turns "shader" into "shad". At the end of
  // the file the line is empty and the buffer becomes an empty string.
  size_t kept = line.size() < static_cast<size_t>(size - 1) ? line.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, line.data(), kept);
  buffer[kept] = '\0';
  return result;
}

int shader_close_file(DosStream* stream) {
  return dos_fclose(stream) == 0 ? SLO_OK : SLO_ERR_CLOSE_OR_SEEK;
}

int shader_seek_file(DosStream* stream, int whence, long offset) {
  int dos_whence = whence == SLO_SEEK_END ? DOS_SEEK_END
                   : whence == SLO_SEEK_CURRENT ? DOS_SEEK_CUR : DOS_SEEK_SET;
  return dos_fseek(stream, offset, dos_whence) == 0 ? SLO_OK : SLO_ERR_CLOSE_OR_SEEK;
}
