// Code page 437 and Unicode: all 256 glyphs of the PC text screen,
// including those of the control range (1 = U+263A, 0x7F = U+2302).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

char32_t cp437_to_unicode(uint8_t character);
// The CP437 byte for a code point, or -1 when the code page has none.
// ASCII maps to itself; the control-range glyphs map back to 1..31.
int cp437_from_unicode(char32_t code_point);
// UTF-8 of one glyph into `out` (at least 4 bytes); returns the length.
size_t cp437_to_utf8(uint8_t character, char* out);
// A whole CP437 text as UTF-8.
std::string cp437_text_to_utf8(const char* text, size_t length);
