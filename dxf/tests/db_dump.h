// Reads the drawing database back as plain records for the tests to compare.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "dxf/core/drawing_db.h"

// One database record as a type, a flat list of numbers and a text. The numbers carry no names:
// their meaning comes from the order in which dump_list pushes them for that type, so both dumps
// of a comparison must come from the same dump_list.
struct DumpRecord {
  int type;
  std::vector<double> numbers;
  std::string text;
};

inline void push_point(std::vector<double>& n, const Point3& p) {
  n.push_back(p.x);
  n.push_back(p.y);
  n.push_back(p.z);
}

// The head is not dumped itself; the walk starts after it and ends on returning to it. Fields not
// pushed below, such as the further_1 of an insert or the extents of a block, take no part in a
// comparison.
inline std::vector<DumpRecord> dump_list(HeapHandle head) {
  std::vector<DumpRecord> out;
  int guard = 0;
  // The guard ends the walk after 100000 records, so a damaged chain that never comes back to the
  // head cannot hang a test.
  for (HeapHandle h = db_next(head); h != head && h != HEAP_NULL && guard < 100000; h = db_next(h), ++guard) {
    DumpRecord d{db_record_type(h), {}, {}};
    auto& n = d.numbers;
    switch (d.type) {
      case DB_POINT: { DbPoint r; db_get(h, r); push_point(n, r.position); n.insert(n.end(), {double(r.pen), double(r.layer)}); break; }
      case DB_VERTEX: { DbVertex r; db_get(h, r); push_point(n, r.position); n.insert(n.end(), {r.bulge, double(r.vertex_kind)}); break; }
      case DB_LINE: { DbLine r; db_get(h, r); push_point(n, r.start); push_point(n, r.end); n.insert(n.end(), {double(r.pen), double(r.line_type), double(r.layer)}); break; }
      case DB_POLYLINE: {
        DbPolyline r; db_get(h, r);
        // Integer fields need the double() casts because a braced list of doubles rejects
        // narrowing from an integer variable.
        n.insert(n.end(), {double(r.is_mesh), double(r.kind), double(r.plain_count), double(r.grid_m), double(r.grid_n), double(r.extra_count), double(r.control_m), double(r.control_n)});
        push_point(n, r.extrusion);
        n.insert(n.end(), {r.thickness, double(r.pen), double(r.line_type), double(r.layer), double(r.closed_m), double(r.closed_n)});
        break;
      }
      case DB_ARC: {
        DbArc r; db_get(h, r);
        push_point(n, r.centre); push_point(n, r.axis_point); push_point(n, r.normal);
        n.insert(n.end(), {r.major_radius, r.minor_radius, r.start_angle, r.end_angle, r.thickness, double(r.pen), double(r.line_type), double(r.layer)});
        break;
      }
      case DB_TEXT: {
        DbText r; db_get(h, r);
        n.insert(n.end(), {r.height, r.width, r.third_size});
        push_point(n, r.start); push_point(n, r.end);
        n.insert(n.end(), {double(r.justification), double(r.pen), double(r.line_type), double(r.layer)});
        d.text = r.text;
        break;
      }
      case DB_BLOCK: { DbBlock r; db_get(h, r); push_point(n, r.base); n.insert(n.end(), {double(r.pen), double(r.line_type), double(r.layer)}); d.text = r.name; break; }
      case DB_INSERT: {
        DbInsert r; db_get(h, r);
        push_point(n, r.position);
        n.insert(n.end(), {r.scale_x, r.scale_y, r.scale_z, r.rotation, double(r.pen), double(r.line_type), double(r.layer)});
        d.text = r.block_name;
        break;
      }
      case DB_DIMENSION: {
        DbDimension r; db_get(h, r);
        n.assign(r.points, r.points + 14);
        n.insert(n.end(), {double(r.kind), r.text_height, r.angle, double(r.pen), double(r.layer)});
        d.text = r.text;
        break;
      }
      case DB_LAYER: { DbLayer r; db_get(h, r); n.insert(n.end(), {double(r.number), double(r.colour), double(r.line_type), double(r.visible)}); d.text = r.name; break; }
      // Types without a case, such as DB_SEQEND, still give a record with its type alone, so a
      // missing or misplaced one shows up.
      default: break;
    }
    out.push_back(d);
  }
  return out;
}

inline std::vector<int> types_in(const std::vector<DumpRecord>& records) {
  std::vector<int> types;
  for (const auto& r : records) types.push_back(r.type);
  return types;
}

// Empty when both agree within a relative tolerance, else the first difference.
inline std::string compare_dumps(const std::vector<DumpRecord>& a, const std::vector<DumpRecord>& b,
                                 double tolerance, bool compare_text = true) {
  // Equal sizes are settled first because the loop indexes b with positions of a; the field count
  // below does the same for the numbers.
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    std::string where = "record " + std::to_string(i) + " type " + std::to_string(a[i].type);
    if (a[i].type != b[i].type) return where + " against " + std::to_string(b[i].type);
    if (compare_text && a[i].text != b[i].text) return where + " text '" + a[i].text + "' and '" + b[i].text + "'";
    if (a[i].numbers.size() != b[i].numbers.size()) return where + " field count";
    for (size_t k = 0; k < a[i].numbers.size(); ++k) {
      double x = a[i].numbers[k], y = b[i].numbers[k];
      // The allowance grows with the value in a: with a tolerance of 0.001, a field of 0 may
      // differ by 0.001 and one of 999 by 1. The added 1 keeps it from shrinking to nothing near
      // zero.
      if (std::fabs(x - y) > tolerance * (1 + std::fabs(x)))
        return where + " field " + std::to_string(k) + ": " + std::to_string(x) + " and " + std::to_string(y);
    }
  }
  return "";
}
