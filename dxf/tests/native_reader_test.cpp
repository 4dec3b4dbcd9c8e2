// The native reader against detail files and drawing sets laid out word by
// word by the test builder; the DXF it feeds is judged by ezdxf.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "dxf/tests/db_dump.h"
#include "dxf/io/dxf_reader.h"
#include "dxf/io/dxf_writer.h"
#include "dxf/tests/native_builder.h"
#include "dxf/native/native_reader.h"
#include "dxf/tests/native_world.h"
#include "dxf/native/native_writer.h"

namespace {

using namespace native_test;

// Holds only at a file scale of 26214400 native units per inch, which a default DetailBuilder
// gives: 4 * Q then reads back as 1.0. Tests that set their own scale use 26214400 directly.
constexpr int32_t Q = 26214400 / 4;  // a quarter inch

// The three dump helpers return copies of the global drawing_db as the latest load left it. A
// result to be compared across loads must be taken before the next one.
class NativeReader : public NativeWorld {
 protected:
  std::vector<DumpRecord> blocks() { return dump_list(drawing_db.block_list); }
  std::vector<DumpRecord> entities() { return dump_list(drawing_db.entity_list); }
  std::vector<DumpRecord> layers() { return dump_list(drawing_db.layer_list); }
  // Saves through the host path and reads back through the DOS path of the same folder. The
  // extension picks the form: .DTD is read as 2D, .DSD as 3D. The default name is overwritten on
  // each call, which the loops below rely on.
  int16_t load(const DetailBuilder& b, const std::string& name = "A.DTD") {
    b.save(host("IN/" + name));
    return load_detail_file(("C:\\IN\\" + name).c_str());
  }
};

// Every record kind of the 2D form, in one group.
DetailBuilder every_2d_record() {
  // The order of the records matters: tests index the dumped block by position, and the first line
  // supplies the block's base point (0.25, 0.5).
  DetailBuilder b;
  b.add(line_record(Q, 2 * Q, 3 * Q, 4 * Q, 3, 2));
  b.add(circle_record(4 * Q, 4 * Q, Q, 5));
  // Start, end, centre, sweep, radius, pen. Sweeps are in ten-thousandths of a degree, so 900000
  // is 90 degrees, while text angles further down are in hundredths.
  b.add(arc_record(4 * Q, 0, 0, 4 * Q, 0, 0, 900000, 4 * Q, 6));
  b.add(sized_text_record(0, 0, 8 * Q, 0, 2, 0, "SIZED", 2));
  int32_t start[3] = {Q, Q, 0}, end[3] = {5 * Q, Q, 0};
  b.add(text_record(start, end, 400, 300, 0, "[]~", false));
  b.add(slots_record(170, {{0, 0, 0, 0}, {4 * Q, 0, 0, 0}, {4 * Q, 4 * Q, 0, VERTEX_LAST}}, 4, 3));
  return b;
}

TEST_F(NativeReader, EveryRecordOfThe2DFormBecomesItsDatabaseRecord) {
  ASSERT_EQ(load(every_2d_record()), 1);
  EXPECT_EQ(is_2d_form, 1);
  auto b = blocks();
  // A circle has no kind of its own here: it becomes a DB_ARC whose two angles are equal. A
  // polyline spreads over several records, its head, one per vertex and a closing DB_SEQEND.
  std::vector<int> want = {DB_BLOCK, DB_LINE, DB_ARC, DB_ARC, DB_TEXT, DB_TEXT, DB_POLYLINE,
                           DB_VERTEX, DB_VERTEX, DB_VERTEX, DB_SEQEND, DB_END_BLOCK};
  ASSERT_EQ(types_in(b), want);
  EXPECT_EQ(b[0].text, "1");
  // The group's base is the first point of its first record, the insert there too.
  EXPECT_DOUBLE_EQ(b[0].numbers[0], 0.25);
  EXPECT_DOUBLE_EQ(b[0].numbers[1], 0.5);
  auto e = entities();
  ASSERT_EQ(types_in(e), std::vector<int>{DB_INSERT});
  EXPECT_EQ(e[0].text, "1");
  EXPECT_DOUBLE_EQ(e[0].numbers[0], 0.25);
  // Line: ends, pen 3, line type 2, layer 1.
  EXPECT_EQ(b[1].numbers, (std::vector<double>{0.25, 0.5, 0, 0.75, 1, 0, 3, 2, 1}));
  // Circle: centre (1, 1), radius 0.25, equal angles.
  EXPECT_DOUBLE_EQ(b[2].numbers[0], 1);
  EXPECT_DOUBLE_EQ(b[2].numbers[9], 0.25);
  EXPECT_EQ(b[2].numbers[11], b[2].numbers[12]);
  // Arc from (1, 0) to (0, 1) about the origin: 0 to 90 degrees.
  EXPECT_DOUBLE_EQ(b[3].numbers[11], 0);
  EXPECT_NEAR(b[3].numbers[12], 90, 1e-9);
  // Sized text, code 2: 0.125 high, 0.125 x 0.714285714 wide, horizontal.
  EXPECT_EQ(b[4].text, "SIZED");
  EXPECT_NEAR(b[4].numbers[0], 0.125, 1e-7);
  EXPECT_NEAR(b[4].numbers[1], 0.125 * 0.714285714, 1e-7);
  EXPECT_DOUBLE_EQ(b[4].numbers[6], 2.0);  // end x from word 3
  // Text: markers decoded, sizes from codes x 8192.
  EXPECT_EQ(b[5].text, "ZBHACKq\xF8");
  // 8192 / 26214400 is 1 / 3200, so code 400 is 0.125 inch and code 300 is 0.09375.
  EXPECT_DOUBLE_EQ(b[5].numbers[0], 400 * 8192 / 26214400.0);
  EXPECT_DOUBLE_EQ(b[5].numbers[1], 300 * 8192 / 26214400.0);
  // Polyline: closed (a last flag and no open flag), pen 4, line type 3.
  EXPECT_EQ(b[6].numbers[2], 3);   // plain count
  EXPECT_EQ(b[6].numbers[12], 4);  // pen
  EXPECT_EQ(b[6].numbers[13], 3);  // line type
  EXPECT_EQ(b[6].numbers[15], 1);  // closed
  auto l = layers();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].text, "1");
  // Layer number first, then its pen, with visibility last. A single detail file gives one visible
  // layer with pen 7.
  EXPECT_EQ(l[0].numbers, (std::vector<double>{1, 7, 0, 1}));
}

