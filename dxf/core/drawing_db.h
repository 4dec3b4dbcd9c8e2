// The drawing database: typed records in circular doubly linked lists, all
// in the virtual heap. Readers fill it, writers walk it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dxf/core/geometry.h"
#include "dxf/core/vheap.h"

enum DbRecordType : int16_t {
  DB_LIST_HEAD = 0,
  DB_POINT = 1,
  DB_VERTEX = 2,
  DB_LINE = 3,
  DB_POLYLINE = 4,
  DB_SEQEND = 5,
  DB_HIDDEN_START = 6,
  DB_HIDDEN_END = 7,
  DB_ARC = 8,
  DB_TEXT = 9,
  DB_BLOCK = 10,
  DB_END_BLOCK = 11,
  DB_INSERT = 12,
  DB_DIMENSION = 13,
  DB_LAYER = 14,
  DB_BLOCK_ENTRY = 15,
  DB_TYPE_COUNT = 16,
};

constexpr int DB_NAME_SIZE = 32;
constexpr int DB_TEXT_SIZE = 256;
constexpr int DB_BLOCK_CACHE_ROWS = 100;
constexpr int16_t DB_BY_LAYER = 256;

struct DbRecord {
  HeapHandle next, prev;  // both null while in no list
  int16_t type;
};

struct DbPoint {
  DbRecord header;
  int16_t layer;
  Point3 position;
  int16_t pen;
};

struct DbVertex {
  DbRecord header;
  Point3 position;
  double bulge;
  int16_t vertex_kind;  // 0 ordinary, 1 spline frame control point
};

struct DbLine {
  DbRecord header;
  Point3 start, end;
  int16_t pen, line_type, layer;
};

struct DbPolyline {
  DbRecord header;
  int16_t is_mesh;
  int16_t kind;
  int16_t plain_count;
  int16_t grid_m, grid_n;
  int16_t extra_count;
  int16_t control_m, control_n;
  Point3 extrusion;
  double thickness;
  int16_t pen, line_type, layer;
  int16_t closed_m, closed_n;
};

struct DbHiddenStart {
  DbRecord header;
  int16_t value_1, value_2;
};

struct DbArc {
  DbRecord header;
  int16_t pen, line_type, layer;
  int16_t reserved;
  Point3 centre, axis_point, normal;
  double major_radius, minor_radius, start_angle, end_angle, thickness;
};

struct DbText {
  DbRecord header;
  int16_t pen, line_type, layer;
  double height, width, third_size;
  Point3 start, end;
  char text[DB_TEXT_SIZE];
  int16_t justification;
};

struct DbBlock {
  DbRecord header;
  int16_t pen, line_type;
  char name[DB_NAME_SIZE];
  Point3 base;
  int16_t reserved;
  Point3 extents_min, extents_max;
  int16_t layer;
};

struct DbInsert {
  DbRecord header;
  int16_t pen, line_type, layer;
  char block_name[DB_NAME_SIZE];
  Point3 position;
  double scale_x, scale_y, scale_z, rotation;
  double further_1, further_2;
};

struct DbDimension {
  DbRecord header;
  int16_t pen, line_type, layer, kind;
  double points[14];  // seven (x, y) pairs: definition points 10..16
  char text[DB_TEXT_SIZE];
  double text_height;
  double angle;
};

struct DbLayer {
  DbRecord header;
  char name[DB_NAME_SIZE];
  int16_t number, colour, line_type, visible;
};

struct DbBlockEntry {
  DbRecord header;
  HeapHandle block;
  char name[DB_NAME_SIZE];
};

struct TransformFrame {
  HeapHandle next;       // the frame below
  HeapHandle return_to;  // record to go on from
  Matrix4 matrix;
};

struct DbBlockCacheRow {
  HeapHandle block;
  char name[DB_NAME_SIZE];
};

struct DrawingDatabase {
  HeapHandle block_list, entity_list, layer_list, block_table;
  HeapHandle current_polyline;
  HeapHandle current_block;
  HeapHandle last_record;  // made by the last constructor; null when none was stored
  int16_t layer_count;
  DbBlockCacheRow block_cache[DB_BLOCK_CACHE_ROWS];
  int block_cache_rows;
  int block_cache_next;
  Point3 extents_min, extents_max;
  int extents_valid;
};

extern DrawingDatabase drawing_db;

// Records and lists
int is_null_handle(HeapHandle handle);
uint32_t record_size_for_type(int type);
HeapHandle db_new_record(int type);
HeapHandle db_new_list();
int db_link_after(HeapHandle record, HeapHandle position);
int db_unlink(HeapHandle record);
int db_free_record(HeapHandle record);
int db_is_empty(HeapHandle list);
HeapHandle db_next(HeapHandle record);
HeapHandle db_prev(HeapHandle record);
int db_record_type(HeapHandle record);  // -1 when it cannot be read

