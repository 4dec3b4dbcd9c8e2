// The native writer: drawing databases written as detail files and drawing
// sets, decoded here word by word (the round trips are in
// native_round_trip_test.cpp).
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

// Byte and word offsets are pinned here: the set file is compared with a stored golden copy, the
// detail files with header and record words. The two layers end up in PLANS000 and PLANS001, one
// detail file each.
TEST_F(NativeWriter, NamesHeaderAndTheGoldenDrawingSet) {
  db_add_layer("A", 7, 0, 1);
  db_add_layer("B", 3, 2, 1);
  frame(1);
  // Colour 256 and line type 256 mean "by layer", so the written record must carry layer B's
  // colour 3 and line type 2.
  db_add_line(Point3{1, 1, 0}, Point3{2, 2, 0}, 256, 256, 2, E());
  ASSERT_EQ(export_dtd("C:\\IN\\PLANS.DXF"), 1);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"PLANS0.DRW", "PLANS000.DTD", "PLANS001.DTD"}));
  // Both sides are read as binary because the set file has CR LF line ends, which must match byte
  // for byte.
  std::ifstream golden(std::string(NATIVE_GOLDEN_DIR) + "/PLANS0.DRW", std::ios::binary);
  std::stringstream g;
  g << golden.rdbuf();
  EXPECT_EQ(read_host("OUT/PLANS0.DRW"), g.str());
  DetailFile f = file("PLANS000.DTD");
  // 10 inches on a 19.5 x 15 sheet: scale 1.
  Words header = header_words(750, U, 10000);
  for (int k = 1; k <= 60; ++k) EXPECT_EQ(f.words[k], header[k]) << "header word " << k;
  EXPECT_EQ(f.words[61], 0x06050001u);
  // Word 0 holds the length of the whole file in words, which is why the loop above starts at word
  // 1.
  EXPECT_EQ(f.words[0], f.words.size());
  // Layer 2's line takes the layer's colour and line type.
  DetailFile g2 = file("PLANS001.DTD");
  ASSERT_EQ(types_of(g2), std::vector<unsigned>{130});
  EXPECT_EQ(g2.records[0].words[0], short_head(130, 5, 3, 2));
  // A 2D line keeps its start x, y in words 1 and 2 and its end x, y in words 3 and 4, in units of
  // U per inch at scale 1.
  EXPECT_EQ(g2.records[0].word(1), int32_t(U));
  EXPECT_EQ(g2.records[0].word(4), int32_t(2 * U));
  NativeWriteSummary s = native_write_summary();
  EXPECT_EQ(s.files_written, 2);
  EXPECT_EQ(s.sets_written, 1);
}

// An output name is the source's stem cut to five characters, one digit for the set and two for
// the file, so LONGNAME gives LONGN + 0 + 00 and stays within the eight characters of a DOS name.
// A shorter stem such as AB is not padded.
TEST_F(NativeWriter, ShortAndLongSourceNames) {
  frame();
  ASSERT_EQ(export_dtd("C:\\IN\\AB.DXF"), 1);
  ASSERT_EQ(export_dsd("C:\\IN\\LONGNAME.DXF"), 1);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"AB0.DRW", "AB000.DTD", "LONGN0.DRW", "LONGN000.DSD"}));
}

// One row of the scale fit: two points `width` inches apart, the scale to start from, the factor
// of each step, the sheet code and the scale that must come out.
struct FitCase {
  double width, start, step;
  int sheet;
  double scale;
};

// The fit moves from the start scale by whole steps and keeps the largest scale that still fits.
// With step 10 a width of 100 goes from 1 to 0.1, which gives 10 inches. A width of 19.5 fills the
// sheet exactly and still counts as fitting, so it stays at 1.
TEST_F(NativeWriter, TheScaleFitBringsTheDrawingOntoTheSheet) {
  const FitCase cases[] = {
      {100, 1, 2, 2, 0.125},   // 100 / 19.5 = 5.128: halved three times
      {1, 1, 2, 2, 16},        // small drawings grow: 16 / 19.5 = 0.82
      {100, 1, 10, 2, 0.1},
      {19.5, 1, 2, 2, 1},
      {8.75, 1, 2, 0, 1},
  };
  for (const FitCase& c : cases) {
    // Without clearing, the points of a wider earlier row would stay in the extents and decide the
    // scale of the next one. The repeated name FIT is no obstacle, since the same source may
    // replace its own output.
    ASSERT_EQ(db_clear(), 1);
    translator_settings.start_scale = c.start;
    translator_settings.scale_step = c.step;
    translator_settings.sheet_code = static_cast<int16_t>(c.sheet);
    db_add_point(Point3{0, 0, 0}, 7, 1, E());
    db_add_point(Point3{c.width, 0, 0}, 7, 1, E());
    ASSERT_EQ(export_dtd("C:\\IN\\FIT.DXF"), 1);
    EXPECT_DOUBLE_EQ(native_write_summary().drawing_scale, c.scale) << c.width << " " << c.step;
    DetailFile f = file("FIT000.DTD");
    // Header word 8 grows as the scale shrinks: at scale 0.125 it holds 10000 / 0.125 = 80000,
    // converted to native units.
    EXPECT_EQ(f.words[8], uint32_t(to_native_units(10000 / c.scale))) << c.width;
  }
}

