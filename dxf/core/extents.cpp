// Drawing extents: everything reachable from the entity list, with block
// inserts expanded through their transforms.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "dxf/core/drawing_db.h"

void init_extents() {
  drawing_db.extents_min = Point3{1e300, 1e300, 1e300};
  drawing_db.extents_max = Point3{-1e300, -1e300, -1e300};
  drawing_db.extents_valid = 0;
}

void grow_extents(const Point3& point, Point3& max, Point3& min) {
  if (point.x > max.x) max.x = point.x;
  if (point.y > max.y) max.y = point.y;
  if (point.z > max.z) max.z = point.z;
  if (point.x < min.x) min.x = point.x;
  if (point.y < min.y) min.y = point.y;
  if (point.z < min.z) min.z = point.z;
}

int build_insert_transform(HeapHandle insert, Matrix4& matrix_out) {
  DbInsert r;
  if (!db_get(insert, r)) return 0;
  Matrix4 step;
  mat_translate(matrix_out, r.position.x, r.position.y, r.position.z);
  mat_rotate_z(step, r.rotation);
  mat_multiply(matrix_out, matrix_out, step);
  mat_scale(step, r.scale_x, r.scale_y, r.scale_z);
  mat_multiply(matrix_out, matrix_out, step);
  return 1;
}

int block_base_offset(HeapHandle block, Matrix4& matrix_out) {
  DbBlock r;
  if (!db_get(block, r)) return 0;
  mat_translate(matrix_out, -r.base.x, -r.base.y, -r.base.z);
  return 1;
}

namespace {

struct ExtentsWalk {
  Matrix4 current;
  Matrix4 insert_transform;
  HeapHandle stack = HEAP_NULL;
  int depth = 0;
  bool entering_block = false;
  double thickness = 0.0;
  Point3 extrusion{0, 0, 0};
};

void grow_transformed(ExtentsWalk& walk, const Point3& point) {
  Point3 p;
  mat_apply(p, point, walk.current);
  grow_extents(p, drawing_db.extents_max, drawing_db.extents_min);
}

// Brings the angles of an arc into a range where the sampling loop ends:
// a start far out is taken modulo a turn and an end far below the start
// is lifted in one step.
void tame_arc_angles(double& start, double& end) {
  if (!std::isfinite(start) || !std::isfinite(end)) start = end = 0.0;
  if (std::fabs(start) > 360.0 * 1024) {
    double span = end - start;
    start = std::fmod(start, 360.0);
    end = start + span;
  }
  if (start - end > 360.0 * 1024) end = start + (360.0 - std::fmod(start - end, 360.0));
}

// The offsets of an arc's sample points from its centre (and of its raised
// points from them) depend only on the offset of its axis point from the
// centre, its normal, radii, angles and thickness, not on the centre
// itself: arcs that share these, bit for bit, share the offsets, which are
// kept for a few of them. A point is still the centre plus the offsets,
// each addition as the sampling makes it, so every value is the same.
constexpr int ARC_SAMPLES_KEPT = 16;  // more samples than the rule ever takes
constexpr int ARC_KINDS_KEPT = 32;

struct ArcShape {
  double axis[3], normal[3];
  double minor_radius, major_radius, start_angle, end_angle, thickness;
};

struct ArcSamples {
  bool used = false;
  ArcShape shape;
  int count = 0;
  Point3 along_u[ARC_SAMPLES_KEPT], along_v[ARC_SAMPLES_KEPT];
  Point3 raise;  // normal x thickness
};

ArcSamples arc_samples[ARC_KINDS_KEPT];

ArcShape shape_of(const DbArc& arc) {
  Point3 axis;
  vec_sub(axis, arc.axis_point, arc.centre);
  return ArcShape{{axis.x, axis.y, axis.z},
                  {arc.normal.x, arc.normal.y, arc.normal.z},
                  arc.minor_radius,
                  arc.major_radius,
                  arc.start_angle,
                  arc.end_angle,
                  arc.thickness};
}

size_t shape_slot(const ArcShape& shape) {
  uint64_t words[sizeof shape / sizeof(uint64_t)];
  std::memcpy(words, &shape, sizeof words);
  uint64_t h = 0;
  for (uint64_t w : words) h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 59) % ARC_KINDS_KEPT;
}

