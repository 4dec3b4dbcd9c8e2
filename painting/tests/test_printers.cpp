// The printer drivers from their command lines; their streams are read by
// the test's own PCL and QuadJet readers and compared with the dither model.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "painting/tests/painting_fixture.h"
#include "painting/tests/pcl_reader.h"

namespace {

// Runs the printer drivers on synthetic paintings and checks their exit codes, messages and the
// bytes they send. A test writes paintings through Session, runs a driver, then gives sent() to
// pcl_read or quad_read, which turn the bytes into rows, planes and commands. The dither tests
// recompute the expected dots from threshold tables and deskjet_curve; the later tests check
// commands, row counts, the order of switches and failures. sent() shows the latest run alone, so
// a stream needed for a comparison is saved before the next run.
const std::string BIN = PRINTER_BIN_DIR;

struct Session : PrinterSession {
  Session() : PrinterSession(BIN) {}
};

FixturePainting uniform(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  return fixture_uniform(width, height, r, g, b);
}

// The left column, read from the bottom up, becomes the top row: t(0, 0) is p's pixel at column 0
// of its last row. Copying p first keeps its colour table and leaves the pixel vector at the right
// size, because the product of the sides does not change.
FixturePainting turned_clockwise(const FixturePainting& p) {
  FixturePainting t = p;
  t.width = p.height;
  t.height = p.width;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x)
      t.pixels[static_cast<size_t>(y) * t.width + x] = p.pixels[static_cast<size_t>(p.height - 1 - x) * p.width + y];
  return t;
}

// Threshold tables as the printers' documentation gives them, [x][y].
using Table = std::vector<std::vector<int>>;
// Builds the 16 x 16 table digit by digit in base 4. The lowest bit pair is taken first and so
// weighs 64, the next 16, then 4 and 1: m[0][1] is 2 * 64 = 128 and m[0][2] is 2 * 16 = 32. The
// cell holds 0 to 255 once each, so a level L inks L dots of the 256. The dither tests use the
// first index as x.
Table recursive16() {
  Table m(16, std::vector<int>(16));
  static const int DIGIT[2][2] = {{0, 2}, {3, 1}};  // [row bit][column bit]
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      for (int k = 0; k < 4; ++k) m[r][c] = m[r][c] * 4 + DIGIT[(r >> k) & 1][(c >> k) & 1];
  return m;
}
// The lowest threshold is 2 and the highest 254, so with a strict comparison level 255 inks the
// whole cell while level 1 inks nothing and level 3 just one dot.
const Table DISPERSED = {
    {2, 34, 146, 178, 14, 46, 158, 190},  {66, 98, 210, 242, 78, 110, 222, 254},
    {130, 162, 18, 50, 142, 174, 30, 62}, {194, 226, 82, 114, 206, 238, 94, 126},
    {10, 42, 154, 186, 6, 38, 150, 182},  {74, 106, 218, 250, 70, 102, 214, 246},
    {138, 170, 26, 58, 134, 166, 22, 54}, {202, 234, 90, 122, 198, 230, 86, 118},
};
// Moves the table one step along both axes with wraparound: p[0][0] is q[7][7], which is 118.
// Adding 7 instead of subtracting 1 keeps the index from going negative.
Table shifted(const Table& q) {
  Table p(8, std::vector<int>(8));
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) p[x][y] = q[(x + 7) % 8][(y + 7) % 8];
  return p;
}

// Maps an ink level of 0 to 255 through gamma, then limits it by ink; adding 0.5 before the cast
// rounds to nearest. With gamma 2 and ink 0.5, level 255 gives 127.5 + 0.5 = 128 and level 128
// gives 32. The cast is defined just for results that fit an int, so infinite or NaN cases are not
// put through this model.
int deskjet_curve(int level, double gamma, double ink) {
  return static_cast<int>(std::pow(level * (1.0 / 255), gamma) * ink * 255 + 0.5);
}

// A cleared bit is an inked dot and the leftmost dot is the top bit of its byte, so a blank byte
// is 255. Dot 12 is bit 3 of byte 1. There is no bounds check: x must stay below eight times the
// plane's size.
bool dot(const std::vector<uint8_t>& plane, int x) { return !((plane[x / 8] >> (7 - x % 8)) & 1); }

// Rows x 3 planes of the stream, whatever the printer.
std::vector<std::vector<std::vector<uint8_t>>> dot_rows(const std::string& driver, const std::string& sent) {
  // The QuadJet stream has its own reader and no pages; the rows of the PCL pages are joined below
  // to give the same shape, [row][plane][byte]. A malformed stream marks the test failed but the
  // rows read so far are still returned, so callers check the row count before indexing.
  if (driver == "rquad") {
    const QuadStream q = quad_read(sent);
    EXPECT_TRUE(q.ok) << q.error;
    return q.rows;
  }
  const PclStream s = pcl_read(sent);
  EXPECT_TRUE(s.ok) << s.error;
  std::vector<std::vector<std::vector<uint8_t>>> rows;
  for (const auto& page : s.pages) rows.insert(rows.end(), page.rows.begin(), page.rows.end());
  return rows;
}

