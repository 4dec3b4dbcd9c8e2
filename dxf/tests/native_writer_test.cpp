// The native writer: drawing databases written as detail files and drawing
// sets, decoded here word by word; round trips through the native reader,
// the DXF reader and writer, judged by ezdxf.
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
#include "dxf/native/native_writer.h"

namespace {

using namespace native_test;

// One record of a written detail file.
struct Record {
  unsigned type;
  Words words;
  uint8_t byte(int k) const { return static_cast<uint8_t>(words[k / 4] >> (8 * (k % 4))); }
  uint16_t half(int k) const { return static_cast<uint16_t>(byte(k) | (byte(k + 1) << 8)); }
  int32_t word(int k) const { return static_cast<int32_t>(words[k]); }
  int slots() const { return half(4) & 0xFFF; }
  int32_t slot(int i, int k) const { return word(4 + 4 * i + k); }
  uint8_t flag(int i) const { return byte(16 + 16 * i + 12); }
};

struct DetailFile {
  Words words;
  std::vector<Record> records;  // after the header and the first group
};

DetailFile decode(const std::string& bytes) {
  DetailFile f;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    uint32_t w = 0;
    for (int k = 0; k < 4; ++k) w |= uint32_t{static_cast<unsigned char>(bytes[i + k])} << (8 * k);
    f.words.push_back(w);
  }
  if (f.words.size() < 66) return f;
  for (size_t at = 66; at < f.words[0] && at < f.words.size();) {
    uint32_t head = f.words[at];
    unsigned type = head >> 24;
    bool long_head = (type >= 163 && type <= 166) || type == 170;
    unsigned length = long_head ? head & 0x7FFF : (head >> 16) & 0xFF;
    if (length == 0 || at + length > f.words.size()) break;
    f.records.push_back(Record{type, Words(f.words.begin() + at, f.words.begin() + at + length)});
    at += length;
  }
  return f;
}

std::vector<unsigned> types_of(const DetailFile& f) {
  std::vector<unsigned> t;
  for (const Record& r : f.records) t.push_back(r.type);
  return t;
}

constexpr double U = 26214400.0;

class NativeWriter : public NativeWorld {
 protected:
  void SetUp() override {
    NativeWorld::SetUp();
    native_forget_output_names();
    ASSERT_EQ(db_clear(), 1);
    translator_settings.sheet_code = 2;
  }

 public:
  DetailFile file(const std::string& name) { return decode(read_host("OUT/" + name)); }
  bool exists(const std::string& name) { return std::filesystem::exists(host("OUT/" + name)); }
  std::vector<std::string> outputs() {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(host("OUT"))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  HeapHandle E() { return drawing_db.entity_list; }
  HeapHandle B() { return drawing_db.block_list; }
  // A frame of two points that fixes the extents (and so a drawing scale of 1).
  void frame(int16_t layer = 1) {
    db_add_point(Point3{0, 0, 0}, 7, layer, E());
    db_add_point(Point3{10, 10, 0}, 7, layer, E());
  }
  void polyline(const std::vector<Point3>& points, const std::vector<double>& bulges, int closed,
                HeapHandle list, int16_t layer = 1) {
    db_add_polyline(7, Point3{0, 0, 1}, 0, static_cast<int16_t>(closed), 7, 0, layer, list);
    for (size_t i = 0; i < points.size(); ++i) db_add_vertex(points[i], i < bulges.size() ? bulges[i] : 0, 0, list);
    db_add_seqend(list);
  }
  void block_with(const char* name, const std::function<void()>& body) {
    db_add_block(name, Point3{0, 0, 0}, 256, 256, 1, B());
    body();
    db_end_block(B());
  }
};

TEST_F(NativeWriter, NamesHeaderAndTheGoldenDrawingSet) {
  db_add_layer("A", 7, 0, 1);
  db_add_layer("B", 3, 2, 1);
  frame(1);
  db_add_line(Point3{1, 1, 0}, Point3{2, 2, 0}, 256, 256, 2, E());
  ASSERT_EQ(export_dtd("C:\\IN\\PLANS.DXF"), 1);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"PLANS0.DRW", "PLANS000.DTD", "PLANS001.DTD"}));
  std::ifstream golden(std::string(NATIVE_GOLDEN_DIR) + "/PLANS0.DRW", std::ios::binary);
  std::stringstream g;
  g << golden.rdbuf();
  EXPECT_EQ(read_host("OUT/PLANS0.DRW"), g.str());
  DetailFile f = file("PLANS000.DTD");
  // 10 inches on a 19.5 x 15 sheet: scale 1.
  Words header = header_words(750, U, 10000);
  for (int k = 1; k <= 60; ++k) EXPECT_EQ(f.words[k], header[k]) << "header word " << k;
  EXPECT_EQ(f.words[61], 0x06050001u);
  EXPECT_EQ(f.words[0], f.words.size());
  // Layer 2's line takes the layer's colour and line type.
  DetailFile g2 = file("PLANS001.DTD");
  ASSERT_EQ(types_of(g2), std::vector<unsigned>{130});
  EXPECT_EQ(g2.records[0].words[0], short_head(130, 5, 3, 2));
  EXPECT_EQ(g2.records[0].word(1), int32_t(U));
  EXPECT_EQ(g2.records[0].word(4), int32_t(2 * U));
  NativeWriteSummary s = native_write_summary();
  EXPECT_EQ(s.files_written, 2);
  EXPECT_EQ(s.sets_written, 1);
}