// The sample offsets of the arc's shape: kept ones, or taken now (and kept
// when they fit); null when the arc has more samples than are kept.
const ArcSamples* samples_of(const DbArc& arc, ArcSamples& scratch) {
  ArcShape shape = shape_of(arc);
  ArcSamples& kept = arc_samples[shape_slot(shape)];
  if (kept.used && std::memcmp(&kept.shape, &shape, sizeof shape) == 0) return &kept;
  double s = arc.start_angle, e = arc.end_angle;
  tame_arc_angles(s, e);
  if (e == s) e = s + 360.0;
  while (s > e) e += 360.0;
  double step = std::ceil((e - s) / 6.0);
  scratch.count = 0;
  if (step > 0.0) {
    EllipseAxes axes;  // the same for every angle: taken once
    ellipse_axes(axes, arc.centre, arc.axis_point, arc.normal);
    for (double a = s; e + step > a; a += step) {
      if (scratch.count == ARC_SAMPLES_KEPT) return nullptr;
      ellipse_offsets(axes, arc.minor_radius, arc.major_radius, a, scratch.along_u[scratch.count],
                      scratch.along_v[scratch.count]);
      ++scratch.count;
    }
  }
  vec_scale(scratch.raise, arc.normal, arc.thickness);
  scratch.shape = shape;
  scratch.used = true;
  kept = scratch;
  return &kept;
}

void grow_arc(ExtentsWalk& walk, const DbArc& arc) {
  static ArcSamples scratch;
  const ArcSamples* samples = samples_of(arc, scratch);
  if (samples) {
    for (int i = 0; i < samples->count; ++i) {
      Point3 p;
      point_from_offsets(p, arc.centre, samples->along_u[i], samples->along_v[i]);
      grow_transformed(walk, p);
      if (arc.thickness != 0.0) {
        p = Point3{p.x + samples->raise.x, p.y + samples->raise.y, p.z + samples->raise.z};
        grow_transformed(walk, p);
      }
    }
    grow_transformed(walk, arc.centre);
    return;
  }
  double s = arc.start_angle, e = arc.end_angle;
  tame_arc_angles(s, e);
  if (e == s) e = s + 360.0;
  while (s > e) e += 360.0;
  double step = std::ceil((e - s) / 6.0);
  if (step > 0.0) {
    EllipseAxes axes;  // the same for every angle: taken once
    ellipse_axes(axes, arc.centre, arc.axis_point, arc.normal);
    for (double a = s; e + step > a; a += step) {
      Point3 p;
      point_on_ellipse_axes(p, arc.centre, axes, arc.minor_radius, arc.major_radius, a);
      grow_transformed(walk, p);
      if (arc.thickness != 0.0) {
        point_along(p, p, arc.normal, arc.thickness);
        grow_transformed(walk, p);
      }
    }
  }
  grow_transformed(walk, arc.centre);
}

// A field of a record seen through a view.
template <class T>
T field_at(const unsigned char* data, size_t offset) {
  T value;
  std::memcpy(&value, data + offset, sizeof value);
  return value;
}

