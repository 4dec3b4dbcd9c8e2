// The DXF reader's entities: the groups an entity gathered made into
// records of the drawing database, section by section, and the import
// entry. (Its group input is dxf_groups.cpp.)
#include "dxf/io/dxf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/dos_stream.h"
#include "dxf/core/drawing_db.h"
#include "dxf/io/dxf_groups.h"
#include "dxf/core/settings.h"
#include "dxf/core/xlat_strings.h"

using namespace dxf_in;

namespace {

// Kinds passed over, with their counts, in the order first met.
std::vector<std::pair<std::string, int>> passed_over;
// Blocks whose entities gave no record: an insert of one gives nothing.
std::set<std::string> empty_blocks;

// A linear search keeps the kinds in the order first met. load_dxf_file relies on that order,
// since it names the front entry as the reason when a drawing yields nothing.
void pass_over(const char* kind) {
  for (auto& [name, count] : passed_over)
    if (name == kind) {
      ++count;
      return;
    }
  passed_over.emplace_back(kind, 1);
}

// Point n of an entity is spread over the codes 10+n, 20+n and 30+n, so store_point(2) reads
// groups 12, 22 and 32. A coordinate the entity leaves out keeps whatever the store holds, which
// is why reset_store clears the optional ones first.
Point3 store_point(int n) { return Point3{real_of(10 + n), real_of(20 + n), real_of(30 + n)}; }

// A z of zero counts as not given and falls back to the elevation in group 38. As reset_store
// zeroes both, a flat entity with neither group lands at z = 0.
Point3 elevated_point(int n) {
  Point3 p = store_point(n);
  if (p.z == 0.0) p.z = real_of(38);
  return p;
}

// reset_store zeroes the extrusion before an entity is read, and a real normal cannot be the zero
// vector, so all zeros means the entity gave none.
bool extrusion_given() {
  return store.extrusion[0] != 0.0 || store.extrusion[1] != 0.0 || store.extrusion[2] != 0.0;
}

Point3 extrusion_or_up() {
  return extrusion_given() ? Point3{store.extrusion[0], store.extrusion[1], store.extrusion[2]}
                           : Point3{0, 0, 1};
}

// Without an extrusion the object coordinates are already world coordinates, so the point stays
// untouched.
void to_world_if_given(Point3& p) {
  if (extrusion_given()) ocs_to_world(p, extrusion_or_up());
}

// DXF leaves out groups that hold their default, so the defaults must be in the store before
// read_into_store overlays the groups that are present. Otherwise an entity would inherit values
// from the one before it.
void reset_store(int16_t entity) {
  for (auto& s : store.strings) s[0] = '\0';
  // 256 is the DXF colour number for "by layer", the default when an entity has no group 62.
  integer_of(62) = 256;
  real_of(30) = real_of(31) = real_of(38) = real_of(39) = 0.0;
  store.extrusion[0] = store.extrusion[1] = store.extrusion[2] = 0.0;
  switch (entity) {
    case DXF_TRACE:
    case DXF_SOLID: real_of(32) = real_of(33) = 0; break;
    case DXF_TEXT:
      real_of(11) = real_of(21) = real_of(50) = real_of(51) = 0;
      // The width factor multiplies the text height in convert_text, so its default has to be 1; a
      // zero would give characters of no width.
      real_of(41) = 1;
      integer_of(71) = integer_of(72) = 0;
      break;
    case DXF_SHAPE:
      real_of(50) = real_of(51) = 0;
      real_of(40) = 1;
      break;
    case DXF_INSERT:
      integer_of(66) = 0;
      // Scales and array counts default to 1, so an insert that names just its block and position
      // is placed once at full size.
      real_of(41) = real_of(42) = real_of(43) = 1;
      real_of(50) = 0;
      integer_of(70) = integer_of(71) = 1;
      real_of(44) = real_of(45) = 0;
      break;
    case DXF_ATTDEF:
    case DXF_ATTRIB:
      integer_of(73) = 0;
      real_of(50) = real_of(51) = 0;
      real_of(41) = 1;
      real_of(11) = real_of(21) = 0;
      integer_of(71) = integer_of(72) = 0;
      break;
    case DXF_POLYLINE:
      for (int c = 70; c <= 75; ++c) integer_of(c) = 0;
      real_of(40) = real_of(41) = 0;
      break;
    case DXF_VERTEX:
      // A vertex without widths of its own takes those of its polyline, which dxf_read_entity
      // saved when it read the POLYLINE.
      real_of(40) = reader.start_width;
      real_of(41) = reader.end_width;
      real_of(42) = 0;
      integer_of(70) = 0;
      real_of(50) = 0;
      break;
    case DXF_3DFACE:
      real_of(32) = real_of(33) = 0;
      integer_of(70) = 0;
      break;
    case DXF_DIMENSION:
      // Clears all seven points, codes 10 to 16 with their 20s and 30s. convert_dimension passes
      // on every one of them, whichever the dimension type gives, so leftovers would end up in the
      // record.
      for (int c = 10; c <= 16; ++c) real_of(c) = real_of(c + 10) = real_of(c + 20) = 0;
      real_of(50) = 0;
      integer_of(70) = 0;
      break;
    default: break;
  }
}

// One entity into the store; 0 at (0, "ENDSEC") or when the current group
// does not start an entity (then the file fails).
int dxf_read_entity() {
  // The groups are read one ahead: read_into_store stops on the code 0 group that starts the next
  // entity, and that group is what this call finds here.
  if (group.code != 0) {
    dxf_fail(25);
    return 0;
  }
  if (group_is(0, "ENDSEC")) return 0;
  // The name is copied out because read_into_store overwrites the current group, while
  // convert_entity still needs the name for its counts.
  copy_bounded(reader.entity_name, group.string, sizeof reader.entity_name);
  int16_t entity = reader.entity_code = dxf_entity_code(reader.entity_name);
  reset_store(entity);
  if (!read_into_store(26)) return 0;
  // The store is reused for the vertices that follow, so the polyline's default widths are set
  // aside here.
  if (entity == DXF_POLYLINE) {
    reader.start_width = real_of(40);
    reader.end_width = real_of(41);
  }
  // Names of anonymous blocks start with '*'. It is dropped from the definition and from the
  // insert alike, so the two still match. The length moved takes in the terminator: "*D12" moves
  // four bytes, "D12" and its zero. The ranges overlap, hence memmove.
  if ((entity == DXF_BLOCK || entity == DXF_INSERT) && store.strings[2][0] == '*')
    std::memmove(store.strings[2], store.strings[2] + 1, std::strlen(store.strings[2]));
  return 1;
}

// ---- Entities into records -------------------------------------------------

struct Common {
  // What the converters share, taken from the store once for an entity. The list is where its
  // records go: the block list or the entity list, as the section decides.
  int16_t pen, line_type, layer;
  double thickness;
  HeapHandle list;
};

Common common_fields(HeapHandle list) {
  return Common{integer_of(62), linetype_from_name(store.strings[6]),
                db_layer_number(store.strings[8]), real_of(39), list};
}

// The counterpart of p on the far side of an extruded entity. The thick shapes below are built
// from points paired this way.
Point3 raised(const Point3& p, double thickness, const Point3& direction) {
  Point3 out;
  point_along(out, p, direction, thickness);
  return out;
}

// Writes a closed polyline record, its vertices and the end of the sequence, in that order. The
// closing flag supplies the last side, so the first corner is not repeated. The corners are in
// world coordinates already, and neither an extrusion nor a thickness goes into the record.
bool add_outline(const Common& c, const Point3* corners, int n) {
  if (!db_add_polyline(7, Point3{0, 0, 0}, 0, 1, c.pen, c.line_type, c.layer, c.list)) return false;
  for (int i = 0; i < n; ++i)
    if (!db_add_vertex(corners[i], 0, 0, c.list)) return false;
  return db_add_seqend(c.list) != 0;
}

// The corners must come in walking order round the outline. TRACE and SOLID store theirs
// crosswise, so their converters reorder them in the call.
bool add_quad(const Common& c, const Point3& a, const Point3& b, const Point3& d, const Point3& e) {
  Point3 corners[4] = {a, b, d, e};
  return add_outline(c, corners, 4);
}

bool add_triangle(const Common& c, const Point3& a, const Point3& b, const Point3& d) {
  Point3 corners[3] = {a, b, d};
  return add_outline(c, corners, 3);
}

// With a thickness the line becomes the wall it sweeps out. From (0,0,0) to (10,0,0) with
// thickness 5 and no extrusion, the corners are (0,0,0), (10,0,0), (10,0,5) and (0,0,5). The end
// points are world coordinates in DXF, so the extrusion gives the direction of the sweep and does
// not move them.
bool convert_line(const Common& c, bool elevated) {
  Point3 p0 = elevated ? elevated_point(0) : store_point(0);
  Point3 p1 = elevated ? elevated_point(1) : store_point(1);
  if (c.thickness == 0.0) return db_add_line(p0, p1, c.pen, c.line_type, c.layer, c.list) != 0;
  Point3 up = extrusion_or_up();
  return add_quad(c, p0, p1, raised(p1, c.thickness, up), raised(p0, c.thickness, up));
}

// A point with thickness sweeps out a line along the extrusion, so it is stored as one.
bool convert_point(const Common& c) {
  Point3 p = elevated_point(0);
  if (c.thickness == 0.0) return db_add_point(p, c.pen, c.layer, c.list) != 0;
  return db_add_line(p, raised(p, c.thickness, extrusion_or_up()), c.pen, c.line_type, c.layer, c.list) != 0;
}

// A circle arrives as an arc with both angles 0. The centre is in object coordinates and is
// converted before the axis point is built from it.
bool convert_arc(const Common& c, double start, double end) {
  Point3 centre = elevated_point(0);
  to_world_if_given(centre);
  Point3 normal = extrusion_or_up();
  Point3 axis, axis_point;
  // The angles of an arc are measured from the x axis of its object system. That axis is derived
  // from the normal, and centre plus axis gives the record a point in the direction of angle zero.
  ocs_arbitrary_axis(axis, normal);
  vec_add(axis_point, centre, axis);
  double radius = real_of(40);
  return db_add_arc(centre, normal, c.thickness, radius, radius, axis_point, start, end, c.pen,
                    c.line_type, c.layer, c.list) != 0;
}

// The record wants both ends of the text line, but DXF gives a start, a height and a rotation. The
// end is estimated from the character count: height 2, width factor 0.8 and five characters give a
// width of 1.6 and a length of 8.
bool convert_text(const Common& c) {
  Point3 start = elevated_point(0);
  double height = real_of(40);
  double width = height * real_of(41);
  size_t characters = std::strlen(store.strings[1]);
  // An empty text gets length 1, so that its two end points stay distinct and still carry the
  // direction.
  double length = characters == 0 ? 1.0 : static_cast<double>(characters) * width;
  Point3 end;
  // The rotation is an angle in the object plane, so the end point is worked out there before both
  // points go to world coordinates.
  polar_point(end, length, real_of(50), start);
  to_world_if_given(start);
  to_world_if_given(end);
  char text[DB_TEXT_SIZE];
  copy_bounded(text, store.strings[1], sizeof text);
  dxf_text_to_native(text);
  return db_add_text(text, height, width, 0, start, end, 0, c.pen, c.line_type, c.layer, c.list) != 0;
}

// For TRACE and SOLID, whose four corners are in object coordinates. The order is kept as in the
// file.
void corner_points(Point3 p[4]) {
  for (int i = 0; i < 4; ++i) {
    p[i] = elevated_point(i);
    to_world_if_given(p[i]);
  }
}

// Corners 0 and 1 span the start of the trace, 2 and 3 its end, so the outline runs 0, 2, 3, 1.
// When the first two coincide the trace is reduced to its edge from 0 to 2: a line when flat, a
// single wall when thick.
bool convert_trace(const Common& c) {
  Point3 p[4], q[4];
  corner_points(p);
  bool pointed = points_equal(p[0], p[1]) != 0;
  if (c.thickness == 0.0) {
    if (pointed) return db_add_line(p[0], p[2], c.pen, c.line_type, c.layer, c.list) != 0;
    return add_quad(c, p[0], p[2], p[3], p[1]);
  }
  Point3 up = extrusion_or_up();
  for (int i = 0; i < 4; ++i) q[i] = raised(p[i], c.thickness, up);
  if (!add_quad(c, p[0], p[2], q[2], q[0])) return false;
  if (pointed) return true;
  // The other five faces of the box: base, end wall, second side, start wall and top. With the
  // side wall already added they make six outlines.
  return add_quad(c, p[0], p[2], p[3], p[1]) && add_quad(c, p[2], p[3], q[3], q[2]) &&
         add_quad(c, p[3], p[1], q[1], q[3]) && add_quad(c, p[1], p[0], q[0], q[1]) &&
         add_quad(c, q[0], q[2], q[3], q[1]);
}

// The last two corners are stored crosswise, so the outline runs 0, 1, 3, 2; in file order it
// would cross itself like a bow tie. A triangle is given by repeating the third corner as the
// fourth.
bool convert_solid(const Common& c) {
  Point3 p[4], q[4];
  corner_points(p);
  bool triangle = points_equal(p[2], p[3]) != 0;
  if (c.thickness == 0.0)
    return triangle ? add_triangle(c, p[0], p[1], p[2]) : add_quad(c, p[0], p[1], p[3], p[2]);
  Point3 up = extrusion_or_up();
  for (int i = 0; i < 4; ++i) q[i] = raised(p[i], c.thickness, up);
  // These three walls serve both shapes. In a triangle corner 3 equals corner 2, so the walls 0-1,
  // 1-3 and 2-0 already close it; a four-sided solid still needs the wall 3-2, added last.
  if (!add_quad(c, p[0], p[1], q[1], q[0]) || !add_quad(c, p[1], p[3], q[3], q[1]) ||
      !add_quad(c, p[2], p[0], q[0], q[2]))
    return false;
  if (triangle) return add_triangle(c, p[0], p[1], p[3]) && add_triangle(c, q[0], q[1], q[3]);
  return add_quad(c, p[0], p[1], p[3], p[2]) && add_quad(c, q[0], q[1], q[3], q[2]) &&
         add_quad(c, p[3], p[2], q[2], q[3]);
}

// Unlike a SOLID, a face has its corners in world coordinates and in walking order, so there is no
// conversion and no swap. A repeated last corner makes it a triangle.
bool convert_3dface(const Common& c) {
  Point3 p[4];
  for (int i = 0; i < 4; ++i) p[i] = store_point(i);
  if (points_equal(p[2], p[3])) return add_triangle(c, p[0], p[1], p[2]);
  return add_quad(c, p[0], p[1], p[2], p[3]);
}

// Writes the header record alone; the vertices follow as entities of their own up to SEQEND. The
// open state and the extrusion are kept in the reader for them, because the store is overwritten
// by the first vertex.
bool convert_polyline(const Common& c) {
  int16_t flags = integer_of(70);
  if (flags & 64) return true;  // polyface mesh: it and its vertices are passed over
  reader.inside_polyline = true;
  reader.polyline_extrusion = extrusion_or_up();
  // Bit 16 marks a mesh, with bit 1 closing it in the M direction and bit 32 in the N direction.
  if (flags & 16) {
    int16_t surface = integer_of(75);
    // Group 75 tells how a mesh was smoothed. A smoothed one passes its surface densities (73, 74)
    // ahead of the control point counts (71, 72); a plain one has just the counts, which then take
    // the first pair.
    int16_t kind = surface == 8 ? 1 : surface == 6 ? 2 : surface == 5 ? 3 : 0;
    if (kind != 0)
      return db_add_mesh(kind, integer_of(73), integer_of(74), integer_of(71), integer_of(72),
                         flags & 1, (flags & 32) ? 1 : 0, c.pen, c.line_type, c.layer, c.list) != 0;
    return db_add_mesh(0, integer_of(71), integer_of(72), 0, 0, flags & 1, (flags & 32) ? 1 : 0,
                       c.pen, c.line_type, c.layer, c.list) != 0;
  }
  // The bits are tested in a fixed order, so when several are set the first match decides: flags 6
  // (2 and 4) give kind 5.
  int16_t kind = (flags & 2) ? 5 : (flags & 4) ? 4 : (flags & 8) ? 6 : 7;
  return db_add_polyline(kind, reader.polyline_extrusion, c.thickness, flags & 1, c.pen,
                         c.line_type, c.layer, c.list) != 0;
}

// Vertices of a polyface mesh arrive here with no polyline open, because its header never opened
// one. They are dropped without an error.
bool convert_vertex(const Common& c) {
  if (!reader.inside_polyline) return true;
  int16_t flags = integer_of(70);
  Point3 p = elevated_point(0);
  // Vertices of 3D polylines (32) and of meshes (64) are in world coordinates. The others lie in
  // the object system of the polyline, whose extrusion was saved from the header.
  if (!(flags & (32 | 64))) ocs_to_world(p, reader.polyline_extrusion);
  // Bit 16 marks a control point of the spline frame, and the record keeps that as a flag.
  return db_add_vertex(p, real_of(42), (flags & 16) ? 1 : 0, c.list) != 0;
}

bool convert_insert(const Common& c) {
  int columns = integer_of(70) < 1 ? 1 : integer_of(70);
  int rows = integer_of(71) < 1 ? 1 : integer_of(71);
  double column_spacing = real_of(44) > 0 ? real_of(44) : 0;
  double row_spacing = real_of(45) > 0 ? real_of(45) : 0;
  Point3 base = elevated_point(0);
  // The whole placement goes through the object coordinates. With the
  // normal along -z (a mirrored insert) the object system is the mirror
  // x -> -x, z -> -z, and mirror x rotation(a) = rotation(-a) x mirror: the
  // record gets the rotation negated and the x and z scales negated. A
  // normal off the z axis has no such record; only its position is taken.
  double scale_x = real_of(41), scale_z = real_of(43), rotation = real_of(50);
  Point3 normal = extrusion_or_up();
  double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
  // The tolerance is relative to the length of the normal, so a normal that is not of unit length
  // is judged the same way. A mirrored insert with scales 2, 2, 2 and rotation 30 comes out as -2,
  // 2, -2 and -30.
  if (length > 0 && normal.z < 0 && std::fabs(normal.x) <= 1e-12 * length &&
      std::fabs(normal.y) <= 1e-12 * length) {
    scale_x = -scale_x;
    scale_z = -scale_z;
    rotation = -rotation;
  }
  // The array is expanded into single inserts, one record for a cell: three columns by two rows
  // give six.
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j < rows; ++j) {
      Point3 at{base.x + i * column_spacing, base.y + j * row_spacing, base.z};
      to_world_if_given(at);
      if (!db_add_insert(store.strings[2], at, scale_x, real_of(42), scale_z, rotation, 0, 0,
                         c.pen, c.line_type, c.layer, c.list))
        return false;
    }
  return true;
}