TEST(PrinterDither, UniformPaintingsGiveTheModelsDots) {
  Session s;
  const Table m16 = recursive16();
  // Pins the generated table to known values before it serves as the model; an error in
  // recursive16 would otherwise look like an error of the driver.
  ASSERT_EQ(m16[0], (std::vector<int>{0, 128, 32, 160, 8, 136, 40, 168, 2, 130, 34, 162, 10, 138, 42, 170}));
  const Table rpjet_table = shifted(DISPERSED);
  ASSERT_EQ(rpjet_table[0], (std::vector<int>{118, 202, 234, 90, 122, 198, 230, 86}));
  // One driver with the switches to run and the model to expect. plane_bytes is the full width of
  // a sent plane, blanks included: 300 bytes are 2400 dots, 180 are 1440 and 80 are 640.
  struct Printer {
    const char* name;
    const Table* table;
    int plane_bytes;
    std::vector<std::string> switches;
    double gamma, ink;  // 0: levels as they are
  };
  const Printer printers[] = {
      {"rdj500", &m16, 300, {"-2"}, 2.0, 0.5},
      {"rdj500", &m16, 300, {"-2", "-G1", "-I1"}, 1.0, 1.0},
      {"rpjet", &rpjet_table, 180, {"-2"}, 0, 0},
      {"rquad", &DISPERSED, 80, {"-2"}, 0, 0},
  };
  // The three levels of a set differ in most cases, so planes sent in the wrong order would not
  // match.
  const int levels[][3] = {{0, 0, 0}, {255, 255, 255}, {1, 37, 128}, {200, 254, 3}, {64, 192, 100}};
  for (const Printer& printer : printers)
    for (const auto& level : levels) {
      SCOPED_TRACE(testing::Message() << printer.name << " levels " << level[0] << "," << level[1] << ","
                                      << level[2] << " switches " << printer.switches.size());
      // Paintings hold light and the model counts ink, so the complement is stored: level 37 in
      // the second plane needs a green of 218.
      s.painting("u.dpi", uniform(21, 19, static_cast<uint8_t>(255 - level[0]), static_cast<uint8_t>(255 - level[1]),
                                  static_cast<uint8_t>(255 - level[2])));
      std::vector<std::string> args = printer.switches;
      args.push_back("u");
      const ProgramResult r = s.run(printer.name, args);
      ASSERT_EQ(r.exit_code, 0) << r.output;
      const auto rows = dot_rows(printer.name, s.sent());
      // 19 rows doubled by -2. The ASSERT must stay ahead of the loop, which indexes rows without
      // a check.
      ASSERT_EQ(rows.size(), 38u);
      const int n = static_cast<int>(printer.table->size());
      for (int y = 0; y < 38; ++y) {
        ASSERT_EQ(rows[y].size(), 3u);
        for (int c = 0; c < 3; ++c) {
          ASSERT_EQ(rows[y][c].size(), static_cast<size_t>(printer.plane_bytes));
          const int mapped = printer.gamma != 0 ? deskjet_curve(level[c], printer.gamma, printer.ink) : level[c];
          for (int x = 0; x < 8 * printer.plane_bytes; ++x) {
            // 21 pixels doubled are 42 dots; from there to the end of the plane the dots must be
            // blank. The comparison is strict, so a threshold equal to the level stays empty.
            const bool expected = x < 42 && (*printer.table)[x % n][y % n] < mapped;
            ASSERT_EQ(dot(rows[y][c], x), expected) << "dot " << x << "," << y << " plane " << c;
          }
        }
      }
    }
}

TEST(PrinterDither, FullInkLeavesTheCellsTopThresholdEmpty) {
  Session s;
  s.painting("u.dpi", uniform(32, 16, 0, 0, 0));
  ASSERT_EQ(s.run("rdj500", {"-1", "-G1", "-I1", "u"}).exit_code, 0);
  const auto rows = dot_rows("rdj500", s.sent());
  ASSERT_EQ(rows.size(), 16u);
  int dots = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) dots += dot(rows[y][0], x);
  // Full ink maps to 255, and the cell's one threshold of 255 is not below it.
  EXPECT_EQ(dots, 255);
  // Ink 0.5 with gamma 2 never passes 128: no threshold above 127 prints.
  ASSERT_EQ(s.run("rdj500", {"-1", "u"}).exit_code, 0);
  const auto half = dot_rows("rdj500", s.sent());
  dots = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) dots += dot(half[y][0], x);
  EXPECT_EQ(dots, 128);
}

TEST(PrinterDither, TheDeskJetCurveIsBuiltOncePerRun) {
  Session s;
  s.painting("u.dpi", uniform(16, 16, 100, 150, 200));
  // The curve made for the first painting stays in force: the second page ignores -G3 and repeats
  // the first. The separate run with -G3 below shows that the switch does change the dots when it
  // comes before the curve is built.
  ASSERT_EQ(s.run("rdj500", {"-1", "-G1.5", "u", "-G3", "u"}).exit_code, 0);
  const PclStream both = pcl_read(s.sent());
  ASSERT_EQ(both.pages.size(), 2u);
  EXPECT_EQ(both.pages[0].rows, both.pages[1].rows);
  ASSERT_EQ(s.run("rdj500", {"-1", "-G3", "u"}).exit_code, 0);
  EXPECT_NE(pcl_read(s.sent()).pages.at(0).rows, both.pages[0].rows);
  // An ink of 0 is not taken as a blank page: it yields the same bytes as 0.8.
  ASSERT_EQ(s.run("rdj500", {"-1", "-I0", "u"}).exit_code, 0);
  const std::string zero = s.sent();
  ASSERT_EQ(s.run("rdj500", {"-1", "-I0.8", "u"}).exit_code, 0);
  EXPECT_EQ(zero, s.sent());
}

