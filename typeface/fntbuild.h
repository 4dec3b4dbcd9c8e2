// FNTBUILD: the stroke-font data files from "chars.txt".
#pragma once
#include <cstdint>

struct DosStream;

constexpr int STROKE_CODES = 256;
constexpr int STROKE_MAX_POINTS = 40;

// Row c: word 0 the point count, words 1 to 40 the points.
struct StrokeFontTable {
  uint16_t rows[STROKE_CODES][STROKE_MAX_POINTS + 1];
};

// One point word: pen (2 drawn, 0 move) x 16384 + x x 64 + y + 8, in 16 bits.
uint16_t stroke_point(int pen, int x, int y);

void clear_font_table(StrokeFontTable& table);
// Reads "chars.txt" in the current directory; progress goes to `out`, the
// wait after a bad number reads `in`. 0, or 1 after a file error (reported).
int read_chars_txt(StrokeFontTable& table, DosStream* out, DosStream* in);
// Writes "CFNTDATA.DBN" and "CFNTINDX.DBN"; 0, or 1 after a reported error.
int write_font_files(const StrokeFontTable& table, DosStream* out);
// All three steps; the program's exit status.
int build_stroke_font(DosStream* out, DosStream* in);