// Bits 128 and 64 of group 70 are flags on top of the type and are taken off first: 193 becomes
// 65, then 1. convert_entity does the same test earlier in order to count what is passed over, so
// the two must agree.
bool convert_dimension(const Common& c) {
  int type = integer_of(70);
  if (type >= 128) type -= 128;
  if (type >= 64) type -= 64;
  if (type < 0 || type > 6) return true;  // passed over
  double points[14];
  for (int k = 0; k < 7; ++k) {
    Point3 p = store_point(k);
    // Points 11, 12 and 16 are in object coordinates in DXF, the others in world coordinates, so
    // just these three are converted.
    bool world = k == 1 || k == 2 || k == 6;
    if (world && extrusion_given() && (p.x != 0 || p.y != 0 || p.z != 0)) ocs_to_world(p, extrusion_or_up());
    // The record takes x and y alone, packed in pairs: point 13 (k = 3) goes to places 6 and 7.
    points[2 * k] = p.x;
    points[2 * k + 1] = p.y;
  }
  char text[DB_TEXT_SIZE];
  copy_bounded(text, store.strings[1], sizeof text);
  dxf_text_to_native(text);
  return db_add_dimension(static_cast<int16_t>(type + 1), points, 0.18, real_of(50), text, c.pen,
                          c.line_type, c.layer, c.list) != 0;
}