TEST_F(NativeReader, The3DFormSwapsItsStoredCoordinates) {
  DetailBuilder b;
  // Stored x, z, y: the face lies at height z = 1 over y = 0.25 .. 0.5.
  b.add(slots_record(164, {{0, 4 * Q, Q, 0}, {Q, 4 * Q, Q, 0}, {Q, 4 * Q, 2 * Q, 0}, {0, 4 * Q, 2 * Q, 1}}, 9,
                     0, 0x00007F7F));
  // Both slots hold 0x7F in their last word and both still become vertices, so that word does not
  // end a 163 record the way a flagged slot ends a face.
  b.add(slots_record(163, {{0, 0, 0, 0x7F}, {Q, Q, 2 * Q, 0x7F}}, 3));
  int32_t start[3] = {Q, 2 * Q, 3 * Q}, end[3] = {2 * Q, 2 * Q, 3 * Q};
  b.add(text_record(start, end, 400, 300, 0, "UP", true, 100));
  ASSERT_EQ(load(b, "F.DSD"), 1);
  EXPECT_EQ(is_2d_form, 0);
  auto r = blocks();
  ASSERT_EQ(types_in(r), (std::vector<int>{DB_BLOCK, DB_POLYLINE, DB_VERTEX, DB_VERTEX, DB_VERTEX, DB_VERTEX,
                                          DB_SEQEND, DB_POLYLINE, DB_VERTEX, DB_VERTEX, DB_SEQEND, DB_TEXT,
                                          DB_END_BLOCK}));
  // The first slot is stored as (0, 4 * Q, Q), that is x 0, z 1, y 0.25, and comes out as (0,
  // 0.25, 1). Without the swap in the base, the block would be shifted against its own contents.
  EXPECT_EQ(r[0].numbers, (std::vector<double>{0, 0.25, 1, 256, 0, 1}));  // base swapped too
  EXPECT_EQ(r[3].numbers, (std::vector<double>{0.25, 0.25, 1, 0, 0}));
  EXPECT_EQ(r[15 - 6].numbers[0], 0.25);
  // The second vertex of the 163 record: stored (Q, Q, 2 * Q) gives x 0.25, y 0.5 from the third
  // word and z 0.25 from the second.
  EXPECT_EQ(r[9].numbers, (std::vector<double>{0.25, 0.5, 0.25, 0, 0}));
  EXPECT_EQ(r[1].numbers[15], 1);  // faces are closed
  // Text start (x, word 3, word 2), third size from its code.
  EXPECT_DOUBLE_EQ(r[11].numbers[3], 0.25);
  EXPECT_DOUBLE_EQ(r[11].numbers[4], 0.75);
  EXPECT_DOUBLE_EQ(r[11].numbers[5], 0.5);
  // Code 100 / 3200 gives 0.03125 inch, the same rule as for height and width.
  EXPECT_DOUBLE_EQ(r[11].numbers[2], 100 * 8192 / 26214400.0);
}

TEST_F(NativeReader, AFaceRecordStopsAtTheFirstFlaggedSlot) {
  DetailBuilder b;
  // The record is long enough for three slots, but the flag on the second ends the face, so the
  // third is dropped.
  b.add(slots_record(164, {{0, 0, 0, 0}, {Q, 0, 0, 1}, {Q, 0, Q, 0}}, 1));
  ASSERT_EQ(load(b, "F.DSD"), 1);
  auto r = blocks();
  EXPECT_EQ(r[1].numbers[2], 2);  // two vertices
}

// One header variant and the scale it must lead to. The first three fields go to the DetailBuilder
// constructor as they are.
struct ScaleCase {
  int32_t version;
  double stored;
  // Counts only for versions below 600 or when the stored double is exactly 0. A negative double
  // does not fall back to it.
  int32_t word8;
  double scale;  // native units per drawing inch
};

