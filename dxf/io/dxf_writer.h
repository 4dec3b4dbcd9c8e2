// DXF writer: the drawing database as one ASCII DXF file in the DXF
// directory, in full or entities-only form, lengths in the output unit.
#pragma once
#include <cstddef>
#include <cstdint>

// The export entries: 1 on success, 0 on failure (the partial file is gone).
int16_t export_dxf(const char* source_path);
int16_t export_dxf_entities(const char* source_path);

// dxf_dir + the source's base name + ".DXF".
void dxf_output_path(const char* source_path, char* output, size_t size);

// Native characters to DXF control codes, in a 256-byte text.
void native_text_to_dxf(char* text);