// One entity of the BLOCKS or ENTITIES section into records of `list`.
void convert_entity(HeapHandle list, bool in_blocks) {
  int16_t entity = reader.entity_code;
  // Counted before anything is passed over, so that load_dxf_file can tell a drawing with no
  // entities from one whose entities all gave no record.
  if (!in_blocks) ++reader.entities_seen;
  // The first switch turns away what gives no record and what stands in the wrong place. Its early
  // returns also skip the count at the end, so a block holding nothing but such entities is taken
  // as empty.
  switch (entity) {
    case DXF_SHAPE:
    case DXF_ATTDEF:
    case DXF_ATTRIB:
    case DXF_OTHER_ENTITY: pass_over(reader.entity_name); return;
    case DXF_INSERT: {
      char name[DB_NAME_SIZE];
      // Cut to the same size as reader.block_name, the form in which names enter the set; a long
      // name compared in full would not be found.
      copy_bounded(name, store.strings[2], sizeof name);
      if (empty_blocks.count(name)) {
        pass_over("INSERT (empty block)");
        return;
      }
      break;
    }
    case DXF_POLYLINE:
      // Returning here leaves inside_polyline unset, which is what makes the mesh's vertices and
      // its SEQEND pass without effect.
      if (integer_of(70) & 64) {
        pass_over("POLYLINE (polyface)");
        return;
      }
      break;
    case DXF_BLOCK:
      // Blocks cannot nest, and a definition belongs in the BLOCKS section; either breach fails
      // the file.
      if (!in_blocks || reader.inside_block) {
        dxf_fail(15);
        return;
      }
      break;
    case DXF_ENDBLK:
      if (!in_blocks || !reader.inside_block) {
        dxf_fail(16);
        return;
      }
      break;
    case DXF_DIMENSION: {
      int type = integer_of(70);
      if (type >= 128) type -= 128;
      if (type >= 64) type -= 64;
      if (in_blocks || type < 0 || type > 6) {
        pass_over("DIMENSION");
        return;
      }
      break;
    }
    default: break;
  }
  Common c = common_fields(list);
  bool ok = true;
  // The place tells dxf_fail which kind of entity could not be stored.
  int place = 0;
  switch (entity) {
    case DXF_LINE: place = 5; ok = convert_line(c, true); break;
    case DXF_3DLINE: place = 18; ok = convert_line(c, false); break;
    case DXF_POINT: place = 10; ok = convert_point(c); break;
    case DXF_CIRCLE: place = 8; ok = convert_arc(c, 0, 0); break;
    case DXF_ARC: place = 12; ok = convert_arc(c, real_of(50), real_of(51)); break;
    case DXF_TEXT: place = 11; ok = convert_text(c); break;
    case DXF_TRACE: place = 13; ok = convert_trace(c); break;
    case DXF_SOLID: place = 14; ok = convert_solid(c); break;
    case DXF_3DFACE: place = 19; ok = convert_3dface(c); break;
    case DXF_POLYLINE: place = 6; ok = convert_polyline(c); break;
    case DXF_VERTEX: place = 7; ok = convert_vertex(c); break;
    case DXF_SEQEND:
      // A SEQEND also closes the attributes of an insert or a polyface mesh that was passed over.
      // No polyline is open then, and there is nothing to end.
      if (reader.inside_polyline) {
        reader.inside_polyline = false;
        ok = db_add_seqend(list) != 0;
      }
      place = 9;
      break;
    case DXF_BLOCK: {
      Point3 base = elevated_point(0);
      to_world_if_given(base);
      reader.inside_block = true;
      reader.block_records = 0;
      // Kept until ENDBLK, since the entities of the block overwrite the store in between.
      copy_bounded(reader.block_name, store.strings[2], sizeof reader.block_name);
      ok = db_add_block(store.strings[2], base, c.pen, c.line_type, c.layer, list) != 0;
      place = 15;
      break;
    }
    case DXF_ENDBLK:
      reader.inside_block = false;
      // Inserts met later look the name up here, so a block has to be finished before its inserts
      // are judged.
      if (reader.block_records == 0) empty_blocks.insert(reader.block_name);
      ok = db_end_block(list) != 0;
      place = 16;
      break;
    case DXF_INSERT: place = 17; ok = convert_insert(c); break;
    case DXF_DIMENSION: place = 20; ok = convert_dimension(c); break;
    default: break;
  }
  if (!ok) {
    dxf_fail(place);
    failure_status.extra_message_id = CAUSE_NO_MEMORY;  // a record that cannot be stored
    return;
  }
  // A polyline counts once through its header. Its vertices and SEQEND are left out because they
  // reach this line even when they belong to a polyface that gave nothing.
  if (reader.inside_block && entity != DXF_BLOCK && entity != DXF_VERTEX && entity != DXF_SEQEND)
    ++reader.block_records;
}