// Dots of one 16 x 16 cell of the first cyan plane.
int cell_dots(const std::vector<std::vector<std::vector<uint8_t>>>& rows) {
  // at() throws when the stream has fewer than 16 rows, so a short stream fails the test instead
  // of being read past its end. The columns go through dot(), which needs at least two bytes per
  // plane.
  int dots = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) dots += dot(rows.at(y).at(0), x);
  return dots;
}

TEST(PrinterDither, AnyGammaOrInkGivesLevelsInRange) {
  Session s;
  s.painting("k.dpi", uniform(16, 16, 0, 0, 0));        // full ink
  s.painting("w.dpi", uniform(16, 16, 255, 255, 255));  // no ink
  // Extreme switch values with the dots they leave in one cell. Cut to 16 bits, 65586 would become
  // 50 and ink 50 dots, not 256; a negative ink must give an empty cell, not wrap to a high level.
  struct Case {
    std::vector<std::string> switches;
    const char* painting;
    int dots;  // of the 256 in a cell
  };
  const Case cases[] = {
      {{"-G1", "-I257.2"}, "k", 256},  // 65586: past 16 bits, inks all
      {{"-G1", "-I1"}, "k", 255},
      {{"-G-1"}, "k", 128},            // 1 ^ -1 x 0.5 x 255
      {{"-G-1"}, "w", 256},            // 0 ^ -1 is infinite
      {{"-Gnan"}, "w", 0},
      {{"-G1", "-I-1"}, "k", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-1"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    // The painting goes last because switches act on the paintings that follow them.
    args.push_back(c.painting);
    SCOPED_TRACE(testing::Message() << c.switches.back() << " " << c.painting);
    const ProgramResult r = s.run("rdj500", args);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(cell_dots(dot_rows("rdj500", s.sent())), c.dots);
  }
}

TEST(PrinterDither, APageWithoutDotsLeavesTheCurveToTheNextPainting) {
  Session s;
  s.painting("u.dpi", uniform(16, 16, 100, 150, 200));
  // Width 0 still gives three rows but no pixel to map, so gamma 1 is not fixed by this page and
  // the next painting can build its curve with gamma 3.
  s.painting("z.dpi", uniform(0, 3, 0, 0, 0));
  ASSERT_EQ(s.run("rdj500", {"-1", "-G3", "u"}).exit_code, 0);
  // Copied by value, because the stream it comes from is a temporary.
  const auto alone = pcl_read(s.sent()).pages.at(0).rows;
  ASSERT_EQ(s.run("rdj500", {"-1", "-G1", "z", "-G3", "u"}).exit_code, 0);
  const PclStream both = pcl_read(s.sent());
  ASSERT_TRUE(both.ok) << both.error;
  ASSERT_EQ(both.pages.size(), 2u);
  EXPECT_EQ(both.pages[0].rows.size(), 3u);
  EXPECT_TRUE(both.pages[1].rows == alone);  // made with gamma 3
}

TEST(PrinterLandscape, LandscapeIsThePortraitOfTheTurnedPainting) {
  Session s;
  // Neither 23 nor 17 is a multiple of 8, and doubled they give 46 and 34 dots, so both
  // orientations end their rows inside a byte. The fixed factor of 2 keeps automatic scaling out
  // of the comparison.
  const FixturePainting p = fixture_painting(23, 17, 4, false, 1, 11);
  s.painting("p.dpi", p);
  s.painting("t.dpi", turned_clockwise(p));
  for (const char* driver : {"rdj500", "rpjxl"}) {
    SCOPED_TRACE(driver);
    ProgramResult r = s.run(driver, {"-2", "-L", "p"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string landscape = s.sent();
    r = s.run(driver, {"-2", "-P", "t"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(landscape, s.sent());
    EXPECT_TRUE(pcl_read(landscape).ok) << pcl_read(landscape).error;
  }
}

// The texts leave out the escape character and any data bytes; a form feed appears as a text of
// its own. The stream must be well formed, so this is not for runs cut off inside raster graphics.
std::vector<std::string> command_texts(const std::string& sent) {
  const PclStream stream = pcl_read(sent);
  EXPECT_TRUE(stream.ok) << stream.error;
  std::vector<std::string> texts;
  for (const auto& c : stream.commands) texts.push_back(c.text());
  return texts;
}

size_t count_of(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
}

TEST(PrinterStreams, DeskJetPagesOfTheEdgeCases) {
  Session s;
  s.painting("p.dpi", uniform(640, 480, 0, 0, 0));
  // The largest whole factor that fits 2400 dots is 3: 640 * 3 = 1920, while 4 would need 2560.
  // Turned, the width is 480 and 4 fits, again with 1920 dots.
  ProgramResult r = s.run("rdj500", {"p"});
  EXPECT_EQ(r.output,
            "ZEMBRIK BITMAP PRINTER (HP DeskJet 500C version 8.0/920303)\nNow printing: p\n"
            "Width:640 Height:480 Colors:256 Multibit\nautoscaling factor:3\n");
  std::vector<std::string> texts = command_texts(s.sent());
  const std::vector<std::string> setup = {"E", "&l0O", "&l0L", "*rB", "*rC", "*r3U", "*t300R", "*o1D",
                                          "*o0Q", "*r2Q", "*r0A", "*b0M"};
  ASSERT_GE(texts.size(), setup.size());
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 12), setup);
  // The W command closes a dot row, so its count is the number of rows: 480 * 3 = 1440, and 640 *
  // 4 = 2560 in landscape.
  EXPECT_EQ(count_of(texts, "*b300W"), 1440u);
  EXPECT_EQ(texts.back(), "\f");
  // The stream needs a name of its own, since row refers into it and would dangle if taken from a
  // temporary.
  const PclStream stream = pcl_read(s.sent());
  const auto& row = stream.pages.at(0).rows.at(0);
  for (const auto& plane : row) {
    // 1920 dots fill 240 bytes; the other 60 of the 300 are blank. The next check asks for some
    // ink in the painted part.
    EXPECT_EQ(std::count(plane.begin() + 240, plane.end(), 255), 60);
    EXPECT_LT(std::count(plane.begin(), plane.begin() + 240, 255), 240);
  }
  r = s.run("rdj500", {"-L", "p"});
  EXPECT_NE(r.output.find("autoscaling factor:4\n"), std::string::npos);
  texts = command_texts(s.sent());
  EXPECT_EQ(count_of(texts, "*b300W"), 2560u);
  // 1920 dots: 240 bytes of dots, the rest blank.
  const PclStream turned_stream = pcl_read(s.sent());
  const auto& turned = turned_stream.pages.at(0).rows.at(0);
  EXPECT_EQ(std::count(turned[0].begin() + 240, turned[0].end(), 255), 60);

  // 2500 pixels exceed 2400 dots even at factor 1, so the row is cut at the right edge.
  s.painting("w.dpi", uniform(2500, 3, 0, 0, 0));
  r = s.run("rdj500", {"w"});
  EXPECT_NE(r.output.find("autoscaling factor:1\n"), std::string::npos);
  const PclStream wide_stream = pcl_read(s.sent());
  // Dot 2398 has cell column 14, whose threshold of 63 is below the default full-ink level of 128.
  // The last dot, 2399, has threshold 255 and would be blank even when the row is complete.
  EXPECT_TRUE(dot(wide_stream.pages.at(0).rows.at(0)[0], 2398));  // threshold 63
  EXPECT_EQ(wide_stream.pages.at(0).rows.size(), 3u);

  // 13 dots: the partly filled second byte is sent with its dots.
  s.painting("n.dpi", uniform(13, 2, 0, 0, 0));
  ASSERT_EQ(s.run("rdj500", {"-1", "-G1", "-I1", "n"}).exit_code, 0);
  const PclStream narrow_stream = pcl_read(s.sent());
  const auto& narrow = narrow_stream.pages.at(0).rows.at(0);
  // With gamma 1 and ink 1 the level is 255, and the thresholds at 12 and 13 are 15 and 207. Both
  // would print if painted, so a blank dot 13 shows that the padding is clear.
  EXPECT_TRUE(dot(narrow[0], 12));
  EXPECT_FALSE(dot(narrow[0], 13));
}

TEST(PrinterStreams, PaintJetAndQuadJetWidths) {
  Session s;
  s.painting("p.dpi", uniform(640, 480, 0, 0, 0));
  // The PaintJet row has 1440 dots, so 640 pixels fit twice: 1280 dots in 160 bytes, then 20 blank
  // bytes, and 480 * 2 = 960 rows.
  ProgramResult r = s.run("rpjet", {"p"});
  EXPECT_NE(r.output.find("autoscaling factor:2\n"), std::string::npos);
  std::vector<std::string> texts = command_texts(s.sent());
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4),
            (std::vector<std::string>{"E", "*r3U", "*t180R", "*r0A"}));
  EXPECT_EQ(count_of(texts, "*b180W"), 960u);
  const PclStream paintjet = pcl_read(s.sent());
  const auto& row = paintjet.pages.at(0).rows.at(0);
  EXPECT_EQ(std::count(row[0].begin() + 160, row[0].end(), 255), 20);
  r = s.run("rpjet", {"-T", "p"});
  texts = command_texts(s.sent());
  // With -T the command &k3W stands at the place where raster graphics began without it.
  EXPECT_EQ(texts.at(3), "&k3W");

  s.painting("w.dpi", uniform(2000, 2, 0, 0, 0));
  r = s.run("rpjet", {"w"});
  EXPECT_NE(r.output.find("autoscaling factor:1\n"), std::string::npos);
  // The last dot of the 1440 is inked: a painting of 2000 pixels is cut at the edge, not shrunk.
  EXPECT_TRUE(dot(pcl_read(s.sent()).pages.at(0).rows.at(0)[0], 1439));

  s.painting("q.dpi", uniform(300, 4, 0, 0, 0));
  // The factor is worked out anew for each painting. On 640 dots, p fits once and q twice, which
  // gives 600 dots in 75 bytes and 5 blank ones.
  r = s.run("rquad", {"p", "q"});
  EXPECT_NE(r.output.find("autoscaling factor:1\nNow printing: q\nWidth:300 Height:4 Colors:256\n"
                          "autoscaling factor:2\n"),
            std::string::npos);
  const QuadStream quad = quad_read(s.sent());
  ASSERT_TRUE(quad.ok) << quad.error;
  ASSERT_EQ(quad.rows.size(), 480u + 8u);  // one after the other, nothing between
  EXPECT_EQ(std::count(quad.rows[480][0].begin() + 75, quad.rows[480][0].end(), 255), 5);
  EXPECT_LT(std::count(quad.rows[480][0].begin(), quad.rows[480][0].begin() + 75, 255), 75);
}

TEST(PrinterStreams, PaintJetXlPaletteAndFit) {
  Session s;
  // This driver sends palette indices rather than dithered planes: one byte per pixel, unscaled,
  // with the size on paper given by commands.
  FixturePainting p = fixture_painting(640, 480, 2, true, 2);
  s.painting("p.dpi", p);
  ProgramResult r = s.run("rpjxl", {"p"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  PclStream stream = pcl_read(s.sent());
  ASSERT_TRUE(stream.ok) << stream.error;
  std::vector<std::string> texts = command_texts(s.sent());
  const std::vector<std::string> head = {"E", "&l2A", "*r640S", "*r480T", "*t5760H", "*t4320V", "*v6W"};
  // The *t sizes keep the proportions: 5760 / 640 and 4320 / 480 are both 9. In landscape below,
  // 5535 by 7380 is the same 3 to 4 as 480 by 640.
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 7), head);
  EXPECT_EQ(stream.commands[6].data, (std::vector<uint8_t>{0, 1, 8, 8, 8, 8}));
  EXPECT_EQ(count_of(texts, "*v255I"), 1u);  // all 256 entries for a 2-bit painting
  // Seven commands come before the palette and an entry takes four, so this is the first one of
  // entry 3, its red value at cmap[9].
  EXPECT_EQ(texts[7 + 4 * 3 + 0], "*v" + std::to_string(p.cmap[9]) + "A");
  const size_t rows_at = 7 + 4 * 256 + 3;
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 7 + 4 * 256, texts.begin() + rows_at),
            (std::vector<std::string>{"*t4J", "*t1I", "*r2A"}));
  ASSERT_EQ(stream.pages.at(0).rows.size(), 480u);
  for (int y : {0, 239, 479}) {
    const auto& row = stream.pages[0].rows[y].at(0);
    ASSERT_EQ(row.size(), 640u);
    for (int x = 0; x < 640; ++x) ASSERT_EQ(row[x], p.pixels[static_cast<size_t>(y) * 640 + x]);
  }
  r = s.run("rpjxl", {"-L", "p"});
  texts = command_texts(s.sent());
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.begin() + 6),
            (std::vector<std::string>{"&l2A", "*r480S", "*r640T", "*t5535H", "*t7380V"}));
  // The later paper switch wins: -B after -A4 selects &l6A. &k3W from -T comes right after the
  // reset and moves the paper command from place 1 to 2.
  r = s.run("rpjxl", {"-A4", "-B", "-T", "p"});
  texts = command_texts(s.sent());
  EXPECT_EQ(texts.at(1), "&k3W");
  EXPECT_EQ(texts.at(2), "&l6A");
  // The paper size is sent again for each painting; a lower-case -a goes back to &l2A, the size
  // used without a switch.
  r = s.run("rpjxl", {"-A3", "p", "-a", "p", "-A4", "p"});
  texts = command_texts(s.sent());
  EXPECT_EQ(count_of(texts, "&l27A"), 1u);
  EXPECT_EQ(count_of(texts, "&l2A"), 1u);
  EXPECT_EQ(count_of(texts, "&l26A"), 1u);
  EXPECT_EQ(count_of(texts, "\f"), 3u);
}

