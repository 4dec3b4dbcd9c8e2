// String and path routines used throughout the translator.
#pragma once
#include <cstddef>

// Copies at most size - 1 characters and always terminates (size 0 or 1:
// empty; size 0 writes nothing).
void copy_bounded(char* destination, const char* source, size_t size);
int strings_equal(const char* a, const char* b);
// 1 when the text holds a letter, a digit or a punctuation character.
int has_visible_char(const char* text);

constexpr size_t JOIN_PATH_MAX = 81;
// directory + "\" (unless empty or already ending in one) + name, cut to 81
// characters; `output` holds JOIN_PATH_MAX + 1 bytes.
void join_path(char* output, const char* directory, const char* name);
