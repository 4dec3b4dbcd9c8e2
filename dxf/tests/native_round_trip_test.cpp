// The native writer in round trips: through the native reader, and through
// the DXF reader and writer judged by ezdxf; the notes on texts raised and
// arcs straightened.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "dxf/tests/db_dump.h"
#include "dxf/io/dxf_reader.h"
#include "dxf/io/dxf_writer.h"
#include "dxf/tests/native_builder.h"
#include "dxf/native/native_reader.h"
#include "dxf/tests/native_world.h"
#include "dxf/tests/native_writer_world.h"
#include "dxf/native/native_writer.h"

namespace {

using namespace native_test;

// Native to DXF to native: the second read gives the first read's records.
TEST_F(NativeWriter, NativeToDxfToNativeKeepsEveryRecord) {
  constexpr int32_t Q = 26214400 / 4;
  DetailBuilder b;
  b.add(line_record(Q, 2 * Q, 3 * Q, 4 * Q, 3, 2));
  b.add(circle_record(4 * Q, 4 * Q, Q, 5));
  b.add(arc_record(4 * Q, 0, 0, 4 * Q, 0, 0, 900000, 4 * Q, 6));
  int32_t start[3] = {Q, Q, 0}, end[3] = {5 * Q, Q, 0};
  b.add(text_record(start, end, 800, 640, 0, "AB~[]", false));
  // Three arcs in a row, then a closed two-vertex circle.
  b.add(slots_record(170, {{0, 0, 0, 16 | 8}, {4 * Q, 0, 0, 16}, {2 * Q, 0, 0, 16}, {900000, 2 * Q, 0, 80},
                           {4 * Q, 0, 0, 16}, {8 * Q, 0, 0, 16}, {6 * Q, 0, 0, 16}, {-450000, 2 * Q, 0, 80},
                           {8 * Q, 0, 0, 0}, {8 * Q, 8 * Q, 0, 1}}, 4));
  b.add(slots_record(170, {{0, 0, 0, 16}, {4 * Q, 0, 0, 16}, {2 * Q, 0, 0, 16}, {1800000, 2 * Q, 0, 80},
                           {4 * Q, 0, 0, 16}, {0, 0, 0, 16}, {2 * Q, 0, 0, 16}, {1800000, 2 * Q, 0, 81}}, 2));
  b.add(group_record()).add(line_record(0, 0, 40 * Q, 40 * Q));  // 10 inches: scale 1
  b.save(host("IN/R.DTD"));
  ASSERT_EQ(load_detail_file("C:\\IN\\R.DTD"), 1);
  auto first = dump_list(drawing_db.block_list);
  auto first_entities = dump_list(drawing_db.entity_list);
  ASSERT_EQ(export_dxf("C:\\IN\\R.DTD"), 1);
  std::filesystem::copy_file(host("OUT/R.DXF"), host("IN/R.DXF"));
  ASSERT_EQ(load_dxf_file("C:\\IN\\R.DXF"), 1);
  translator_settings.start_scale = 1;
  ASSERT_EQ(export_dtd("C:\\IN\\R.DXF"), 1);
  ASSERT_DOUBLE_EQ(native_write_summary().drawing_scale, 1.0);
  ASSERT_EQ(load_drawing_set("C:\\OUT\\R0.DRW"), 1);
  auto second = dump_list(drawing_db.block_list);
  EXPECT_EQ(compare_dumps(first, second, 1e-6), "");
  EXPECT_EQ(compare_dumps(first_entities, dump_list(drawing_db.entity_list), 1e-6), "");
  // The closed circle came back as two vertices of bulge 1.
  size_t at = 0;
  for (size_t i = 0; i < second.size(); ++i)
    if (second[i].type == DB_POLYLINE) at = i;
  EXPECT_EQ(second[at].numbers[2], 2);
  EXPECT_NEAR(second[at + 1].numbers[3], 1, 1e-7);  // the format's pi is 3.1415926
  EXPECT_NEAR(second[at + 2].numbers[3], 1, 1e-7);
}

// DXF to native to DXF, judged by ezdxf: the same geometry comes back (bulges
// of whole-degree arcs, as the native format holds them).
TEST_F(NativeWriter, DxfToNativeToDxfKeepsTheGeometry) {
  std::string dxf =
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n0\nLAYER\n2\nWALLS\n70\n0\n62\n3\n6\nCONTINUOUS\n"
      "0\nLAYER\n2\nDOORS\n70\n0\n62\n5\n6\nDASHED\n0\nENDTAB\n0\nENDSEC\n"
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nDOOR\n10\n0\n20\n0\n0\nLINE\n8\nDOORS\n10\n0\n20\n0\n11\n1\n21\n0\n"
      "0\nARC\n8\nDOORS\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n0\nENDBLK\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n8\nWALLS\n10\n0\n20\n0\n11\n8\n21\n0\n"
      "0\nCIRCLE\n8\nWALLS\n10\n4\n20\n4\n40\n0.5\n"
      "0\nTEXT\n8\nWALLS\n10\n1\n20\n5\n40\n0.25\n1\nROOM 1\n"
      "0\nPOLYLINE\n8\nWALLS\n66\n1\n70\n1\n0\nVERTEX\n8\nWALLS\n10\n0\n20\n6\n42\n0.41421356237\n"
      "0\nVERTEX\n8\nWALLS\n10\n2\n20\n6\n42\n-0.19891236737\n0\nVERTEX\n8\nWALLS\n10\n2\n20\n8\n0\nSEQEND\n"
      "0\nINSERT\n8\nDOORS\n2\nDOOR\n10\n3\n20\n0\n41\n1\n42\n1\n50\n90\n"
      "0\nENDSEC\n0\nEOF\n";
  write_host("IN/HOUSE.DXF", dxf);
  ASSERT_EQ(load_dxf_file("C:\\IN\\HOUSE.DXF"), 1);
  ASSERT_EQ(export_dtd("C:\\IN\\HOUSE.DXF"), 1);
  ASSERT_DOUBLE_EQ(native_write_summary().drawing_scale, 1.0);
  ASSERT_EQ(load_drawing_set("C:\\OUT\\HOUSE0.DRW"), 1);
  ASSERT_EQ(export_dxf("C:\\OUT\\HOUSE0.DRW"), 1);
  std::string before = ezdxf_report(host("IN/HOUSE.DXF")), after = ezdxf_report(host("OUT/HOUSE0.DXF"));
  ASSERT_EQ(after.rfind("errors 0\n", 0), 0u) << after;
  // Entities without their layer names (layers become the set's numbers).
  auto geometry = [](const std::string& report) {
    std::multiset<std::string> lines;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string kind, layer, rest;
      words >> kind >> layer;
      std::getline(words, rest);
      if (kind == "LINE" || kind == "CIRCLE" || kind == "ARC" || kind == "TEXT" || kind == "POLYLINE")
        lines.insert(kind + rest);
    }
    return lines;
  };
  EXPECT_EQ(geometry(before), geometry(after)) << before << "\n---\n" << after;
}

