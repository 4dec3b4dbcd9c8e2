/*
 * Joins, splits, rebuilds and tests DOS paths, and edits text in place, with no state kept between
 * calls. Splitting, rebuilding and extension tests first pass their input through without_blanks;
 * joining keeps blanks. Results for fixed buffers leave through copy_bounded, so overlong text is
 * cut with no error, and join_path_fits is the way to learn beforehand that a join would be cut.
 */
#include "dxf/core/xlat_strings.h"

#include <cctype>
#include <cstring>

int strings_equal(const char* a, const char* b) { return std::strcmp(a, b) == 0 ? 1 : 0; }

int has_visible_char(const char* text) {
  // Bytes from 128 up never count, so text made only of them gives 0, as does an empty one.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p < 128 && (std::isalnum(*p) || std::ispunct(*p))) return 1;
  return 0;
}

// Not dos_join_path: the result is cut to JOIN_PATH_MAX, as the
// translator's fixed fields hold it.
void join_path(char* output, const char* directory, const char* name) {
  char joined[JOIN_PATH_MAX * 2 + 2];
  size_t length = 0;
  for (const char* p = directory; *p && length < JOIN_PATH_MAX; ++p) joined[length++] = *p;
  // A directory that already fills all 81 characters gets no separator, and the name is then
  // dropped whole.
  if (length > 0 && joined[length - 1] != '\\' && length < JOIN_PATH_MAX)
    joined[length++] = '\\';
  for (const char* p = name; *p && length < JOIN_PATH_MAX; ++p) joined[length++] = *p;
  joined[length] = '\0';
  copy_bounded(output, joined, JOIN_PATH_MAX + 1);
}

int join_path_fits(const char* directory, const char* name, size_t limit) {
  size_t length = std::strlen(directory);
  if (length > 0 && directory[length - 1] != '\\') ++length;
  return length + std::strlen(name) <= limit ? 1 : 0;
}

void replace_all(std::string& text, const char* pattern, const char* replacement) {
  size_t length = std::strlen(pattern);
  // A replacement holding the pattern would be found again on each search and the loop would not
  // end.
  if (length == 0 || std::strstr(replacement, pattern) != nullptr) return;
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern))
    text.replace(at, length, replacement);
}

// The limit counts kept characters, not blanks; tabs are kept.
static std::string without_blanks(const char* text, size_t limit) {
  std::string out;
  for (const char* p = text; *p && out.size() < limit; ++p)
    if (*p != ' ') out += *p;
  return out;
}

void split_path(const char* path, PathParts& parts) {
  std::string p = without_blanks(path, JOIN_PATH_MAX);
  std::string drive, dir, name, ext;
  if (p.size() >= 2 && p[1] == ':') {
    drive = p.substr(0, 2);
    p.erase(0, 2);
  }
  size_t slash = p.find_last_of("\\/");
  if (slash != std::string::npos) {
    dir = p.substr(0, slash + 1);
    p.erase(0, slash + 1);
  }
  // Searched only after the directory is removed, so "C:\A.B\PLAN" gives directory "\A.B\", name
  // "PLAN" and no extension.
  size_t dot = p.find_last_of('.');
  if (dot != std::string::npos) {
    ext = p.substr(dot);
    p.erase(dot);
  }
  name = p;
  copy_bounded(parts.drive, drive.c_str(), sizeof parts.drive);
  copy_bounded(parts.dir, dir.c_str(), sizeof parts.dir);
  copy_bounded(parts.name, name.c_str(), sizeof parts.name);
  copy_bounded(parts.ext, ext.c_str(), sizeof parts.ext);
}

void make_path(char* output, size_t size, const char* drive, const char* dir, const char* name,
               const char* ext) {
  std::string out = without_blanks(drive, 3);
  // "C" becomes "C:", while an empty drive adds no colon.
  if (!out.empty() && out.back() != ':') out += ':';
  std::string d = without_blanks(dir, 73);
  out += d;
  if (!d.empty() && d.back() != '\\' && d.back() != '/') out += '\\';
  out += without_blanks(name, 8);
  std::string e = without_blanks(ext, 4);
  if (!e.empty() && e[0] != '.') out += '.';
  out += e;
  copy_bounded(output, out.c_str(), size);
}

int has_extension(const char* path, const char* extension) {
  std::string p = without_blanks(path, JOIN_PATH_MAX);
  size_t slash = p.find_last_of("\\/:");
  size_t dot = p.find_last_of('.');
  // A point before the last separator belongs to a directory: such a path matches only an empty
  // extension. "PLAN." does not, its extension being ".".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return *extension == '\0';
  std::string ext = p.substr(dot);
  if (ext.size() != std::strlen(extension)) return 0;
  for (size_t i = 0; i < ext.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(ext[i])) !=
        std::toupper(static_cast<unsigned char>(extension[i])))
      return 0;
  return 1;
}