// ---- Sections --------------------------------------------------------------

bool is_known_section(const char* name) {
  return std::strcmp(name, "HEADER") == 0 || std::strcmp(name, "TABLES") == 0 ||
         std::strcmp(name, "BLOCKS") == 0 || std::strcmp(name, "ENTITIES") == 0;
}

// Finds the section's name group; 1 when the section is the one named. A
// section this reader does not know (CLASSES, OBJECTS, ...) is passed over.
bool enter_section(const char* name, bool always_read, int place) {
  // Sections may be absent. When another known section turns up, the result is false without a
  // failure, and the current group stays on that section's name for the next call. The sections
  // must therefore be asked for in file order. The call uses four failure places, from place to
  // place + 3.
  if (group_is(0, "EOF")) return false;
  // A current code 2 group is a name left over from the previous call and must not be skipped. In
  // a file that starts with TABLES, the HEADER call stops at that name and the TABLES call matches
  // it at once. The header comes first, with nothing read yet, so it always reads.
  if ((always_read || group.code != 2) && !dxf_read_group()) {
    dxf_fail(place);
    return false;
  }
  for (;;) {
    if (group_is(0, "EOF")) return false;
    if (group_is(0, "SECTION")) reader.section_seen = true;
    if (group_is(0, "SECTION") && !dxf_read_group()) {
      dxf_fail(place + 1);
      return false;
    }
    if (group.code != 2) {
      dxf_fail(place + 2);
      return false;
    }
    if (is_known_section(group.string)) return std::strcmp(group.string, name) == 0;
    // An unknown section is skipped to its ENDSEC, then one group further, so the loop starts
    // again on the next SECTION or EOF.
    do {
      if (!dxf_read_group()) {
        dxf_fail(place + 3);
        return false;
      }
    } while (!group_is(0, "ENDSEC"));
    if (!dxf_read_group()) {
      dxf_fail(place + 3);
      return false;
    }
  }
}

