// Native reader: a drawing set (.DRW) or a single detail file (.DTD, .DSD,
// .DTL, .DSL) into the drawing database. Each group of records becomes a
// numbered block with one insert of it.
#pragma once
#include <cstdint>

#include "dxf/native/native_format.h"

// The import entries: nonzero when the file was read, else 0 with
// failure_status set.
int16_t load_detail_file(const char* path);
int16_t load_drawing_set(const char* path);

int16_t reset_native_reader();
// 1 when at least one word was read into the detail buffer.
int16_t read_detail_file(const char* path);
// 0 when the file cannot be opened or a field cannot be read (also when it
// is too long for its place); reading goes on past a bad field.
int16_t read_drawing_set(const char* path, DrawingSet& set);
// Native units per drawing inch, from the header in the detail buffer.
double native_file_scale();
void read_file_scale();
// "~" to the degree sign 0xF8 and "[]" to "ZBHACKq", in a 256-byte text.
void decode_native_markers(char* text);