TEST_F(NativeWriter, TheScaleFitEndsForAnyStepAndAnEmptyOrTinyDrawing) {
  // With so small a step, going down from 1e300 one step at a time would take about 691 /
  // 0.0000001, or seven thousand million, steps. The fit has to get there without walking each of
  // them.
  translator_settings.scale_step = 1.0000001;
  auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(export_dtd("C:\\IN\\EMPTY.DXF"), 1);  // empty: extents +-1e300
  // An empty database counts as a successful export, yet it leaves neither a detail file nor a set
  // file.
  EXPECT_TRUE(outputs().empty());
  EXPECT_GT(native_write_summary().drawing_scale, 0);
  ASSERT_EQ(db_clear(), 1);
  db_add_point(Point3{3, 3, 0}, 7, 1, E());  // a drawing of no size
  // A circle of radius 0 on the same spot adds no size either.
  db_add_arc(Point3{3, 3, 0}, Point3{0, 0, 1}, 0, 0, 0, Point3{4, 3, 0}, 10, 20, 7, 0, 1, E());
  ASSERT_EQ(export_dsd("C:\\IN\\TINY.DXF"), 1);
  double scale = native_write_summary().drawing_scale;
  // The fit is expected to work from the coordinate 3, so the scale must lie just under 19.5 / 3 =
  // 6.5. The first check says the drawing still fits, the second that it is within two steps of
  // the largest scale that does.
  EXPECT_LE(3 / 19.5 * scale, 1.0);
  EXPECT_GT(3 / 19.5 * scale * 1.0000001, 1 / 1.0000001);
  // A hang guard, not a speed check: a fit that never ends takes forever.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 60.0);
}

// Without shared files each layer has a detail file of its own, and a new set starts after
// files_per_set files. Five layers at two files per set give sets of 2, 2 and 1, so layer 5 lands
// in S200.DTD.
TEST_F(NativeWriter, LayersAreSpreadOverFilesAndSets) {
  translator_settings.files_per_set = 2;
  for (int i = 1; i <= 5; ++i) {
    db_add_layer(std::to_string(i).c_str(), 7, 0, 1);
    db_add_line(Point3{0, 0, 0}, Point3{double(i), 1, 0}, 7, 0, static_cast<int16_t>(i), E());
  }
  ASSERT_EQ(export_dtd("C:\\IN\\S.DXF"), 1);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"S0.DRW", "S000.DTD", "S001.DTD", "S1.DRW", "S100.DTD",
                                                 "S101.DTD", "S2.DRW", "S200.DTD"}));
  // There is no frame here to hold the scale at 1, so the expected end x of 5 inches is multiplied
  // by the scale the run reports.
  EXPECT_EQ(file("S200.DTD").records[0].word(3), int32_t(5 * U * native_write_summary().drawing_scale));
  // The same layers in shared files: one detail file.
  ASSERT_EQ(db_clear(), 1);
  // With shared files the three layers go together into one detail file as long as it has room.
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

// A line takes 5 words, so 3000 lines need 15000 words and cannot fit under the limit of 12150.
// The rest of the layer must go on in F001, with the total count showing that no record was
// dropped or written twice at the change.
TEST_F(NativeWriter, AFullFileContinuesInTheNextOne) {
  translator_settings.file_fill_percent = 75;  // 12150 words: 2416 lines
  for (int i = 0; i < 3000; ++i) db_add_line(Point3{0, 0, 0}, Point3{double(i % 10), 1, 0}, 7, 0, 1, E());
  ASSERT_EQ(export_dtd("C:\\IN\\F.DXF"), 1);
  DetailFile a = file("F000.DTD"), b = file("F001.DTD");
  EXPECT_LE(a.words[0], 12150u);
  EXPECT_EQ(a.records.size() + b.records.size(), 3000u);
  std::string drw = read_host("OUT/F0.DRW");
  // Calling rfind with position 0 tests for a prefix: the set file must open with this block and a
  // file count of 2.
  EXPECT_EQ(drw.rfind("Block : 12 : 1 : Drawing Files\r\n 2 : # Files\r\n", 0), 0u);
  EXPECT_NE(drw.find("F001\r\n.DTD : Ext\r\n"), std::string::npos);
}