void read_header_section() {
  if (reader.failed || !enter_section("HEADER", true, 33)) return;
  if (!dxf_read_group()) return dxf_fail(36);
  // A header is a run of variables, each a code 9 name starting with '$' and followed by its
  // values. The inner loop stops on the next name or on a code 0 group, which the outer loop then
  // examines.
  while (!group_is(0, "ENDSEC")) {
    if (group.code != 9 || group.string[0] != '$') return dxf_fail(37);
    do {
      if (!dxf_read_group()) return dxf_fail(27);
      store_group();
    } while (group.code != 9 && group.code != 0);
  }
}

void read_layer_table() {
  if (!dxf_read_group()) return dxf_fail(30);
  // The entry count, and in files of later releases the table's handle,
  // owner, subclass and application groups: all up to the first entry.
  while (group.code != 0)
    if (!dxf_read_group()) return dxf_fail(31);
  for (;;) {
    if (group.code != 0) return dxf_fail(32);
    if (group_is(0, "ENDTAB")) return;
    // Defaults for a layer that leaves these groups out: colour 7, no flags, a continuous line.
    // They are set anew for each entry, or a layer would take over those of the one before.
    for (auto& s : store.strings) s[0] = '\0';
    integer_of(62) = 7;
    integer_of(70) = 0;
    copy_bounded(store.strings[6], "CONTINUOUS", sizeof store.strings[6]);
    if (!read_into_store(28)) return;
    int16_t colour = integer_of(62);
    // A negative colour means the layer is off, and bit 1 of group 70 means it is frozen; both
    // make it invisible. Colour -3 is stored as colour 3, not visible.
    int16_t visible = colour < 0 || (integer_of(70) & 1) ? 0 : 1;
    char name[DB_NAME_SIZE];
    copy_bounded(name, store.strings[2], sizeof name);
    if (!db_add_layer(name, static_cast<int16_t>(colour < 0 ? -colour : colour),
                      linetype_from_name(store.strings[6]), visible))
      return dxf_fail(21);
  }
}