TEST_F(NativeReader, TheFileScaleFollowsTheVersionRule) {
  // The rows around 600 pin the boundary: 600 already uses the double, 599 does not. Row two also
  // has a usable word 8, which shows that -5 leads to 1.0 and not to 13107200.
  const ScaleCase cases[] = {
      {750, 26214400.0 * 0.5, 0, 13107200},  // the stored double
      {600, -5, 20000, 1.0},                 // a double not above 0 counts as 1
      {750, 0, 20000, 13107200},             // no double: from word 8
      {599, 52428800, 20000, 13107200},      // an old version ignores the double
      {500, 0, 0, 1.0},                      // word 8 not above 0
      {500, 0, -7, 1.0},
  };
  for (const ScaleCase& c : cases) {
    DetailBuilder b(c.version, c.stored, c.word8);
    b.add(line_record(26214400, 0, 0, 0));
    ASSERT_EQ(load(b), 1) << c.version;
    EXPECT_DOUBLE_EQ(native_file_scale(), c.scale) << c.version << " " << c.stored << " " << c.word8;
    // Stored coordinates are divided by the scale: 26214400 / 13107200 gives 2 inches, while a
    // scale of 1 leaves the raw number.
    EXPECT_DOUBLE_EQ(blocks()[1].numbers[0], 26214400 / c.scale);
  }
}

TEST_F(NativeReader, GroupsBecomeNumberedBlocksWithInserts) {
  // Must be set before the load, because the reader writes it into the z of the records it
  // creates. The 2D line record built here gives only x and y.
  translator_settings.elevation = 2.5;
  DetailBuilder b;
  b.add(line_record(Q, Q, 0, 0));
  // An empty group uses up no number either, which is why the arc's block below is "2" and not
  // "3".
  b.add(group_record());  // directly followed by another group: no block
  b.add(group_record());
  b.add(arc_record(Q, 0, 0, Q, 0, 0, 900000, Q));
  b.add(group_record());
  // Its line lands after the arc in block 2, so no third block and no third insert appear.
  b.add(dimension_record(line_record(0, 0, Q, 0)));  // only a dimension: joins block 2
  ASSERT_EQ(load(b), 1);
  auto r = blocks();
  ASSERT_EQ(types_in(r), (std::vector<int>{DB_BLOCK, DB_LINE, DB_END_BLOCK, DB_BLOCK, DB_ARC, DB_LINE,
                                          DB_END_BLOCK}));
  EXPECT_EQ(r[0].text, "1");
  EXPECT_EQ(r[3].text, "2");
  // The arc starts at x = 0.25, so a base taken from its start point would show here as 0.25
  // instead of 0.
  EXPECT_EQ(r[3].numbers[0], 0);  // an arc's base is its centre
  EXPECT_EQ(r[3].numbers[2], 2.5);
  EXPECT_EQ(r[1].numbers[2], 2.5);  // lines take the elevation
  auto e = entities();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1].text, "2");
}

// Dimension graphics normally join the block before them. With no earlier block to join, the
// reader has to open one, or the line would have no place to go.
TEST_F(NativeReader, AFirstGroupOfDimensionsOnlyStillGetsABlock) {
  DetailBuilder b;
  int32_t points[8] = {3 * Q, Q, 0, 0, 0, 0, 0, 0};
  b.add(dimension_record(line_record(Q, 0, 2 * Q, 0), 0, 1, 0x1123, points));
  // The second argument, 1 here and 0 above, marks the dimension as the translator's own. Its line
  // out to 9 * Q must be missing from the dump, so block 1 holds a single DB_LINE.
  b.add(dimension_record(line_record(0, 0, 9 * Q, 0), 1));  // made by the translator: no graphics
  b.add(group_record());
  b.add(circle_record(0, 0, Q));
  ASSERT_EQ(load(b), 1);
  auto r = blocks();
  ASSERT_EQ(types_in(r), (std::vector<int>{DB_BLOCK, DB_LINE, DB_END_BLOCK, DB_BLOCK, DB_ARC, DB_END_BLOCK}));
  EXPECT_EQ(entities().size(), 2u);
  // Writes out the database just loaded, so it has to follow the load. The source name gives the
  // output name, OUT/A.DXF.
  ASSERT_EQ(export_dxf("C:\\IN\\A.DTD"), 1);
  std::string report = ezdxf_report(host("OUT/A.DXF"));
  // With position 0, rfind can match only at the very start, so this tests that the report begins
  // with "errors 0".
  EXPECT_EQ(report.rfind("errors 0\n", 0), 0u) << report;
  EXPECT_NE(report.find("LINE 1 0.25000 0.00000 0.00000 0.50000 0.00000 0.00000"), std::string::npos) << report;
}