// Copy a whole record of type R out of or into the heap (as vh_read and
// vh_write, the copy sized at compile time).
template <class R>
int db_get(HeapHandle handle, R& out) {
  const void* data = vh_view(handle, sizeof out);
  if (!data) return 0;
  std::memcpy(&out, data, sizeof out);
  return 1;
}
template <class R>
int db_put(HeapHandle handle, const R& record) {
  void* data = vh_view_for_write(handle, sizeof record);
  if (!data) return 0;
  std::memcpy(data, &record, sizeof record);
  return 1;
}
// Copy only `size` bytes at `offset` of a record of type R out of the heap:
// the same use of the page and the same checks as db_get of the whole
// record, for a caller that needs a few of its fields.
template <class R>
int db_get_part(HeapHandle handle, size_t offset, void* out, size_t size) {
  const void* data = vh_view(handle, sizeof(R));
  if (!data) return 0;
  std::memcpy(out, static_cast<const unsigned char*>(data) + offset, size);
  return 1;
}

// Constructors: 1 when stored (the record is then drawing_db.last_record), 0
// when a heap operation fails. Each appends to the list given last.
int db_add_point(const Point3& position, int16_t pen, int16_t layer, HeapHandle list);
int db_add_vertex(const Point3& position, double bulge, int16_t vertex_kind, HeapHandle list);
int db_add_line(const Point3& start, const Point3& end, int16_t pen, int16_t line_type,
                int16_t layer, HeapHandle list);
int db_add_polyline(int16_t kind, const Point3& extrusion, double thickness, int16_t closed,
                    int16_t pen, int16_t line_type, int16_t layer, HeapHandle list);
int db_add_mesh(int16_t kind, int16_t grid_m, int16_t grid_n, int16_t control_m,
                int16_t control_n, int16_t closed_m, int16_t closed_n, int16_t pen,
                int16_t line_type, int16_t layer, HeapHandle list);
int db_add_seqend(HeapHandle list);
int db_add_arc(const Point3& centre, const Point3& normal, double thickness, double minor_radius,
               double major_radius, const Point3& axis_point, double start_angle,
               double end_angle, int16_t pen, int16_t line_type, int16_t layer, HeapHandle list);
int db_add_text(const char* text, double height, double width, double third_size,
                const Point3& start, const Point3& end, int16_t justification, int16_t pen,
                int16_t line_type, int16_t layer, HeapHandle list);
int db_add_block(const char* name, const Point3& base, int16_t pen, int16_t line_type,
                 int16_t layer, HeapHandle list);
int db_end_block(HeapHandle list);
int db_add_insert(const char* block_name, const Point3& position, double scale_x,
                  double scale_y, double scale_z, double rotation, double further_1,
                  double further_2, int16_t pen, int16_t line_type, int16_t layer,
                  HeapHandle list);
int db_add_dimension(int16_t kind, const double points[14], double text_height, double angle,
                     const char* text, int16_t pen, int16_t line_type, int16_t layer,
                     HeapHandle list);
int db_add_hidden_start(int16_t value_1, int16_t value_2, HeapHandle list);
int db_add_hidden_end(HeapHandle list);
int db_add_layer(const char* name, int16_t colour, int16_t line_type, int16_t visible);

// Lookups
HeapHandle db_find_layer(const char* name);
int16_t db_layer_number(const char* name);
int db_layer_attributes(int16_t number, int16_t& colour_out, int16_t& line_type_out);
HeapHandle db_find_block(const char* name);
int16_t db_layer_count();

// Line types
int16_t linetype_from_name(const char* name);
void linetype_name(int number, char out[DB_NAME_SIZE]);

// Transform stack (`stack` is the top frame, null when empty)
int push_transform(HeapHandle& stack, HeapHandle return_to, const Matrix4& matrix);
int pop_transform(HeapHandle& stack, HeapHandle& return_to_out, Matrix4& matrix_out);

// Life of the database
//
// Caches kept beside the lists, each checked against the list it describes:
// - the block index (drawing_db.cpp): the first block-table entry of each
//   name, by hash, for db_find_block. Made anew by db_reset (so by db_start
//   and db_clear); dropped when an entry cannot be stored or the block
//   table is another one than it was made for.
// - the layer index: the first layer of each name, for db_find_layer and
//   db_layer_number, with the last name asked for and its number. Made anew
//   by db_reset; the last name is forgotten by db_add_layer; dropped when a
//   layer cannot be stored or the layer list is another one.
// - the extents (extents.cpp): kept from db_extents or db_compute_extents
//   until init_extents (which db_reset calls).
// - the arc samples (extents.cpp): the offsets of an arc's sample points
//   from its centre, by the arc's shape bit for bit (axis offset, normal,
//   radii, angles, thickness); a function of the shape alone, so never
//   stale: another shape takes a slot over.
int db_reset();
int db_start();
int db_clear();

// Drawing extents (cached until the next reset)
constexpr int DB_MAX_INSERT_DEPTH = 256;
void init_extents();
int db_extents(Point3& min_out, Point3& max_out);
int db_compute_extents();
int build_insert_transform(HeapHandle insert, Matrix4& matrix_out);
int block_base_offset(HeapHandle block, Matrix4& matrix_out);
void grow_extents(const Point3& point, Point3& max, Point3& min);
