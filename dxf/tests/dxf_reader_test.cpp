/*
 * Runs the DXF loader on files written for each case and checks its result, its failure message
 * and the drawing it leaves. Small helpers join group codes and values into ASCII text or binary
 * bytes, the fixture puts them where the loader can open them, and the records in drawing_db are
 * then dumped into plain vectors for comparison. The loader reports through globals (drawing_db,
 * failure_status, failure_detail, file_notes) and reads translator_settings, so the order of
 * setting, loading and checking matters. A load replaces the drawing before it, so a dump needed
 * for comparison is taken before the next load. Two further tests call the text, axis and name
 * lookup functions directly, without a file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dxf/tests/db_dump.h"
#include "dxf/io/dxf_reader.h"
#include "dxf/tests/dxf_world.h"

namespace {

using Group = std::pair<int, std::string>;

// Writes each pair as two lines, the code and then its value, so {0, "SECTION"} becomes
// "0\nSECTION\n". Codes come out without padding; tests that need blanks, tabs or CR LF write
// their text by hand.
std::string groups(std::initializer_list<Group> list) {
  std::string out;
  for (const auto& [code, value] : list) out += std::to_string(code) + "\n" + value + "\n";
  return out;
}

// The body must consist of whole groups. A dangling code line in it would take the "0" of the
// closing ENDSEC as its value and shift the pairs that follow.
std::string entities_file(const std::string& body) {
  return groups({{0, "SECTION"}, {2, "ENTITIES"}}) + body + groups({{0, "ENDSEC"}, {0, "EOF"}});
}

// Closes the BLOCKS section itself but leaves the EOF to entities_file, so the result is one
// complete file with two sections.
std::string blocks_file(const std::string& blocks, const std::string& entities) {
  return groups({{0, "SECTION"}, {2, "BLOCKS"}}) + blocks + groups({{0, "ENDSEC"}}) +
         entities_file(entities);
}

// Generates the sample drawings once for the suite and copies one into a test's own input
// directory when the test asks for it, so a test does not work on the shared copy.
class DxfReader : public DxfWorld {
 protected:
  // Static because SetUpTestSuite runs before a test object exists. A derived fixture inherits the
  // set-up and tear-down, so its suite generates the directory anew and stores the new path here.
  static std::string fixtures;
  static void SetUpTestSuite() {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the six X
    // characters in place.
    char tmpl[] = "/tmp/dxf_fixtures_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    fixtures = tmpl;
    // FIXTURE_SCRIPT is a macro that gives a string literal; it is joined to the blanks beside it
    // at compile time, before python3() is put in front.
    std::string command = python3() + " " FIXTURE_SCRIPT " " + fixtures;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void TearDownTestSuite() {
    // With an error code remove_all reports a failure instead of throwing, so a leftover file does
    // not turn into an exception in the tear-down.
    std::error_code ec;
    std::filesystem::remove_all(fixtures, ec);
  }
  // Copies the named sample and returns the path as the loader is given it: the host directory
  // "in" is what the loader sees as C:\IN. Overwriting lets a test ask for the same name twice.
  std::string fixture(const std::string& name) {
    std::filesystem::copy_file(fixtures + "/" + name, host("in/" + name),
                               std::filesystem::copy_options::overwrite_existing);
    return "C:\\IN\\" + name;
  }
  // Returns the loader's own result, 1 for a drawing and 0 for a failure. The text goes out under
  // the same name each time, so a test can call this in a loop.
  int16_t load(const std::string& text) { return load_dxf_file(put_dxf("T.DXF", text).c_str()); }
  // The place of a value in numbers depends on the record type. A line holds its start in 0 to 2,
  // its end in 3 to 5, then colour, line type and layer number in 6, 7 and 8. A point has its
  // colour in 3. An insert has its position in 0 to 2, a scale in 3, its rotation in 6 and its
  // colour in 7.
  std::vector<DumpRecord> entities() { return dump_list(drawing_db.entity_list); }
  std::vector<DumpRecord> blocks() { return dump_list(drawing_db.block_list); }
};

std::string DxfReader::fixtures;

// An outline is a run of records: a header, one record per corner and an end mark. A quad
// therefore takes six places in a dump and a triangle five, which the fixed indexes in the tests
// count on.
const std::vector<int> OUTLINE4 = {DB_POLYLINE, DB_VERTEX, DB_VERTEX, DB_VERTEX, DB_VERTEX, DB_SEQEND};
const std::vector<int> OUTLINE3 = {DB_POLYLINE, DB_VERTEX, DB_VERTEX, DB_VERTEX, DB_SEQEND};

// The order of the parts is the expected order of the records, and the lengths of the parts before
// a record add up to its index.
std::vector<int> concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(DxfReader, EzdxfDrawingLoadsEveryEntityKind) {
  ASSERT_EQ(load_dxf_file(fixture("drawing.dxf").c_str()), 1);
  auto e = entities();
  std::vector<int> expected = concat({
      {DB_LINE}, OUTLINE4, {DB_POINT, DB_ARC, DB_ARC, DB_TEXT}, OUTLINE4 /* trace */,
      OUTLINE3 /* solid */, OUTLINE4 /* 3dface */, OUTLINE3 /* 2d polyline */,
      OUTLINE3 /* 3d polyline */,
      {DB_POLYLINE, DB_VERTEX, DB_VERTEX, DB_VERTEX, DB_VERTEX, DB_VERTEX, DB_VERTEX, DB_SEQEND},
      {DB_INSERT, DB_INSERT, DB_INSERT, DB_INSERT, DB_INSERT, DB_INSERT, DB_INSERT}});
  // An assertion that ends the test, because the fixed indexes below would run past the end of a
  // shorter list.
  ASSERT_EQ(types_in(e), expected);
  // The thick line: a closed quad raised by 2 along z.
  EXPECT_EQ(e[1].numbers[1], 7);  // kind
  EXPECT_EQ(e[1].numbers[15], 1); // closed
  // The header of this outline is record 1, so its third corner is record 4.
  EXPECT_EQ(e[4].numbers[2], 3);  // third corner (10, 0, 3)
  EXPECT_EQ(e[4].numbers[0], 10);
  // Text: the baseline runs 6 characters x 0.5 straight up; %%d is the degree sign.
  const DumpRecord& text = e[10];
  // 0xF8 is the degree sign in code page 437, the character set the converted text uses, and not
  // in Latin-1 or UTF-8.
  EXPECT_EQ(text.text, "Hi \xF8");
  EXPECT_NEAR(text.numbers[6], 1, 1e-6);
  EXPECT_NEAR(text.numbers[7], 5, 1e-6);
  // The 3D polyline and the mesh.
  EXPECT_EQ(e[33].numbers[1], 6);
  const DumpRecord& mesh = e[38];
  // The mesh measures 3 by 2, and that product is the six vertices counted in its header and
  // listed after it.
  EXPECT_EQ(mesh.numbers[0], 1);
  EXPECT_EQ(mesh.numbers[3], 3);
  EXPECT_EQ(mesh.numbers[4], 2);
  EXPECT_EQ(mesh.numbers[2], 6);  // vertices counted
  // The array insert: three columns outer, two rows inner.
  const double positions[6][2] = {{0, 30}, {0, 35}, {10, 30}, {10, 35}, {20, 30}, {20, 35}};
  // Record 46 is an insert of its own, so the array starts at 47. The row changes fastest: 0,30
  // then 0,35, before the column moves on by 10.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(e[47 + i].numbers[0], positions[i][0]) << i;
    EXPECT_EQ(e[47 + i].numbers[1], positions[i][1]) << i;
  }
  auto b = blocks();
  // Two blocks without contents come first, which puts the header of BOLT at record 4.
  ASSERT_EQ(types_in(b), (std::vector<int>{DB_BLOCK, DB_END_BLOCK, DB_BLOCK, DB_END_BLOCK, DB_BLOCK,
                                           DB_LINE, DB_ARC, DB_END_BLOCK}));
  EXPECT_EQ(b[4].text, "BOLT");
  auto layers = dump_list(drawing_db.layer_list);
  // The drawing may hold further layers; the first five are compared, and the loop needs at least
  // that many.
  ASSERT_GE(layers.size(), 5u);
  // The layer OFF keeps its colour as a plain 6 while its visible flag is 0, so the state of a
  // layer is not to be read from its colour.
  struct Expect {
    const char* name;
    double colour, line_type, visible;
  } table[] = {{"0", 7, 0, 1}, {"Defpoints", 7, 0, 1}, {"WALLS", 3, 6, 1}, {"HIDDEN", 5, 0, 0}, {"OFF", 6, 0, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(layers[i].text, table[i].name);
    // Layer numbers start at 1 and follow the order of the list; entities refer to a layer by this
    // number.
    EXPECT_EQ(layers[i].numbers[0], i + 1);
    EXPECT_EQ(layers[i].numbers[1], table[i].colour) << table[i].name;
    EXPECT_EQ(layers[i].numbers[2], table[i].line_type) << table[i].name;
    EXPECT_EQ(layers[i].numbers[3], table[i].visible) << table[i].name;
  }
  EXPECT_EQ(e[0].numbers[8], 3);  // the first line lies on WALLS
}