TEST_F(NativeReader, TextsInsideDimensionsRunAlongTheirAngle) {
  DetailBuilder b;
  // The stored end point (0, 0) is deliberately useless: the end must come from the angle. 9000 is
  // 90 degrees, so from (0.25, 0.25) one inch along it ends at (0.25, 1.25).
  int32_t start[3] = {Q, Q, 0}, end[3] = {0, 0, 0};
  b.add(dimension_record(text_record(start, end, 400, 300, 9000, "12", false)));
  ASSERT_EQ(load(b), 1);
  auto r = blocks();
  ASSERT_EQ(r[1].type, DB_TEXT);
  EXPECT_NEAR(r[1].numbers[6], 0.25, 1e-9);  // one inch straight up
  EXPECT_NEAR(r[1].numbers[7], 1.25, 1e-9);
}

TEST_F(NativeReader, PolylineSlotsArcsAndFullCircles) {
  DetailBuilder b;
  // A polyline without slots leaves no record at all: the dump below goes from DB_BLOCK straight
  // to the point of the next one.
  b.add(slots_record(170, {}));
  // A lone slot cannot make a polyline, so it becomes a DB_POINT with its pen, 5, and layer.
  b.add(slots_record(170, {{Q, 2 * Q, 0, VERTEX_LAST}}, 5));
  // S = (1, 0) full circle about Q = (0, 0); then a 90-degree clockwise arc.
  b.add(slots_record(170, {{4 * Q, 0, 0, VERTEX_ARC | VERTEX_OPEN},
                           {4 * Q, 0, 0, VERTEX_ARC},
                           {0, 0, 0, VERTEX_ARC},
                           {NATIVE_FULL_CIRCLE, 4 * Q, 0, VERTEX_ARC | VERTEX_ANGLE},
                           {4 * Q, 0, 0, VERTEX_ARC | VERTEX_SKIP},
                           {4 * Q, 0, 0, VERTEX_ARC},
                           {0, -4 * Q, 0, VERTEX_ARC},
                           {0, 0, 0, VERTEX_ARC},
                           {-900000, 4 * Q, 0, VERTEX_ARC | VERTEX_ANGLE | VERTEX_LAST},
                           {9 * Q, 9 * Q, 0, 0}}));
  ASSERT_EQ(load(b), 1);
  auto r = blocks();
  // An arc takes four slots: start, end, centre, then angle with radius. The full circle becomes
  // two half circles of two vertices each, the quarter arc adds two more, and the slot after
  // VERTEX_LAST is ignored: six vertices in all.
  ASSERT_EQ(types_in(r), (std::vector<int>{DB_BLOCK, DB_POINT, DB_POLYLINE, DB_VERTEX, DB_VERTEX, DB_VERTEX,
                                          DB_VERTEX, DB_VERTEX, DB_VERTEX, DB_SEQEND, DB_END_BLOCK}));
  EXPECT_EQ(r[1].numbers, (std::vector<double>{0.25, 0.5, 0, 5, 1}));
  // VERTEX_OPEN on the first slot decides this. The three-slot polyline in every_2d_record has no
  // such flag and comes out closed.
  EXPECT_EQ(r[2].numbers[15], 0);  // open
  // The index counts from the start of the dump, so the first vertex is number 3.
  auto vertex = [&](int i) { return r[i].numbers; };
  // A bulge is the tangent of a quarter of the sweep. For 360 degrees that would be tan 90, which
  // has no finite value, whereas each half circle gives tan 45 = 1.
  EXPECT_EQ(vertex(3), (std::vector<double>{1, 0, 0, 1, 0}));
  EXPECT_EQ(vertex(4), (std::vector<double>{-1, 0, 0, 0, 0}));
  EXPECT_EQ(vertex(5), (std::vector<double>{-1, 0, 0, 1, 0}));
  EXPECT_EQ(vertex(6), (std::vector<double>{1, 0, 0, 0, 0}));
  // Here the sweep is -90, so the bulge is tan(-22.5 degrees), about -0.41421. The reader's pi of
  // 3.1415926 is repeated because the full value would differ by about 8e-9, far beyond the
  // tolerance.
  EXPECT_NEAR(vertex(7)[3], std::tan(-90 * 3.1415926 / 180 / 4), 1e-12);
  EXPECT_EQ(vertex(8), (std::vector<double>{0, -1, 0, 0, 0}));
}

TEST_F(NativeReader, AClockwiseArcRunsCounterClockwiseInTheDatabase) {
  DetailBuilder b;
  // From A = (0, 1) clockwise to B = (1, 0): the database arc runs 0 .. 90.
  b.add(arc_record(0, 4 * Q, 4 * Q, 0, 0, 0, -900000, 4 * Q));
  // The reader has to exchange the ends. Kept in stored order the angles would be 90 to 0, which
  // read counter-clockwise is the other 270 degrees of the circle.
  ASSERT_EQ(load(b), 1);
  auto r = blocks();
  EXPECT_DOUBLE_EQ(r[1].numbers[11], 0);
  EXPECT_NEAR(r[1].numbers[12], 90, 1e-9);
}