TEST(PrinterFrame, SwitchesActOnThePaintingsAfterThem) {
  Session s;
  FixturePainting white = uniform(80, 2, 255, 255, 255);  // index 1 white
  // Pixels are moved to index 0 and the table is set so that index 0 is white and index 7 black.
  // Without the swap the painting leaves no ink, with it every dot is inked, so one glance at a
  // row tells which mapping was in force.
  std::fill(white.pixels.begin(), white.pixels.end(), 0);
  white.cmap[0] = white.cmap[1] = white.cmap[2] = 255;      // index 0 white
  white.cmap[21] = white.cmap[22] = white.cmap[23] = 0;     // index 7 black
  s.painting("w.dpi", white);
  auto inked_rows = [&](const std::string& sent) {
    std::vector<bool> inked;
    for (const auto& row : quad_read(sent).rows) inked.push_back(dot(row[0], 0) || dot(row[0], 5));
    return inked;
  };
  // 80 pixels scale by 8 to 640 dots, so a painting of two rows gives 16, and the two together 32.
  // The swap stays on until -N ends it.
  ASSERT_EQ(s.run("rquad", {"-S", "w", "w"}).exit_code, 0);
  EXPECT_EQ(inked_rows(s.sent()), (std::vector<bool>(32, true)));
  ASSERT_EQ(s.run("rquad", {"w", "-s", "w", "-N", "w"}).exit_code, 0);
  std::vector<bool> expected(48, false);
  std::fill(expected.begin() + 16, expected.begin() + 32, true);
  EXPECT_EQ(inked_rows(s.sent()), expected);

  // -3 forces 2 * 3 = 6 rows and -A returns to the automatic factor of 8. A forced factor prints
  // no autoscaling line, so the first and the last match are at the same place.
  ProgramResult r = s.run("rquad", {"-3", "w", "-A", "w"});
  EXPECT_EQ(quad_read(s.sent()).rows.size(), 6u + 16u);
  EXPECT_EQ(r.output.find("autoscaling factor:8\n"), r.output.rfind("autoscaling"));

  r = s.run("rpjet", {"-S", "-3"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "ZEMBRIK BITMAP PRINTER (HP PaintJet version 5.0/881214)\n");
  EXPECT_EQ(s.sent(), "");   // switches alone: not even the printer's reset
}

// A command line of switches and no painting prints nothing: the sink gets
// no byte (with ZB_LPT1="|lp -o raw" that would be a print job of its own).
TEST(PrinterFrame, SwitchesWithoutAPaintingSendNothing) {
  Session s;
  // Arguments that start with a dash count as switches, --help included: the run ends with 0 and
  // sends no bytes.
  const std::pair<const char*, std::vector<std::string>> lines[] = {
      {"rdj500", {"--help"}}, {"rjdl", {"-Z"}},       {"rpjet", {"-T", "-A"}}, {"rpjxl", {"-A4", "-L"}},
      {"rseiko", {"-3"}},     {"rbenctp", {"-S"}},    {"rquad", {"-N", "-2"}},
  };
  for (const auto& [driver, args] : lines) {
    const ProgramResult r = s.run(driver, args);
    EXPECT_EQ(r.exit_code, 0) << driver << r.output;
    EXPECT_EQ(s.sent().size(), 0u) << driver;
  }
  s.painting("p.dpi", uniform(8, 2, 10, 20, 30));
  ASSERT_EQ(s.run("rjdl", {"-Z", "p"}).exit_code, 0);
  EXPECT_NE(s.sent().size(), 0u);   // with a painting the reset goes out as before
}

TEST(PrinterFrame, TheSwitchSetsOfTheMenuShell) {
  Session s;
  s.painting("p.dpi", uniform(30, 20, 10, 20, 30));
  // A lone "-" stands for an option left unset and must be accepted anywhere among the switches
  // without being opened as a painting.
  const std::pair<const char*, std::vector<std::string>> lines[] = {
      {"rdj500", {"-P", "-L", "-", "-3", "-", "-G2.2", "-", "-I0.6", "p"}},
      {"rdj500", {"-P", "-", "-", "-", "p"}},
      {"rpjet", {"-T", "-A", "-2", "p"}},
      {"rpjxl", {"-T", "-A", "-A4", "-B", "-A3", "-P", "-L", "p"}},
  };
  for (const auto& [driver, args] : lines) {
    const ProgramResult r = s.run(driver, args);
    EXPECT_EQ(r.exit_code, 0) << driver << r.output;
    // One banner line, two lines per painting, and one more when the factor is automatic: the
    // first set has -3 and gives 3 lines, the second gives 4. The count matches "p" exactly, so -P
    // is not taken for a painting.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), std::count(args.begin(), args.end(), "p") * 2 +
                                                                        (r.output.find("autoscaling") != std::string::npos) + 1)
        << r.output;
    EXPECT_TRUE(pcl_read(s.sent()).ok) << driver;
  }
}

