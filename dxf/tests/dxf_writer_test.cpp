/*
 * Checks DXF export end to end: a test fills the in-memory drawing through the db_add calls or by
 * loading a DXF, runs the writer on a source name, and inspects the host file out/SAMPLE.DXF. The
 * inspection is by exact text, by golden file, by an ezdxf script, or by loading the result again
 * and comparing database dumps. Record order carries meaning throughout, since vertices belong to
 * the polyline before them and block contents to the definition before them. The tests share
 * process-wide state (drawing_db, translator_settings, is_2d_form and the C locale). The last
 * tests repeat the work with very few page buffers and interrupt a child process with signals.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <iterator>
#include <fstream>
#include <filesystem>
#include <csignal>
#include <sys/wait.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "dxf/tests/db_dump.h"
#include "dxf/io/dxf_reader.h"
#include "dxf/tests/dxf_world.h"
#include "dxf/io/dxf_writer.h"

namespace {

// The exporter takes its output name from this path: SAMPLE.DRW becomes SAMPLE.DXF in the output
// directory, which is the name output() reads.
const char* SOURCE = "C:\\IN\\SAMPLE.DRW";

class DxfWriter : public DxfWorld {
 protected:
  // Compares the output with a golden file; DXF_WRITE_GOLDEN=1 writes the
  // golden file anew, to be read and checked by eye.
  void expect_golden(const std::string& name) {
    std::string path = std::string(GOLDEN_DIR) + "/" + name;
    // The file is written before it is read below, so a run with the variable set compares the
    // output with itself and passes.
    if (std::getenv("DXF_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << output();
    // Binary mode keeps the CR LF line ends, which are part of what is compared. If the golden
    // file cannot be opened, g stays empty and the comparison fails for any output that has
    // content.
    std::ifstream golden(path, std::ios::binary);
    std::stringstream g;
    g << golden.rdbuf();
    EXPECT_EQ(output(), g.str()) << name;
  }
  std::string output() { return read_host("out/SAMPLE.DXF"); }
  bool output_exists() { return std::filesystem::exists(host("out/SAMPLE.DXF")); }
  // What ezdxf makes of the file: audit errors, layers, counts, coordinates.
  std::string judge() {
    return run_capture(python3() + " " CHECK_SCRIPT " " + host("out/SAMPLE.DXF") + " 2>&1");
  }
};

// Records of every kind the writer knows, in both lists.
void build_sample() {
  // Layers are numbered in the order they are added, so WALLS is 1 and GHOST is 2. The entities
  // refer to these numbers, and the full-form test finds the numbers, not the names, in the
  // output.
  db_add_layer("WALLS", 3, 6, 1);
  db_add_layer("GHOST", 7, 0, 0);
  HeapHandle blocks = drawing_db.block_list, list = drawing_db.entity_list;
  // The records up to db_end_block belong to BOLT because they follow it in the list; there is no
  // other link between them.
  db_add_block("BOLT", Point3{1, 0, 0}, 256, 256, 1, blocks);
  db_add_line(Point3{1, 0, 0}, Point3{3, 0, 0}, 256, 256, 1, blocks);
  // Equal radii with start and end angle both 0 make a full circle, which the entities-only test
  // counts as one CIRCLE.
  db_add_arc(Point3{2, 0, 0}, Point3{0, 0, 1}, 0, 0.5, 0.5, Point3{3, 0, 0}, 0, 0, 1, 256, 1, blocks);
  db_end_block(blocks);
  db_add_line(Point3{0, 0, 0}, Point3{10, 5, 0}, 1, 5, 1, list);
  db_add_point(Point3{4, 4, 2}, 256, 2, list);
  db_add_arc(Point3{0, 0, 0}, Point3{0, 0, 1}, 2, 3, 3, Point3{1, 0, 0}, 30, 120, 256, 256, 1, list);
  db_add_arc(Point3{5, 5, 0}, Point3{0, 0, 1}, 0, 1, 2, Point3{6, 5, 0}, 0, 0, 256, 256, 1, list);  // ellipse
  // The last three characters need translating: F8 becomes %%d, 81 becomes %%129 (its decimal
  // value) and the tab becomes ^I.
  db_add_text("Hi \xF8\x81\t", 0.5, 0.25, 0, Point3{1, 2, 0}, Point3{1, 5, 0}, 2, 256, 256, 1, list);
  db_add_text("plain", 0.2, 0.2, 0, Point3{0, -1, 0}, Point3{1, -1, 0}, 0, 256, 256, 1, list);
  // The fourth argument, 1, closes the outline. With its three vertices this is the "POLYLINE 1 3
  // 1" expected below: layer 1, three vertices, closed.
  db_add_polyline(7, Point3{0, 0, 0}, 0, 1, 256, 256, 1, list);
  db_add_vertex(Point3{0, 0, 0}, 0, 0, list);
  db_add_vertex(Point3{5, 0, 0}, 0.5, 0, list);
  db_add_vertex(Point3{5, 5, 0}, 0, 0, list);
  db_add_seqend(list);
  db_add_polyline(7, Point3{0, 0, 1}, 0, 0, 256, 256, 1, list);  // no vertices: left out
  db_add_seqend(list);
  db_add_mesh(1, 8, 8, 4, 4, 0, 0, 256, 256, 1, list);
  // Sixteen vertices with m changing slowest; the height m * n twists the surface, from 0 along
  // two edges to 9 at the far corner. The full-form test expects "POLYLINE 1 16 0".
  for (int m = 0; m < 4; ++m)
    for (int n = 0; n < 4; ++n) db_add_vertex(Point3{double(m), double(n), double(m * n)}, 0, 0, list);
  db_add_seqend(list);
  db_add_insert("BOLT", Point3{20, 10, 0}, 2, 2, 2, 90, 0, 0, 256, 256, 1, list);
  // The ten values not given are zero.
  double points[14] = {1, 2, 3, 4};
  db_add_dimension(1, points, 0.18, 0, "<>", 256, 256, 1, list);
  // The line between the hidden marks must stay out of the output: the full-form test counts one
  // LINE, the one from (0,0) to (10,5).
  db_add_hidden_start(0, 0, list);
  db_add_line(Point3{99, 99, 0}, Point3{98, 98, 0}, 1, 0, 1, list);
  db_add_hidden_end(list);
}

// The last line gets its CR LF too, so results can be joined with + and a match cannot end in the
// middle of a value.
std::string lines_of(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + "\r\n";
  return out;
}

std::string linetype_table() {
  return lines_of({"  0", "TABLE", "  2", "LTYPE", " 70", "12",
                   "  0", "LTYPE", "  2", "CONTINUOUS", " 70", "0", "  3", "", " 72", "65", " 73", "0", " 40", "0",
                   "  0", "LTYPE", "  2", "P_1", " 70", "0", "  3", "", " 72", "65", " 73", "2", " 40", "0.09375", " 49", "0.046875", " 49", "0.046875",
                   "  0", "LTYPE", "  2", "P_2", " 70", "0", "  3", "", " 72", "65", " 73", "2", " 40", "0.06", " 49", "0.03", " 49", "-0.03",
                   "  0", "LTYPE", "  2", "P_3", " 70", "0", "  3", "", " 72", "65", " 73", "9", " 40", "0.351563", " 49", "0.023437",
                   " 49", "-0.046875", " 49", "0.046875", " 49", "-0.046875", " 49", "0.046875", " 49", "-0.046875", " 49", "0.046875", " 49", "-0.046875", " 49", "0",
                   "  0", "LTYPE", "  2", "P_4", " 70", "0", "  3", "", " 72", "65", " 73", "8", " 40", "0.374563",
                   " 49", "0.070313", " 49", "-0.023437", " 49", "0.070313", " 49", "-0.023437", " 49", "0.070313", " 49", "-0.023437", " 49", "0.070313", " 49", "-0.023",
                   "  0", "LTYPE", "  2", "P_5", " 70", "0", "  3", "", " 72", "65", " 73", "5", " 40", "0.375",
                   " 49", "0.046875", " 49", "-0.070313", " 49", "0.117188", " 49", "-0.070313", " 49", "0.070313",
                   "  0", "LTYPE", "  2", "P_6", " 70", "0", "  3", "", " 72", "65", " 73", "3", " 40", "0.234375", " 49", "0.046875", " 49", "-0.046875", " 49", "0.140625",
                   "  0", "LTYPE", "  2", "P_7", " 70", "0", "  3", "", " 72", "65", " 73", "3", " 40", "0.375", " 49", "0.164063", " 49", "-0.070313", " 49", "0.140625",
                   "  0", "LTYPE", "  2", "P_8", " 70", "0", "  3", "", " 72", "65", " 73", "5", " 40", "0.375",
                   " 49", "0.070313", " 49", "-0.070313", " 49", "0.070313", " 49", "-0.070313", " 49", "0.09375",
                   "  0", "LTYPE", "  2", "P_9", " 70", "0", "  3", "", " 72", "65", " 73", "7", " 40", "0.375",
                   " 49", "0.046875", " 49", "-0.046875", " 49", "0.046875", " 49", "-0.046875", " 49", "0.046875", " 49", "-0.046875", " 49", "0.09375",
                   "  0", "LTYPE", "  2", "P_10", " 70", "0", "  3", "", " 72", "65", " 73", "5", " 40", "0.375",
                   " 49", "0.1875", " 49", "-0.046875", " 49", "0.046875", " 49", "-0.046875", " 49", "0.046875",
                   "  0", "LTYPE", "  2", "P_11", " 70", "0", "  3", "", " 72", "65", " 73", "2", " 40", "0.374906", " 49", "0.070313", " 49", "-0.304594",
                   "  0", "ENDTAB"});
}

// Three comment groups (code 999), each a code line and a text line, that stand before the first
// section in both forms of output.
const std::string BANNER = lines_of({"999", "Zembrik USA DXF Translator Release 9.00 : July 1993", "999",
                                     "Compatible up to and including ACAD v11.0", "999",
                                     "Send any comments and/or bug reports to your Zembrik dealer"});

TEST_F(DxfWriter, EmptyDrawingInFull) {
  translator_settings.output_unit = UNIT_MM;
  ASSERT_EQ(export_dxf(SOURCE), 1);
  // With no entities the extents stay inverted, the minimum far above the maximum. The 2.54e+301
  // is 1e+300 times 25.4, so the millimetre scale is applied to these values like to any
  // coordinate.
  std::string expected = BANNER +
      lines_of({"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN", " 10", "2.54e+301", " 20", "2.54e+301",
                "  9", "$EXTMAX", " 10", "-2.54e+301", " 20", "-2.54e+301", "  0", "ENDSEC",
                "  0", "SECTION", "  2", "TABLES"}) +
      linetype_table() +
      lines_of({"  0", "TABLE", "  2", "LAYER", "  0", "ENDTAB", "  0", "ENDSEC",
                "  0", "SECTION", "  2", "BLOCKS", "  0", "ENDSEC",
                "  0", "SECTION", "  2", "ENTITIES", "  0", "ENDSEC", "  0", "EOF"});
  EXPECT_EQ(output(), expected);
}

TEST_F(DxfWriter, EntitiesOnlyHoldsTheBlockGeometryFlat) {
  build_sample();
  ASSERT_EQ(export_dxf_entities(SOURCE), 1);
  expect_golden("sample_entities.dxf");
  std::string text = output();
  // Searching backwards from position 0 can match at the very start alone, so this asks whether
  // the text begins with the banner and the ENTITIES section.
  EXPECT_EQ(text.rfind(BANNER + lines_of({"  0", "SECTION", "  2", "ENTITIES"}), 0), 0u);
  EXPECT_EQ(text.find("BLOCK\r\n"), std::string::npos);
  EXPECT_EQ(text.find("INSERT"), std::string::npos);
  EXPECT_EQ(text.find("HEADER"), std::string::npos);
  EXPECT_EQ(text.find("  6\r\n"), std::string::npos);  // no line types
  // This is the line inside BOLT at its stored coordinates, from x = 1 to x = 3, without the
  // block's base point subtracted. Together with the count of one LINE below, it shows that the
  // line in the entity list is not written in this form.
  EXPECT_NE(text.find(lines_of({"  0", "LINE", "  8", "1", " 10", "1", " 20", "0", " 11", "3"})), std::string::npos);
  std::string verdict = judge();
  EXPECT_NE(verdict.find("errors 0\n"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find("count CIRCLE 1\n"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find("count LINE 1\n"), std::string::npos) << verdict;
}

TEST_F(DxfWriter, FullFormMatchesTheGoldenFileAndLoadsInEzdxf) {
  build_sample();
  ASSERT_EQ(export_dxf(SOURCE), 1);
  expect_golden("sample.dxf");
  std::string verdict = judge();
  EXPECT_NE(verdict.find("errors 0\n"), std::string::npos) << verdict;
  // Each fact traces back to build_sample. There are two polylines because the one without
  // vertices is dropped, and one LINE because the hidden one is dropped and BOLT's own line is
  // listed under its block. The layers appear as numbers.
  for (const char* fact : {"layers 0 1 2 Defpoints", "count ARC 1", "count INSERT 1", "count LINE 1",
                           "count POINT 1", "count POLYLINE 2", "count TEXT 2", "blocks BOLT",
                           "LINE 1 0 0 0 10 5 0", "POINT 2 4 4 2", "INSERT BOLT 20 10 0", "POLYLINE 1 3 1",
                           "POLYLINE 1 16 0", "TEXT 1 Hi %%d%%129^I 1 2 0"})
    EXPECT_NE(verdict.find(std::string(fact) + "\n"), std::string::npos) << fact << "\n" << verdict;
}

// Returns the value of the first group with this code after the marker. The code is given with its
// padding, as in " 62". The search does not stop at the end of a record, so a group the record
// lacks can be found in a later one.
std::string group_after(const std::string& text, const std::string& marker, const std::string& code) {
  size_t at = text.find(marker);
  // The texts in angle brackets differ from every expected value, so a failed search shows up in
  // the message as what it is.
  if (at == std::string::npos) return "<no marker>";
  // The search starts at the marker itself, so the CR LF that ends the marker can also be the one
  // in front of the code.
  size_t g = text.find("\r\n" + code + "\r\n", at);
  if (g == std::string::npos) return "<no group>";
  // The 4 skips the two line ends around the code: for " 41" the value begins 3 + 4 = 7 characters
  // after g.
  size_t value = g + code.size() + 4;
  return text.substr(value, text.find("\r\n", value) - value);
}

TEST_F(DxfWriter, GroupRules) {
  translator_settings.output_unit = UNIT_MM;
  HeapHandle list = drawing_db.entity_list;
  db_add_layer("GHOST", 7, 0, 0);
  db_add_point(Point3{1, 0, 0}, 256, 1, list);
  db_add_text("J", 1, 1, 0, Point3{0, 0, 0}, Point3{1, 0, 0}, 2, 256, 256, 1, list);
  // The end angle differs from the start by 1e-12 alone. Such a sweep must come out as a CIRCLE,
  // not as an ARC of almost no length.
  db_add_arc(Point3{0, 0, 0}, Point3{0, 0, 1}, 0, 1, 1, Point3{1, 0, 0}, 0, 1e-12, 256, 256, 1, list);
  db_add_text("K", 1, 1, 0, Point3{0, 0, 0}, Point3{1, 0, 0}, 7, 256, 256, 1, list);
  ASSERT_EQ(export_dxf(SOURCE), 1);
  std::string text = output();
  // A point at height 0 has no group 30: the next record starts right after group 20. The 25.4 is
  // x = 1 in millimetres.
  EXPECT_NE(text.find(lines_of({"  0", "POINT", "  8", "1", " 10", "25.4", " 20", "0", "  0"})), std::string::npos);
  // The name line in the marker steps over the head of the LAYER table and lands on layer 1
  // itself. GHOST has colour 7 and is switched off, which DXF writes as a negative colour.
  EXPECT_EQ(group_after(text, "LAYER\r\n  2\r\n1", " 62"), "-7");
  // Justification 2 in the database is value 1 in group 72, and the second text point follows in
  // group 11.
  EXPECT_EQ(group_after(text, "\r\nJ\r\n", " 72"), "1");
  EXPECT_EQ(group_after(text, "\r\nJ\r\n", " 11"), "25.4");
  EXPECT_NE(text.find("CIRCLE"), std::string::npos);
  EXPECT_EQ(text.find("ARC\r\n"), std::string::npos);
  // Justification beyond the table: the end point without a 72.
  size_t k = text.find("\r\nK\r\n");
  // Without this stop, substr below would throw when k is npos.
  ASSERT_NE(k, std::string::npos);
  // The 20 characters are 5 for the text line with its surrounding ends, 5 for the code 11, 6 for
  // 25.4 and 4 for the start of code 21. Group 11 directly after the text proves that no 72 came
  // between.
  EXPECT_EQ(text.substr(k, 20), "\r\nK\r\n 11\r\n25.4\r\n 21\r");
}

// A locale that writes a decimal comma, compiled for the test when the
// system has none; empty when that cannot be done.
std::string comma_locale(const std::string& scratch) {
  // A successful call has already switched the whole process to this locale, so the caller must
  // set "C" again.
  if (const char* l = std::setlocale(LC_ALL, "de_DE.UTF-8")) return l;
  std::string dir = scratch + "/locales";
  std::filesystem::create_directories(dir);
  std::string command = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  ::setenv("LOCPATH", dir.c_str(), 1);
  // LOCPATH makes the C library look in the scratch directory. It stays set after the return, and
  // the caller removes it.
  const char* l = std::setlocale(LC_ALL, "de_DE.UTF-8");
  return l ? l : "";
}

TEST_F(DxfWriter, PrecisionAndLocale) {
  // Precision counts significant digits, not decimals: 1.23456 becomes 1.23 and 12345.6 becomes
  // 1.23e+04.
  translator_settings.dxf_precision = 3;
  db_add_point(Point3{1.23456, 1e-7, 12345.6}, 256, 1, drawing_db.entity_list);
  std::string german = comma_locale(root);
  if (!german.empty()) {
    // Proves that the decimal comma is in force; otherwise the checks below would pass without
    // testing anything.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");
  }
  int16_t result = export_dxf(SOURCE);
  // The locale goes back before the result is asserted, since a failed ASSERT leaves the function
  // at once and later tests would run with the comma.
  std::setlocale(LC_ALL, "C");
  ASSERT_EQ(result, 1);
  EXPECT_NE(output().find(lines_of({" 10", "1.23", " 20", "1e-07", " 30", "1.23e+04"})), std::string::npos);
  // And the reader takes points whatever the locale.
  if (!german.empty()) std::setlocale(LC_ALL, german.c_str());
  std::filesystem::copy_file(host("out/SAMPLE.DXF"), host("in/BACK.DXF"));
  int16_t loaded = load_dxf_file("C:\\IN\\BACK.DXF");
  std::setlocale(LC_ALL, "C");
  ASSERT_EQ(loaded, 1);
  auto e = dump_list(drawing_db.entity_list);
  // One record, although the exported point was still in the database: loading replaces the
  // drawing instead of adding to it.
  ASSERT_EQ(e.size(), 1u);
  // A reader that followed the locale would stop at the point and take 1 for 1.23.
  EXPECT_DOUBLE_EQ(e[0].numbers[0], 1.23);
  ::unsetenv("LOCPATH");
  // The skip comes last, so writing and reading have still been checked in the "C" locale on such
  // a system.
  if (german.empty()) GTEST_SKIP() << "no locale with a decimal comma";
}

TEST_F(DxfWriter, InsertKeepsItsHeightAndZeroHeightTextStaysFinite) {
  HeapHandle blocks = drawing_db.block_list, list = drawing_db.entity_list;
  db_add_block("B", Point3{0, 0, 5}, 256, 256, 1, blocks);
  db_add_point(Point3{0, 0, 5}, 256, 1, blocks);
  db_end_block(blocks);
  db_add_insert("B", Point3{1, 2, 5}, 1, 1, 1, 0, 0, 0, 256, 256, 1, list);
  // Height and width are both 0, so a width factor taken as their quotient would be 0 / 0. The
  // writer must give 1 instead.
  db_add_text("T", 0, 0, 0, Point3{0, 0, 0}, Point3{0, 0, 0}, 0, 256, 256, 1, list);
  ASSERT_EQ(export_dxf(SOURCE), 1);
  std::string text = output();
  // The insert's height of 5 equals the height of the block's base point, and must appear in group
  // 30 as 5, not as the difference 0.
  EXPECT_NE(text.find(lines_of({"INSERT", "  8", "1", "  2", "B", " 10", "1", " 20", "2", " 30", "5", " 41"})), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(group_after(text, "TEXT", " 41"), "1");
  std::string verdict = judge();
  EXPECT_NE(verdict.find("errors 0\n"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find("INSERT B 1 2 5\n"), std::string::npos) << verdict;
}

// A thick circle or arc is written with its normal, so its centre must be
// in the normal's object coordinates; ezdxf takes it back to world.
TEST_F(DxfWriter, TiltedThickArcsKeepTheirCentre) {
  struct Case {
    Point3 centre, normal;
    double start, end;
  };
  // The normals lie along an axis, are tilted, point straight down and point straight up, where
  // object and world coordinates agree. For the first case the centre (0,2,3) is (2,3,0) in object
  // coordinates; for the downward one (1,2,3) is (-1,2,-3).
  const Case cases[] = {
      {{0, 2, 3}, {1, 0, 0}, 0, 0},
      {{4, -1, 2}, {0, -1, 0}, 10, 80},
      {{1, 2, 3}, {0.6, 0, 0.8}, 0, 0},
      {{1, 2, 3}, {0, 0, -1}, 0, 0},
      {{1, 2, 3}, {0, 0, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    // Each pass needs an otherwise empty drawing, because the Python line below takes the first
    // entity it finds.
    ASSERT_EQ(db_clear(), 1);
    Point3 axis;
    ocs_arbitrary_axis(axis, c.normal);
    // The axis point lies one unit from the centre along the object system's own x axis, so the
    // start and end angles are measured from that axis.
    Point3 axis_point{c.centre.x + axis.x, c.centre.y + axis.y, c.centre.z + axis.z};
    ASSERT_EQ(db_add_arc(c.centre, c.normal, 1.5, 2, 2, axis_point, c.start, c.end, 256, 256, 1,
                         drawing_db.entity_list), 1);
    ASSERT_EQ(export_dxf(SOURCE), 1);
    // Python prints with the same %.6g format as the expected string below, so the two can be
    // compared as text.
    std::string world = run_capture(
        python3() + " -c \"import ezdxf,sys; e=[e for e in ezdxf.readfile(sys.argv[1]).modelspace()][0];"
        " print(*('%.6g' % v for v in e.ocs().to_wcs(e.dxf.center)))\" " + host("out/SAMPLE.DXF"));
    char expected[96];
    std::snprintf(expected, sizeof expected, "%.6g %.6g %.6g\n", c.centre.x, c.centre.y, c.centre.z);
    EXPECT_EQ(world, expected) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
    // The passes share one file name, and without the overwrite option copy_file would throw on
    // the second.
    std::filesystem::copy_file(host("out/SAMPLE.DXF"), host("in/BACK.DXF"),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(load_dxf_file("C:\\IN\\BACK.DXF"), 1);
    auto e = dump_list(drawing_db.entity_list);
    ASSERT_EQ(e.size(), 1u);
    // The tolerance allows for digits lost when the centre was written as text.
    EXPECT_NEAR(e[0].numbers[0], c.centre.x, 1e-5);
    EXPECT_NEAR(e[0].numbers[1], c.centre.y, 1e-5);
    EXPECT_NEAR(e[0].numbers[2], c.centre.z, 1e-5);
  }
}

// A name with a line end in it (a binary DXF may hold one) must not make
// groups of its own in the output.
TEST_F(DxfWriter, LineEndsInNamesStayInTheirGroup) {
  HeapHandle blocks = drawing_db.block_list, list = drawing_db.entity_list;
  // Written as it stands, this name would end its group early and start a LINE record. Each CR or
  // LF must become an underscore, giving "A_  0_LINE_".
  const char* name = "A\n  0\nLINE\r";
  db_add_block(name, Point3{0, 0, 0}, 256, 256, 1, blocks);
  db_add_point(Point3{1, 1, 0}, 256, 1, blocks);
  db_end_block(blocks);
  db_add_insert(name, Point3{2, 3, 0}, 1, 1, 1, 0, 0, 0, 256, 256, 1, list);
  ASSERT_EQ(export_dxf(SOURCE), 1);
  std::string text = output();
  // The first LINE in the file must be the one inside the cleaned name. Both searches would also
  // agree if neither found anything, which the next check rules out.
  EXPECT_EQ(text.find("LINE"), text.find("LINE_\r\n"));
  EXPECT_NE(text.find(lines_of({"  2", "A_  0_LINE_", " 70", "0"})), std::string::npos);
  std::string verdict = judge();
  EXPECT_NE(verdict.find("errors 0\n"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find("count INSERT 1\n"), std::string::npos) << verdict;
  EXPECT_EQ(verdict.find("count LINE"), std::string::npos) << verdict;
}

TEST_F(DxfWriter, LooseBlockListRecordsGoIntoABlockWithAnInsert) {
  HeapHandle blocks = drawing_db.block_list;
  db_add_line(Point3{0, 0, 0}, Point3{1, 1, 0}, 256, 256, 1, blocks);  // outside any block
  db_add_block("B", Point3{0, 0, 0}, 256, 256, 1, blocks);
  db_add_point(Point3{3, 3, 0}, 256, 1, blocks);
  db_end_block(blocks);
  // This loose record comes after a definition has ended, the first one before any has begun; both
  // must be gathered.
  db_add_arc(Point3{0, 0, 0}, Point3{0, 0, 1}, 0, 1, 1, Point3{1, 0, 0}, 0, 0, 256, 256, 1, blocks);
  db_add_insert("B", Point3{0, 0, 0}, 1, 1, 1, 0, 0, 0, 256, 256, 1, drawing_db.entity_list);
  ASSERT_EQ(export_dxf(SOURCE), 1);
  std::string verdict = judge();
  EXPECT_NE(verdict.find("errors 0\n"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find("blocks B ZB_LOOSE\n"), std::string::npos) << verdict;
  // One insert is the drawing's own. The writer adds the other, at the origin, so that the loose
  // geometry stays visible where it was.
  EXPECT_NE(verdict.find("count INSERT 2\n"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find("INSERT ZB_LOOSE 0 0 0\n"), std::string::npos) << verdict;
  // Both loose records in the one block, after the real definition.
  std::string text = output();
  size_t loose = text.find("ZB_LOOSE");
  ASSERT_NE(loose, std::string::npos);
  // The order of positions shows the layout: B first, then the loose block with LINE and CIRCLE in
  // list order, both before its ENDBLK. A failed search on the right-hand side yields npos, the
  // largest value, so the verdict checks above are needed too.
  EXPECT_LT(text.find("\r\nB\r\n"), loose);
  EXPECT_LT(loose, text.find("LINE", loose));
  EXPECT_LT(text.find("LINE", loose), text.find("CIRCLE", loose));
  EXPECT_LT(text.find("CIRCLE", loose), text.find("ENDBLK", loose));
}

TEST_F(DxfWriter, ADefinitionLeftOpenIsClosed) {
  HeapHandle blocks = drawing_db.block_list;
  db_end_block(blocks);  // a stray end before any definition
  db_add_block("OPEN", Point3{0, 0, 0}, 256, 256, 1, blocks);
  db_add_point(Point3{1, 1, 0}, 256, 1, blocks);
  db_add_block("LAST", Point3{0, 0, 0}, 256, 256, 1, blocks);
  db_add_point(Point3{2, 2, 0}, 256, 1, blocks);  // and never ended either
  ASSERT_EQ(export_dxf(SOURCE), 1);
  std::string text = output();
  // BLOCK follows the section head directly, so the stray end has produced no ENDBLK.
  EXPECT_NE(text.find(lines_of({"  2", "BLOCKS", "  0", "BLOCK", "  8", "1", "  2", "OPEN"})), std::string::npos);
  // The start of LAST closes OPEN, and in the next check the end of the list closes LAST.
  EXPECT_NE(text.find(lines_of({"  0", "ENDBLK", "  0", "BLOCK", "  8", "1", "  2", "LAST"})), std::string::npos);
  EXPECT_NE(text.find(lines_of({"  0", "ENDBLK", "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES"})), std::string::npos);
  std::string verdict = judge();
  EXPECT_NE(verdict.find("errors 0\n"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find("blocks LAST OPEN\n"), std::string::npos) << verdict;
}

TEST_F(DxfWriter, ClosedBitsSurviveTheTwoDimensionalForm) {
  is_2d_form = 1;
  HeapHandle list = drawing_db.entity_list;
  db_add_polyline(0, Point3{0, 0, 0}, 0, 1, 256, 256, 1, list);
  db_add_vertex(Point3{0, 0, 0}, 0, 0, list);
  db_add_vertex(Point3{1, 0, 0}, 0, 0, list);
  db_add_vertex(Point3{1, 1, 0}, 0, 0, list);
  db_add_seqend(list);
  ASSERT_EQ(export_dxf(SOURCE), 1);
  is_2d_form = 0;
  std::string text = output();
  // The value is the closed bit alone, with no bit for a 3D polyline; the vertices likewise carry
  // 0.
  EXPECT_EQ(group_after(text, "POLYLINE", " 70"), "1");
  EXPECT_EQ(group_after(text, "VERTEX", " 70"), "0");
  std::string verdict = judge();
  EXPECT_NE(verdict.find("POLYLINE 1 3 1\n"), std::string::npos) << verdict;
}

TEST_F(DxfWriter, FailuresLeaveNoFile) {
  build_sample();
  // The directory does not exist, so the output cannot be created. The right one is put back below
  // for the remaining cases.
  std::strcpy(translator_settings.dxf_dir, "C:\\NOWHERE\\");
  EXPECT_EQ(export_dxf(SOURCE), 0);
  EXPECT_EQ(failure_status.message_id, MSG_CONVERSION_FAILED);
  std::strcpy(translator_settings.dxf_dir, "C:\\OUT\\");
  // A disk that fills up part way: nothing is left beside the output, and
  // an older output stays as it was.
  std::ofstream(host("out/SAMPLE.DXF"), std::ios::binary) << "older";
  dos_set_full_after(2, 300);
  EXPECT_EQ(export_dxf(SOURCE), 0);
  // The limit is lifted before the checks, so that the later exports can succeed.
  dos_set_full_after(2, -1);
  EXPECT_EQ(failure_status.extra_message_id, CAUSE_CANNOT_WRITE);
  EXPECT_EQ(read_host("out/SAMPLE.DXF"), "older");
  // Counts whatever else is in the directory, such as a temporary file the writer did not remove.
  int beside = 0;
  for (const auto& e : std::filesystem::directory_iterator(host("out")))
    if (e.path().filename() != "SAMPLE.DXF") ++beside;
  EXPECT_EQ(beside, 0);
  std::filesystem::remove(host("out/SAMPLE.DXF"));
  // A name that is a link is replaced, never written through.
  if (std::filesystem::exists("/dev/full")) {
    // Each write to /dev/full fails for lack of space, so a successful export proves that the link
    // was replaced and not followed.
    std::filesystem::create_symlink("/dev/full", host("out/SAMPLE.DXF"));
    EXPECT_EQ(export_dxf(SOURCE), 1);
    EXPECT_FALSE(std::filesystem::is_symlink(host("out/SAMPLE.DXF")));
    EXPECT_EQ(read_host("out/SAMPLE.DXF").rfind("999\r\n", 0), 0u);
    // The final check asks whether an output exists, so this one must be gone first.
    std::filesystem::remove(host("out/SAMPLE.DXF"));
  }
  // A record that cannot be read: a broken link in the entity list.
  HeapHandle last = db_prev(drawing_db.entity_list);
  DbRecord header;
  // The header is read, given a bad link and written back, so the record stays intact apart from
  // next.
  ASSERT_EQ(vh_read(last, &header, sizeof header), 1);
  header.next = 0x7FF80009;  // no such page
  ASSERT_EQ(vh_write(last, &header, sizeof header), 1);
  // With the extents marked valid they need not be computed first, a walk that would run into the
  // broken link before the writer does.
  drawing_db.extents_valid = 1;  // the walk of the writer meets it first
  EXPECT_EQ(export_dxf(SOURCE), 0);
  EXPECT_FALSE(output_exists());
}

TEST(DxfWriterText, NativeToDxf) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"\xF8\xF1\xED", "%%d%%p%%c"}, {"\x81", "%%129"}, {"a\tb", "a^Ib"},
               {"ZBHACKq mm", "[] mm"}, {"\x7F~", "\x7F~"}, {"\xFF", "%%255"}};
  for (const auto& c : cases) {
    char text[256];
    std::strcpy(text, c.in);
    // The text is converted in place and can grow up to five times per character, so the caller's
    // buffer must be larger than the input.
    native_text_to_dxf(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
  char grown[256];
  std::memset(grown, '\x90', 200);
  grown[200] = '\0';
  native_text_to_dxf(grown);
  // Each of the 200 characters becomes the five of %%144, 1000 in all. The result is cut to 255,
  // which is 51 whole codes and leaves room for the terminator in a buffer of 256.
  EXPECT_EQ(std::strlen(grown), 255u);
}

TEST(DxfWriterPaths, OutputNameFromTheSource) {
  std::strcpy(translator_settings.dxf_dir, "D:\\DXF\\");
  char out[82];
  dxf_output_path("C:\\SETS\\PLAN 1.DRW", out, sizeof out);
  // The space is dropped from the name and the extension replaced. The second case shows that a
  // directory given without its closing backslash gets one.
  EXPECT_STREQ(out, "D:\\DXF\\PLAN1.DXF");
  std::strcpy(translator_settings.dxf_dir, "D:\\DXF");
  dxf_output_path("PART.DTD", out, sizeof out);
  EXPECT_STREQ(out, "D:\\DXF\\PART.DXF");
}

// Reader, database, writer, reader again: the same drawing within the
// written precision (layer names become their numbers; closed outlines
// come back as 3D polylines).
TEST_F(DxfWriter, RoundTripThroughTheWriter) {
  std::string fixtures = host("fx");
  std::filesystem::create_directories(fixtures);
  ASSERT_EQ(std::system((python3() + " " FIXTURE_SCRIPT " " + fixtures).c_str()), 0);
  std::filesystem::copy_file(fixtures + "/drawing.dxf", host("in/SAMPLE.DXF"));
  // The dumps are compared to within 1e-9, which needs more written digits than a low precision
  // would keep.
  translator_settings.dxf_precision = 10;
  ASSERT_EQ(load_dxf_file("C:\\IN\\SAMPLE.DXF"), 1);
  // The dumps are copies taken now, because loading AGAIN.DXF below replaces the database.
  auto first_entities = dump_list(drawing_db.entity_list);
  auto first_blocks = dump_list(drawing_db.block_list);
  auto first_layers = dump_list(drawing_db.layer_list);
  ASSERT_EQ(export_dxf("C:\\IN\\SAMPLE.DXF"), 1);
  std::string verdict = judge();
  EXPECT_NE(verdict.find("errors 0\n"), std::string::npos) << verdict;
  std::filesystem::copy_file(host("out/SAMPLE.DXF"), host("in/AGAIN.DXF"));
  ASSERT_EQ(load_dxf_file("C:\\IN\\AGAIN.DXF"), 1);
  // Clears the fields in which a plain outline may differ after the trip, its kind and its
  // extrusion, on both sides of the comparison. Other polylines and other record types are
  // compared in full.
  auto normalise = [](std::vector<DumpRecord> records) {
    for (auto& r : records)
      if (r.type == DB_POLYLINE && r.numbers[0] == 0) {
        r.numbers[1] = 0;  // kind
        for (int i = 8; i <= 10; ++i) r.numbers[i] = 0;  // extrusion
      }
    return records;
  };
  EXPECT_EQ(compare_dumps(normalise(first_entities), normalise(dump_list(drawing_db.entity_list)), 1e-9), "");
  EXPECT_EQ(compare_dumps(normalise(first_blocks), normalise(dump_list(drawing_db.block_list)), 1e-9), "");
  // Records written without a layer group (ENDBLK, SEQEND) make one more.
  auto second_layers = dump_list(drawing_db.layer_list);
  ASSERT_EQ(second_layers.size(), first_layers.size() + 1);
  EXPECT_EQ(second_layers.back().text, "");
  // The extra layer is the last one, so removing it leaves the two lists paired by position.
  second_layers.pop_back();
  // The names have become numbers, which the final false lets pass; the other values must agree
  // exactly.
  EXPECT_EQ(compare_dumps(first_layers, second_layers, 0, false), "");
}

}  // namespace

namespace {

// The same reading and writing with four 1 KB page buffers, so that every
// walk crosses the swap file: nothing may depend on a page staying put.
TEST_F(DxfWriter, FourPageBuffersGiveTheSameResults) {
  std::string fixtures = host("fx");
  std::filesystem::create_directories(fixtures);
  ASSERT_EQ(std::system((python3() + " " FIXTURE_SCRIPT " " + fixtures).c_str()), 0);
  std::filesystem::copy_file(fixtures + "/drawing.dxf", host("in/SAMPLE.DXF"));
  std::string outputs[2];
  std::vector<DumpRecord> dumps[2];
  for (int tight = 0; tight < 2; ++tight) {
    // The first pass has ample buffers and serves as the reference; the second has four. Each
    // starts a new heap, so db_reset must build the empty lists in it before anything is loaded.
    ASSERT_TRUE(tight ? start_test_heap(1, 3000, 4) : start_test_heap(24, 400, 0));
    ASSERT_EQ(db_reset(), 1);
    ASSERT_EQ(load_dxf_file("C:\\IN\\SAMPLE.DXF"), 1);
    dumps[tight] = dump_list(drawing_db.entity_list);
    ASSERT_EQ(export_dxf("C:\\IN\\SAMPLE.DXF"), 1);
    outputs[tight] = output();
    if (tight) {
      // Without reads from the swap file the second pass would prove nothing.
      EXPECT_GT(vh_stats().swap_reads, 10);
    }
  }
  EXPECT_EQ(compare_dumps(dumps[0], dumps[1], 0), "");
  // The files must agree byte for byte, and the dumps above with a tolerance of zero.
  EXPECT_EQ(outputs[0], outputs[1]);
}

// A signal in the middle of writing a DXF (SIGTERM, SIGHUP, SIGINT) leaves
// no cut file under the final name and no companion beside it: the child
// writes the drawing again and again, removing the output before each
// pass, and whenever the signal comes the output is absent or whole.
TEST(DxfWriterSignals, ASignalLeavesNoCutFileAndNoCompanion) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    // mkdtemp writes the chosen name into this array, so it is filled anew for each signal.
    char pattern[] = "/tmp/dxf_signal_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    std::filesystem::create_directories(dir + "/OUT");
    std::filesystem::create_directories(dir + "/IN");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::execl(EXPORT_CHILD_PATH, EXPORT_CHILD_PATH, dir.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // the first pass is complete, and the next one is under way
    bool first = false;
    // Waits up to 60 seconds in steps of 5 milliseconds for the child's mark that one pass is
    // complete.
    for (int waited = 0; waited < 60000 && !first; waited += 5) {
      first = std::filesystem::exists(dir + "/first");
      if (!first) ::usleep(5000);
    }
    // This does not stop the test, because the child still has to be killed and collected below.
    EXPECT_TRUE(first) << sig;
    // Waits until the output is gone: the child has removed it and is busy with the next pass,
    // which is when the signal should arrive. After 20 seconds the signal is sent anyway.
    for (int waited = 0; waited < 20000 && std::filesystem::exists(dir + "/OUT/LINES.DXF"); waited += 1)
      ::usleep(1000);
    ::kill(pid, sig);
    int status = 0;
    // The directory is examined after the child has ended, so nothing can change during the check.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir + "/OUT")) left.push_back(e.path().filename());
    EXPECT_LE(left.size(), 1u) << sig;
    for (const std::string& name : left) {
      EXPECT_EQ(name, "LINES.DXF") << sig;
      std::ifstream in(dir + "/OUT/" + name, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // A whole DXF ends with the five characters of EOF and its line end. A shorter text is
      // compared as it is, since size() - 5 would wrap around.
      EXPECT_EQ(text.size() >= 5 ? text.substr(text.size() - 5) : text, "EOF\r\n") << sig;
    }
    for (const auto& e : std::filesystem::directory_iterator(dir))  // the swap file went too
      EXPECT_NE(e.path().filename().string().rfind("ZB", 0), 0u) << sig;
    std::error_code ec;
    // With an error code given, a failed removal does not throw and so cannot fail the test.
    std::filesystem::remove_all(dir, ec);
  }
}

}  // namespace