// Polylines beyond a record's slots go on in further records of the same
// attributes, each starting where the one before ended, and come back
// vertex for vertex: a closed polyline of 4000 bulged vertices in the 2D
// form (arcs of whole degrees, as the format holds them), and an open 3D
// polyline of 300 vertices in the 3D form.
TEST_F(NativeWriter, LongPolylinesComeBackWhole) {
  struct Case {
    const char* name;
    int count;
    bool closed, three_d;
  } cases[] = {{"RING", 4000, true, false}, {"PATH", 300, false, true}, {"LOOP", 700, true, true},
               {"OPEN", 1200, false, false}};
  const double bulge = std::tan(2.0 * M_PI / 180 / 4);  // a 2-degree arc
  for (const auto& c : cases) {
    std::vector<Point3> points;
    for (int i = 0; i < c.count; ++i) {
      double a = 2 * M_PI * i / c.count;
      points.push_back(Point3{5 + 4 * std::cos(a), 5 + 4 * std::sin(a), c.three_d ? 1 + (i % 7) * 0.25 : 0});
    }
    std::string dxf = "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n8\n0\n66\n1\n70\n" +
                      std::to_string((c.closed ? 1 : 0) + (c.three_d ? 8 : 0)) + "\n";
    char value[96];
    for (int i = 0; i < c.count; ++i) {
      std::snprintf(value, sizeof value, "0\nVERTEX\n8\n0\n10\n%.17g\n20\n%.17g\n30\n%.17g\n", points[i].x,
                    points[i].y, points[i].z);
      dxf += value;
      if (!c.three_d) dxf += "42\n" + std::to_string(i % 3 == 2 ? 0.0 : (i % 2 ? -bulge : bulge)) + "\n";
      else dxf += "70\n32\n";
    }
    dxf += "0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
    std::string in = std::string("IN/") + c.name + ".DXF";
    write_host(in, dxf);
    std::string path = std::string("C:\\IN\\") + c.name + ".DXF";
    ASSERT_EQ(load_dxf_file(path.c_str()), 1) << c.name;
    auto source = dump_list(drawing_db.entity_list);
    ASSERT_EQ(c.three_d ? export_dsd(path.c_str()) : export_dtd(path.c_str()), 1) << c.name;
    double scale = native_write_summary().drawing_scale;
    ASSERT_EQ(load_drawing_set((std::string("C:\\OUT\\") + c.name + "0.DRW").c_str()), 1) << c.name;
    // The pieces, joined where one begins at the end of the one before.
    auto back = dump_list(drawing_db.block_list);  // the sets' records come back in a group
    std::vector<DumpRecord> joined;
    int pieces = 0;
    for (size_t i = 0; i < back.size(); ++i) {
      if (back[i].type == DB_POLYLINE) {
        ++pieces;
        std::vector<DumpRecord> piece;
        for (size_t k = i + 1; k < back.size() && back[k].type == DB_VERTEX; ++k) piece.push_back(back[k]);
        // an open face comes back walked back over its inner vertices
        if (c.three_d && piece.size() > 2) piece.resize((piece.size() + 2) / 2);
        size_t from = 0;
        if (!joined.empty() && !piece.empty()) {
          EXPECT_NEAR(piece[0].numbers[0], joined.back().numbers[0], 1e-9) << c.name << " piece " << pieces;
          EXPECT_NEAR(piece[0].numbers[1], joined.back().numbers[1], 1e-9) << c.name << " piece " << pieces;
          joined.back().numbers[3] = piece[0].numbers[3];  // the bulge from there on is the new piece's
          from = 1;
        }
        joined.insert(joined.end(), piece.begin() + static_cast<long>(from), piece.end());
      }
    }
    EXPECT_GT(pieces, 1) << c.name;
    size_t expected = static_cast<size_t>(c.count) + (c.closed ? 1 : 0);
    ASSERT_EQ(joined.size(), expected) << c.name;
    const double resolution = 1 / (U * scale);
    for (size_t i = 0; i < expected; ++i) {
      const DumpRecord& v = source[1 + i % static_cast<size_t>(c.count)];
      ASSERT_NEAR(joined[i].numbers[0], v.numbers[0], 2 * resolution) << c.name << " vertex " << i;
      ASSERT_NEAR(joined[i].numbers[1], v.numbers[1], 2 * resolution) << c.name << " vertex " << i;
      if (c.three_d) {
        ASSERT_NEAR(joined[i].numbers[2], v.numbers[2], 2 * resolution) << c.name << " vertex " << i;
      } else if (i + 1 < expected) {
        ASSERT_NEAR(joined[i].numbers[3], v.numbers[3], 1e-6) << c.name << " bulge " << i;
      }
    }
  }
}