TEST_F(NativeReader, SizedTextCodesAndDirections) {
  struct Case {
    unsigned code, direction;
    double height;
    bool vertical;
  } cases[] = {{1, 0, 0.0625, false}, {9, 2, 0.9375, true}, {10, 4, 0.21875, true},
               {11, 1, 0.40625, false}, {0, 3, 0.25, false}, {15, 0, 0.25, false}};
  for (const Case& c : cases) {
    DetailBuilder b;
    // The opposite corner is (0.75, 1.25), and the direction picks which half of it counts.
    // Horizontal text ends at (0.75, 0.25), vertical text at (0.25, 1.25). Directions 2 and 4 are
    // the vertical ones here, and codes 0 and 15 give a height of 0.25.
    b.add(sized_text_record(Q, Q, 3 * Q, 5 * Q, c.code, c.direction, "ABCDE"));
    ASSERT_EQ(load(b), 1);
    auto r = blocks();
    EXPECT_NEAR(r[1].numbers[0], c.height, 1e-7) << c.code;
    EXPECT_DOUBLE_EQ(r[1].numbers[6], c.vertical ? 0.25 : 0.75) << c.code;
    EXPECT_DOUBLE_EQ(r[1].numbers[7], c.vertical ? 1.25 : 0.25) << c.code;
  }
}

TEST_F(NativeReader, AFourCharacterTextFillsItsWordWithoutATerminator) {
  DetailBuilder b;
  int32_t start[3] = {0, 0, 0}, end[3] = {Q, 0, 0};
  // Four characters fill a 32-bit word and leave no zero byte, so the length must come from the
  // record. A reader looking for a terminator would run into the 0x41 of the next head and return
  // "ABCDA".
  b.add(text_record(start, end, 400, 300, 0, "ABCD", false));
  b.add(line_record(0, 0, Q, Q, 0x41));  // its head's low byte is no part of the text
  ASSERT_EQ(load(b), 1);
  EXPECT_EQ(blocks()[1].text, "ABCD");
  EXPECT_EQ(blocks()[2].type, DB_LINE);
}