TEST(PrinterFrame, BannersUsageAndOpening) {
  Session s;
  ProgramResult r = s.run("rquad", {});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output,
            "ZEMBRIK BITMAP PRINTER (CGP/QuadJet version 1.0/880725)\n\nUSAGE: RQUAD [options] filename "
            "[[options] filename]...\n\nfilenames may include an extension, or they will default to .DPI\n\n"
            "Option switches:   (items marked with * are default settings)\n  -1 to -9: force scaling from 1X "
            "to 9X\n* -A:       automatic scaling to fit on wide page of paper\n\n  -S: swap the colors MAKO "
            "uses for white and black\n* -N: use normal color mapping\n\n");
  r = s.run("rdj500", {});
  EXPECT_NE(r.output.find("  -Gnumber: set gamma compensation to 'number' (default 2.0)\n\n"
                          "  -Inumber: ink saturation limited to 'number' (default 0.5)\n\n"),
            std::string::npos);
  r = s.run("rpjxl", {});
  EXPECT_NE(r.output.find("and rotated (which can take three times longer to print).\n\n"), std::string::npos);
  EXPECT_EQ(s.sent(), "");

  // A name is opened as given first, then with .dpi.
  s.painting("pic", uniform(10, 1, 0, 0, 0));
  s.painting("pic.dpi", uniform(10, 2, 0, 0, 0));
  r = s.run("rquad", {"pic"});
  EXPECT_EQ(quad_read(s.sent()).rows.size(), 64u);
  std::filesystem::remove(s.dir + "/pic");
  r = s.run("rquad", {"pic"});
  EXPECT_EQ(quad_read(s.sent()).rows.size(), 128u);
}