void read_tables_section() {
  if (reader.failed || !enter_section("TABLES", false, 38)) return;
  if (!dxf_read_group()) return dxf_fail(41);
  // At the top of the loop the current group opens a table, and the next one must be its name.
  // Both branches leave the group on ENDTAB, and the read at the bottom moves past it.
  while (!group_is(0, "ENDSEC")) {
    if (!dxf_read_group()) return dxf_fail(41);
    if (group.code != 2) return dxf_fail(42);
    // Layers alone are taken over, ahead of the blocks and entities that refer to them by name.
    // The other tables are skipped.
    if (dxf_table_code(group.string) == DXF_TABLE_LAYER) {
      read_layer_table();
      if (reader.failed) return;
    } else {
      do {
        if (!dxf_read_group()) return dxf_fail(29);
      } while (!group_is(0, "ENDTAB"));
    }
    if (!dxf_read_group()) return dxf_fail(43);
  }
}

void read_entity_section(const char* name, HeapHandle list, bool in_blocks, int place) {
  if (reader.failed || !enter_section(name, false, place)) return;
  // Steps from the section's name to its first entity. After that, dxf_read_entity stops the loop
  // at ENDSEC, or on a failure.
  if (!dxf_read_group()) return dxf_fail(place + 3);
  while (!reader.failed && dxf_read_entity()) convert_entity(list, in_blocks);
}

