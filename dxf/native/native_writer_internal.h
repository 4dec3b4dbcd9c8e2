// State and steps shared by the native writer's files: the walk and file
// handling on one side, the record emitters and conversions on the other.
#pragma once
#include <cstdint>

#include "dxf/core/drawing_db.h"
#include "dxf/core/geometry.h"
#include "dxf/native/native_format.h"

constexpr int OUTPUT_SET_COUNT = 5;
constexpr int MAX_LAYER_ROWS = 640;
constexpr int NATIVE_SEGMENTS_3D = 90;
constexpr int NATIVE_SEGMENTS_2D = 500;

struct OutputSet {
  int16_t file_count;
  int16_t used[SET_MAX_ENTRIES];  // that file has been written
};

struct LayerFileRow {
  int16_t layer;
  uint8_t set, file, colour, line_type;
};

struct Attributes {
  int16_t pen, line_type;
};

struct NativeWriterState {
  int16_t writing_3d_form;
  char base_name[6];
  double drawing_scale;
  Point3 origin;
  Matrix4 current_transform;
  int16_t expanding_insert;
  int16_t current_layer;
  int16_t layer_colour, layer_line_type;
  int16_t block_pen, block_line_type;
  int word_limit;
  OutputSet sets[OUTPUT_SET_COUNT];
  int16_t sets_in_use;
  LayerFileRow rows[MAX_LAYER_ROWS];
  int layer_row_count;
  Attributes run_attributes;
  Point3 run_first, run_previous;
  int16_t run_started;
  int16_t arc_pending;
  int arc_start_slot;  // slot of the pending arc's start
};


extern NativeWriterState native_writer;
// Texts of this export raised to the smallest size on the sheet.
extern int native_texts_raised;
// Bulged segments of this export written straight (the 3D form has no arcs).
extern int native_arcs_straightened;

// Values
inline int32_t inches_to_native(double inches) { return to_native_units(inches * NATIVE_UNITS_PER_INCH); }
inline int32_t position_to_native(double value, double origin) {
  return inches_to_native((value - origin) * native_writer.drawing_scale);
}
int16_t pen_from_color(int16_t colour);
int16_t native_line_type(int16_t line_type);
int16_t arc_segment_count(double sweep_degrees, double radius, int16_t& out);
// Column lengths of the current transform in x and y, and whether it
// mirrors (negative determinant in the plane).
double transform_scale_x();
double transform_scale_y();
int transform_mirrors();
int transform_is_uniform();

// Output buffer and files: the image being filled (one of the open files')
DetailImage& output_image();
int output_used_words();
// Makes room for n words at the cursor (the next file when they do not
// fit) and zeroes the first `zeroed` of them (all of them when negative).
int reserve_words(int n, int zeroed = -1);
void advance_output();
int select_layer_output(int16_t layer);

// Emitters and conversions
int start_insert_group(HeapHandle insert);
int convert_point(HeapHandle record);
int convert_line(HeapHandle record);
int convert_polyline(HeapHandle& position);
int convert_arc(HeapHandle record);
int convert_text(HeapHandle record);
int convert_dimension(HeapHandle record);
void encode_native_markers(char* text);
void encode_dimension_text(char* text);