TEST_F(DxfReader, BinaryAndAsciiFormsGiveTheSameDrawing) {
  ASSERT_EQ(load_dxf_file(fixture("drawing.dxf").c_str()), 1);
  // These dumps are copies, so they still hold the ASCII drawing after the binary file has
  // replaced it in drawing_db. compare_dumps gives an empty string when the two agree.
  auto ascii_entities = entities(), ascii_blocks = blocks();
  auto ascii_layers = dump_list(drawing_db.layer_list);
  ASSERT_EQ(load_dxf_file(fixture("drawingb.dxf").c_str()), 1);
  EXPECT_EQ(compare_dumps(ascii_entities, entities(), 1e-12), "");
  EXPECT_EQ(compare_dumps(ascii_blocks, blocks(), 1e-12), "");
  EXPECT_EQ(compare_dumps(ascii_layers, dump_list(drawing_db.layer_list), 0), "");
}

// The release mark is not enough to fail a file: a drawing with AC1015 in its header loads in
// TablesAndEntitiesOfLaterLayoutsRead. What counts here is that this sample ends in a failure with
// a message and not in an empty drawing reported as loaded.
TEST_F(DxfReader, LaterReleaseFailsAsBadInputNotEmpty) {
  EXPECT_EQ(load_dxf_file(fixture("r2000.dxf").c_str()), 0);
  EXPECT_EQ(failure_status.message_id, MSG_BAD_INPUT);
}

TEST_F(DxfReader, UnknownSectionsArePassedOver) {
  // CLASS here and DICTIONARY below are code 0 groups inside sections that are passed over.
  // Skipping therefore has to run on to ENDSEC; stopping at the next code 0 would take them for
  // the start of something else.
  std::string file = groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}, {0, "ENDSEC"},
                             {0, "SECTION"}, {2, "CLASSES"}, {0, "CLASS"}, {1, "X"}, {90, "0"}, {0, "ENDSEC"},
                             {0, "SECTION"}, {2, "THUMBNAILIMAGE"}, {90, "3"}, {310, "ABCDEF"}, {0, "ENDSEC"}}) +
                     entities_file(groups({{0, "POINT"}, {8, "A"}, {10, "1"}, {20, "2"}}));
  // Takes the closing EOF group off again so that one more section can follow ENTITIES. This
  // relies on entities_file ending in exactly "0\nEOF\n".
  file.resize(file.size() - std::string("0\nEOF\n").size());
  file += groups({{0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {0, "ENDSEC"}, {0, "EOF"}});
  ASSERT_EQ(load(file), 1);
  EXPECT_EQ(types_in(entities()), (std::vector<int>{DB_POINT}));
}

TEST_F(DxfReader, OnlyUnknownEntitiesFailInsteadOfAnEmptyDrawing) {
  EXPECT_EQ(load(entities_file(groups({{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {10, "0"}, {20, "0"}}))), 0);
  EXPECT_EQ(failure_status.message_id, MSG_BAD_INPUT);
  // One entity that converts is enough: the unknown kind before it is passed over up to the next
  // code 0, and the point is stored.
  EXPECT_EQ(load(entities_file(groups({{0, "LWPOLYLINE"}, {0, "POINT"}, {10, "1"}, {20, "1"}}))), 1);
  EXPECT_EQ(load(entities_file(groups({{0, "SHAPE"}, {2, "X"}, {0, "POINT"}, {10, "1"}, {20, "1"}}))), 1);
  // Entities that are all passed over leave nothing to convert.
  EXPECT_EQ(load(entities_file(groups({{0, "SHAPE"}, {2, "X"}, {0, "ATTDEF"}}))), 0);
  EXPECT_EQ(failure_status.message_id, MSG_BAD_INPUT);
}

TEST_F(DxfReader, SectionsMayBeMissing) {
  ASSERT_EQ(load(entities_file(groups({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}))), 1);
  EXPECT_EQ(types_in(entities()), (std::vector<int>{DB_LINE}));
  // A file that holds a header and nothing else loads as an empty drawing. That differs from a
  // file whose entities were passed over, which is refused: here there was nothing to lose.
  ASSERT_EQ(load(groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {0, "ENDSEC"}, {0, "EOF"}})), 1);
  EXPECT_TRUE(entities().empty());
  std::string no_line_end = entities_file(groups({{0, "POINT"}, {10, "1"}, {20, "1"}}));
  // Removes the line end after EOF. The last value may end with the file, whereas a code with no
  // value after it is an error, as the "value missing" case of the malformed files shows.
  no_line_end.pop_back();
  EXPECT_EQ(load(no_line_end), 1);
  // Comments anywhere, CR LF line ends, blanks around codes.
  ASSERT_EQ(load("999\r\nmade by hand\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nPOINT\r\n999\r\nx\r\n 10\r\n3.5\r\n 20\r\n-1e1\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n"), 1);
  auto e = entities();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].numbers[0], 3.5);
  EXPECT_EQ(e[0].numbers[1], -10);
}

// A text is cut to 255 characters, but the rest of its line has to be read and dropped. If it were
// left, the remaining x characters would be taken for the next group code and the file would fail.
// The point after the two long values shows that codes and values are still in step.
TEST_F(DxfReader, LongLinesAreConsumedWhole) {
  std::string long_text(1000, 'x');
  ASSERT_EQ(load(entities_file(groups({{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, long_text},
                                       {7, std::string(600, 'S') + " more"}, {0, "POINT"}, {10, "2"}, {20, "3"}}))), 1);
  auto e = entities();
  ASSERT_EQ(types_in(e), (std::vector<int>{DB_TEXT, DB_POINT}));
  EXPECT_EQ(e[0].text, std::string(255, 'x'));
  EXPECT_EQ(e[1].numbers[1], 3);
}

