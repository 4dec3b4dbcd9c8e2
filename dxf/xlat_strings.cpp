/*
 * Builds bounded, terminated strings and tests their content: join_path assembles a path in a
 * local buffer and lets copy_bounded write the result.
 */
#include "xlat_strings.h"

#include <cctype>
#include <cstring>

void copy_bounded(char* destination, const char* source, size_t size) {
  if (size == 0) return;
  size_t n = 0;
  while (n + 1 < size && source[n] != '\0') {
    destination[n] = source[n];
    ++n;
  }
  destination[n] = '\0';
}

int strings_equal(const char* a, const char* b) { return std::strcmp(a, b) == 0 ? 1 : 0; }

int has_visible_char(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p < 128 && (std::isalnum(*p) || std::ispunct(*p))) return 1;
  return 0;
}

// The path is put together locally, so output may be the same memory as directory or name. A
// directory that already fills 81 characters leaves no room for the name.
void join_path(char* output, const char* directory, const char* name) {
  char joined[JOIN_PATH_MAX * 2 + 2];
  size_t length = 0;
  for (const char* p = directory; *p && length < JOIN_PATH_MAX; ++p) joined[length++] = *p;
  if (length > 0 && joined[length - 1] != '\\' && length < JOIN_PATH_MAX)
    joined[length++] = '\\';
  for (const char* p = name; *p && length < JOIN_PATH_MAX; ++p) joined[length++] = *p;
  joined[length] = '\0';
  copy_bounded(output, joined, JOIN_PATH_MAX + 1);
}
