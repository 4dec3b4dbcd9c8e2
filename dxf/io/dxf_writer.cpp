/*
 * Turns the drawing database into an ASCII DXF file, one group (a code line and a value line) at a
 * time. The export entries share one driver, which runs the section writers in file order; these
 * walk the database lists and pass values through the put functions into a buffer flushed to the
 * stream's handle. A single writer state carries the output form, the open polyline and the
 * success flag between them. Once that flag falls, later text is dropped and the unfinished file
 * is discarded. Blocks must be written before entities, because that walk finds the loose records
 * the entities section then inserts.
 */
#include "dxf/io/dxf_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "dxf/core/drawing_db.h"
#include "dxf/core/geometry.h"
#include "dxf/core/settings.h"
#include "dxf/core/xlat_strings.h"
#include "dxf/io/dxf_reader.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_stream.h"

namespace {

// One instance serves a whole run. After ok turns false put_text ignores its input, so the writers
// can emit a series of groups without testing each one; loops and sections test ok just to stop
// early.
struct WriterState {
  DosStream* out = nullptr;
  bool ok = true;
  int precision = 6;
  bool entities_only = false;
  bool inside_polyline = false;
  int16_t polyline_layer = 0;
  // Set by write_polyline and used for the vertex records that follow it in the list.
  int16_t vertex_flags = 0;
  bool loose_found = false;  // block-list records outside any definition
  int16_t loose_layer = 0;   // the layer of the first of them
};

WriterState writer;

// Text-mode output gathered here (LF as CR LF) and written to the stream's
// handle in large blocks; the stream's own buffer stays empty.
struct OutputBuffer {
  char data[1 << 15];
  size_t used = 0;
};

OutputBuffer output;

// A short write counts as a failure. The buffer is emptied even then, so put_text still has room
// if the failure comes in the middle of a text.
void flush_output() {
  if (output.used == 0) return;
  if (writer.ok && dos_write(dos_fileno(writer.out), output.data, output.used) != static_cast<long>(output.used)) {
    writer.ok = false;
    failure_status.extra_message_id = CAUSE_CANNOT_WRITE;
  }
  output.used = 0;
}

void put_text(const char* text) {
  if (!writer.ok) return;
  for (const char* p = text; *p; ++p) {
    // Two bytes are kept free because a line feed grows to CR LF.
    if (output.used + 2 > sizeof output.data) flush_output();
    if (*p == '\n') output.data[output.used++] = '\r';
    output.data[output.used++] = *p;
  }
  // Flushing at half full, between texts, leaves 16 KB of room, so a text seldom has to be split
  // by the check inside the loop.
  if (output.used >= sizeof output.data / 2) flush_output();
}

// The code line as "%3d\n" makes it, at `out` (room for 16); returns its end.
char* code_chars(char* out, int code) {
  // Three-digit codes are built by hand, padded with blanks on the left: 8 gives two blanks and
  // "8", 62 gives one blank and "62". Values outside 0..999 do not fit that layout and go through
  // snprintf.
  if (code < 0 || code > 999) return out + std::snprintf(out, 16, "%3d\n", code);
  out[0] = code >= 100 ? static_cast<char>('0' + code / 100) : ' ';
  out[1] = code >= 10 ? static_cast<char>('0' + code / 10 % 10) : ' ';
  out[2] = static_cast<char>('0' + code % 10);
  out[3] = '\n';
  return out + 4;
}

std::string format_code(int code) {
  char buffer[16];
  return std::string(buffer, code_chars(buffer, code));
}

// A value is one line: a line end inside a name (binary DXF strings may hold
// one) would put the groups after it out of step.
void dxf_put_string(int code, const char* text) {
  char line[512];
  size_t length = std::strlen(text);
  // The 18 is 16 characters for the code line plus the closing line feed and the null. Texts
  // longer than 494 characters therefore take the slower string path, with the same replacement of
  // line ends.
  if (length + 18 > sizeof line) {
    std::string value(text);
    for (char& c : value)
      if (c == '\n' || c == '\r') c = '_';
    put_text((format_code(code) + value + "\n").c_str());
    return;
  }
  char* p = code_chars(line, code);
  for (size_t i = 0; i < length; ++i) *p++ = text[i] == '\n' || text[i] == '\r' ? '_' : text[i];
  p[0] = '\n';
  p[1] = '\0';
  put_text(line);
}

// Numbers in the C locale whatever the user's locale, in at most 64 characters.
void dxf_put_real(int code, double value) {
  char line[96];
  char* p = code_chars(line, code);
  // In general format the precision counts significant digits, not decimals: with 6, 1234.5678
  // becomes 1234.57. A setting below 1 is raised to 1.
  auto [end, ec] = std::to_chars(p, p + 64, value, std::chars_format::general,
                                 writer.precision < 1 ? 1 : writer.precision);
  // If the number does not fit in 64 characters a plain 0 is written, so the code line still has
  // its value line.
  if (ec != std::errc()) {
    *p = '0';
    end = p + 1;
  }
  end[0] = '\n';
  end[1] = '\0';
  put_text(line);
}

// Takes inches and writes the output unit. A zero is left out for codes 30 to 39, which covers the
// z values and thickness (39); x and y are written even when zero, since a point needs them.
void dxf_put_coord(int code, double value) {
  if (code >= 30 && code <= 39 && value == 0.0) return;
  dxf_put_real(code, convert_units(value, UNIT_INCH, translator_settings.output_unit));
}

void dxf_put_int(int code, int value) {
  char line[48];
  char* end = std::to_chars(code_chars(line, code), line + 40, value).ptr;
  end[0] = '\n';
  end[1] = '\0';
  put_text(line);
}

// The cast keeps large layer numbers positive: a stored -1 is written as 65535.
void dxf_put_layer(int16_t number) { dxf_put_int(8, static_cast<uint16_t>(number)); }

// Leaving out group 62 is how DXF says that the colour comes from the layer.
void dxf_put_color(int16_t pen) {
  if (pen == DB_BY_LAYER) return;
  dxf_put_int(62, static_cast<uint16_t>(pen));
}

// The entities-only form has no LTYPE table, so a line type name there would refer to nothing
// defined in the file.
void dxf_put_linetype(int16_t line_type) {
  if (line_type == DB_BY_LAYER || writer.entities_only) return;
  char name[DB_NAME_SIZE];
  linetype_name(line_type, name);
  dxf_put_string(6, name);
}

// DXF puts the y and z codes 10 and 20 above the x code: code 11 gives 11, 21 and 31, with 31 left
// out when z is zero.
void put_point(int code, const Point3& p) {
  dxf_put_coord(code, p.x);
  dxf_put_coord(code + 10, p.y);
  dxf_put_coord(code + 20, p.z);
}

// Group 0 starts a new entity, so it must come before the properties and before anything the
// caller adds.
void put_common(const char* entity, int16_t layer, int16_t line_type, int16_t pen) {
  dxf_put_string(0, entity);
  dxf_put_layer(layer);
  dxf_put_linetype(line_type);
  dxf_put_color(pen);
}

// Code 999 is the DXF comment group, which carries no drawing data.
void write_banner() {
  dxf_put_string(999, "Zembrik USA DXF Translator Release 9.00 : July 1993");
  dxf_put_string(999, "Compatible up to and including ACAD v11.0");
  dxf_put_string(999, "Send any comments and/or bug reports to your Zembrik dealer");
}

void write_header() {
  Point3 lo, hi;
  // Without extents the export ends here, as export_common tests ok before each later section.
  if (!db_extents(lo, hi)) {
    writer.ok = false;
    return;
  }
  dxf_put_string(0, "SECTION");
  dxf_put_string(2, "HEADER");
  dxf_put_string(9, "$EXTMIN");
  dxf_put_coord(10, lo.x);
  dxf_put_coord(20, lo.y);
  dxf_put_string(9, "$EXTMAX");
  dxf_put_coord(10, hi.x);
  dxf_put_coord(20, hi.y);
  dxf_put_string(0, "ENDSEC");
}

// Positive lengths are dashes, negative ones gaps and zero a dot. The total is the sum of the
// lengths without their signs, up to rounding: P_2 has 0.03 + 0.03 = 0.06. A pattern can have at
// most 9 elements.
struct LinetypeEntry {
  const char* name;
  int elements;
  double total;
  double lengths[9];
};

// The pattern lengths of the native line types, in inches.
const LinetypeEntry LINETYPE_TABLE[] = {
    {"CONTINUOUS", 0, 0, {}},
    {"P_1", 2, 0.09375, {0.046875, 0.046875}},
    {"P_2", 2, 0.06, {0.03, -0.03}},
    {"P_3", 9, 0.351563, {0.023437, -0.046875, 0.046875, -0.046875, 0.046875, -0.046875, 0.046875, -0.046875, 0}},
    {"P_4", 8, 0.374563, {0.070313, -0.023437, 0.070313, -0.023437, 0.070313, -0.023437, 0.070313, -0.023}},
    {"P_5", 5, 0.375, {0.046875, -0.070313, 0.117188, -0.070313, 0.070313}},
    {"P_6", 3, 0.234375, {0.046875, -0.046875, 0.140625}},
    {"P_7", 3, 0.375, {0.164063, -0.070313, 0.140625}},
    {"P_8", 5, 0.375, {0.070313, -0.070313, 0.070313, -0.070313, 0.09375}},
    {"P_9", 7, 0.375, {0.046875, -0.046875, 0.046875, -0.046875, 0.046875, -0.046875, 0.09375}},
    {"P_10", 5, 0.375, {0.1875, -0.046875, 0.046875, -0.046875, 0.046875}},
    {"P_11", 2, 0.374906, {0.070313, -0.304594}},
};

void write_linetype_table() {
  dxf_put_string(0, "TABLE");
  dxf_put_string(2, "LTYPE");
  // The number of rows in LINETYPE_TABLE; it has to change with the table.
  dxf_put_int(70, 12);
  for (const LinetypeEntry& entry : LINETYPE_TABLE) {
    dxf_put_string(0, "LTYPE");
    dxf_put_string(2, entry.name);
    dxf_put_int(70, 0);
    dxf_put_string(3, "");
    dxf_put_int(72, 65);
    dxf_put_int(73, entry.elements);
    dxf_put_real(40, entry.total);
    for (int i = 0; i < entry.elements; ++i) dxf_put_real(49, entry.lengths[i]);
  }
  dxf_put_string(0, "ENDTAB");
}

void write_tables() {
  dxf_put_string(0, "SECTION");
  dxf_put_string(2, "TABLES");
  write_linetype_table();
  dxf_put_string(0, "TABLE");
  dxf_put_string(2, "LAYER");
  HeapHandle head = drawing_db.layer_list;
  // The list is a ring through its head: the walk starts after the head and ends on coming back to
  // it, so an empty list writes no layers.
  for (HeapHandle h = db_next(head); writer.ok && h != head; h = db_next(h)) {
    DbLayer layer;
    if (!db_get(h, layer)) {
      writer.ok = false;
      return;
    }
    dxf_put_string(0, "LAYER");
    dxf_put_int(2, layer.number);
    dxf_put_int(70, 0);
    // A negative colour marks a layer that is switched off: colour 7 on a hidden layer is written
    // as -7.
    dxf_put_int(62, layer.visible ? layer.colour : -layer.colour);
    dxf_put_linetype(layer.line_type);
  }
  dxf_put_string(0, "ENDTAB");
  dxf_put_string(0, "ENDSEC");
}

void write_polyline(const DbPolyline& r) {
  // An empty polyline is dropped before inside_polyline is set, so after a closed predecessor its
  // SEQEND record writes nothing either.
  if (r.plain_count == 0 && r.extra_count == 0) return;
  writer.inside_polyline = true;
  writer.polyline_layer = r.layer;
  put_common("POLYLINE", r.layer, r.line_type, r.pen);
  dxf_put_coord(39, r.thickness);
  if (r.extrusion.x != 0.0 || r.extrusion.y != 0.0) {
    dxf_put_real(210, r.extrusion.x);
    dxf_put_real(220, r.extrusion.y);
    dxf_put_real(230, r.extrusion.z);
  }
  // Announces that vertices follow. They come from later records of the list, and the SEQEND
  // record ends them.
  dxf_put_int(66, 1);
  // Bit 16 marks a mesh and 8 a 3D polyline; 1 closes the M direction (or the polyline) and 32 the
  // N direction. A mesh closed both ways outside the 2D form gets 16 + 32 + 1 = 49.
  int flags = is_2d_form ? 0 : r.is_mesh ? 16 : 8;
  if (r.closed_n) flags += 32;
  if (r.closed_m) flags += 1;
  dxf_put_int(70, flags);
  if (r.is_mesh) {
    // M counts first, as the reader takes them; a plain mesh gives its
    // vertex grid, a smooth one its control points and densities.
    bool smooth = r.kind >= 1 && r.kind <= 3;
    dxf_put_int(71, smooth ? r.control_m : r.grid_m);
    dxf_put_int(72, smooth ? r.control_n : r.grid_n);
    dxf_put_int(73, smooth ? r.grid_m : 0);
    dxf_put_int(74, smooth ? r.grid_n : 0);
    // Kinds 1, 2 and 3 become the DXF surface types Bezier (8), cubic B-spline (6) and quadratic
    // B-spline (5). Index 0 just fills the place of the unsmoothed kind.
    static const int SURFACE_TYPE[] = {0, 8, 6, 5};
    dxf_put_int(75, smooth ? SURFACE_TYPE[r.kind] : 0);
  }
  writer.vertex_flags = r.is_mesh ? 64 : 32;
}

void write_text(DbText& r) {
  // Converts the caller's record in place, before the visibility test and before any group is
  // written, so a blank text leaves no half-written entity.
  native_text_to_dxf(r.text);
  if (!has_visible_char(r.text)) return;
  put_common("TEXT", r.layer, r.line_type, r.pen);
  put_point(10, r.start);
  dxf_put_coord(40, r.height);
  // A text of no height keeps the plain width factor.
  dxf_put_real(41, r.height != 0.0 ? r.width / r.height : 1.0);
  // The rotation is not taken from a stored angle but from the direction between the start and end
  // points.
  dxf_put_real(50, angle_degrees(r.end.x - r.start.x, r.end.y - r.start.y));
  dxf_put_string(1, r.text);
  if (r.justification != 0) {
    // Maps the native codes to group 72: 1 to right (2), 2 to centre (1), 3 to fit (5) and 4 to
    // aligned (3).
    static const int HORIZONTAL[] = {0, 2, 1, 5, 3};
    if (r.justification >= 1 && r.justification <= 4) dxf_put_int(72, HORIZONTAL[r.justification]);
    put_point(11, r.end);
  }
}

// The centre of an arc written with its normal is read in the normal's
// object coordinates, so it goes there from world coordinates.
Point3 arc_centre_as_written(const DbArc& r) {
  const Point3& n = r.normal;
  double length_squared = n.x * n.x + n.y * n.y + n.z * n.z;
  // The centre stays in world coordinates when write_arc will write no normal (no positive
  // thickness), when the normal is plain z, or when it has no length to divide by.
  if (r.thickness <= 0.0 || (n.x == 0.0 && n.y == 0.0 && n.z == 1.0) || length_squared == 0.0)
    return r.centre;
  Point3 ax, ay;
  ocs_arbitrary_axis(ax, n);
  vec_cross(ay, n, ax);
  // The normal need not have unit length, so its cross product with ax is brought to unit length
  // before use as an axis.
  vec_normalize(ay, ay);
  Point3 ocs;
  vec_dot(ocs.x, ax, r.centre);
  vec_dot(ocs.y, ay, r.centre);
  vec_dot(ocs.z, n, r.centre);
  // Makes z a multiple of the normal as stored. With normal (0, 0, 2) and centre z 6, the dot
  // product 12 divided by 4 gives 3, and 3 times the normal is 6 again.
  ocs.z /= length_squared;
  return ocs;
}

void write_arc(const DbArc& r) {
  if (r.major_radius != r.minor_radius) return;  // ellipses have no place in R12
  Point3 centre = arc_centre_as_written(r);
  // Start and end angles that coincide stand for a full circle, which DXF holds as an entity of
  // its own without angles.
  if (std::fabs(r.start_angle - r.end_angle) < 1e-11) {
    put_common("CIRCLE", r.layer, r.line_type, r.pen);
    put_point(10, centre);
    dxf_put_coord(40, r.major_radius);
  } else {
    put_common("ARC", r.layer, r.line_type, r.pen);
    put_point(10, centre);
    dxf_put_coord(40, r.major_radius);
    dxf_put_real(50, r.start_angle);
    dxf_put_real(51, r.end_angle);
  }
  // This condition must match the one in arc_centre_as_written: a converted centre without its
  // normal, or the reverse, would put the arc in the wrong place.
  if (r.thickness > 0.0) {
    dxf_put_real(210, r.normal.x);
    dxf_put_real(220, r.normal.y);
    dxf_put_real(230, r.normal.z);
    dxf_put_coord(39, r.thickness);
  }
}

void write_insert_groups(const char* name, int16_t layer, int16_t line_type, int16_t pen,
                         const Point3& position, double sx, double sy, double sz, double rotation) {
  put_common("INSERT", layer, line_type, pen);
  dxf_put_string(2, name);
  put_point(10, position);  // the z too, so raised groups keep their height
  dxf_put_real(41, sx);
  dxf_put_real(42, sy);
  dxf_put_real(43, sz);
  dxf_put_real(50, rotation);
}

// The block that takes the block-list records outside any definition.
constexpr const char* LOOSE_BLOCK = "ZB_LOOSE";

enum class ListPart { WHOLE, IN_BLOCKS, OUTSIDE_BLOCKS };

// An unreadable record gives layer 0 here without raising an error; the pass that writes the
// record reads it again and reports the failure.
int16_t record_layer(HeapHandle h, int type) {
  switch (type) {
    case DB_POINT: { DbPoint r; return db_get(h, r) ? r.layer : 0; }
    case DB_LINE: { DbLine r; return db_get(h, r) ? r.layer : 0; }
    case DB_POLYLINE: { DbPolyline r; return db_get(h, r) ? r.layer : 0; }
    case DB_ARC: { DbArc r; return db_get(h, r) ? r.layer : 0; }
    case DB_TEXT: { DbText r; return db_get(h, r) ? r.layer : 0; }
    case DB_INSERT: { DbInsert r; return db_get(h, r) ? r.layer : 0; }
    default: return 0;
  }
}

// Walks a list and writes its records: the whole list, or (for the BLOCKS
// section of the full form) only the records inside block definitions or
// only those outside them.
void dxf_write_list(HeapHandle head, ListPart part) {
  bool inside_block = false, hidden = false;
  // A polyline left open at the end of an earlier list must not claim vertices of this one.
  writer.inside_polyline = false;
  for (HeapHandle h = db_next(head); writer.ok && h != head; h = db_next(h)) {
    int type = db_record_type(h);
    if (type < 0) {
      writer.ok = false;
      return;
    }
    // Hidden stretches are skipped in every mode, including any block starts and ends inside them.
    // They do not nest: the first end marker closes the stretch.
    if (hidden) {
      if (type == DB_HIDDEN_END) hidden = false;
      continue;
    }
    if (type == DB_HIDDEN_START) {
      hidden = true;
      continue;
    }
    if (part != ListPart::WHOLE) {
      // Tells whether this record belongs to a definition, while inside_block holds the state for
      // the next one. They differ at the end record: inside_block is already false, but the record
      // still counts as part of the block and gets its ENDBLK.
      bool in_definition = inside_block;
      if (type == DB_BLOCK) {
        if (inside_block && part == ListPart::IN_BLOCKS) dxf_put_string(0, "ENDBLK");  // left open
        inside_block = in_definition = true;
      } else if (type == DB_END_BLOCK) {
        inside_block = false;
        if (!in_definition) continue;  // an end without a start
      } else if (!in_definition && !writer.loose_found) {
        // Noted during the IN_BLOCKS pass, which skips these records; write_blocks then decides
        // from loose_found whether a second pass is needed.
        writer.loose_found = true;
        writer.loose_layer = record_layer(h, type);
      }
      if ((part == ListPart::IN_BLOCKS) != in_definition) continue;
    }
    // Inside the switch, continue means the record was written or deliberately skipped, while
    // break means it could not be read and leads to the failure line below. A new case must keep
    // to this.
    switch (type) {
      case DB_POINT: {
        DbPoint r;
        if (!db_get(h, r)) break;
        dxf_put_string(0, "POINT");
        dxf_put_layer(r.layer);
        dxf_put_color(r.pen);
        put_point(10, r.position);
        continue;
      }
      case DB_LINE: {
        DbLine r;
        if (!db_get(h, r)) break;
        put_common("LINE", r.layer, r.line_type, r.pen);
        put_point(10, r.start);
        put_point(11, r.end);
        continue;
      }
      case DB_POLYLINE: {
        DbPolyline r;
        if (!db_get(h, r)) break;
        write_polyline(r);
        continue;
      }
      case DB_VERTEX: {
        DbVertex r;
        if (!db_get(h, r)) break;
        // Vertices whose polyline was dropped as empty have no POLYLINE entity to belong to.
        if (!writer.inside_polyline) continue;
        dxf_put_string(0, "VERTEX");
        dxf_put_layer(writer.polyline_layer);
        put_point(10, r.position);
        dxf_put_real(42, r.bulge);
        dxf_put_int(70, is_2d_form ? 0 : writer.vertex_flags);
        continue;
      }
      case DB_SEQEND:
        if (writer.inside_polyline) {
          writer.inside_polyline = false;
          dxf_put_string(0, "SEQEND");
          dxf_put_layer(writer.polyline_layer);
        }
        continue;
      case DB_ARC: {
        DbArc r;
        if (!db_get(h, r)) break;
        write_arc(r);
        continue;
      }
      case DB_TEXT: {
        DbText r;
        if (!db_get(h, r)) break;
        write_text(r);
        continue;
      }
      case DB_BLOCK: {
        DbBlock r;
        if (!db_get(h, r)) break;
        // In the entities-only form the block start, block end and insert records are dropped, so
        // the contents of the blocks appear as plain entities.
        if (writer.entities_only) continue;
        put_common("BLOCK", r.layer, r.line_type, r.pen);
        dxf_put_string(2, r.name);
        dxf_put_int(70, 0);
        put_point(10, r.base);
        continue;
      }
      case DB_END_BLOCK:
        if (!writer.entities_only) dxf_put_string(0, "ENDBLK");
        continue;
      case DB_INSERT: {
        DbInsert r;
        if (!db_get(h, r)) break;
        if (writer.entities_only) continue;
        write_insert_groups(r.block_name, r.layer, r.line_type, r.pen, r.position, r.scale_x,
                            r.scale_y, r.scale_z, r.rotation);
        continue;
      }
      default: continue;
    }
    writer.ok = false;  // a record that could not be read
  }
  // The last definition may lack its end record too; without this ENDBLK, what follows would fall
  // inside it.
  if (inside_block && part == ListPart::IN_BLOCKS) dxf_put_string(0, "ENDBLK");
}

void write_blocks() {
  dxf_put_string(0, "SECTION");
  dxf_put_string(2, "BLOCKS");
  dxf_write_list(drawing_db.block_list, ListPart::IN_BLOCKS);
  if (writer.ok && writer.loose_found) {
    dxf_put_string(0, "BLOCK");
    dxf_put_layer(writer.loose_layer);
    dxf_put_string(2, LOOSE_BLOCK);
    dxf_put_int(70, 0);
    // Base point and insertion point are both the origin, with scale 1 and rotation 0, so the
    // loose records keep their coordinates.
    put_point(10, Point3{0, 0, 0});
    dxf_write_list(drawing_db.block_list, ListPart::OUTSIDE_BLOCKS);
    dxf_put_string(0, "ENDBLK");
  }
  dxf_put_string(0, "ENDSEC");
}

void write_entities() {
  dxf_put_string(0, "SECTION");
  dxf_put_string(2, "ENTITIES");
  // The two forms read different lists: entities-only takes the block list, the full form the
  // entity list plus one insert of the loose block.
  if (writer.entities_only) {
    dxf_write_list(drawing_db.block_list, ListPart::WHOLE);
  } else {
    dxf_write_list(drawing_db.entity_list, ListPart::WHOLE);
    if (writer.loose_found)
      write_insert_groups(LOOSE_BLOCK, writer.loose_layer, DB_BY_LAYER, DB_BY_LAYER, Point3{0, 0, 0}, 1,
                          1, 1, 0);
  }
  dxf_put_string(0, "ENDSEC");
}

// The file is written under a companion name beside its final one and put
// in place only when complete: a break-in or a full disk never leaves a
// cut DXF under the final name, and an older one stays until then.
int16_t export_common(const char* source_path, bool entities_only) {
  // Set before any work, so every failing return carries this message; later steps add just the
  // cause.
  failure_status.message_id = MSG_CONVERSION_FAILED;
  writer.ok = true;
  writer.precision = translator_settings.dxf_precision;
  writer.entities_only = entities_only;
  writer.loose_found = false;
  char path[JOIN_PATH_MAX + 1];
  dxf_output_path(source_path, path, sizeof path);
  std::string companion;
  writer.out = dos_fopen_companion(path, "w", companion);
  if (!writer.out) {
    failure_status.extra_message_id = CAUSE_CANNOT_WRITE;
    return 0;
  }
  output.used = 0;
  write_banner();
  if (!entities_only) {
    if (writer.ok) write_header();
    if (writer.ok) write_tables();
    if (writer.ok) write_blocks();
  }
  if (writer.ok) write_entities();
  if (writer.ok) dxf_put_string(0, "EOF");
  // The gathered text bypasses the stream, so it must reach the handle before the close. This last
  // write can itself clear ok, which is why ok is tested afterwards.
  flush_output();
  bool closed = dos_fclose(writer.out) == 0;
  writer.out = nullptr;
  if (writer.ok && closed) {
    // Reached only after a successful close, as closing can fail too.
    if (dos_put_in_place(companion, path)) return 1;
    failure_status.extra_message_id = CAUSE_CANNOT_WRITE;
    return 0;
  }
  if (!closed) failure_status.extra_message_id = CAUSE_CANNOT_WRITE;
  dos_discard_companion(companion);
  return 0;
}

}  // namespace