// Far-away geometry makes the drawing scale tiny: texts are raised to the
// smallest size on the sheet, and the file's notes say how many and how
// high they now are in the drawing.
TEST_F(NativeWriter, RaisedTextsAreNoted) {
  clear_file_notes();
  db_add_line(Point3{0, 0, 0}, Point3{2.7e6, 0, 0}, 7, 0, 1, E());
  for (int i = 0; i < 3; ++i)
    db_add_text("ROOM", 0.2, 0.2, 0, Point3{1.0 * i, 0, 0}, Point3{1.0 * i + 1, 0, 0}, 0, 7, 0, 1, E());
  ASSERT_EQ(export_dtd("C:\\IN\\FAR.DXF"), 1);
  double scale = native_write_summary().drawing_scale;
  char expected[64];
  std::snprintf(expected, sizeof expected, "3 (%g high)", 0.01 / scale);
  EXPECT_EQ(file_notes[0].label_id, STR_NOTE_TEXTS_RAISED);
  EXPECT_STREQ(file_notes[0].text, expected);
  // a drawing whose texts keep their size notes nothing
  clear_file_notes();
  ASSERT_EQ(db_clear(), 1);
  frame();
  db_add_text("ROOM", 0.2, 0.2, 0, Point3{1, 1, 0}, Point3{2, 1, 0}, 0, 7, 0, 1, E());
  ASSERT_EQ(export_dtd("C:\\IN\\NEAR.DXF"), 1);
  EXPECT_EQ(file_notes[0].label_id, 0);
}