TEST_F(NativeReader, NameAndPathFailures) {
  // No A.DXF exists either, so this message shows that the extension is checked before the file is
  // opened.
  EXPECT_EQ(load_detail_file("C:\\IN\\A.DXF"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_WRONG_EXTENSION);
  EXPECT_EQ(load_detail_file("C:\\IN\\NONE.DTL"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_READ_FAILED);
  write_host("IN/EMPTY.DSL", "");
  EXPECT_EQ(load_detail_file("C:\\IN\\EMPTY.DSL"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_READ_FAILED);
  EXPECT_EQ(load_drawing_set("C:\\IN\\A.DTD"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_WRONG_EXTENSION);
  EXPECT_EQ(load_drawing_set("C:\\IN\\NONE.DRW"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_READ_FAILED);
  // A header alone (word 0 = 66) has nothing after it.
  ASSERT_EQ(load(DetailBuilder()), 1);
  // No records means no block, yet the load succeeds, unlike the empty file above, which has not
  // even a header.
  EXPECT_TRUE(db_is_empty(drawing_db.block_list));
}

TEST_F(NativeReader, ADetailFileOnReadOnlyMediaReads) {
  std::filesystem::create_directories(host("RO"));
  every_2d_record().save(host("RO/A.DTD"));
  // Drive 3 is D:, counted from A: as 0, and the last argument makes it read-only. Opening the
  // file for writing as well would fail here.
  dos_map_drive(3, host("RO"), true);
  ASSERT_EQ(load_detail_file("D:\\A.DTD"), 1);
  EXPECT_EQ(blocks().size(), 12u);
}

// Damaged files: each must fail cleanly with the bad-input message.
TEST_F(NativeReader, DamagedFilesFailWithoutReadingPastTheirRecords) {
  struct Case {
    const char* what;
    Words record;
  };
  Words long_count = slots_record(170, {{0, 0, 0, 0}, {Q, 0, 0, 1}});
  // The low 12 bits of word 1 are the slot count. It claims 900 while the record holds two.
  long_count[1] = (long_count[1] & ~0xFFFu) | 900;
  Words face_count = slots_record(164, {{0, 0, 0, 1}});
  face_count[1] |= 0xFFF;
  int32_t s[3] = {0, 0, 0};
  Words long_text = text_record(s, s, 1, 1, 0, "AB", false);
  // A text's length sits in the low byte of word 11: 200 claimed, two characters present.
  long_text[11] = (long_text[11] & ~0xFFu) | 200;
  Words long_sized = sized_text_record(0, 0, 0, 0, 1, 0, "AB");
  // Sized text keeps its length in bits 16 to 23 of word 5, which this raises to 255.
  long_sized[5] |= 0xFF0000;
  Words dim = dimension_record({});
  dim[43] = 250u | (1u << 24);  // a graphics list past the record
  Words dim_inner = dimension_record(line_record(0, 0, Q, Q));
  // The graphics list itself is left intact and only the record inside claims 250 words, so the
  // reader must bound inner records by the list and not just by the file.
  dim_inner[44] = short_head(130, 250, 1);
  Words arc_cut = slots_record(170, {{0, 0, 0, VERTEX_ARC}, {Q, 0, 0, VERTEX_ARC}, {0, 0, 0, VERTEX_LAST}});
  // A length of 0 would never move the reader forward, so it has to be refused to keep the loop
  // from running forever.
  Words zero_length = {0, 0, 0};
  Words short_line = line_record(0, 0, Q, Q);
  short_line[0] = short_head(130, 3, 1);
  Words short_patch = slots_record(165, {{0, 0, 0, 0}});
  const Case cases[] = {{"vertex count past the record", long_count},
                        {"face count past the record", face_count},
                        {"text length past the record", long_text},
                        {"sized text length past the record", long_sized},
                        {"dimension sub-block past the record", dim},
                        {"record past its graphics list", dim_inner},
                        {"arc without its centre and angle slots", arc_cut},
                        {"record length 0", zero_length},
                        {"line record too short", short_line},
                        {"patch without its 16 slots", short_patch}};
  for (const Case& c : cases) {
    DetailBuilder b;
    // The intact line in front means each failure strikes while a block is already open.
    b.add(line_record(0, 0, Q, Q)).add(c.record);
    ASSERT_EQ(load(b), 0) << c.what;
    EXPECT_EQ(failure_status.message_id, MSG_BAD_INPUT) << c.what;
    EXPECT_EQ(blocks()[1].type, DB_LINE) << c.what;  // what came before stays
    // The block is closed even on failure, so the list left behind is still well formed.
    EXPECT_EQ(blocks().back().type, DB_END_BLOCK) << c.what;
  }
}

TEST_F(NativeReader, WordZeroIsBoundedByTheWordsRead) {
  DetailBuilder b;
  b.add(line_record(0, 0, Q, Q));
  std::string bytes = b.bytes();
  bytes[0] = '\xFF';  // word 0 = 0x0000_00FF... more than the file holds
  // The low byte comes first, so the two bytes together claim 0x7FFF, or 32767 words. The reader
  // has to cap that at the words it really read.
  bytes[1] = '\x7F';
  write_host("IN/A.DTD", bytes);
  ASSERT_EQ(load_detail_file("C:\\IN\\A.DTD"), 1);
  EXPECT_EQ(blocks().size(), 3u);
  // Cut inside the line: the record reaches past the words read.
  write_host("IN/A.DTD", bytes.substr(0, bytes.size() - 8));
  // Eight bytes are the last two words of the line record. The cap on word 0 cannot help here,
  // since the record itself is incomplete.
  EXPECT_EQ(load_detail_file("C:\\IN\\A.DTD"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_BAD_INPUT);
}

class NativeSet : public NativeReader {
 protected:
  void put_set(const std::string& name, const std::string& text) { write_host("IN/" + name, text); }
  static std::string entry(const std::string& name, const std::string& ext, int pen, const char* mode,
                           const char* visible) {
    // An entry is five lines ending in CR LF: name, extension, pen, mode, visibility. Apart from
    // the bare name, the value stands before a colon and a label.
    return name + "\r\n" + ext + " : Ext\r\n " + std::to_string(pen) + " : Pen\r\n" + mode + " : S\r\n" +
           visible + "  : V\r\n";
  }
};

TEST_F(NativeSet, TheGoldenDrawingSetReadsEntryByEntry) {
  std::filesystem::copy_file(std::string(NATIVE_GOLDEN_DIR) + "/PLANS0.DRW", host("IN/PLANS0.DRW"));
  DrawingSet set;
  ASSERT_EQ(read_drawing_set("C:\\IN\\PLANS0.DRW", set), 1);
  EXPECT_STREQ(set.drive, "C:");
  EXPECT_STREQ(set.directory, "\\IN\\");
  EXPECT_EQ(set.file_count, 2);
  // The file counts its work entry from 1, the index here from 0.
  EXPECT_EQ(set.work_index, 0);
  EXPECT_STREQ(set.entries[1].name, "PLANS001");
  EXPECT_STREQ(set.entries[1].extension, ".DTD");
  EXPECT_EQ(set.entries[1].pen, 0);
  EXPECT_EQ(set.entries[1].mode, 'M');
  EXPECT_EQ(set.entries[1].visible, 1);
  char path[130];
  ASSERT_EQ(set_entry_path(path, sizeof path, set, 1), 1);
  EXPECT_STREQ(path, "C:\\IN\\PLANS001.DTD");
  // With a file_count of 2 only indexes 0 and 1 are valid; anything else returns 0.
  EXPECT_EQ(set_entry_path(path, sizeof path, set, 2), 0);
  EXPECT_EQ(set_entry_path(path, sizeof path, set, -1), 0);
}

TEST_F(NativeSet, EntriesBecomeLayersWithTheirPensAndVisibility) {
  put_set("S.DRW", "Block : 17 : 1 : Drawing Files\r\n 3 : # Files\r\n 1 : Work\r\n" +
                       entry("A", ".DTD", 3, "T", "TRUE") + entry("MISSING", ".DTD", 0, "M", "TRUE") +
                       entry("C:\\OTHER\\B", ".DTD", 0, "M", "FALSE"));
  DetailBuilder a;
  a.add(line_record(0, 0, Q, Q, 5));
  a.save(host("IN/A.DTD"));
  std::filesystem::create_directories(host("OTHER"));
  DetailBuilder b;
  b.add(circle_record(0, 0, Q, 6));
  b.save(host("OTHER/B.DTD"));
  // Lets an entry's pen replace the pens of its records: the line drawn with 5 comes out with 3.
  translator_settings.use_set_pens = 1;
  ASSERT_EQ(load_drawing_set("C:\\IN\\S.DRW"), 1);
  auto l = layers();
  // Each entry gets its layer, even the missing file, so layer numbers keep matching positions in
  // the set.
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].numbers, (std::vector<double>{1, 3, 0, 1}));
  EXPECT_EQ(l[1].numbers, (std::vector<double>{2, 7, 0, 1}));  // unreadable: an empty layer
  EXPECT_EQ(l[2].numbers, (std::vector<double>{3, 7, 0, 0}));
  auto r = blocks();
  // Block numbers do not follow layer numbers: the missing second entry gives no block, so the
  // circle sits in block "2" on layer 3. Its entry is invisible, but its records are loaded all
  // the same.
  ASSERT_EQ(types_in(r), (std::vector<int>{DB_BLOCK, DB_LINE, DB_END_BLOCK, DB_BLOCK, DB_ARC, DB_END_BLOCK}));
  EXPECT_EQ(r[1].numbers[6], 3);  // the set's pen
  EXPECT_EQ(r[1].numbers[8], 1);  // layer 1
  EXPECT_EQ(r[4].numbers[14], 6);  // an entry pen of 0 keeps the record's pen
  EXPECT_EQ(r[4].numbers[16], 3);
  EXPECT_EQ(r[0].text, "1");
  EXPECT_EQ(r[3].text, "2");
  ASSERT_EQ(export_dxf("C:\\IN\\S.DRW"), 1);
  std::string report = ezdxf_report(host("OUT/S.DXF"));
  EXPECT_EQ(report.rfind("errors 0\n", 0), 0u) << report;
  EXPECT_NE(report.find("layers 0 1 2 3"), std::string::npos) << report;
  EXPECT_NE(report.find("CIRCLE 3 0.00000 0.00000 0.00000 0.25000"), std::string::npos) << report;
}

TEST_F(NativeSet, AMissingWorkFileGivesWayToTheNextReadableEntry) {
  put_set("S.DRW", "x\r\n 2 : # Files\r\n 1 : Work\r\n" + entry("GONE", ".DTD", 0, "M", "TRUE") +
                       entry("B", ".DTD", 0, "M", "TRUE"));
  DetailBuilder b(750, 26214400.0 * 2, 0);
  b.add(line_record(0, 0, 26214400, 0));
  b.save(host("IN/B.DTD"));
  ASSERT_EQ(load_drawing_set("C:\\IN\\S.DRW"), 1);
  // The scale comes from the first entry that can be read, here B. The line's end then reads as
  // 26214400 / 52428800 = 0.5.
  EXPECT_DOUBLE_EQ(native_file_scale(), 26214400.0 * 2);
  EXPECT_DOUBLE_EQ(blocks()[1].numbers[3], 0.5);
  put_set("N.DRW", "x\r\n 1 : # Files\r\n 1 : Work\r\n" + entry("GONE", ".DTD", 0, "M", "TRUE"));
  EXPECT_EQ(load_drawing_set("C:\\IN\\N.DRW"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_WRONG_EXTENSION);
}

TEST_F(NativeSet, CountsAndWorkIndexAreBounded) {
  std::string text = "x\r\n 200 : # Files\r\n 300 : Work\r\n";
  for (int i = 0; i < 200; ++i) text += entry("E" + std::to_string(i), ".DTD", 0, "M", "TRUE");
  put_set("BIG.DRW", text);
  DrawingSet set;
  ASSERT_EQ(read_drawing_set("C:\\IN\\BIG.DRW", set), 1);
  // The count is cut to the 128 places in the set, so E127 is the last entry kept. The work number
  // 300 lies beyond them and falls back to the first entry.
  EXPECT_EQ(set.file_count, 128);
  EXPECT_EQ(set.work_index, 0);
  EXPECT_STREQ(set.entries[127].name, "E127");
}

TEST_F(NativeSet, OverlongFieldsAreRefusedNeverCopiedPastTheirPlace) {
  std::string long_name(80, 'N');
  put_set("L.DRW", "x\r\n 2 : # Files\r\n 1 : Work\r\n" + entry(long_name, ".DTDXX", 0, "M", "TRUE") +
                       entry("OK", ".DTD", 77777, "M", "TRUE"));
  DrawingSet set;
  EXPECT_EQ(read_drawing_set("C:\\IN\\L.DRW", set), 0);
  // A field that does not fit is left empty, not shortened, since a cut name could point at
  // another file.
  EXPECT_STREQ(set.entries[0].name, "");
  EXPECT_STREQ(set.entries[0].extension, "");
  EXPECT_STREQ(set.entries[1].name, "OK");  // reading goes on
  // 77777 is more than a 16-bit number holds and ends as pen 0, not as a wrapped value.
  EXPECT_EQ(set.entries[1].pen, 0);
  EXPECT_EQ(load_drawing_set("C:\\IN\\L.DRW"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_READ_FAILED);
}

TEST_F(NativeReader, EveryFixtureLoadsInEzdxf) {
  DetailBuilder patch;
  std::vector<Slot> grid;
  // A 4 by 4 grid of control points whose third coordinate is the product of column and row, so
  // the surface is twisted, not flat. The last point has 3 * 3 * Q / 4, which is 0.5625 inch.
  for (int i = 0; i < 16; ++i) grid.push_back({(i % 4) * Q, (i / 4) * Q, ((i % 4) * (i / 4)) * Q / 4, 0});
  patch.add(slots_record(165, grid, 2));
  patch.add(slots_record(164, {{0, 0, 0, 0}, {Q, 0, 0, 0}, {Q, Q, Q, 0}, {0, Q, Q, 1}}, 3));
  ASSERT_EQ(load(patch, "P.DSD"), 1);
  ASSERT_EQ(export_dxf("C:\\IN\\P.DSD"), 1);
  std::string report = ezdxf_report(host("OUT/P.DXF"));
  EXPECT_EQ(report.rfind("errors 0\n", 0), 0u) << report;
  EXPECT_NE(report.find("POLYLINE 1 AcDbPolygonMesh 16 0"), std::string::npos) << report;
  EXPECT_NE(report.find("POLYLINE 1 AcDb3dPolyline 4 1"), std::string::npos) << report;

  ASSERT_EQ(load(every_2d_record()), 1);
  ASSERT_EQ(export_dxf("C:\\IN\\A.DTD"), 1);
  report = ezdxf_report(host("OUT/A.DXF"));
  EXPECT_EQ(report.rfind("errors 0\n", 0), 0u) << report;
  for (const char* want : {"LINE 1 0.25000 0.50000 0.00000 0.75000 1.00000 0.00000",
                           "CIRCLE 1 1.00000 1.00000 0.00000 0.25000",
                           "ARC 1 0.00000 0.00000 0.00000 1.00000 0.00000 90.00000", "TEXT 1 SIZED",
                           "TEXT 1 []%%d", "POLYLINE 1 AcDb2dPolyline 3 1"})
    EXPECT_NE(report.find(want), std::string::npos) << want << "\n" << report;
  // Overwrites the same OUT/A.DXF, so the report has to be made again before it is checked.
  ASSERT_EQ(export_dxf_entities("C:\\IN\\A.DTD"), 1);
  report = ezdxf_report(host("OUT/A.DXF"));
  EXPECT_EQ(report.rfind("errors 0\n", 0), 0u) << report;
}

TEST_F(NativeReader, ABezierPatchSurvivesARoundTripThroughDxf) {
  DetailBuilder b;
  std::vector<Slot> grid;
  // The second and third coordinates follow different rules, so mixing up the y and z order on the
  // way shows up as a difference.
  for (int i = 0; i < 16; ++i) grid.push_back({(i % 4) * Q, (i / 4 + i % 4) * Q, (i / 4) * Q, 0});
  b.add(slots_record(165, grid, 2));
  ASSERT_EQ(load(b, "P.DSD"), 1);
  // Kept as the reference for both later comparisons, since each of the next two loads replaces
  // the database.
  auto before = blocks();
  ASSERT_EQ(before[1].type, DB_POLYLINE);
  EXPECT_EQ(before[1].numbers[0], 1);  // a mesh
  EXPECT_EQ(before[1].numbers[1], 1);  // Bezier
  EXPECT_EQ(before[1].numbers[5], 16);  // control points, the kind the writers take
  ASSERT_EQ(export_dxf("C:\\IN\\P.DSD"), 1);
  std::filesystem::copy_file(host("OUT/P.DXF"), host("IN/P.DXF"));
  ASSERT_EQ(load_dxf_file("C:\\IN\\P.DXF"), 1);
  auto after = blocks();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[1].numbers[0], 1);
  EXPECT_EQ(after[1].numbers[1], 1);
  EXPECT_EQ(after[1].numbers[6], 4);  // control_m
  EXPECT_EQ(after[1].numbers[7], 4);
  // Only the sum is checked, because the DXF reader may count the points as plain vertices or as
  // control points.
  EXPECT_EQ(after[1].numbers[2] + after[1].numbers[5], 16);
  // Records 0 and 1 are the block and the polyline head, so 2 to 17 are the 16 control points.
  for (size_t i = 2; i < 18; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[i].numbers[k], before[i].numbers[k], 1e-6) << i;
  // And back into a detail file: the same patch again (the file scale gives
  // back drawing inches whatever scale the writer chose).
  ASSERT_EQ(export_dsd("C:\\IN\\P.DXF"), 1);
  ASSERT_EQ(load_drawing_set("C:\\OUT\\P0.DRW"), 1);
  auto again = blocks();
  ASSERT_EQ(again.size(), before.size());
  EXPECT_EQ(again[1].numbers[5], 16);
  // Makes sure the writer really changed the scale; at 1.0 the comparison below would say nothing
  // about scaling back to inches.
  EXPECT_NE(native_write_summary().drawing_scale, 1.0);
  for (size_t i = 2; i < 18; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(again[i].numbers[k], before[i].numbers[k], 1e-6) << i;
}

}  // namespace
