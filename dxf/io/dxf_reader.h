// DXF reader (ASCII and binary): one file into the drawing database, every
// length converted from the input unit to inches.
#pragma once
#include <cstdint>

#include "dxf/core/geometry.h"

struct DxfGroup {
  int16_t code;
  char string[256];
  double real;
  int16_t integer;
};

// The groups of the entity being read, by code.
struct DxfGroupStore {
  char strings[10][256];  // codes 0..9
  double reals[50];       // codes 10..59
  int16_t integers[20];   // codes 60..79
  double extrusion[3];    // codes 210..219, 220..229, 230..239
};

enum DxfEntityCode : int16_t {
  DXF_LINE = 0, DXF_POINT = 1, DXF_CIRCLE = 2, DXF_ARC = 3, DXF_TRACE = 4, DXF_SOLID = 5,
  DXF_TEXT = 6, DXF_SHAPE = 7, DXF_BLOCK = 8, DXF_ENDBLK = 9, DXF_INSERT = 10, DXF_ATTDEF = 11,
  DXF_ATTRIB = 12, DXF_POLYLINE = 13, DXF_VERTEX = 14, DXF_SEQEND = 15, DXF_3DLINE = 16,
  DXF_3DFACE = 17, DXF_DIMENSION = 18, DXF_OTHER_ENTITY = 19,
};

enum DxfTableCode : int16_t {
  DXF_TABLE_LTYPE = 0, DXF_TABLE_LAYER = 1, DXF_TABLE_STYLE = 2, DXF_TABLE_VIEW = 3,
  DXF_TABLE_UCS = 4, DXF_TABLE_VPORT = 5, DXF_TABLE_DWGMGR = 6, DXF_TABLE_OTHER = 7,
};

// The import entry: 1 when the file was read without error, else 0 with
// failure_status set.
int16_t load_dxf_file(const char* path);

int16_t dxf_entity_code(const char* name);
int16_t dxf_table_code(const char* name);

// DXF control codes to the native character set, in a 256-byte text.
void dxf_text_to_native(char* text);