TEST_F(NativeWriter, ShortAndLongSourceNames) {
  frame();
  ASSERT_EQ(export_dtd("C:\\IN\\AB.DXF"), 1);
  ASSERT_EQ(export_dsd("C:\\IN\\LONGNAME.DXF"), 1);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"AB0.DRW", "AB000.DTD", "LONGN0.DRW", "LONGN000.DSD"}));
}

struct FitCase {
  double width, start, step;
  int sheet;
  double scale;
};

TEST_F(NativeWriter, TheScaleFitBringsTheDrawingOntoTheSheet) {
  const FitCase cases[] = {
      {100, 1, 2, 2, 0.125},   // 100 / 19.5 = 5.128: halved three times
      {1, 1, 2, 2, 16},        // small drawings grow: 16 / 19.5 = 0.82
      {100, 1, 10, 2, 0.1},
      {19.5, 1, 2, 2, 1},
      {8.75, 1, 2, 0, 1},
  };
  for (const FitCase& c : cases) {
    ASSERT_EQ(db_clear(), 1);
    translator_settings.start_scale = c.start;
    translator_settings.scale_step = c.step;
    translator_settings.sheet_code = static_cast<int16_t>(c.sheet);
    db_add_point(Point3{0, 0, 0}, 7, 1, E());
    db_add_point(Point3{c.width, 0, 0}, 7, 1, E());
    ASSERT_EQ(export_dtd("C:\\IN\\FIT.DXF"), 1);
    EXPECT_DOUBLE_EQ(native_write_summary().drawing_scale, c.scale) << c.width << " " << c.step;
    DetailFile f = file("FIT000.DTD");
    EXPECT_EQ(f.words[8], uint32_t(to_native_units(10000 / c.scale))) << c.width;
  }
}

TEST_F(NativeWriter, TheScaleFitEndsForAnyStepAndAnEmptyOrTinyDrawing) {
  translator_settings.scale_step = 1.0000001;
  auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(export_dtd("C:\\IN\\EMPTY.DXF"), 1);  // empty: extents +-1e300
  EXPECT_TRUE(outputs().empty());
  EXPECT_GT(native_write_summary().drawing_scale, 0);
  ASSERT_EQ(db_clear(), 1);
  db_add_point(Point3{3, 3, 0}, 7, 1, E());  // a drawing of no size
  db_add_arc(Point3{3, 3, 0}, Point3{0, 0, 1}, 0, 0, 0, Point3{4, 3, 0}, 10, 20, 7, 0, 1, E());
  ASSERT_EQ(export_dsd("C:\\IN\\TINY.DXF"), 1);
  double scale = native_write_summary().drawing_scale;
  EXPECT_LE(3 / 19.5 * scale, 1.0);
  EXPECT_GT(3 / 19.5 * scale * 1.0000001, 1 / 1.0000001);
  // A hang guard, not a speed check: a fit that never ends takes forever.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 60.0);
}