// Drawings as another program writes them for R2000 and R2013 (handles,
// subclasses, owners, a mirrored insert, kinds the translator has no place
// for), to the 2D form and back to DXF: the independent reader's audit
// finds no error, and the lines and circles, inserts expanded, are where
// they were (layer names aside, which sets number).
TEST_F(NativeWriter, LaterReleasesComeBackInPlace) {
  const char* script =
      "import sys, ezdxf\n"
      "doc = ezdxf.new(sys.argv[2])\n"
      "fix = doc.blocks.new(name='FIX', base_point=(0, 0))\n"
      "fix.add_line((0, 0), (2, 0))\n"
      "fix.add_line((0, 0), (0, 1))\n"
      "fix.add_circle((1, 0.5), 0.25)\n"
      "msp = doc.modelspace()\n"
      "msp.add_line((0, 0), (20, 0), dxfattribs={'layer': 'WALLS'})\n"
      "msp.add_circle((15, 15), 2)\n"
      "msp.add_blockref('FIX', (10, 10), dxfattribs={'rotation': 30})\n"
      "msp.add_blockref('FIX', (5, 5), dxfattribs={'rotation': 45, 'xscale': 2, 'yscale': 2,\n"
      "                                            'extrusion': (0, 0, -1)})\n"
      "msp.add_lwpolyline([(0, 0), (3, 3)])\n"
      "msp.add_mtext('note', dxfattribs={'insert': (1, 1)})\n"
      "doc.saveas(sys.argv[1])\n";
  write_host("later.py", script);
  // LINE and CIRCLE lines of the report: kind and numbers, without the layer
  auto shapes = [](const std::string& report) {
    std::vector<std::pair<std::string, std::vector<double>>> out;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string kind, layer;
      words >> kind >> layer;
      if (kind != "LINE" && kind != "CIRCLE") continue;
      std::vector<double> numbers;
      for (double v; words >> v;) numbers.push_back(v);
      out.emplace_back(kind, numbers);
    }
    auto key = [](const std::pair<std::string, std::vector<double>>& e) {
      std::string k = e.first;
      for (double v : e.second) k += " " + std::to_string(std::lround(v * 100));
      return k;
    };
    std::sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return out;
  };
  for (const char* release : {"R2000", "R2013"}) {
    std::string name = std::string("PLAN") + (release[3] == '0' ? "0" : "3");
    std::string in = host("IN/" + name + ".DXF");
    ASSERT_EQ(std::system(("/usr/bin/python3 " + host("later.py") + " " + in + " " + release).c_str()), 0);
    std::string dos_in = "C:\\IN\\" + name + ".DXF";
    ASSERT_EQ(load_dxf_file(dos_in.c_str()), 1) << release;
    ASSERT_EQ(export_dtd(dos_in.c_str()), 1) << release;
    std::string set = "C:\\OUT\\" + name + "0.DRW";
    ASSERT_EQ(load_drawing_set(set.c_str()), 1) << release;
    ASSERT_EQ(export_dxf(set.c_str()), 1) << release;
    std::string before = ezdxf_report(in), after = ezdxf_report(host("OUT/" + name + "0.DXF"));
    ASSERT_EQ(after.rfind("errors 0\n", 0), 0u) << after;
    auto a = shapes(before), b = shapes(after);
    ASSERT_EQ(a.size(), 8u) << before;
    ASSERT_EQ(b.size(), a.size()) << before << "\n---\n" << after;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].first, b[i].first) << release << " " << i;
      ASSERT_EQ(a[i].second.size(), b[i].second.size());
      for (size_t k = 0; k < a[i].second.size(); ++k)
        EXPECT_NEAR(a[i].second[k], b[i].second[k], 1e-3) << release << " " << a[i].first << " " << i << "\n"
                                                        << before << "\n---\n" << after;
    }
  }
}

// The 3D form has no arcs: its bulged segments are written straight, and
// the notes say how many (the 2D form keeps them and notes nothing).
TEST_F(NativeWriter, StraightenedArcsAreNoted) {
  struct Case {
    bool three_d;
    int closed;
    const char* note;
  } cases[] = {{true, 0, "2"}, {true, 1, "3"}, {false, 1, ""}};
  for (const auto& c : cases) {
    ASSERT_EQ(db_clear(), 1);
    clear_file_notes();
    frame();
    // bulges on every vertex; the last one's counts only when closed
    polyline({Point3{1, 1, 0}, Point3{3, 1, 0}, Point3{3, 4, 0}}, {0.5, 0.5, 0.5}, c.closed, E());
    ASSERT_EQ(c.three_d ? export_dsd("C:\\IN\\ARCS.DXF") : export_dtd("C:\\IN\\ARCS.DXF"), 1);
    EXPECT_EQ(file_notes[0].label_id, c.note[0] ? STR_NOTE_ARCS_STRAIGHT : 0) << c.three_d << c.closed;
    EXPECT_STREQ(file_notes[0].text, c.note) << c.three_d << c.closed;
  }
}

}  // namespace