// Takes just the name from the source path; the directory comes from the settings and the
// extension is fixed.
void dxf_output_path(const char* source_path, char* output, size_t size) {
  PathParts parts;
  split_path(source_path, parts);
  make_path(output, size, "", translator_settings.dxf_dir, parts.name, ".DXF");
}

int16_t export_dxf(const char* source_path) { return export_common(source_path, false); }
int16_t export_dxf_entities(const char* source_path) { return export_common(source_path, true); }

void native_text_to_dxf(char* text) {
  std::string s(text);
  // These three become the DXF codes for degree, plus/minus and diameter. They must be replaced
  // before the loop, which would otherwise turn 0xF8 into %%248.
  replace_all(s, "\xF8", "%%d");
  replace_all(s, "\xF1", "%%p");
  replace_all(s, "\xED", "%%c");
  replace_all(s, "ZBHACKq", "[]");
  std::string out;
  for (unsigned char c : s) {
    if (c < 32) {
      out += '^';
      out += static_cast<char>(c + 64);
    } else if (c > 127) {
      // Bytes above 127 become a three-digit decimal code: 130 gives %%130, five characters and a
      // null.
      char code[8];
      std::snprintf(code, sizeof code, "%%%%%03u", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  // One byte can grow to five, so the result may be longer than the input. It is bounded by
  // DB_TEXT_SIZE, and the caller's buffer must have that size.
  copy_bounded(text, out.c_str(), DB_TEXT_SIZE);
}