TEST_F(NativeWriter, LayersAreSpreadOverFilesAndSets) {
  translator_settings.files_per_set = 2;
  for (int i = 1; i <= 5; ++i) {
    db_add_layer(std::to_string(i).c_str(), 7, 0, 1);
    db_add_line(Point3{0, 0, 0}, Point3{double(i), 1, 0}, 7, 0, static_cast<int16_t>(i), E());
  }
  ASSERT_EQ(export_dtd("C:\\IN\\S.DXF"), 1);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"S0.DRW", "S000.DTD", "S001.DTD", "S1.DRW", "S100.DTD",
                                                 "S101.DTD", "S2.DRW", "S200.DTD"}));
  EXPECT_EQ(file("S200.DTD").records[0].word(3), int32_t(5 * U * native_write_summary().drawing_scale));
  // The same layers in shared files: one detail file.
  ASSERT_EQ(db_clear(), 1);
  translator_settings.shared_layer_files = 1;
  for (int i = 1; i <= 3; ++i) {
    db_add_layer(std::to_string(i).c_str(), 7, 0, 1);
    db_add_line(Point3{0, 0, 0}, Point3{double(i), 1, 0}, 7, 0, static_cast<int16_t>(i), E());
  }
  ASSERT_EQ(export_dtd("C:\\IN\\T.DXF"), 1);
  EXPECT_TRUE(exists("T000.DTD"));
  EXPECT_FALSE(exists("T001.DTD"));
  EXPECT_EQ(file("T000.DTD").records.size(), 3u);
}

TEST_F(NativeWriter, AFullFileContinuesInTheNextOne) {
  translator_settings.file_fill_percent = 75;  // 12150 words: 2416 lines
  for (int i = 0; i < 3000; ++i) db_add_line(Point3{0, 0, 0}, Point3{double(i % 10), 1, 0}, 7, 0, 1, E());
  ASSERT_EQ(export_dtd("C:\\IN\\F.DXF"), 1);
  DetailFile a = file("F000.DTD"), b = file("F001.DTD");
  EXPECT_LE(a.words[0], 12150u);
  EXPECT_EQ(a.records.size() + b.records.size(), 3000u);
  std::string drw = read_host("OUT/F0.DRW");
  EXPECT_EQ(drw.rfind("Block : 12 : 1 : Drawing Files\r\n 2 : # Files\r\n", 0), 0u);
  EXPECT_NE(drw.find("F001\r\n.DTD : Ext\r\n"), std::string::npos);
}

TEST_F(NativeWriter, SharedFilesMoveEveryLayerOnWhenFull) {
  translator_settings.shared_layer_files = 1;
  translator_settings.file_fill_percent = 75;
  for (int i = 0; i < 3000; ++i)
    db_add_line(Point3{0, 0, 0}, Point3{double(i % 10), 1, 0}, 7, 0, static_cast<int16_t>(1 + i % 3), E());
  ASSERT_EQ(export_dtd("C:\\IN\\SH.DXF"), 1);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"SH0.DRW", "SH000.DTD", "SH001.DTD"}));
  EXPECT_EQ(file("SH000.DTD").records.size() + file("SH001.DTD").records.size(), 3000u);
  EXPECT_EQ(file("SH001.DTD").records.back().byte(0), 7);
}