TEST_F(DxfReader, MalformedFilesFailWithTheirMessages) {
  // Two kinds of failure are told apart: groups that cannot be read or do not belong where they
  // stand give MSG_BAD_INPUT, while blocks that are nested, misplaced or closed without being
  // opened give MSG_CONVERSION_FAILED.
  struct Case {
    const char* what;
    std::string text;
    int16_t message;
  } cases[] = {
      {"code not a number", "abc\nSECTION\n", MSG_BAD_INPUT},
      {"negative code", "-1\nSECTION\n", MSG_BAD_INPUT},
      {"value missing", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10", MSG_BAD_INPUT},
      {"real not a number", entities_file(groups({{0, "POINT"}, {10, "one"}})), MSG_BAD_INPUT},
      {"integer not a number", entities_file(groups({{0, "POINT"}, {62, "red"}})), MSG_BAD_INPUT},
      {"no code 2 after SECTION", groups({{0, "SECTION"}, {9, "$X"}}), MSG_BAD_INPUT},
      {"header group without $", groups({{0, "SECTION"}, {2, "HEADER"}, {9, "ACADVER"}, {0, "ENDSEC"}, {0, "EOF"}}), MSG_BAD_INPUT},
      {"block in ENTITIES", entities_file(groups({{0, "BLOCK"}, {2, "B"}})), MSG_CONVERSION_FAILED},
      {"nested block", blocks_file(groups({{0, "BLOCK"}, {2, "A"}, {0, "BLOCK"}, {2, "B"}, {0, "ENDBLK"}, {0, "ENDBLK"}}), ""), MSG_CONVERSION_FAILED},
      {"end of block without block", blocks_file(groups({{0, "ENDBLK"}}), ""), MSG_CONVERSION_FAILED},
      {"layer entry without code 0", groups({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"}, {5, "1F"}, {0, "ENDTAB"}}), MSG_BAD_INPUT},
      {"end of file in an entity", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n", MSG_BAD_INPUT},
  };
  for (const auto& c : cases) {
    // Cleared before each load, so that the message of the case before cannot satisfy the check of
    // this one.
    failure_status.message_id = 0;
    EXPECT_EQ(load(c.text), 0) << c.what;
    EXPECT_EQ(failure_status.message_id, c.message) << c.what;
  }
  // The extension is right and the file is absent, so the failure comes from opening it and not
  // from its name.
  EXPECT_EQ(load_dxf_file("C:\\IN\\NONE.DXF"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_READ_FAILED);
  // The contents would load under another name; the extension alone decides here. The case of its
  // letters does not matter, as U.dXf below loads.
  put_dxf("T.TXT", entities_file(""));
  EXPECT_EQ(load_dxf_file("C:\\IN\\T.TXT"), 0);
  EXPECT_EQ(failure_status.message_id, MSG_WRONG_EXTENSION);
  put_dxf("U.dXf", entities_file(""));
  EXPECT_EQ(load_dxf_file("C:\\IN\\U.dXf"), 1);
}

TEST_F(DxfReader, InputUnitsConvertLengthsOnly) {
  // The drawing is kept in inches, so the lengths here are divided by 25.4: 25.4 becomes 1, 254
  // becomes 10 and 50.8 becomes 2. The setting must be in place before the load, because the
  // conversion takes place while reading.
  translator_settings.input_unit = UNIT_MM;
  ASSERT_EQ(load(blocks_file(groups({{0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}, {0, "POINT"}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}}),
                             groups({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "25.4"}, {21, "0"},
                                     {0, "INSERT"}, {2, "B"}, {10, "254"}, {20, "0"}, {41, "2"}, {70, "2"}, {44, "25.4"},
                                     {0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "50.8"}}))), 1);
  auto e = entities();
  ASSERT_EQ(types_in(e), (std::vector<int>{DB_LINE, DB_INSERT, DB_INSERT, DB_ARC}));
  EXPECT_NEAR(e[0].numbers[3], 1, 1e-12);
  EXPECT_NEAR(e[1].numbers[0], 10, 1e-12);
  EXPECT_EQ(e[1].numbers[3], 2);  // scale as it stands
  // The second column stands at 10 + 25.4 / 25.4 = 11. The scale of 2 enlarges the block and not
  // the spacing, which would otherwise give 12.
  EXPECT_NEAR(e[2].numbers[0], 11, 1e-12);  // spacing converted
  EXPECT_NEAR(e[3].numbers[9], 2, 1e-12);   // radius
}

// Corners lie in codes 10 to 13 with y in 20 to 23, and code 39 is the thickness. DXF gives the
// corners of a quad in zigzag order, so walking them 1, 2, 3, 4 would cross over itself. The first
// solid has (0,0), (4,0), (0,2), (5,3) and must come out as (0,0), (4,0), (5,3), (0,2). Its sides
// are unequal so that a wrong order cannot look right.
TEST_F(DxfReader, EntityRules) {
  struct Case {
    const char* what;
    std::string body;
    // An empty list expects the file to be refused; it does not mean that the types go unchecked.
    std::vector<int> types;
    std::vector<double> corners = {};  // x, y of the vertices in order, when checked
  } cases[] = {
      // A flat quad's outline runs through the DXF corners 1, 2, 4, 3.
      {"flat solid quad: corners 1, 2, 4, 3",
       groups({{0, "SOLID"}, {10, "0"}, {20, "0"}, {11, "4"}, {21, "0"}, {12, "0"}, {22, "2"}, {13, "5"}, {23, "3"}}),
       OUTLINE4, {0, 0, 4, 0, 5, 3, 0, 2}},
      {"flat trace quad: corners 1, 3, 4, 2",
       groups({{0, "TRACE"}, {10, "0"}, {20, "0"}, {11, "4"}, {21, "0"}, {12, "0"}, {22, "2"}, {13, "5"}, {23, "3"}}),
       OUTLINE4, {0, 0, 0, 2, 5, 3, 4, 0}},
      {"trace with equal first corners is a line",
       groups({{0, "TRACE"}, {10, "0"}, {20, "0"}, {11, "0"}, {21, "0"}, {12, "5"}, {22, "0"}, {13, "5"}, {23, "1"}}),
       {DB_LINE}},
      {"thick trace: side, four quads, top",
       groups({{0, "TRACE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"}, {39, "2"}}),
       concat({OUTLINE4, OUTLINE4, OUTLINE4, OUTLINE4, OUTLINE4, OUTLINE4})},
      {"thick pointed trace: one side",
       groups({{0, "TRACE"}, {10, "0"}, {20, "0"}, {11, "0"}, {21, "0"}, {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"}, {39, "2"}}),
       OUTLINE4},
      {"solid quad", groups({{0, "SOLID"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"}}), OUTLINE4},
      {"thick solid triangle: three sides, two triangles",
       groups({{0, "SOLID"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}, {13, "0"}, {23, "1"}, {39, "1"}}),
       concat({OUTLINE4, OUTLINE4, OUTLINE4, OUTLINE3, OUTLINE3})},
      {"thick solid quad: three sides, two quads, one side",
       groups({{0, "SOLID"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"}, {39, "1"}}),
       concat({OUTLINE4, OUTLINE4, OUTLINE4, OUTLINE4, OUTLINE4, OUTLINE4})},
      {"3dface triangle", groups({{0, "3DFACE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "1"}, {22, "1"}, {13, "1"}, {23, "1"}}), OUTLINE3},
      {"thick point is a line", groups({{0, "POINT"}, {10, "1"}, {20, "1"}, {39, "3"}}), {DB_LINE}},
      {"polyface mesh passed over with its vertices",
       groups({{0, "POLYLINE"}, {70, "64"}, {0, "VERTEX"}, {10, "1"}, {20, "1"}, {0, "SEQEND"}, {0, "POINT"}, {10, "0"}, {20, "0"}}),
       {DB_POINT}},
      {"vertex outside a polyline passed over", groups({{0, "VERTEX"}, {10, "1"}, {20, "1"}, {0, "SEQEND"}}), {}},
      {"dimension", groups({{0, "DIMENSION"}, {70, "129"}, {10, "1"}, {20, "2"}, {13, "3"}, {23, "4"}, {1, "<>"}}), {DB_DIMENSION}},
      {"dimension of unknown type", groups({{0, "DIMENSION"}, {70, "7"}}), {}},
      {"attributes and shapes passed over", groups({{0, "ATTDEF"}, {0, "ATTRIB"}, {0, "SHAPE"}}), {}},
      {"3dline keeps z", groups({{0, "3DLINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}, {38, "5"}}), {DB_LINE}},
  };
  for (const auto& c : cases) {
    if (c.types.empty()) {
      // Nothing to convert: an empty drawing is refused, not passed as success.
      EXPECT_EQ(load(entities_file(c.body)), 0) << c.what;
      EXPECT_EQ(failure_status.message_id, MSG_BAD_INPUT) << c.what;
      continue;
    }
    // Ends the whole test on a failure, so the cases after a failing one do not run.
    ASSERT_EQ(load(entities_file(c.body)), 1) << c.what;
    EXPECT_EQ(types_in(entities()), c.types) << c.what;
    if (c.corners.empty()) continue;
    // Header and end records are left out and z is not compared, so the list holds two numbers for
    // each corner, in the order of the outline.
    std::vector<double> corners;
    for (const DumpRecord& r : entities())
      if (r.type == DB_VERTEX) corners.insert(corners.end(), {r.numbers[0], r.numbers[1]});
    EXPECT_EQ(corners, c.corners) << c.what;
  }
}

TEST_F(DxfReader, EntityFieldsAndDefaults) {
  ASSERT_EQ(load(blocks_file(
                groups({{0, "BLOCK"}, {2, "*U12"}, {10, "1"}, {20, "2"}, {0, "DIMENSION"}, {70, "1"},
                        {0, "POINT"}, {10, "1"}, {20, "2"}, {0, "ENDBLK"}}),
                groups({{0, "INSERT"}, {2, "*U12"}, {10, "5"}, {20, "5"}, {30, "0"}, {38, "7"}, {70, "3"}, {71, "2"},
                        {0, "DIMENSION"}, {70, "129"}, {10, "1"}, {20, "2"}, {13, "3"}, {23, "4"}, {1, "%%c<>"}, {50, "30"},
                        {0, "POLYLINE"}, {70, "17"}, {75, "8"}, {71, "4"}, {72, "5"}, {73, "8"}, {74, "9"},
                        {0, "VERTEX"}, {10, "1"}, {20, "1"}, {70, "16"}, {0, "VERTEX"}, {10, "2"}, {20, "2"}, {70, "64"},
                        {0, "SEQEND"},
                        {0, "LINE"}, {6, "HIDDEN"}, {8, "PARTS"}, {62, "5"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}}))), 1);
  auto b = blocks();
  // The DIMENSION inside the block leaves no record, although the same kind of entity gives one in
  // the ENTITIES section.
  ASSERT_EQ(types_in(b), (std::vector<int>{DB_BLOCK, DB_POINT, DB_END_BLOCK}));
  // The star of the anonymous name is dropped here and in the insert below alike, so the insert
  // still finds its block.
  EXPECT_EQ(b[0].text, "U12");
  EXPECT_EQ(b[0].numbers[1], 2);
  auto e = entities();
  ASSERT_EQ(e.size(), 6u + 1 + 4 + 1);
  EXPECT_EQ(e[0].text, "U12");
  // Code 38 gives 7 and code 30 gives 0; the elevation is what counts as z.
  EXPECT_EQ(e[0].numbers[2], 7);  // elevation as z
  EXPECT_EQ(e[0].numbers[6], 0);  // rotation
  EXPECT_EQ(e[0].numbers[3], 1);  // default scale
  // 256 is the colour number for "by layer", used when an entity has no code 62.
  EXPECT_EQ(e[0].numbers[7], 256);
  const DumpRecord& dim = e[6];
  // Code 70 is 129, that is 128 + 1. The 128 is a flag beside the type and has to be taken off
  // first; the 1 left over means aligned, which the drawing stores as 2.
  EXPECT_EQ(dim.numbers[14], 2);  // aligned
  EXPECT_EQ(dim.numbers[6], 3);   // point 13
  // No group in the file holds 0.18, so this is the default taken when the value is not given.
  EXPECT_NEAR(dim.numbers[15], 0.18, 1e-12);
  EXPECT_EQ(dim.numbers[16], 30);
  // Both replacements apply to dimension text: %%c becomes 0xED, and <>, which marks the place of
  // the measured value, becomes ZBHACKq.
  EXPECT_EQ(dim.text, "\xED" "ZBHACKq");
  // Code 70 of the polyline is 17: 16 makes it a mesh and 1 closes it in M. Codes 73 and 74 (8 and
  // 9) go to numbers 3 and 4, and codes 71 and 72 (4 and 5) to numbers 6 and 7. Two vertices are
  // enough to load it, although 4 by 5 would call for twenty.
  const DumpRecord& mesh = e[7];
  EXPECT_EQ(mesh.numbers[0], 1);
  EXPECT_EQ(mesh.numbers[1], 1);  // Bezier surface
  EXPECT_EQ(mesh.numbers[3], 8);
  EXPECT_EQ(mesh.numbers[4], 9);
  EXPECT_EQ(mesh.numbers[6], 4);
  EXPECT_EQ(mesh.numbers[7], 5);
  // The vertex with flag 64 is the one counted here; the one with flag 16 is a control point of
  // the frame and goes into the extra count instead.
  EXPECT_EQ(mesh.numbers[2], 1);  // plain_count
  EXPECT_EQ(mesh.numbers[5], 1);  // extra_count (frame control point)
  EXPECT_EQ(mesh.numbers[15], 1); // closed in M
  const DumpRecord& line = e[11];
  EXPECT_EQ(line.numbers[6], 5);
  EXPECT_EQ(line.numbers[7], 5);  // HIDDEN
  EXPECT_EQ(db_layer_count(), 2); // "" of the entities without a layer, and PARTS
}

TEST_F(DxfReader, ObjectCoordinatesGoToWorld) {
  ASSERT_EQ(load(entities_file(groups({{0, "CIRCLE"}, {10, "2"}, {20, "3"}, {30, "1"}, {40, "1"}, {210, "0"}, {220, "0"}, {230, "-1"},
                                       {0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {39, "2"}, {210, "1"}, {220, "0"}, {230, "0"}}))), 1);
  auto e = entities();
  // One record for the circle and six for the quad that the thick line becomes, so the third
  // corner of that quad is record 4.
  ASSERT_EQ(e.size(), 7u);
  // Normal -z: the arbitrary x axis is (-1, 0, 0), y stays, z flips.
  EXPECT_NEAR(e[0].numbers[0], -2, 1e-12);
  EXPECT_NEAR(e[0].numbers[1], 3, 1e-12);
  EXPECT_NEAR(e[0].numbers[2], -1, 1e-12);
  EXPECT_NEAR(e[0].numbers[3], -3, 1e-12);  // axis point one unit along the OCS x axis
  EXPECT_NEAR(e[0].numbers[8], -1, 1e-12);
  // The thick line rises along its extrusion (1, 0, 0).
  EXPECT_NEAR(e[4].numbers[0], 3, 1e-12);
}

// A numeric code takes at most three digits, so %%1234 is character 123, a brace, followed by a
// plain 4. A number above 255 wraps: 300 - 256 = 44, a comma. The marks %%o and %%u vanish without
// a trace, and a sequence that is not known, or is cut off by the end of the text, stays as
// written.
TEST(DxfText, ControlCodes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"%%d %%D %%p %%P %%c %%C", "\xF8 \xF8 \xF1 \xF1 \xED \xED"},
      {"%%oover%%O%%uunder%%U", "overunder"},
      {"100%%%", "100%"},
      {"%%065%%66x", "ABx"},
      {"%%1234", "{4"},
      {"%%300", "\x2C"},
      {"^J^I^@^_^`^a", "\n\t\x00"},
      {"a^", "a^"},
      {"^ x", "^ x"},
      {"50%%", "50%%"},
      {"%%x", "%%x"},
      {"<>mm", "ZBHACKqmm"},
  };
  for (const auto& c : cases) {
    // The text is converted in place and no length is passed, so the buffer must have the full 256
    // bytes even for a short input: <> grows from two characters to seven.
    char text[256];
    std::strcpy(text, c.in);
    dxf_text_to_native(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
  char caret[256] = "x^`^a";
  dxf_text_to_native(caret);
  // The low five bits of the character after the caret are zero for ` as they are for @, so both
  // give a zero byte. It is checked by index because a string comparison ends at that byte.
  EXPECT_EQ(caret[1], 0);
  char grown[256];
  std::string many;
  for (int i = 0; i < 60; ++i) many += "<>";
  std::strcpy(grown, many.c_str());
  dxf_text_to_native(grown);  // 120 characters become 420: cut at 255
  EXPECT_EQ(std::strlen(grown), 255u);
}

// The arbitrary axis rule takes the world y axis cross the normal when the normal is close to z,
// and the world z axis cross the normal otherwise. For (0,0,1) that is y cross z, the x axis; for
// (1,0,0) it is z cross x, the y axis.
TEST(DxfText, ArbitraryAxis) {
  Point3 ax;
  ocs_arbitrary_axis(ax, Point3{0, 0, 1});
  EXPECT_NEAR(ax.x, 1, 1e-12);
  ocs_arbitrary_axis(ax, Point3{1, 0, 0});
  EXPECT_NEAR(ax.y, 1, 1e-12);
  Point3 p{1, 2, 3};
  // With the normal along z the object system is the world system, so the point stays where it is.
  ocs_to_world(p, Point3{0, 0, 1});
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(dxf_entity_code("3DFACE"), DXF_3DFACE);
  // Entity names are matched with their case, so the lower-case name counts as an unknown entity.
  EXPECT_EQ(dxf_entity_code("line"), DXF_OTHER_ENTITY);
  EXPECT_EQ(dxf_table_code("VPORT"), DXF_TABLE_VPORT);
  EXPECT_EQ(dxf_table_code("APPID"), DXF_TABLE_OTHER);
}

}  // namespace

namespace {

// A binary group with a one-byte code: the code, the bytes of the value and a closing zero. The
// zero is added as a string of length one, since a literal would lose it.
std::string binary_string(int code, const std::string& value) {
  return std::string(1, static_cast<char>(code)) + value + std::string(1, '\0');
}

// Writes the eight bytes of the double with the lowest first, by shifting, so the result does not
// depend on the byte order of the machine. For 1.5, whose bits are 0x3FF8000000000000, that is six
// zero bytes, then F8 and 3F.
std::string binary_real(int code, double value) {
  std::string out(1, static_cast<char>(code));
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return out;
}

TEST_F(DxfReader, HandMadeBinaryFile) {
  // The four bytes after the sentinel are passed over whatever they hold.
  std::string head = std::string("AutoCAD Binary DXF") + "????";
  // Codes above 254 are written as FF and two bytes, low byte first: E8 03 is 0x03E8, or 1000.
  // Code 1004 is followed by a length byte, here 2, and not by a closing zero. The literals are
  // given with their lengths because some contain zero bytes. The "ab" stands apart since both
  // letters are hex digits and would be drawn into the escape before them.
  std::string body = binary_string(0, "SECTION") + binary_string(2, "ENTITIES") + binary_string(0, "POINT") +
                     binary_real(10, 1.5) + binary_real(20, -2) +
                     std::string("\xFF\xE8\x03", 3) + "xdata" + std::string(1, '\0') +  // 1000: passed over
                     std::string("\xFF\xEC\x03\x02", 4) + "ab" +                     // 1004: two bytes
                     std::string("\x3E\x05\x00", 3) +                                 // 62: colour 5
                     binary_string(0, "ENDSEC") + binary_string(0, "EOF");
  ASSERT_EQ(load(head + body), 1);
  auto e = entities();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].numbers[0], 1.5);
  EXPECT_EQ(e[0].numbers[1], -2);
  EXPECT_EQ(e[0].numbers[3], 5);
  // A code no R12 file holds fails the file as bad input.
  std::string bad = head + binary_string(0, "SECTION") + binary_string(2, "ENTITIES") +
                    binary_string(0, "POINT") + std::string("\x5A\x01\x00\x00\x00", 5);
  // The code is 0x5A, or 90. In a binary file nothing but the code tells how long the value is, so
  // the reader cannot step over one it does not know, as it does with code 90 in an ASCII file.
  EXPECT_EQ(load(bad), 0);
  EXPECT_EQ(failure_status.message_id, MSG_BAD_INPUT);
  // Cut in the middle of a real.
  EXPECT_EQ(load(head + binary_string(0, "SECTION") + binary_string(2, "ENTITIES") +
                 binary_string(0, "POINT") + std::string("\x0A\x01\x02", 3)), 0);
}

// A real that is no finite number, as written or once converted to inches,
// fails the file instead of reaching the drawing.
TEST_F(DxfReader, RealsMustBeFiniteNumbers) {
  // A mile is 63360 inches. So 1e308 miles would be about 6.3e312, beyond the largest double of
  // about 1.8e308, while -1e300 miles is about -6.3e304 and still fits. The value has to be
  // checked after the conversion as well as before it.
  struct Case {
    const char* value;
    int16_t unit;
    int16_t loads;
  } cases[] = {
      {"nan", UNIT_INCH, 0},   {"NAN", UNIT_INCH, 0},  {"inf", UNIT_INCH, 0}, {"-infinity", UNIT_INCH, 0},
      {"1e999", UNIT_INCH, 0}, {"1e308", UNIT_MILE, 0}, {"1e308", UNIT_INCH, 1}, {"-1e300", UNIT_MILE, 1},
  };
  for (const auto& c : cases) {
    translator_settings.input_unit = c.unit;
    failure_status.message_id = 0;
    EXPECT_EQ(load(entities_file(groups({{0, "POINT"}, {10, c.value}, {20, "1"}}))), c.loads) << c.value;
    if (!c.loads) {
      EXPECT_EQ(failure_status.message_id, MSG_BAD_INPUT) << c.value;
    }
  }
  // The last case left the unit at miles; with inches the binary values below fail for what they
  // are and not because of a conversion.
  translator_settings.input_unit = UNIT_INCH;
  // The closing zero of the sentinel is added on its own, since a zero inside the literal would
  // end the string there.
  std::string head = std::string("AutoCAD Binary DXF") + "\r\n\x1a" + std::string(1, '\0');
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_EQ(load(head + binary_string(0, "SECTION") + binary_string(2, "ENTITIES") + binary_string(0, "POINT") +
                   binary_real(10, bad) + binary_string(0, "ENDSEC") + binary_string(0, "EOF")), 0) << bad;
    EXPECT_EQ(failure_status.message_id, MSG_BAD_INPUT);
  }
}

// Number spellings read as the C library reads them: digit counts about
// every multiple of eight, past 2^53 and past 18 digits, signs, blanks and
// exponents. The points come first with more after them, so that every
// spelling is read where whole groups lie in the buffer.
TEST_F(DxfReader, NumbersReadAsTheCLibraryReadsThem) {
  // Among them are 2^53, which is 9007199254740992, and its neighbours. The number one above it
  // has no double of its own and rounds back to it, so a reader that joins digit groups must round
  // as strtod does.
  const char* spellings[] = {
      "0", "7", "-3", "+2.25", " 4.5", "4.5 ", "1.", ".5", "-.25", "0.1", "00000000000000012.5",
      "1234567", "12345678", "123456789", "123456781234567", "1234567812345678", "12345678123456789",
      "123456781234567812", "1234567812345678123", "12345678.12345678", "1234567.12345678901",
      "0.00000000000000001", "0.000000000000000001", "3.14159265358979", "-0.000000001",
      "9007199254740991", "9007199254740992", "9007199254740993", "0.30000000000000004",
      "1.5e3", "-2E-2", "98765432.1", "99999999", "100000000", "0.99999999",
  };
  std::string body;
  for (const char* s : spellings) body += groups({{0, "POINT"}, {8, "0"}, {10, s}, {20, "1"}, {30, "0"}});
  // Keeps the spellings away from the end of the file, where groups are read line by line.
  for (int i = 0; i < 40; ++i) body += groups({{0, "POINT"}, {8, "0"}, {10, "0"}, {20, "0"}});
  ASSERT_EQ(load(entities_file(body)), 1);
  auto e = entities();
  ASSERT_EQ(e.size(), std::size(spellings) + 40);
  // Compared without a tolerance: a result that is off in the last bit fails.
  for (size_t i = 0; i < std::size(spellings); ++i)
    EXPECT_EQ(e[i].numbers[0], std::strtod(spellings[i], nullptr)) << spellings[i];
}

// A group read where whole groups lie in the buffer (followed by many more)
// and one read line by line (the last groups of the file) give the same
// record, for texts and names with blanks, tabs, long values and numbers.
TEST_F(DxfReader, GroupsReadTheSameWhereverTheyLie) {
  // Longer than the 255 characters a text keeps, so both ways of reading must also cut at the same
  // place.
  const std::string long_text(300, 'x'), long_name(40, 'N');
  struct Case {
    std::string text, layer, x;
  } cases[] = {
      {"plain", "WALL", "1.5"},         {"  lead", "  WALL", "-2"},      {"trail  ", "WALL  x", "3."},
      {"in\tside", "W\tX", "+4.25"},    {"a b c", "0", " 5.125 "},       {"", "A", "1e2"},
      {long_text, long_name, "12345678.12345678"}, {"%%c50", "$-_", "0.000000000000000001"},
  };
  for (const Case& c : cases) {
    std::string padding;  // on the same layer, so that layers are numbered alike
    for (int i = 0; i < 40; ++i) padding += groups({{0, "POINT"}, {8, c.layer}, {10, "0"}, {20, "0"}});
    const std::string text = groups({{0, "TEXT"}, {8, c.layer}, {10, c.x}, {20, "1"}, {40, "0.2"}, {1, c.text}});
    ASSERT_EQ(load(entities_file(text + padding)), 1) << c.text;
    // The text comes first in one file and last in the other, hence front here and back below.
    DumpRecord in_buffer = entities().front();
    ASSERT_EQ(load(entities_file(padding + text)), 1) << c.text;
    DumpRecord line_by_line = entities().back();
    EXPECT_EQ(in_buffer.text, line_by_line.text) << c.text;
    EXPECT_EQ(in_buffer.numbers, line_by_line.numbers) << c.text;
  }
  // Codes and integers as writers lay them out: right-aligned, with tabs,
  // a '+', leading zeros.
  const char* insert_spellings[] = {
      "  0\nINSERT\n  8\n0\n  2\nB\n 10\n1.0\n 20\n2.0\n 70\n     3\n 71\n     2\n",
      "0\nINSERT\n\t8\n0\n+2\nB\n010\n1.0\n 20\n2.0\n70\n+3\n71\n\t 0002\n",
      "   0\nINSERT\n     8\n0\n2\nB\n10\n1.0\n20\n2.0\n00070\n000000003\n71\n2\n",
  };
  // The block contains a point because an insert of an empty block gives no record, which would
  // leave nothing to compare.
  const std::string block = groups({{0, "BLOCK"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "0"},
                                    {0, "POINT"}, {8, "0"}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}});
  for (const char* insert : insert_spellings) {
    std::string padding;
    for (int i = 0; i < 40; ++i) padding += groups({{0, "POINT"}, {8, "0"}, {10, "0"}, {20, "0"}});
    ASSERT_EQ(load(blocks_file(block, insert + padding)), 1) << insert;
    std::vector<DumpRecord> in_buffer = entities();
    ASSERT_EQ(load(blocks_file(block, padding + insert)), 1) << insert;
    std::vector<DumpRecord> line_by_line = entities();
    ASSERT_EQ(in_buffer.size(), line_by_line.size()) << insert;
    // Also guards the rotation below, which needs more than 40 records to be in range.
    ASSERT_GT(in_buffer.size(), 40u) << insert;  // the insert gave records
    // The second file has its 40 points before the inserts. Rotating by 40 brings the inserts to
    // the front, in the order of the first file, so the records can be compared one to one.
    std::rotate(line_by_line.begin(), line_by_line.begin() + 40, line_by_line.end());
    for (size_t i = 0; i < in_buffer.size(); ++i) {
      EXPECT_EQ(in_buffer[i].type, line_by_line[i].type) << insert << " record " << i;
      EXPECT_EQ(in_buffer[i].numbers, line_by_line[i].numbers) << insert << " record " << i;
    }
  }
}

// One LINE on layer WALLS (colour 3) in the layouts of three releases: an
// R12 file with $HANDLING and handles on its tables, and the groups that
// R2000 and R2013 files hold in tables, entries and entities (handles,
// 100 subclass markers, 330 owners, 102 application groups). An
// application's group holds codes of its own that must not reach the line.
TEST_F(DxfReader, TablesAndEntitiesOfLaterLayoutsRead) {
  // In the tables below a handle stands before the count in code 70. After that count the next
  // group must open an entry with code 0; a handle there is the "layer entry without code 0" case
  // of the malformed files.
  const std::string r12_header = groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"},
                                         {9, "$HANDLING"}, {70, "1"}, {9, "$HANDSEED"}, {5, "FF"}, {0, "ENDSEC"}});
  const std::string later_header = groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"},
                                           {9, "$HANDSEED"}, {5, "FF"}, {0, "ENDSEC"}});
  const std::string line_tail = groups({{10, "1"}, {20, "2"}, {30, "0"}, {11, "4"}, {21, "6"}, {31, "0"}});
  struct Case {
    const char* release;
    std::string file;
  } cases[] = {
      {"R12", r12_header +
                  groups({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}, {5, "5"}, {70, "1"},
                          {0, "LTYPE"}, {5, "14"}, {2, "CONTINUOUS"}, {70, "0"}, {0, "ENDTAB"},
                          {0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "1"},
                          {0, "LAYER"}, {5, "10"}, {2, "WALLS"}, {70, "0"}, {62, "3"}, {6, "CONTINUOUS"},
                          {0, "ENDTAB"}, {0, "ENDSEC"},
                          {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {5, "20"}, {8, "WALLS"}}) +
                  line_tail + groups({{0, "ENDSEC"}, {0, "EOF"}})},
      {"R2000", later_header +
                    groups({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {330, "0"},
                            {100, "AcDbSymbolTable"}, {70, "1"},
                            {0, "LAYER"}, {5, "10"}, {330, "2"}, {100, "AcDbSymbolTableRecord"},
                            {100, "AcDbLayerTableRecord"}, {2, "WALLS"}, {70, "0"}, {62, "3"}, {6, "CONTINUOUS"},
                            {370, "-3"}, {390, "F"}, {0, "ENDTAB"}, {0, "ENDSEC"},
                            {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {5, "20"}, {330, "1F"},
                            {100, "AcDbEntity"}, {8, "WALLS"}, {100, "AcDbLine"}}) +
                    line_tail + groups({{0, "ENDSEC"}, {0, "EOF"}})},
      {"R2013", later_header +
                    groups({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {5, "2"},
                            {102, "{ACAD_XDICTIONARY"}, {360, "A"}, {102, "}"}, {330, "0"},
                            {100, "AcDbSymbolTable"}, {70, "1"},
                            {0, "LAYER"}, {5, "10"}, {102, "{ACAD_XDICTIONARY"}, {360, "B"}, {102, "}"},
                            {330, "2"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"},
                            {2, "WALLS"}, {70, "0"}, {62, "3"}, {6, "CONTINUOUS"}, {290, "1"}, {370, "-3"},
                            {390, "F"}, {347, "C"}, {0, "ENDTAB"}, {0, "ENDSEC"},
                            {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {5, "20"},
                            {102, "{ACAD_REACTORS"}, {330, "1E"}, {102, "}"},
                            {102, "{OTHERAPP"}, {8, "NOT_THIS"}, {62, "1"}, {10, "99"}, {102, "}"},
                            {330, "1F"}, {100, "AcDbEntity"}, {8, "WALLS"}, {100, "AcDbLine"}}) +
                    line_tail + groups({{0, "ENDSEC"}, {0, "EOF"}})},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(load(c.file), 1) << c.release;
    auto e = entities();
    ASSERT_EQ(types_in(e), (std::vector<int>{DB_LINE})) << c.release;
    EXPECT_EQ(e[0].numbers[0], 1) << c.release;
    EXPECT_EQ(e[0].numbers[4], 6) << c.release;
    // Code 62 shows that the application's group was skipped: the line has no colour of its own,
    // so a 1 would remain. Its codes 8 and 10 are given again further on and would be overwritten.
    EXPECT_EQ(e[0].numbers[6], 256) << c.release;  // by layer: the other program's 62 stays out
    auto layers = dump_list(drawing_db.layer_list);
    // A single layer shows that NOT_THIS was not entered either, even for a moment while the line
    // was being read.
    ASSERT_EQ(layers.size(), 1u) << c.release;
    EXPECT_EQ(layers[0].text, "WALLS") << c.release;
    EXPECT_EQ(layers[0].numbers[1], 3) << c.release;
    EXPECT_EQ(e[0].numbers[8], 1) << c.release;  // on WALLS
  }
}

// The R12 drawing as ezdxf writes it for R2000 and R2013, in ASCII and
// binary (two-byte group codes) form: the same entities and block.
TEST_F(DxfReader, LaterReleasesGiveTheDrawingOfR12) {
  ASSERT_EQ(load_dxf_file(fixture("drawing.dxf").c_str()), 1);
  auto r12 = entities();
  // Cuts the records of BOLT out of the block list, from its header up to and including its end
  // mark, so that other blocks in a file have no part in the comparison. It returns an empty list
  // when there is no such block.
  auto bolt = [](const std::vector<DumpRecord>& b) {
    for (size_t i = 0; i < b.size(); ++i)
      if (b[i].type == DB_BLOCK && b[i].text == "BOLT") {
        std::vector<DumpRecord> out;
        for (size_t k = i; k < b.size() && (out.empty() || out.back().type != DB_END_BLOCK); ++k) out.push_back(b[k]);
        return out;
      }
    return std::vector<DumpRecord>{};
  };
  auto r12_bolt = bolt(blocks());
  // Two empty lists would compare as equal, so the reference must be known to hold something.
  ASSERT_FALSE(r12_bolt.empty());
  for (const char* name : {"r2000d.dxf", "r2000db.dxf", "r2013d.dxf", "r2013db.dxf"}) {
    ASSERT_EQ(load_dxf_file(fixture(name).c_str()), 1) << name;
    EXPECT_EQ(compare_dumps(r12, entities(), 1e-9), "") << name;
    EXPECT_EQ(compare_dumps(r12_bolt, bolt(blocks()), 1e-9), "") << name;
  }
}

// A real whose text is not wholly a number fails the file: a decimal comma
// is not a point.
TEST_F(DxfReader, DecimalCommaFailsTheFile) {
  struct Case {
    const char* value;
    int16_t loads;
  } cases[] = {{"0,1", 0}, {"2,5", 0}, {"1.5x", 0}, {"-3,25e2", 0}, {"1.5", 1}, {"1.5 ", 1}, {" 2", 1}, {"1e2", 1}};
  for (const auto& c : cases) {
    failure_status.message_id = 0;
    EXPECT_EQ(load(entities_file(groups({{0, "POINT"}, {10, c.value}, {20, "1"}}))), c.loads) << c.value;
    if (!c.loads) {
      EXPECT_EQ(failure_status.message_id, MSG_BAD_INPUT) << c.value;
    }
  }
  // the same far into a file, where the reader takes its quick path
  std::string many;
  for (int i = 0; i < 200; ++i) many += groups({{0, "POINT"}, {10, "1.25"}, {20, "2.5"}});
  // The bad value has 200 points on either side of it, so it lies neither among the first groups
  // nor among the last ones, which are read line by line.
  EXPECT_EQ(load(entities_file(many + groups({{0, "POINT"}, {10, "0,1"}, {20, "1"}}) + many)), 0);
}

// A UTF-8 byte order mark before the first group is no part of it.
TEST_F(DxfReader, AByteOrderMarkIsPassedOver) {
  // If the mark were kept, the first line would be these three bytes and a 0, which is no number,
  // and the file would fail on its first code.
  EXPECT_EQ(load("\xEF\xBB\xBF" + entities_file(groups({{0, "POINT"}, {10, "1"}, {20, "1"}}))), 1);
  EXPECT_EQ(types_in(entities()), (std::vector<int>{DB_POINT}));
}

// What gives no record is counted by kind; a drawing with nothing placed
// fails, and says which kind it met first.
TEST_F(DxfReader, PassedOverKindsAreCountedAndEmptyDrawingsFail) {
  const std::string line = groups({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
  // The note lists kinds in the order first met, each with its count, so the second LWPOLYLINE
  // adds to the first entry. An INSERT whose block came out empty is counted too. The block
  // library fails with no cause and no note: its line was converted but never placed, and nothing
  // was passed over.
  struct Case {
    const char* what;
    std::string file;
    int16_t loads;
    const char* note;         // text of the passed-over note, "" for none
    int16_t extra;            // cause on failure
    const char* first_kind;
  } cases[] = {
      {"kinds beside a line",
       entities_file(groups({{0, "LWPOLYLINE"}, {90, "2"}, {0, "MTEXT"}, {1, "x"}, {0, "LWPOLYLINE"}}) + line), 1,
       "2 LWPOLYLINE, 1 MTEXT", 0, ""},
      {"block library", blocks_file(groups({{0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}}) + line +
                                        groups({{0, "ENDBLK"}}), ""),
       0, "", 0, ""},
      {"insert of an empty block beside a line",
       blocks_file(groups({{0, "BLOCK"}, {2, "T"}, {0, "ATTDEF"}, {1, "x"}, {0, "ENDBLK"}}),
                   groups({{0, "INSERT"}, {2, "T"}, {10, "0"}, {20, "0"}}) + line),
       1, "1 ATTDEF, 1 INSERT (empty block)", 0, ""},
      {"insert of an empty block alone",
       blocks_file(groups({{0, "BLOCK"}, {2, "T"}, {0, "ATTDEF"}, {1, "x"}, {0, "ENDBLK"}}),
                   groups({{0, "INSERT"}, {2, "T"}, {10, "0"}, {20, "0"}})),
       0, "1 ATTDEF, 1 INSERT (empty block)", CAUSE_NOT_TAKEN, "ATTDEF"},
      {"only later kinds", entities_file(groups({{0, "ELLIPSE"}, {0, "SPLINE"}})), 0, "1 ELLIPSE, 1 SPLINE",
       CAUSE_NOT_TAKEN, "ELLIPSE"},
      {"polyface", entities_file(groups({{0, "POLYLINE"}, {70, "64"}, {0, "VERTEX"}, {0, "SEQEND"}}) + line), 1,
       "1 POLYLINE (polyface)", 0, ""},
      {"prose", "This is a letter,\nnot a drawing.\n", 0, "", CAUSE_NOT_DXF, ""},
  };
  for (const auto& c : cases) {
    // Both fields are cleared here, but failure_detail and the notes are not. The prose case comes
    // after one that leaves ELLIPSE there and expects an empty text, so the loader has to clear
    // them itself.
    failure_status = FailureStatus{0, 0};
    EXPECT_EQ(load(c.file), c.loads) << c.what;
    // A label of 0 means that the load left no note, so it goes with an empty text.
    EXPECT_EQ(file_notes[0].label_id, c.note[0] ? STR_NOTE_PASSED_OVER : 0) << c.what;
    EXPECT_STREQ(file_notes[0].text, c.note) << c.what;
    if (!c.loads) {
      EXPECT_EQ(failure_status.message_id, MSG_BAD_INPUT) << c.what;
      EXPECT_EQ(failure_status.extra_message_id, c.extra) << c.what;
      EXPECT_STREQ(failure_detail, c.first_kind) << c.what;
    }
  }
}

// An insert whose normal is -z is mirrored: the block's points land where
// the object coordinates put them. Block B: a line (0,0)-(1,0) and a point
// (0,1); insert at (2,3) of its object system, rotation 30, scale 2. In
// the object system (1,0) goes to (2 + 2 cos 30, 3 + 2 sin 30) and (0,1)
// to (2 - 2 sin 30, 3 + 2 cos 30); the system maps x to -x.
TEST_F(DxfReader, MirroredInsertPlacesTheBlockMirrored) {
  ASSERT_EQ(load(blocks_file(groups({{0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"},
                                     {0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"},
                                     {0, "POINT"}, {10, "0"}, {20, "1"}, {0, "ENDBLK"}}),
                             groups({{0, "INSERT"}, {2, "B"}, {10, "2"}, {20, "3"}, {41, "2"}, {42, "2"},
                                     {43, "2"}, {50, "30"}, {210, "0"}, {220, "0"}, {230, "-1"}}))), 1);
  auto e = entities();
  ASSERT_EQ(types_in(e), (std::vector<int>{DB_INSERT}));
  Matrix4 m;
  // The first record of the list, which is the insert, as the check above has shown it to be the
  // only one.
  HeapHandle insert = db_next(drawing_db.entity_list);
  ASSERT_EQ(build_insert_transform(insert, m), 1);
  // Rounded, the end of the line (1,0) goes to (-3.732, 4) and the point (0,1) to (-1, 4.732). The
  // last case takes a point one unit up in the block: the scale makes it 2 and the normal turns it
  // to -2.
  const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
  struct Case {
    Point3 block_point, world;
  } cases[] = {{{0, 0, 0}, {-2, 3, 0}}, {{1, 0, 0}, {-(2 + 2 * c30), 3 + 2 * s30, 0}},
               {{0, 1, 0}, {-(2 - 2 * s30), 3 + 2 * c30, 0}}, {{0, 0, 1}, {-2, 3, -2}}};
  for (const auto& c : cases) {
    Point3 p;
    mat_apply(p, c.block_point, m);
    EXPECT_NEAR(p.x, c.world.x, 1e-9);  // the geometry library's pi
    EXPECT_NEAR(p.y, c.world.y, 1e-9);
    EXPECT_NEAR(p.z, c.world.z, 1e-9);
  }
  Point3 lo, hi;
  ASSERT_EQ(db_extents(lo, hi), 1);
  // The lowest x is the end of the line and the highest x and y belong to the point; the lowest y
  // is the insertion point itself. So the extents must follow the mirrored block, not just its
  // insertion point.
  EXPECT_NEAR(lo.x, -(2 + 2 * c30), 1e-9);
  EXPECT_NEAR(hi.x, -1, 1e-9);
  EXPECT_NEAR(lo.y, 3, 1e-9);
  EXPECT_NEAR(hi.y, 3 + 2 * c30, 1e-9);
}

// A drawing beyond the heap fails as a record that cannot be stored, with
// the cause that says so (here a heap of sixteen 1 KB pages).
class DxfReaderSmallHeap : public DxfReader {
 protected:
  // Only the heap differs. The fixture inherits everything else, including the generation of the
  // sample drawings, which its test does not use.
  bool start_heap() override { return start_test_heap(1, 16, 0); }
};

TEST_F(DxfReaderSmallHeap, ADrawingBeyondTheHeapSaysSo) {
  std::string lines;
  // Sixteen pages of 1 KB are 16384 bytes, about 8 for each of the 2000 lines. That is the size of
  // one double, and a line has six coordinates, so the heap runs out long before the file does.
  for (int i = 0; i < 2000; ++i)
    lines += groups({{0, "LINE"}, {10, "0"}, {20, std::to_string(i)}, {11, "1"}, {21, std::to_string(i)}});
  EXPECT_EQ(load(entities_file(lines)), 0);
  EXPECT_EQ(failure_status.message_id, MSG_CONVERSION_FAILED);
  // The message alone would not tell this from a nested block, which also ends in
  // MSG_CONVERSION_FAILED; the cause does.
  EXPECT_EQ(failure_status.extra_message_id, CAUSE_NO_MEMORY);
}

}  // namespace