void read_end() {
  // One more group must follow the last section read, otherwise the file broke off. It need not be
  // EOF, and later sections such as OBJECTS are left unread.
  if (reader.failed || group_is(0, "EOF")) return;
  if (!dxf_read_group()) dxf_fail(52);
}

}  // namespace

int16_t dxf_entity_code(const char* name) {
  // The position in this list is the code returned, so the order must stay in step with the DXF_
  // entity constants. The comparison is case-sensitive.
  static const char* const NAMES[] = {"LINE",   "POINT",  "CIRCLE",   "ARC",    "TRACE",
                                      "SOLID",  "TEXT",   "SHAPE",    "BLOCK",  "ENDBLK",
                                      "INSERT", "ATTDEF", "ATTRIB",   "POLYLINE", "VERTEX",
                                      "SEQEND", "3DLINE", "3DFACE",   "DIMENSION"};
  // Only the names with the same first character can match.
  for (int16_t i = 0; i < static_cast<int16_t>(sizeof NAMES / sizeof NAMES[0]); ++i)
    if (NAMES[i][0] == name[0] && std::strcmp(NAMES[i], name) == 0) return i;
  return DXF_OTHER_ENTITY;
}

int16_t dxf_table_code(const char* name) {
  // As with the entities, the index is the code. The loop bound is the number of names and has to
  // change with the list.
  static const char* const NAMES[] = {"LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "VPORT", "DWGMGR"};
  for (int16_t i = 0; i < 7; ++i)
    if (std::strcmp(NAMES[i], name) == 0) return i;
  return DXF_TABLE_OTHER;
}

void dxf_text_to_native(char* text) {
  // Every replacement below starts at a '%', a '<' or a '^': a text of at
  // most 255 characters with none of them stays as it is.
  size_t plain = std::strcspn(text, "%<^");
  if (text[plain] == '\0' && plain < DB_TEXT_SIZE) return;
  // Degree, plus-minus and diameter signs of code page 437; over- and
  // underscore toggles have no native form.
  static const char* const REPLACEMENTS[][2] = {
      {"%%d", "\xF8"}, {"%%D", "\xF8"}, {"%%p", "\xF1"}, {"%%P", "\xF1"}, {"%%c", "\xED"},
      {"%%C", "\xED"}, {"%%o", ""},     {"%%O", ""},     {"%%u", ""},     {"%%U", ""},
      {"%%%", "%"},     {"<>", "ZBHACKq"}};
  std::string s(text);
  // The pairs are applied one after another over the whole text, so a later pair also sees what
  // earlier ones produced.
  for (const auto& r : REPLACEMENTS) replace_all(s, r[0], r[1]);
  std::string out;
  // The second pass decodes numbered characters and caret codes from left to right into a new
  // string, so its own output is not decoded again.
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '%' && i + 1 < s.size() && s[i + 1] == '%') {
      // At most three digits belong to the code, and a fourth is ordinary text: "%%0651" gives
      // "A1". Without a digit, both percent signs are kept and stepped over together.
      size_t digits = 0;
      unsigned value = 0;
      while (digits < 3 && i + 2 + digits < s.size() && s[i + 2 + digits] >= '0' &&
             s[i + 2 + digits] <= '9')
        value = value * 10 + static_cast<unsigned>(s[i + 2 + digits++] - '0');
      if (digits > 0) {
        out += static_cast<char>(value & 0xFF);
        i += 2 + digits;
      } else {
        out += "%%";
        i += 2;
      }
    } else if (c == '^' && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= '@' &&
               static_cast<unsigned char>(s[i + 1]) <= 0x7F) {
      unsigned char next = static_cast<unsigned char>(s[i + 1]);
      // Upper and lower case give the same control character: "^J" is 74 - 64 = 10 and "^j" is 106
      // - 96 = 10.
      out += static_cast<char>(next <= '_' ? next - 64 : next - 96);
      i += 2;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  copy_bounded(text, out.c_str(), DB_TEXT_SIZE);
}

int16_t load_dxf_file(const char* path) {
  // Checked before db_clear, so a wrong file name leaves the current drawing in place.
  if (!has_extension(path, ".dxf")) {
    failure_status.message_id = MSG_WRONG_EXTENSION;
    return 0;
  }
  if (!db_clear()) {
    failure_status.message_id = MSG_BAD_INPUT;
    return 0;
  }
  failure_status.message_id = MSG_CONVERSION_FAILED;
  clear_file_notes();
  // The reader's state is global and survives a load, so all of it is reset here; stale counts or
  // empty block names would affect this file.
  reader = ReaderState{};
  passed_over.clear();
  empty_blocks.clear();
  group = DxfGroup{};
  group_length = 0;
  if (open_dxf(path)) {
    read_header_section();
    read_tables_section();
    // Blocks come before entities: the inserts in a drawing are checked against the blocks found
    // empty here.
    read_entity_section("BLOCKS", drawing_db.block_list, true, 44);
    read_entity_section("ENTITIES", drawing_db.entity_list, false, 48);
    read_end();
    // A drawing whose entities all give no record (kinds this reader has no
    // place for, or passes over), or a library of blocks with nothing
    // placed, must not pass as an empty drawing.
    if (!reader.failed && db_is_empty(drawing_db.entity_list) &&
        (reader.entities_seen > 0 || !db_is_empty(drawing_db.block_list))) {
      dxf_fail(53);
      if (!passed_over.empty()) {
        failure_status.extra_message_id = CAUSE_NOT_TAKEN;
        // Names the first kind passed over as the example of what was not taken.
        copy_bounded(failure_detail, passed_over.front().first.c_str(), sizeof failure_detail);
      }
    }
  }
  // A failure before a single SECTION group was met suggests that the file is not a DXF file at
  // all, so the cause says that.
  if (reader.failed && failure_status.message_id == MSG_BAD_INPUT && !reader.section_seen)
    failure_status.extra_message_id = CAUSE_NOT_DXF;
  // The note is added to a successful load as well, in a form like "3 HATCH, 1 ATTDEF".
  if (!passed_over.empty()) {
    std::string counts;
    for (const auto& [name, count] : passed_over) {
      if (!counts.empty()) counts += ", ";
      counts += std::to_string(count) + " " + name;
    }
    add_file_note(STR_NOTE_PASSED_OVER, counts.c_str());
  }
  // Reached after a failure too, so a stream that was opened is closed on either outcome.
  if (reader.stream) dos_fclose(reader.stream);
  reader.stream = nullptr;
  return reader.failed ? 0 : 1;
}