TEST_F(NativeWriter, TooManyLayersFailAndLeaveNothingOfTheRunBehind) {
  frame();
  ASSERT_EQ(export_dtd("C:\\IN\\MANY.DXF"), 1);
  std::string good = read_host("OUT/MANY000.DTD");
  ASSERT_EQ(db_clear(), 1);
  for (int i = 1; i <= 641; ++i) db_add_line(Point3{0, 0, 0}, Point3{1, 1, 0}, 7, 0, static_cast<int16_t>(i), E());
  EXPECT_EQ(export_dtd("C:\\IN\\MANY.DXF"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_BAD_INPUT);
  // The earlier good output stays; nothing of the failed run is left.
  EXPECT_EQ(outputs(), (std::vector<std::string>{"MANY0.DRW", "MANY000.DTD"}));
  EXPECT_EQ(read_host("OUT/MANY000.DTD"), good);
}

TEST_F(NativeWriter, AnOutputThatCannotBeWrittenFailsTheConversion) {
  std::filesystem::create_directories(host("RO"));
  dos_map_drive(3, host("RO"), true);
  std::strcpy(translator_settings.native_dir, "D:\\");
  frame();
  EXPECT_EQ(export_dtd("C:\\IN\\W.DXF"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_CONVERSION_FAILED);
  EXPECT_TRUE(std::filesystem::is_empty(host("RO")));
}

TEST_F(NativeWriter, TwoSourcesWithTheSameNativeNamesDoNotOverwriteEachOther) {
  frame();
  ASSERT_EQ(export_dtd("C:\\IN\\PLANS1.DXF"), 1);
  std::string first = read_host("OUT/PLANS000.DTD");
  db_add_line(Point3{0, 0, 0}, Point3{5, 5, 0}, 7, 0, 1, E());
  EXPECT_EQ(export_dtd("C:\\IN\\PLANS2.DXF"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_CONVERSION_FAILED);
  EXPECT_EQ(failure_status.extra_message_id, MSG_OUTPUT_NAMES_TAKEN_EXTRA);
  EXPECT_EQ(read_host("OUT/PLANS000.DTD"), first);
  EXPECT_EQ(export_dtd("C:\\IN\\plans1.dxf"), 1);  // the same source again replaces its own
  EXPECT_NE(read_host("OUT/PLANS000.DTD"), first);
}

TEST_F(NativeWriter, OriginAndPens) {
  translator_settings.origin_at_zero = 0;
  db_add_line(Point3{5, 6, 0}, Point3{7, 8, 0}, 100, 0, 1, E());
  ASSERT_EQ(export_dtd("C:\\IN\\O.DXF"), 1);
  Record r = file("O000.DTD").records[0];
  EXPECT_EQ(r.word(1), 0);
  EXPECT_EQ(r.word(2), 0);
  EXPECT_EQ(r.byte(0), 100);  // the 2D form keeps pen 100
  ASSERT_EQ(export_dsd("C:\\IN\\O.DXF"), 1);
  Record f = file("O000.DSD").records[0];
  EXPECT_EQ(f.type, 163u);
  EXPECT_EQ(f.byte(7), 11);  // folded into the 16-pen range
}

TEST_F(NativeWriter, InsertsBecomeGroupsOfTheirBlocks) {
  db_add_layer("A", 7, 0, 1);
  block_with("B", [&] { db_add_line(Point3{0, 0, 0}, Point3{1, 0, 0}, 7, 0, 1, B()); });
  db_add_insert("B", Point3{1, 1, 0}, 1, 1, 1, 0, 0, 0, 7, 0, 1, E());
  db_add_insert("B", Point3{2, 2, 0}, 1, 1, 1, 90, 0, 0, 7, 0, 1, E());
  frame();
  ASSERT_EQ(export_dtd("C:\\IN\\G.DXF"), 1);
  DetailFile f = file("G000.DTD");
  ASSERT_EQ(types_of(f), (std::vector<unsigned>{6, 130, 6, 130, 130, 130}));
  EXPECT_EQ(f.records[0].words[0], 0x06050000u);
  EXPECT_EQ(f.records[3].word(1), int32_t(2 * U));
  EXPECT_EQ(f.records[3].word(4), int32_t(3 * U));  // turned by 90 degrees
}

// One table of the conversions' cases, each decoded from the written file.
TEST_F(NativeWriter, ConversionCases) {
  struct Case {
    const char* what;
    bool three_d;
    std::function<void(NativeWriter&)> build;
    std::function<void(const DetailFile&)> check;
  };
  const double s = 1;  // drawing scale with the frame
  auto P = [](double x, double y, double z = 0) { return Point3{x, y, z}; };
  std::vector<Case> cases = {
      {"bulge 1 on the first of three vertices", false,
       [&](NativeWriter& t) { t.polyline({P(1, 1), P(3, 1), P(3, 4)}, {1}, 0, t.E()); },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 170u);
         ASSERT_EQ(r.slots(), 5);
         EXPECT_EQ(r.flag(0), 16 | 8);
         EXPECT_EQ(r.flag(1), 16);
         EXPECT_EQ(r.flag(2), 16);
         EXPECT_EQ(r.flag(3), 80);
         EXPECT_EQ(r.flag(4), 1);
         EXPECT_EQ(r.slot(3, 0), 1800000);
         EXPECT_EQ(r.slot(2, 0), int32_t(2 * U * s));  // the midpoint of P0 and P1
         EXPECT_EQ(r.slot(2, 1), int32_t(U * s));
         EXPECT_EQ(r.slot(3, 1), int32_t(U * s));  // radius
       }},
      {"the same polyline in 3D: one face of three vertices", true,
       [&](NativeWriter& t) { t.polyline({P(1, 1), P(3, 1), P(3, 4)}, {1}, 1, t.E()); },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 163u);
         EXPECT_EQ(r.slots(), 3);
         for (int i = 0; i < 3; ++i) EXPECT_EQ(r.byte(16 + 16 * i + 15), 0);
         // Normal (0, 0, 1), stored x, z, y: 127 + trunc(-n x 127) with n = (0, -1, 0).
         EXPECT_EQ(r.byte(16 + 12), 127);
         EXPECT_EQ(r.byte(16 + 13), 254);
         EXPECT_EQ(r.byte(16 + 14), 127);
       }},
      {"an open 3D polyline is closed by walking back", true,
       [&](NativeWriter& t) { t.polyline({P(0, 0), P(1, 0), P(1, 1)}, {}, 0, t.E()); },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 164u);
         ASSERT_EQ(r.slots(), 4);
         EXPECT_EQ(r.slot(3, 0), int32_t(U));
         EXPECT_EQ(r.slot(3, 2), 0);
         EXPECT_EQ(r.flag(3), 1);
       }},
      {"a circle in an insert scaled 2 by 1 becomes segments", false,
       [&](NativeWriter& t) {
         t.block_with("C", [&] { db_add_arc(P(0, 0), P(0, 0, 1), 0, 1, 1, P(1, 0), 0, 0, 7, 0, 1, t.B()); });
         db_add_insert("C", P(5, 5), 2, 1, 1, 0, 0, 0, 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) { EXPECT_EQ(f.records.back().type, 170u); }},
      {"a circle in a mirrored insert stays a circle", false,
       [&](NativeWriter& t) {
         t.block_with("C", [&] { db_add_arc(P(0, 0), P(0, 0, 1), 0, 1, 1, P(1, 0), 0, 0, 7, 0, 1, t.B()); });
         db_add_insert("C", P(5, 5), -1, 1, 1, 0, 0, 0, 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) {
         ASSERT_EQ(f.records.back().type, 131u);
         EXPECT_EQ(f.records.back().word(5), int32_t(U));
       }},
      {"a circle in a rotated, scaled insert keeps its radius", false,
       [&](NativeWriter& t) {
         t.block_with("C", [&] { db_add_arc(P(0, 0), P(0, 0, 1), 0, 1, 1, P(1, 0), 0, 0, 7, 0, 1, t.B()); });
         db_add_insert("C", P(5, 5), 1.5, 1.5, 1, 90, 0, 0, 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) {
         ASSERT_EQ(f.records.back().type, 131u);
         EXPECT_NEAR(f.records.back().word(5), 1.5 * U, 1);
       }},
      {"a text of blanks writes nothing, one of 100 characters 78", false,
       [&](NativeWriter& t) {
         db_add_text("   ", 0.25, 0.2, 0, P(1, 1), P(2, 1), 0, 7, 0, 1, t.E());
         db_add_text(std::string(100, 'X').c_str(), 0.25, 0.2, 0, P(1, 1), P(2, 1), 0, 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 136u);
         EXPECT_EQ(r.byte(44), 78);
         EXPECT_EQ(r.words.size(), 12u + 20u);
         EXPECT_EQ(r.half(28), 800);  // 0.25 inch
         EXPECT_EQ(r.word(4), int32_t(U + 78 * 640 * 8192));
       }},
      {"a text in an insert scaled 2 is twice as high", false,
       [&](NativeWriter& t) {
         t.block_with("T", [&] { db_add_text("AB", 0.25, 0.2, 0, P(0, 0), P(1, 0), 0, 7, 0, 1, t.B()); });
         db_add_insert("T", P(1, 1), 2, 2, 1, 0, 0, 0, 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) { EXPECT_EQ(f.records.back().half(28), 1600); }},
      {"dimension text 1|2 is written 1!2", false,
       [&](NativeWriter& t) {
         double p[14] = {0, 2, 0, 0, 0, 0, 1, 1, 4, 1, 0, 0, 0, 0};
         db_add_dimension(2, p, 0.18, 0, "1|2", 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 166u);
         ASSERT_EQ(r.words.size(), 244u);
         EXPECT_EQ(r.byte(4), 1);
         EXPECT_EQ(r.byte(5), 1);
         EXPECT_EQ(r.half(6), 0x1123);
         EXPECT_EQ(r.byte(91), 3);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.words[23]), 3), "1!2");
         EXPECT_EQ(r.word(43), int32_t(200u | (1u << 24)));
         EXPECT_EQ(r.words[44], 0x82C80001u);
         EXPECT_EQ(r.half(72), 576);  // 0.18 inch
         EXPECT_EQ(r.half(74), 411);
       }},
      {"an empty dimension text is written []", false,
       [&](NativeWriter& t) {
         double p[14] = {0, 2, 0, 0, 0, 0, 1, 1, 4, 1, 0, 0, 0, 0};
         db_add_dimension(2, p, 0.18, 0, "", 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         EXPECT_EQ(r.byte(91), 2);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.words[23]), 2), "[]");
       }},
      {"a long dimension text of wide characters stays in its field", false,
       [&](NativeWriter& t) {
         double p[14] = {0, 2, 0, 0, 0, 0, 1, 1, 4, 1, 0, 0, 0, 0};
         db_add_dimension(2, p, 0.18, 0, std::string(200, '\xED').c_str(), 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         EXPECT_EQ(r.byte(91), 78);
         EXPECT_EQ(r.byte(92 + 78), 0);
         EXPECT_EQ(r.word(43), int32_t(200u | (1u << 24)));
       }},
      {"an angular dimension with short legs is written", false,
       [&](NativeWriter& t) {
         // Legs p13-p14 along x and p10-p15 along y, 0.1 inch long, meeting at (1, 1).
         double p[14] = {1, 1.1, 0, 0, 0, 0, 1.05, 1, 1.1, 1, 1, 1.05, 1.05, 1.05};
         db_add_dimension(3, p, 0.18, 0, "", 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 166u);
         EXPECT_EQ(r.byte(4), 8);
         EXPECT_EQ(r.word(6), int32_t(U));  // the vertex
         EXPECT_EQ(r.word(7), int32_t(U));
       }},
      {"a clockwise bulge rounds to the nearest degree", false,
       [&](NativeWriter& t) { t.polyline({P(1, 1), P(3, 1)}, {std::tan(-44.6 / 4 * M_PI / 180)}, 0, t.E()); },
       [&](const DetailFile& f) { EXPECT_EQ(f.records.back().slot(3, 0), -450000); }},
      {"a bulge in a mirrored insert bows the other way", false,
       [&](NativeWriter& t) {
         t.block_with("M", [&] { t.polyline({P(0, 0), P(2, 0)}, {std::tan(M_PI / 8)}, 0, t.B()); });
         db_add_insert("M", P(5, 5), -1, 1, 1, 0, 0, 0, 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         EXPECT_EQ(r.slot(3, 0), -900000);
         // Start (5, 5), end (3, 5) clockwise, still bowing down: centre (4, 6).
         EXPECT_NEAR(r.slot(2, 0), 4 * U, 2);
         EXPECT_NEAR(r.slot(2, 1), 6 * U, 2);
       }},
      {"a large open arc in the 3D form is kept", true,
       [&](NativeWriter& t) { db_add_arc(P(5, 5), P(0, 0, 1), 0, 5, 5, P(6, 5), 0, 350, 7, 0, 1, t.E()); },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 164u);
         EXPECT_EQ(r.slots(), 180);
       }},
      {"600 bulged vertices stay within 500 slots with whole arcs", false,
       [&](NativeWriter& t) {
         std::vector<Point3> points;
         std::vector<double> bulges;
         for (int i = 0; i < 600; ++i) {
           points.push_back(P(i % 2 ? 2 : 1, 1 + i * 0.01));
           bulges.push_back(0.3);
         }
         t.polyline(points, bulges, 1, t.E());
       },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 170u);
         ASSERT_LE(r.slots(), 500);
         EXPECT_EQ(r.words.size(), 4u + 4u * r.slots());
         for (int i = 0; i < r.slots(); ++i)
           if (r.flag(i) & 64) {
             ASSERT_GE(i, 3);
             EXPECT_EQ(r.flag(i - 1) & 16, 16);
             EXPECT_EQ(r.flag(i - 2) & 16, 16);
             EXPECT_EQ(r.flag(i - 3) & 16, 16);
           }
         EXPECT_EQ(r.flag(r.slots() - 1) & 1, 1);
       }},
      {"a true arc", false,
       [&](NativeWriter& t) { db_add_arc(P(5, 5), P(0, 0, 1), 0, 1, 1, P(6, 5), 0, 90, 7, 0, 1, t.E()); },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 132u);
         EXPECT_EQ(r.word(1), int32_t(6 * U));
         EXPECT_EQ(r.word(2), int32_t(5 * U));
         EXPECT_NEAR(r.word(3), 5 * U, 1);
         EXPECT_EQ(r.word(4), int32_t(6 * U));
         EXPECT_EQ(r.word(7), 900000);
         EXPECT_EQ(r.word(8), int32_t(U));
       }},
      {"an arc about -z runs from 180 - end to 180 - start", false,
       [&](NativeWriter& t) { db_add_arc(P(5, 5), P(0, 0, -1), 0, 1, 1, P(4, 5), 0, 90, 7, 0, 1, t.E()); },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 132u);
         EXPECT_NEAR(r.word(1), 5 * U, 1);  // from 90 degrees
         EXPECT_EQ(r.word(2), int32_t(6 * U));
         EXPECT_EQ(r.word(3), int32_t(4 * U));  // to 180
       }},
      {"an ellipse becomes a closed polyline", false,
       [&](NativeWriter& t) { db_add_arc(P(5, 5), P(0, 0, 1), 0, 1, 2, P(6, 5), 0, 0, 7, 0, 1, t.E()); },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 170u);
         EXPECT_EQ(r.flag(0) & 8, 0);
         EXPECT_EQ(r.slot(0, 0), int32_t(6 * U));
       }},
      {"a thick polyline becomes one closed outline per side", true,
       [&](NativeWriter& t) {
         db_add_polyline(7, P(0, 0, 1), 2, 0, 7, 0, 1, t.E());
         for (const Point3& p : {P(1, 1), P(2, 1), P(2, 2)}) db_add_vertex(p, 0, 0, t.E());
         db_add_seqend(t.E());
       },
       [&](const DetailFile& f) {
         ASSERT_GE(f.records.size(), 2u);
         Record r = f.records.back();
         ASSERT_EQ(r.type, 164u);
         EXPECT_EQ(r.slots(), 4);
         EXPECT_EQ(r.slot(2, 1), int32_t(2 * U));  // stored z: raised by the thickness
         EXPECT_EQ(f.records[f.records.size() - 2].type, 164u);
       }},
      {"a plain 3 x 3 mesh becomes four faces", true,
       [&](NativeWriter& t) {
         db_add_mesh(0, 3, 3, 0, 0, 0, 0, 7, 0, 1, t.E());
         for (int i = 0; i < 9; ++i) db_add_vertex(P(i / 3, i % 3, 0.5), 0, 0, t.E());
         db_add_seqend(t.E());
       },
       [&](const DetailFile& f) {
         std::vector<unsigned> t = types_of(f);
         EXPECT_EQ(std::count(t.begin(), t.end(), 164u), 4);
       }},
      {"a Bezier patch of ordinary vertices (read back from DXF) is a patch", true,
       [&](NativeWriter& t) {
         db_add_mesh(1, 8, 8, 4, 4, 0, 0, 7, 0, 1, t.E());
         for (int i = 0; i < 16; ++i) db_add_vertex(P(i / 4, i % 4, 1), 0, 0, t.E());
         db_add_seqend(t.E());
       },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 165u);
         EXPECT_EQ(r.slots(), 16);
         EXPECT_EQ(r.slot(5, 1), int32_t(U));  // stored z
       }},
      {"a Bezier patch in the 2D form is drawn by its control net", false,
       [&](NativeWriter& t) {
         db_add_mesh(1, 8, 8, 4, 4, 0, 0, 7, 0, 1, t.E());
         for (int i = 0; i < 16; ++i) db_add_vertex(P(i / 4, i % 4, 1), 0, 1, t.E());
         db_add_seqend(t.E());
       },
       [&](const DetailFile& f) {
         std::vector<unsigned> t = types_of(f);
         EXPECT_EQ(std::count(t.begin(), t.end(), 170u), 9);
       }},
      {"a rotated dimension", false,
       [&](NativeWriter& t) {
         double p[14] = {0, 2, 0, 0, 0, 0, 1, 1, 4, 1, 0, 0, 0, 0};
         db_add_dimension(1, p, 0.18, 0, "", 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 166u);
         EXPECT_EQ(r.word(6), int32_t(3 * U));
         EXPECT_EQ(r.word(7), 0);
         EXPECT_EQ(r.word(8), int32_t(U));
       }},
      {"a radius dimension", false,
       [&](NativeWriter& t) {
         double p[14] = {5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 6, 5, 0, 0};
         db_add_dimension(5, p, 0.18, 0, "R", 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 166u);
         EXPECT_EQ(r.byte(4), 2);
         EXPECT_EQ(r.half(6), 0x2310);
         EXPECT_EQ(r.word(2), int32_t(U));
         EXPECT_EQ(r.word(5), int32_t(U));
         EXPECT_EQ(r.word(6), int32_t(5 * U));
       }},
      {"an ordinate dimension is left out", false,
       [&](NativeWriter& t) {
         double p[14] = {5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 6, 5, 0, 0};
         db_add_dimension(7, p, 0.18, 0, "", 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) { EXPECT_NE(f.records.back().type, 166u); }},
      {"line runs without polylines", false,
       [&](NativeWriter& t) {
         translator_settings.write_polylines = 0;
         t.polyline({P(1, 1), P(3, 1), P(3, 4)}, {1}, 1, t.E());
       },
       [&](const DetailFile& f) {
         translator_settings.write_polylines = 1;
         ASSERT_EQ(f.records.size(), 2u + 3u);  // the frame's two points, three sides
         EXPECT_EQ(f.records.back().word(3), int32_t(U));  // back to the first vertex
         EXPECT_EQ(f.records.back().word(4), int32_t(U));
       }},
      {"a 3D text", true,
       [&](NativeWriter& t) { db_add_text("UP", 0.25, 0.2, 0.1, P(1, 1, 2), P(2, 1, 2), 0, 7, 0, 1, t.E()); },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 136u);
         EXPECT_EQ(r.half(38), 27000);
         EXPECT_EQ(r.half(46), 320);
         EXPECT_EQ(r.word(2), int32_t(2 * U));  // stored x, z, y
         EXPECT_EQ(r.word(3), int32_t(U));
       }},
      {"a thick arc becomes one outline per segment", true,
       [&](NativeWriter& t) { db_add_arc(P(5, 5), P(0, 0, 1), 1, 1, 1, P(6, 5), 0, 90, 7, 0, 1, t.E()); },
       [&](const DetailFile& f) {
         std::vector<unsigned> t = types_of(f);
         long faces = std::count(t.begin(), t.end(), 164u);
         EXPECT_GT(faces, 3);
         EXPECT_EQ(f.records.back().slot(2, 1), int32_t(U));  // stored z: the thickness
       }},
      {"a polyline without its end record ends at the next entity", false,
       [&](NativeWriter& t) {
         db_add_polyline(7, P(0, 0, 1), 0, 0, 7, 0, 1, t.E());
         db_add_vertex(P(1, 1), 0, 0, t.E());
         db_add_vertex(P(2, 1), 0, 0, t.E());
         db_add_line(P(3, 3), P(4, 4), 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) {
         std::vector<unsigned> t = types_of(f);
         ASSERT_EQ(t.size(), 4u);
         EXPECT_EQ(t[2], 170u);
         EXPECT_EQ(t[3], 130u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    native_forget_output_names();
    ASSERT_EQ(db_clear(), 1);
    frame();
    c.build(*this);
    ASSERT_EQ(c.three_d ? export_dsd("C:\\IN\\CASE.DXF") : export_dtd("C:\\IN\\CASE.DXF"), 1);
    ASSERT_DOUBLE_EQ(native_write_summary().drawing_scale, 1.0);
    c.check(file(c.three_d ? "CASE000.DSD" : "CASE000.DTD"));
  }
}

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