// The lines take turns on layers 1, 2 and 3 while sharing one file. When it is full, all three
// layers must move to the same next file; if each moved alone, more than two detail files would
// appear.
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

// A run that fails must not touch what an earlier run wrote, even under the same names. The first
// export of MANY succeeds and its bytes are kept for comparison; the second puts 641 lines on 641
// layers, is refused as bad input and must leave the folder as it was.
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
  // Drive number 3 is D:, mapped read-only here so that creating an output fails. The fixture's
  // release_drives unmaps the same number, so a test that maps another drive must release it too.
  dos_map_drive(3, host("RO"), true);
  std::strcpy(translator_settings.native_dir, "D:\\");
  frame();
  EXPECT_EQ(export_dtd("C:\\IN\\W.DXF"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_CONVERSION_FAILED);
  // The check looks at the host directory itself, so a partly written or temporary file would also
  // be noticed.
  EXPECT_TRUE(std::filesystem::is_empty(host("RO")));
}

// PLANS1 and PLANS2 are both cut to PLANS and would claim the same files. The second source is
// refused and the first one's output stays unchanged, while a repeated export of the first source
// may replace its own files.
TEST_F(NativeWriter, TwoSourcesWithTheSameNativeNamesDoNotOverwriteEachOther) {
  frame();
  ASSERT_EQ(export_dtd("C:\\IN\\PLANS1.DXF"), 1);
  std::string first = read_host("OUT/PLANS000.DTD");
  // The added line makes the next output differ from the first, so the comparisons below can tell
  // a replaced file from an untouched one.
  db_add_line(Point3{0, 0, 0}, Point3{5, 5, 0}, 7, 0, 1, E());
  EXPECT_EQ(export_dtd("C:\\IN\\PLANS2.DXF"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_CONVERSION_FAILED);
  EXPECT_EQ(failure_status.extra_message_id, MSG_OUTPUT_NAMES_TAKEN_EXTRA);
  EXPECT_EQ(read_host("OUT/PLANS000.DTD"), first);
  // The source name is compared without regard to case, so this counts as PLANS1.DXF again.
  EXPECT_EQ(export_dtd("C:\\IN\\plans1.dxf"), 1);  // the same source again replaces its own
  EXPECT_NE(read_host("OUT/PLANS000.DTD"), first);
}

TEST_F(NativeWriter, OriginAndPens) {
  // With this setting at 0 the lowest corner of the drawing is moved to the origin: the line's
  // start (5, 6) must be written as (0, 0).
  translator_settings.origin_at_zero = 0;
  db_add_line(Point3{5, 6, 0}, Point3{7, 8, 0}, 100, 0, 1, E());
  ASSERT_EQ(export_dtd("C:\\IN\\O.DXF"), 1);
  Record r = file("O000.DTD").records[0];
  EXPECT_EQ(r.word(1), 0);
  EXPECT_EQ(r.word(2), 0);
  EXPECT_EQ(r.byte(0), 100);  // the 2D form keeps pen 100
  ASSERT_EQ(export_dsd("C:\\IN\\O.DXF"), 1);
  // The same line in the 3D form is a record of type 163, which keeps its pen in byte 7 instead of
  // byte 0.
  Record f = file("O000.DSD").records[0];
  EXPECT_EQ(f.type, 163u);
  EXPECT_EQ(f.byte(7), 11);  // folded into the 16-pen range
}

// Each insert is written as a record of type 6 followed by the block's entities, already placed,
// scaled and turned. Two inserts of a one-line block therefore give 6, 130 twice, and the frame's
// two points follow as two more records of type 130.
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
  // The second insert stands at (2, 2) and is turned by 90 degrees, so the block's line from (0,
  // 0) to (1, 0) runs from (2, 2) to (2, 3).
  EXPECT_EQ(f.records[3].word(1), int32_t(2 * U));
  EXPECT_EQ(f.records[3].word(4), int32_t(3 * U));  // turned by 90 degrees
}