TEST(PrinterFaults, BadPaintingsEndTheRunWithNothingHalfDone) {
  Session s;
  auto bytes = fixture_dpi_bytes(uniform(8, 2, 0, 0, 0));
  // Byte 28 of the header is the depth. The PaintJet driver has sent its setup by the time it
  // reads the header, while the DeskJet driver reads the header first and sends nothing.
  bytes[28] = 9;
  fixture_write(s.dir + "/deep.dpi", bytes);
  ProgramResult r = s.run("rpjet", {"deep"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "ZEMBRIK BITMAP PRINTER (HP PaintJet version 5.0/881214)\nNow printing: deep\nERROR: Bad depth!!\n");
  EXPECT_EQ(command_texts(s.sent()), (std::vector<std::string>{"E", "*r3U", "*t180R"}));
  r = s.run("rdj500", {"deep"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(s.sent(), "");  // the header comes before any escape
  r = s.run("rdj500", {"none"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.output.find("ERROR: Error reading input file\n"), std::string::npos);

  // Ends early: an error, and what was sent is flushed, never a full page.
  auto cut = fixture_dpi_bytes(fixture_painting(40, 30, 4, false, 2));
  // Dropping the last 40 bytes leaves the header and the first rows readable, so the failure comes
  // in the middle of printing.
  cut.erase(cut.end() - 40, cut.end());
  fixture_write(s.dir + "/cut.dpi", cut);
  for (const char* driver : {"rdj500", "rpjxl", "rpjet", "rquad"}) {
    for (const char* orientation : {"-P", "-L"}) {
      r = s.run(driver, {orientation, "cut"});
      EXPECT_EQ(r.exit_code, 255) << driver;
      EXPECT_NE(r.output.find("ERROR: Error reading input file\n"), std::string::npos) << driver << r.output;
      // The QuadJet reader accepts a stream that stops between rows, so the cut shows in the row
      // count: upright, 30 rows at factor 16 would be 480. A PCL stream shows it by raster
      // graphics that were begun and not ended.
      if (std::string(driver) == "rquad") {
        const QuadStream quad = quad_read(s.sent());
        EXPECT_TRUE(quad.ok);
        EXPECT_GT(quad.rows.size(), 0u);
        EXPECT_LT(quad.rows.size(), 30u * 16);
      } else {
        const PclStream stream = pcl_read(s.sent());
        EXPECT_FALSE(stream.ok) << driver;
        EXPECT_NE(stream.error.find("raster graphics not ended"), std::string::npos) << driver << stream.error;
      }
    }
  }
}

// Header and row failures of every driver: the compression is checked
// before the depth, the sizes line comes before the colour table.
TEST(PrinterFaults, EachDriverReportsTheFailingStep) {
  Session s;
  // Three rows at factor 8 fill one band of the serial printers.
  const std::vector<uint8_t> good = fixture_dpi_bytes(fixture_painting(8, 3, 8, true, 1, 5));
  // The colour data starts at byte 48 and is followed by BODY and its length, eight bytes in all,
  // so the pixel data begins at 48 + 768 + 8 = 824. The ASSERT guards the offsets used below
  // against a change of the fixture's layout.
  const size_t body = 56 + 3 * 256;
  ASSERT_EQ(std::string(good.begin() + body - 8, good.begin() + body - 4), "BODY");
  // One byte to overwrite and the message it must cause. sizes_line tells whether the header
  // passed far enough for the sizes to be printed before the error.
  struct Broken {
    const char* name;
    size_t offset;
    uint8_t value;
    const char* message;
    bool sizes_line;
  };
  const Broken broken[] = {
      {"deep", 28, 9, "Unknown compression technique", false},  // with compression 3 below
      {"nocmap", 40, 'X', "no CMAP", true},
      {"nobody", body - 8, 'X', "no BODY", true},
      {"overrun", body, 127, "Bad run/dump count", true},  // 128 bytes into a row of 8
  };
  for (const Broken& b : broken) {
    std::vector<uint8_t> bytes = good;
    bytes[b.offset] = b.value;
    // With depth and compression both bad, the message about compression shows which is checked
    // first.
    if (std::string(b.name) == "deep") bytes[30] = 3;
    fixture_write(s.dir + "/" + b.name + ".dpi", bytes);
  }
  for (const char* driver : {"rdj500", "rpjxl", "rpjet", "rquad", "rbenctp", "rseiko", "rjdl"})
    for (const Broken& b : broken) {
      SCOPED_TRACE(testing::Message() << driver << " " << b.name);
      const ProgramResult r = s.run(driver, {"-8", b.name, b.name});
      EXPECT_EQ(r.exit_code, 255);
      const std::string sizes = std::string(driver) == "rdj500" ? "Width:8 Height:3 Colors:256 Multibit\n"
                                                                 : "Width:8 Height:3 Colors:256\n";
      // Banners differ from driver to driver, so just the end of the output is compared; an error
      // message must be the last thing printed.
      const std::string tail = std::string("Now printing: ") + b.name + "\n" + (b.sizes_line ? sizes : "") +
                               "ERROR: " + b.message + "\n";
      ASSERT_GE(r.output.size(), tail.size()) << r.output;
      EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail);
    }
}

TEST(PrinterFaults, EmptyPaintingsPrintEmptyPages) {
  Session s;
  for (int compression : {0, 1, 2})
    for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}}) {
      FixturePainting p = fixture_painting(w, h, 8, true, compression);
      s.painting("e.dpi", p);
      for (const char* driver : {"rdj500", "rpjxl", "rpjet", "rquad", "rbenctp", "rseiko", "rjdl"}) {
        SCOPED_TRACE(testing::Message() << driver << " " << w << "x" << h << " compression " << compression);
        // Both orientations in one run, so an empty page must also leave the driver fit to print
        // the next one.
        const ProgramResult r = s.run(driver, {"-8", "e", "-L", "e"});
        EXPECT_EQ(r.exit_code, 0) << r.output;
        const std::string sent = s.sent();
        // The second letter picks the reader: rdj500, rpjxl and rpjet speak PCL. For rbenctp,
        // rseiko and rjdl the exit code is the whole check.
        if (std::string(driver) == "rquad") {
          EXPECT_TRUE(quad_read(sent).ok);
        } else if (driver[1] == 'p' || driver[1] == 'd') {
          EXPECT_TRUE(pcl_read(sent).ok) << pcl_read(sent).error;
        }
      }
    }
}

