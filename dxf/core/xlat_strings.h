// String and path routines used throughout the translator.
#pragma once
#include <cstddef>

// Copies at most size - 1 characters and always terminates (size 0 or 1:
// empty; size 0 writes nothing). Inline: most copies are short names.
inline void copy_bounded(char* destination, const char* source, size_t size) {
  if (size == 0) return;
  size_t n = 0;
  while (n + 1 < size && source[n] != '\0') {
    destination[n] = source[n];
    ++n;
  }
  destination[n] = '\0';
}
int strings_equal(const char* a, const char* b);
// 1 when the text holds a letter, a digit or a punctuation character.
int has_visible_char(const char* text);

constexpr size_t JOIN_PATH_MAX = 81;
// directory + "\" (unless empty or already ending in one) + name, cut to 81
// characters; `output` holds JOIN_PATH_MAX + 1 bytes.
void join_path(char* output, const char* directory, const char* name);
// 1 when join_path of the two would hold at most `limit` characters.
int join_path_fits(const char* directory, const char* name, size_t limit);

#include <string>

// Replaces every occurrence, searching again from the start after each one;
// an empty pattern, or a replacement that holds the pattern, is refused.
void replace_all(std::string& text, const char* pattern, const char* replacement);

// 1 when the path's extension (with its point) equals `extension`, any case.
int has_extension(const char* path, const char* extension);

// The DOS way, blanks removed first: drive "C:", directory with its trailing
// "\", name, extension with its point.
struct PathParts {
  char drive[4];
  char dir[74];
  char name[9];
  char ext[5];
};
void split_path(const char* path, PathParts& parts);
// Parts cut to 3, 73, 8 and 4 characters, blanks removed.
void make_path(char* output, size_t size, const char* drive, const char* dir, const char* name,
               const char* ext);