// One table of the conversions' cases, each decoded from the written file.
TEST_F(NativeWriter, ConversionCases) {
  // One row of the table: `what` labels a failure, `three_d` chooses between the DSD and the DTD
  // export, `build` adds entities after the frame, and `check` receives the decoded file. Since
  // the frame comes first, the converted entity is normally the last record.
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
         // An arc takes four slots and a plain vertex one, so the bulged side and the last vertex
         // make five. Slot 2 holds the centre, slot 3 the sweep and radius, marked by 64 + 16 =
         // 80. Bit 8 on slot 0 marks an open polyline and bit 1 the last slot.
         ASSERT_EQ(r.slots(), 5);
         EXPECT_EQ(r.flag(0), 16 | 8);
         EXPECT_EQ(r.flag(1), 16);
         EXPECT_EQ(r.flag(2), 16);
         EXPECT_EQ(r.flag(3), 80);
         EXPECT_EQ(r.flag(4), 1);
         // A bulge is the tangent of a quarter of the sweep, so bulge 1 gives 4 x 45 = 180
         // degrees, stored in ten-thousandths of a degree.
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
         // After a head of 16 bytes each slot takes 16 more: three coordinates, three bytes of
         // normal and the flag in byte 15.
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
         // The three vertices become P0, P1, P2, P1, so the outline returns along its own path and
         // draws no side straight from P2 to P0. Slot 3 is therefore (1, 0), with y in the third
         // place.
         ASSERT_EQ(r.slots(), 4);
         EXPECT_EQ(r.slot(3, 0), int32_t(U));
         EXPECT_EQ(r.slot(3, 2), 0);
         EXPECT_EQ(r.flag(3), 1);
       }},
      {"a circle in an insert scaled 2 by 1 becomes segments", false,
       [&](NativeWriter& t) {
         // The unit circle turns into an ellipse at 2 by 1, and the circle record has only one
         // radius, so the shape must become a polyline.
         t.block_with("C", [&] { db_add_arc(P(0, 0), P(0, 0, 1), 0, 1, 1, P(1, 0), 0, 0, 7, 0, 1, t.B()); });
         db_add_insert("C", P(5, 5), 2, 1, 1, 0, 0, 0, 7, 0, 1, t.E());
       },
       [&](const DetailFile& f) { EXPECT_EQ(f.records.back().type, 170u); }},
      {"a circle in a mirrored insert stays a circle", false,
       [&](NativeWriter& t) {
         // Scales of -1 and 1 have the same size, so the mirrored shape is still round and its
         // radius must come out positive.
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
         // Turning by 90 degrees goes through sine and cosine, so the radius may be off by one
         // unit from rounding.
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
         // Text is cut to 78 characters, which fill 19.5 words and are rounded up to 20 behind the
         // 12 fixed words.
         EXPECT_EQ(r.words.size(), 12u + 20u);
         EXPECT_EQ(r.half(28), 800);  // 0.25 inch
         // The end of the text is its start at 1 inch plus 78 characters of width 640. That is 0.2
         // inch in the measure that makes the height of 0.25 inch 800, or 3200 to the inch.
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
         // The fourteen numbers are the x, y pairs of p10 to p16. Here p10 is (0, 2), p13 is (1,
         // 1) and p14 is (4, 1).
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
         // Byte 91 is the length of the text, which starts at byte 92, the first byte of word 23.
         EXPECT_EQ(r.byte(91), 3);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.words[23]), 3), "1!2");
         // Word 43 starts at byte 172, right behind the 80-byte text field, so a text that ran
         // over its field would change it.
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
         // The 200 characters are cut to 78 and the next byte must be zero, which keeps the
         // terminator inside the 80-byte field.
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
         // The vertex is none of the given points. It has to be found by extending both legs until
         // they meet at (1, 1).
         EXPECT_EQ(r.word(6), int32_t(U));  // the vertex
         EXPECT_EQ(r.word(7), int32_t(U));
       }},
      {"a clockwise bulge rounds to the nearest degree", false,
       [&](NativeWriter& t) { t.polyline({P(1, 1), P(3, 1)}, {std::tan(-44.6 / 4 * M_PI / 180)}, 0, t.E()); },
       [&](const DetailFile& f) { EXPECT_EQ(f.records.back().slot(3, 0), -450000); }},
      {"a bulge in a mirrored insert bows the other way", false,
       [&](NativeWriter& t) {
         // The bulge tan(22.5 degrees) is a quarter circle. Mirroring reverses the sense of
         // rotation, so the sweep must change from 90 to -90 degrees.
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
         // The count matches 91 points walked out and 89 walked back, the rule of the open 3D
         // polyline above.
         EXPECT_EQ(r.slots(), 180);
       }},
      {"600 bulged vertices stay within 500 slots with whole arcs", false,
       [&](NativeWriter& t) {
         std::vector<Point3> points;
         std::vector<double> bulges;
         for (int i = 0; i < 600; ++i) {
           // The zigzag between x = 1 and x = 2 gives 600 bulged sides. At four slots for an arc
           // they cannot all fit into 500, so the writer has to reduce them without cutting an arc
           // in half.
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
         // Bit 64 marks the closing slot of an arc. The three slots before it must carry bit 16,
         // otherwise part of the arc's group was lost when the polyline was shortened.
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
         // The end is computed with the cosine of 90 degrees, which is not exactly zero in
         // floating point, so one unit of difference is allowed.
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
         // Seen from -z the x axis is reversed and an angle a becomes 180 - a. The arc from 0 to
         // 90 thus runs from 90 to 180, starting at (5, 6) and ending at (4, 5).
         EXPECT_NEAR(r.word(1), 5 * U, 1);  // from 90 degrees
         EXPECT_EQ(r.word(2), int32_t(6 * U));
         EXPECT_EQ(r.word(3), int32_t(4 * U));  // to 180
       }},
      {"an ellipse becomes a closed polyline", false,
       [&](NativeWriter& t) { db_add_arc(P(5, 5), P(0, 0, 1), 0, 1, 2, P(6, 5), 0, 0, 7, 0, 1, t.E()); },
       [&](const DetailFile& f) {
         Record r = f.records.back();
         ASSERT_EQ(r.type, 170u);
         // Bit 8 marks an open polyline, so it must be clear here.
         EXPECT_EQ(r.flag(0) & 8, 0);
         EXPECT_EQ(r.slot(0, 0), int32_t(6 * U));
       }},
      {"a thick polyline becomes one closed outline per side", true,
       [&](NativeWriter& t) {
         // The third argument is the thickness of 2. The open polyline has two sides, and each
         // must give its own outline of four corners: two at the base and two raised.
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
         // Three by three vertices span 2 x 2 = 4 cells, each written as a face.
         EXPECT_EQ(std::count(t.begin(), t.end(), 164u), 4);
       }},
      {"a Bezier patch of ordinary vertices (read back from DXF) is a patch", true,
       [&](NativeWriter& t) {
         db_add_mesh(1, 8, 8, 4, 4, 0, 0, 7, 0, 1, t.E());
         // The vertices carry flag 0, not the 1 used in the 2D case below, so the patch must be
         // recognised by the mesh record alone.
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
         // Four by four control points span 3 x 3 = 9 cells, each drawn as a polyline.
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
         // Words 6 and 7 are the step from p13 to p14, (4 - 1, 1 - 1). Word 8 is the height of the
         // dimension line above p13, 2 - 1.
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
         // The distance from p10 (5, 5) to p15 (6, 5) is the radius of 1 inch, while word 6 holds
         // the x of p10.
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
         // The setting is put back before the first ASSERT, because a failing one returns from
         // this lambda only and the remaining cases would then run without polylines.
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
         // The text's thickness of 0.1 inch uses the same measure as its height, 3200 to the inch.
         EXPECT_EQ(r.half(46), 320);
         EXPECT_EQ(r.word(2), int32_t(2 * U));  // stored x, z, y
         EXPECT_EQ(r.word(3), int32_t(U));
       }},
      {"a thick arc becomes one outline per segment", true,
       [&](NativeWriter& t) { db_add_arc(P(5, 5), P(0, 0, 1), 1, 1, 1, P(6, 5), 0, 90, 7, 0, 1, t.E()); },
       [&](const DetailFile& f) {
         std::vector<unsigned> t = types_of(f);
         long faces = std::count(t.begin(), t.end(), 164u);
         // The exact number of segments is left open; the arc must only be divided into more than
         // three.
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
         // The frame's two points, the polyline and the line make four records. The line must
         // neither be swallowed by the unfinished polyline nor cause it to be dropped.
         ASSERT_EQ(t.size(), 4u);
         EXPECT_EQ(t[2], 170u);
         EXPECT_EQ(t[3], 130u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    native_forget_output_names();
    ASSERT_EQ(db_clear(), 1);
    // The frame goes in before the case's own entities, which makes them the last records and
    // gives every case the same extents to start from.
    frame();
    c.build(*this);
    ASSERT_EQ(c.three_d ? export_dsd("C:\\IN\\CASE.DXF") : export_dtd("C:\\IN\\CASE.DXF"), 1);
    // The expected coordinates are written as inches times U, so at any other scale the checks
    // below would fail for the wrong reason.
    ASSERT_DOUBLE_EQ(native_write_summary().drawing_scale, 1.0);
    c.check(file(c.three_d ? "CASE000.DSD" : "CASE000.DTD"));
  }
}

}  // namespace