// A printer sink file on the drive that is a link out of it: nothing is
// written through the link, and the run ends with the printer's error.
TEST(PrinterFaults, ASinkThatIsALinkOutOfTheDriveIsNotWrittenThrough) {
  Session s;
  s.painting("p.dpi", uniform(4, 3, 0, 0, 0));
  const std::string scratch = fresh_directory("printer_scratch_outside_the_drive");
  const std::string outside = scratch + "/outside.txt";
  fixture_write(outside, {'k', 'e', 'e', 'p'});
  // LPT1.PRN is the sink used when ZB_LPT1 is not set; named.prn is reached through that variable.
  // Both links lead to the same outside file, whose four bytes must survive each run.
  std::filesystem::create_symlink(outside, s.dir + "/LPT1.PRN");
  std::filesystem::create_symlink(outside, s.dir + "/named.prn");
  for (const char* driver : {"rdj500", "rpjxl", "rpjet", "rquad", "rbenctp", "rseiko", "rjdl"})
    for (const std::string& sink : {std::string(), "ZB_LPT1=" + s.dir + "/named.prn"}) {
      SCOPED_TRACE(testing::Message() << driver << " " << sink);
      // Called directly rather than through s.run, because the environment setting has to be
      // passed along.
      const ProgramResult r = run_program(s.bin + "/" + driver, {"p"}, s.dir,
                                          sink.empty() ? std::vector<std::string>{} : std::vector<std::string>{sink});
      EXPECT_EQ(r.exit_code, 255);
      EXPECT_NE(r.output.find("ERROR: Error writing to the printer\n"), std::string::npos) << r.output;
      EXPECT_EQ(read_file(outside), "keep");
    }
  // The scratch directory lies outside the session's own and has to be removed here.
  std::filesystem::remove_all(scratch);
}