// One record of the walk; `record` becomes the record to go on from. A
// record is seen through one view that gives its type, the fields the walk
// needs and its successor: the same use of its page as reading its type,
// the record and its successor one after another. `next` is set (and
// `next_known`) when nothing else used the heap after that view.
int visit(ExtentsWalk& walk, HeapHandle& record, HeapHandle& next, bool& next_known) {
  size_t held;
  const unsigned char* data = static_cast<const unsigned char*>(vh_view_sized(record, sizeof(DbRecord), held));
  if (!data) return 0;
  DbRecord header;
  std::memcpy(&header, data, sizeof header);
  // The record of the type read: a block too small for it cannot be read.
  auto fits = [&](size_t size) {
    if (held < size) return false;
    next = header.next;
    next_known = true;
    return true;
  };
  switch (header.type) {
    case DB_LIST_HEAD:
      return 0;  // a block list head inside a block: the block was never closed
    case DB_POINT:
      if (!fits(sizeof(DbPoint))) return 0;
      grow_transformed(walk, field_at<Point3>(data, offsetof(DbPoint, position)));
      return 1;
    case DB_LINE: {
      if (!fits(sizeof(DbLine))) return 0;
      Point3 start = field_at<Point3>(data, offsetof(DbLine, start));
      Point3 end = field_at<Point3>(data, offsetof(DbLine, end));
      grow_transformed(walk, start);
      grow_transformed(walk, end);
      return 1;
    }
    case DB_POLYLINE:
      if (!fits(sizeof(DbPolyline))) return 0;
      walk.thickness = field_at<double>(data, offsetof(DbPolyline, thickness));
      walk.extrusion = field_at<Point3>(data, offsetof(DbPolyline, extrusion));
      return 1;
    case DB_VERTEX: {
      if (!fits(sizeof(DbVertex))) return 0;
      Point3 position = field_at<Point3>(data, offsetof(DbVertex, position));
      grow_transformed(walk, position);
      if (walk.thickness != 0.0) {
        Point3 raised;
        point_along(raised, position, walk.extrusion, walk.thickness);
        grow_transformed(walk, raised);
      }
      return 1;
    }
    case DB_SEQEND:
      next = header.next;
      next_known = true;
      walk.thickness = 0.0;
      walk.extrusion = Point3{0, 0, 0};
      return 1;
    case DB_ARC: {
      if (!fits(sizeof(DbArc))) return 0;
      DbArc r;
      std::memcpy(&r, data, sizeof r);
      grow_arc(walk, r);
      return 1;
    }
    case DB_TEXT: {
      if (!fits(sizeof(DbText))) return 0;
      Point3 start = field_at<Point3>(data, offsetof(DbText, start));
      Point3 end = field_at<Point3>(data, offsetof(DbText, end));
      grow_transformed(walk, start);
      if (end.x != 0.0 || end.y != 0.0 || end.z != 0.0) grow_transformed(walk, end);
      return 1;
    }
    case DB_DIMENSION: {
      if (!fits(sizeof(DbDimension))) return 0;
      double points[14];
      std::memcpy(points, data + offsetof(DbDimension, points), sizeof points);
      for (int i = 0; i < 7; ++i)
        if (points[2 * i] != 0.0 || points[2 * i + 1] != 0.0)
          grow_transformed(walk, Point3{points[2 * i], points[2 * i + 1], 0.0});
      return 1;
    }
    case DB_INSERT: {
      if (db_is_empty(drawing_db.block_list)) return 1;
      DbInsert r;
      if (!db_get(record, r) || !build_insert_transform(record, walk.insert_transform)) return 0;
      if (walk.depth >= DB_MAX_INSERT_DEPTH) return 0;  // a block that inserts itself
      if (!push_transform(walk.stack, record, walk.current)) return 0;
      ++walk.depth;
      HeapHandle block = db_find_block(r.block_name);
      if (block == HEAP_NULL) return 0;
      walk.entering_block = true;
      record = block;
      return visit(walk, record, next, next_known);
    }
    case DB_BLOCK: {
      // Only reached through an insert; running into the next definition
      // means the block before it was never closed.
      if (!walk.entering_block) return 0;
      walk.entering_block = false;
      Matrix4 base;
      if (!block_base_offset(record, base)) return 0;
      next = header.next;
      next_known = true;
      mat_multiply(walk.current, walk.current, walk.insert_transform);
      mat_multiply(walk.current, walk.current, base);
      return 1;
    }
    case DB_END_BLOCK: {
      HeapHandle insert;
      if (!pop_transform(walk.stack, insert, walk.current)) return 0;
      --walk.depth;
      record = insert;
      return 1;
    }
    default:
      next = header.next;
      next_known = true;
      return 1;
  }
}

void drop_stack(ExtentsWalk& walk) {
  HeapHandle ignored;
  Matrix4 unused;
  while (walk.stack != HEAP_NULL && pop_transform(walk.stack, ignored, unused)) {
  }
}

}  // namespace

int db_compute_extents() {
  init_extents();
  ExtentsWalk walk;
  mat_identity(walk.current);
  mat_identity(walk.insert_transform);
  HeapHandle head = drawing_db.entity_list;
  HeapHandle record = head;
  HeapHandle next = HEAP_NULL;
  bool next_known = false;
  for (;;) {
    record = next_known ? next : db_next(record);
    next_known = false;
    if (record == head && walk.stack == HEAP_NULL) break;
    if (record == HEAP_NULL || !visit(walk, record, next, next_known)) {
      drop_stack(walk);
      init_extents();
      return 0;
    }
  }
  drawing_db.extents_valid = 1;
  return 1;
}

int db_extents(Point3& min_out, Point3& max_out) {
  if (!drawing_db.extents_valid && !db_compute_extents()) return 0;
  min_out = drawing_db.extents_min;
  max_out = drawing_db.extents_max;
  return 1;
}