TEST(PrinterFaults, WidePaintingsFitTheirBuffers) {
  Session s;
  FixturePainting p = fixture_painting(3000, 3, 8, true, 2, 4);
  s.painting("w.dpi", p);
  // Turned, the painting is 3 by 3000, so with -L the long side runs down the page for w and
  // across it for t. 3000 dots are more than the 2400, 1440 and 640 of the dithering drivers.
  s.painting("t.dpi", turned_clockwise(p));
  for (const char* driver : {"rdj500", "rpjxl", "rpjet", "rquad"})
    for (const char* name : {"w", "t"}) {
      const ProgramResult r = s.run(driver, {"-1", "-L", name});
      EXPECT_EQ(r.exit_code, 0) << driver << " " << name << r.output;
    }
  const ProgramResult r = s.run("rpjxl", {"w"});
  ASSERT_EQ(r.exit_code, 0);
  const PclStream stream = pcl_read(s.sent());
  ASSERT_TRUE(stream.ok);
  // The PaintJet XL row is not cut: row 2 holds the full 3000 indices, from 6000 up to 8999.
  EXPECT_EQ(stream.pages.at(0).rows.at(2).at(0),
            std::vector<uint8_t>(p.pixels.begin() + 6000, p.pixels.begin() + 9000));
}

TEST(PclReader, RejectsWhatIsMalformed) {
  // The literal is split after \x1b because E is a hex digit and would be read as part of the
  // escape; the same holds for "CQ" below. The stream itself shows the accepted order: raster
  // start, a plane with V, the row's last plane with W, raster end, form feed.
  EXPECT_TRUE(pcl_read("\x1b" "E\x1b*rbC\x1b*r1A\x1b*b2V\x01\x02\x1b*b1W\x03\x1b*rB\f").ok);
  // Among these are commands cut short, unknown letters, a data count of 5 with one byte behind
  // it, a row sent outside raster graphics, and raster graphics still open at a form feed or at
  // the end.
  for (const char* bad : {"x", "\x1b", "\x1b*", "\x1b*r", "\x1b*r3", "\x1b*r3z", "\x1b*q1A", "\x1bZ",
                          "\x1b*b5W\x01", "\x1b*b1W\x01", "\x1b*r1A\f", "\x1b*r1A", "\x1b*r+A"})
    EXPECT_FALSE(pcl_read(bad).ok) << bad;
  EXPECT_FALSE(quad_read("\x1b" "CQ").ok);
}

}  // namespace
