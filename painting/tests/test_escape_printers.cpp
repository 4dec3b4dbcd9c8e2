// RBENCTP, RSEIKO and RJDL from their command lines. Each stream is read
// back by the test's own decoder of the printer's escape codes into dot
// planes, which are compared with the dither model of the painting.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "painting/tests/painting_fixture.h"
#include "painting/rbenctp/rbenctp_curves.h"

namespace {

const std::string BIN = PRINTER_BIN_DIR;

struct Session : PrinterSession {
  Session() : PrinterSession(BIN) {}
};

FixturePainting uniform(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  return fixture_uniform(width, height, r, g, b);
}

enum Colour { YELLOW = 0, MAGENTA = 1, CYAN = 2 };
// A page of dots: [colour][row][column].
using DotPlane = std::vector<std::vector<bool>>;
struct DotPage {
  DotPlane dots[3];
  int width = 0;
  void grow(int rows, int columns) {
    width = std::max(width, columns);
    for (auto& plane : dots) {
      if (static_cast<int>(plane.size()) < rows) plane.resize(static_cast<size_t>(rows));
      for (auto& row : plane)
        if (static_cast<int>(row.size()) < width) row.resize(static_cast<size_t>(width), false);
    }
  }
};

struct Reader {
  explicit Reader(const std::string& stream) : s(stream) {}
  const std::string& s;
  size_t at = 0;
  std::string error;
  bool more() const { return at < s.size() && error.empty(); }
  int byte() {
    if (at >= s.size()) {
      if (error.empty()) error = "stream ends early at " + std::to_string(at);
      return 0;
    }
    return static_cast<uint8_t>(s[at++]);
  }
  bool expect(std::initializer_list<int> bytes) {
    for (int b : bytes) {
      const size_t where = at;
      const int got = byte();
      if (got != b && error.empty()) error = "byte " + std::to_string(where) + " is " + std::to_string(got) +
                                             ", expected " + std::to_string(b);
    }
    return error.empty();
  }
  int word_low_first() { const int lo = byte(); return lo | byte() << 8; }
  int word_high_first() { const int hi = byte(); return hi << 8 | byte(); }
};

// Benson CTP-12: ESC G once; each pass is rows of ESC '4', count (high
// byte first), 129 and the bytes, closed by ESC 3. Passes in the order
// yellow, magenta, cyan; each pass is one page of one colour.
struct BensonStream {
  std::vector<DotPlane> passes;
  std::vector<std::vector<int>> row_counts;
  std::vector<std::string> raw_rows;  // the bytes of every row, in order
  std::string error;
};
BensonStream benson_read(const std::string& sent) {
  BensonStream out;
  Reader r(sent);
  r.expect({27, 'G'});
  while (r.more()) {
    DotPlane pass;
    std::vector<int> counts;
    for (;;) {
      r.expect({27});
      const int command = r.byte();
      if (command == 3) break;
      if (command != '4') {
        r.error = "unknown command " + std::to_string(command);
        break;
      }
      const int count = r.word_high_first();
      r.expect({129});
      std::vector<bool> row(static_cast<size_t>(8 * count));
      std::string raw;
      for (int i = 0; i < count; ++i) {
        const int b = r.byte();
        raw += static_cast<char>(b);
        for (int k = 0; k < 8; ++k) row[static_cast<size_t>(8 * i + k)] = (b >> (7 - k)) & 1;
      }
      out.raw_rows.push_back(raw);
      pass.push_back(row);
      counts.push_back(count);
      if (!r.error.empty()) break;
    }
    out.passes.push_back(pass);
    out.row_counts.push_back(counts);
  }
  out.error = r.error;
  return out;
}

// Seikosha: ESC @ once; a band is two passes of colour runs
//   ESC r code CR ESC * 7 n(low first) n bytes
// closed by 29 1 ESC 3 1 LF and 29 0 ESC 3 23 LF; the first pass's bytes
// hold the even dot rows, the second the odd ones, top row in bit 7.
// A page ends with ESC r 0 ESC < ESC 2 FF.
struct SerialStream {
  std::vector<DotPage> pages;
  std::vector<std::vector<std::vector<int>>> band_colours;  // per page, band: colour codes in order
  std::vector<int> carriage_modes;                           // RJDL: '(' or ')'
  std::string error;
};
int colour_of(int code, const int codes[3]) {
  for (int c = 0; c < 3; ++c)
    if (codes[c] == code) return c;
  return -1;
}
SerialStream seiko_read(const std::string& sent) {
  static const int CODES[3] = {4, 1, 2};
  SerialStream out;
  Reader r(sent);
  r.expect({27, 64});
  DotPage page;
  std::vector<std::vector<int>> bands;
  int band = 0, pass = 0;
  std::vector<int> codes;
  int counts[3] = {-1, -1, -1};
  while (r.more()) {
    const int b = r.byte();
    if (b == 29) {
      const int which = r.byte();
      if (which != (pass == 0 ? 1 : 0)) r.error = "pass end out of order";
      r.expect({27, '3', pass == 0 ? 1 : 23, 10});
      page.grow(16 * (band + 1), 0);
      if (++pass == 2) {
        pass = 0;
        ++band;
        bands.push_back(codes);
        codes.clear();
      }
      continue;
    }
    if (b != 27) {
      r.error = "stray byte " + std::to_string(b) + " at " + std::to_string(r.at - 1);
      break;
    }
    const int command = r.byte();
    if (command == 'r') {
      const int code = r.byte();
      if (code == 0) {  // page end
        r.expect({27, '<', 27, '2', 12});
        out.pages.push_back(page);
        out.band_colours.push_back(bands);
        page = DotPage();
        bands.clear();
        band = pass = 0;
        continue;
      }
      const int colour = std::max(0, colour_of(code, CODES));
      if (colour_of(code, CODES) < 0) r.error = "colour code " + std::to_string(code);
      r.expect({13, 27, '*', 7});
      const int n = r.word_low_first();
      if (pass == 0) {
        codes.push_back(code);
        counts[colour] = n;
      } else if (counts[colour] != n) {
        r.error = "the passes of a band send different counts";
      }
      page.grow(16 * (band + 1), n);
      for (int x = 0; x < n; ++x) {
        const int bits = r.byte();
        for (int k = 0; k < 8; ++k)
          if ((bits >> (7 - k)) & 1) page.dots[colour][static_cast<size_t>(16 * band + 2 * k + pass)][static_cast<size_t>(x)] = true;
      }
    } else {
      r.error = "unknown command " + std::to_string(command);
    }
  }
  if (pass != 0 || !codes.empty()) r.error = "band left open";
  out.error = r.error;
  return out;
}

// JDL: ESC \ once; a page is ESC ( or ESC ), bands of colour runs
//   ESC r code ESC $ 2 x first (high first) ESC H count (low first)
//   then 3 bytes a column, bits 23..0 = dot rows 0..23
// each band closed by ESC v; the page ends with ESC r 1 ESC $ 0 0 FF.
SerialStream jdl_read(const std::string& sent) {
  static const int CODES[3] = {8, 2, 4};  // yellow, magenta, cyan
  SerialStream out;
  Reader r(sent);
  r.expect({27, '\\'});
  DotPage page;
  std::vector<std::vector<int>> bands;
  std::vector<int> codes;
  int band = 0;
  bool in_page = false;
  while (r.more()) {
    r.expect({27});
    const int command = r.byte();
    if (command == '(' || command == ')') {
      if (in_page) r.error = "carriage mode inside a page";
      out.carriage_modes.push_back(command);
      in_page = true;
    } else if (command == 'v') {
      bands.push_back(codes);
      codes.clear();
      ++band;
      page.grow(24 * band, 0);
    } else if (command == 'r') {
      const int code = r.byte();
      if (code == 1) {
        r.expect({27, '$', 0, 0, 12});
        if (!codes.empty()) r.error = "band left open";
        out.pages.push_back(page);
        out.band_colours.push_back(bands);
        page = DotPage();
        bands.clear();
        band = 0;
        in_page = false;
        continue;
      }
      const int colour = std::max(0, colour_of(code, CODES));
      if (colour_of(code, CODES) < 0) r.error = "colour code " + std::to_string(code);
      codes.push_back(code);
      r.expect({27, '$'});
      const int position = r.word_high_first();
      r.expect({27, 'H'});
      const int count = r.word_low_first();
      if (position % 2 != 0) r.error = "odd position";
      const int first = position / 2;
      page.grow(24 * (band + 1), first + count);
      for (int x = first; x < first + count; ++x) {
        const uint32_t column = static_cast<uint32_t>(r.byte() << 16 | r.byte() << 8 | r.byte());
        if (x == first && column == 0) r.error = "run starts with an empty column";
        if (x == first + count - 1 && column == 0) r.error = "run ends with an empty column";
        for (int l = 0; l < 24; ++l)
          if ((column >> (23 - l)) & 1) page.dots[colour][static_cast<size_t>(24 * band + l)][static_cast<size_t>(x)] = true;
      }
    } else {
      r.error = "unknown command " + std::to_string(command);
    }
  }
  out.error = r.error;
  return out;
}

// The checkered 8 x 8 table as the printers' documentation draws it, [x][y]:
// every other cell never prints.
int checkered(int x, int y) {
  static const int T[8][8] = {
      {4, 999, 68, 999, 28, 999, 84, 999},    {999, 132, 999, 196, 999, 148, 999, 212},
      {100, 999, 36, 999, 116, 999, 52, 999}, {999, 228, 999, 164, 999, 244, 999, 180},
      {20, 999, 92, 999, 12, 999, 76, 999},   {999, 156, 999, 220, 999, 140, 999, 204},
      {124, 999, 60, 999, 108, 999, 44, 999}, {999, 252, 999, 188, 999, 236, 999, 172},
  };
  return T[x % 8][y % 8];
}

// Ink level of a painting pixel for one colour (yellow from blue, ...).
int ink_level(const FixturePainting& p, int x, int y, Colour colour, bool swap) {
  unsigned index = p.pixels[static_cast<size_t>(y) * p.width + x];
  if (swap && (index == 0 || index == 7)) index ^= 7;
  const int component = colour == YELLOW ? 2 : colour == MAGENTA ? 1 : 0;
  return 255 - p.cmap[3 * index + component];
}

// Compares a serial printer's page with the model: `rows` dot rows of
// `dots` columns, painting pixel (x / f, y / f).
void expect_serial_page(const DotPage& page, const FixturePainting& p, int factor, int dots, int rows, bool swap) {
  ASSERT_EQ(static_cast<int>(page.dots[0].size()), rows);
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < std::max(dots, page.width); ++x) {
        const bool sent = x < page.width && page.dots[c][static_cast<size_t>(y)][static_cast<size_t>(x)];
        const bool expected =
            x < dots && checkered(x, y) < ink_level(p, x / factor, y / factor, static_cast<Colour>(c), swap);
        ASSERT_EQ(sent, expected) << "colour " << c << " dot " << x << "," << y;
      }
}

TEST(SerialPrinters, BandsMatchTheDitherModel) {
  Session s;
  FixturePainting p = fixture_painting(37, 53, 3, false, 1, 7);
  p.cmap[0] = p.cmap[1] = p.cmap[2] = 0;      // index 0 black
  p.cmap[21] = p.cmap[22] = p.cmap[23] = 255;  // index 7 white
  s.painting("p.dpi", p);
  struct Case {
    const char* driver;
    std::vector<std::string> switches;
    int factor;
    bool swap;
    int band_rows;
  };
  const Case cases[] = {
      {"rseiko", {"-2"}, 2, false, 16}, {"rseiko", {"-3", "-s"}, 3, true, 16},
      {"rseiko", {"-S", "-N", "-1"}, 1, false, 16}, {"rjdl", {"-2"}, 2, false, 24},
      {"rjdl", {"-1", "-S"}, 1, true, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.driver << " factor " << c.factor << " swap " << c.swap);
    std::vector<std::string> args = c.switches;
    args.push_back("p");
    const ProgramResult r = s.run(c.driver, args);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const SerialStream stream = std::string(c.driver) == "rseiko" ? seiko_read(s.sent()) : jdl_read(s.sent());
    ASSERT_EQ(stream.error, "");
    ASSERT_EQ(stream.pages.size(), 1u);
    // Whole bands only: the last rows that do not fill one are dropped.
    const int rows = c.factor * 53 / c.band_rows * c.band_rows;
    expect_serial_page(stream.pages[0], p, c.factor, c.factor * 37, rows, c.swap);
  }
}

TEST(SerialPrinters, PagesWidthsAndTrims) {
  Session s;
  s.painting("p.dpi", uniform(640, 490, 0, 0, 0));
  ProgramResult r = s.run("rseiko", {"p"});
  EXPECT_EQ(r.output, "ZEMBRIK BITMAP PRINTER (Seikosha version 5.0/881214)Now printing: p\n"
                      "Width:640 Height:490 Colors:256\nautoscaling factor:3\n");
  SerialStream seiko = seiko_read(s.sent());
  ASSERT_EQ(seiko.error, "");
  EXPECT_EQ(seiko.pages.at(0).dots[0].size(), 3u * 490 / 16 * 16);
  EXPECT_EQ(seiko.pages[0].width, 1920);
  s.painting("h.dpi", uniform(640, 490, 0, 0, 0));
  r = s.run("rseiko", {"-1", "h"});
  seiko = seiko_read(s.sent());
  EXPECT_EQ(seiko.band_colours.at(0).size(), 30u);  // the last 10 rows are not printed

  r = s.run("rjdl", {"p", "-4", "p", "-5", "p"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  SerialStream jdl = jdl_read(s.sent());
  ASSERT_EQ(jdl.error, "");
  EXPECT_EQ(jdl.carriage_modes, (std::vector<int>{'(', ')', ')'}));
  ASSERT_EQ(jdl.pages.size(), 3u);
  EXPECT_EQ(jdl.pages[0].width, 1920);
  EXPECT_EQ(jdl.pages[1].width, 2560);
  EXPECT_EQ(jdl.pages[2].width, 2880);
  EXPECT_NE(r.output.find("autoscaling factor:3\n"), std::string::npos);

  // Yellow only (blue 0 in a white painting): no magenta or cyan commands,
  // and a run from its first to its last inked column.
  FixturePainting y = uniform(50, 24, 255, 255, 255);
  for (int row = 0; row < 24; ++row)
    for (int x = 10; x < 30; ++x) y.pixels[static_cast<size_t>(row) * 50 + x] = 2;
  y.cmap[6] = 255, y.cmap[7] = 255, y.cmap[8] = 0;
  s.painting("y.dpi", y);
  r = s.run("rjdl", {"-1", "y"});
  jdl = jdl_read(s.sent());
  ASSERT_EQ(jdl.error, "");
  EXPECT_EQ(jdl.band_colours.at(0), (std::vector<std::vector<int>>{{8}}));
  const std::string sent = s.sent();
  // ESC r 8, ESC $ 2 x 10 high first, ESC H 20 low first (column 29's
  // top dot has threshold 999, but its dot row 1 prints).
  EXPECT_EQ(sent.substr(4, 11), std::string("\x1br\x08\x1b$\x00\x14\x1bH\x14\x00", 11));
  expect_serial_page(jdl.pages[0], y, 1, 50, 24, false);
  r = s.run("rseiko", {"-1", "y"});
  seiko = seiko_read(s.sent());
  ASSERT_EQ(seiko.error, "");
  EXPECT_EQ(seiko.band_colours.at(0), (std::vector<std::vector<int>>{{4}}));
  expect_serial_page(seiko.pages[0], y, 1, 50, 16, false);

  // A blank band sends only its band end.
  s.painting("w.dpi", uniform(50, 24, 255, 255, 255));
  r = s.run("rjdl", {"-1", "w"});
  EXPECT_EQ(s.sent(), std::string("\x1b\\\x1b(\x1bv\x1br\x01\x1b$\x00\x00\x0c", 14));
}

TEST(SerialPrinters, WidePaintingsPrintCutToTheCarriage) {
  Session s;
  s.painting("w.dpi", uniform(3000, 24, 0, 0, 0));
  ProgramResult r = s.run("rseiko", {"w"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("autoscaling factor:1\n"), std::string::npos);
  SerialStream seiko = seiko_read(s.sent());
  ASSERT_EQ(seiko.error, "");
  EXPECT_EQ(seiko.pages.at(0).width, 1958);
  r = s.run("rjdl", {"w"});
  SerialStream jdl = jdl_read(s.sent());
  ASSERT_EQ(jdl.error, "");
  EXPECT_EQ(jdl.carriage_modes, (std::vector<int>{')'}));
  EXPECT_EQ(jdl.pages.at(0).width, 2880);
}

TEST(SerialPrinters, UsageFailuresAndExitCodes) {
  Session s;
  ProgramResult r = s.run("rjdl", {});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "ZEMBRIK BITMAP PRINTER (JDL version 5.0/881214)\n\nUSAGE: RJDL [options] filename "
                      "[[options] filename]...\n\nfilenames may include an extension, or they will default to "
                      ".DPI\n\nOption switches:   (items marked with * are default settings)\n  -1 to -9: force "
                      "scaling from 1X to 9X\n* -A:       automatic scaling to fit on wide page of paper\n\n"
                      "  -S: swap the colors MAKO uses for white and black\n* -N: use normal color mapping\n\n");
  r = s.run("rseiko", {"-2", "-S"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(s.sent(), "");   // no painting named: not even the reset is sent
  // A painting that ends inside its rows fails; what went before stays sent.
  std::vector<uint8_t> bytes = fixture_dpi_bytes(uniform(20, 48, 0, 0, 0));
  bytes.resize(bytes.size() - 10);
  fixture_write(s.dir + "/short.dpi", bytes);
  for (const char* driver : {"rseiko", "rjdl", "rbenctp"}) {
    r = s.run(driver, {"short"});
    EXPECT_EQ(r.exit_code, 255) << driver;
    EXPECT_NE(r.output.find("ERROR: Error reading input file\n"), std::string::npos) << driver << r.output;
    r = s.run(driver, {"missing"});
    EXPECT_EQ(r.exit_code, 255) << driver;
  }
  // A printer sink that refuses the output is no success.
  s.painting("p.dpi", uniform(20, 24, 0, 0, 0));
  for (const char* driver : {"rseiko", "rjdl", "rbenctp", "rquad", "rdj500"}) {
    r = run_program(BIN + "/" + driver, {"p"}, s.dir, {"ZB_LPT1=" + s.dir + "/no/such/dir/lpt1.prn"});
    EXPECT_EQ(r.exit_code, 255) << driver;
    EXPECT_NE(r.output.find("ERROR: Error writing to the printer\n"), std::string::npos) << driver << r.output;
  }
  // A printer program that takes everything, then fails or dies, did not print.
  for (const char* sink : {"|sh -c \"cat > /dev/null; exit 3\"", "|sh -c \"cat > /dev/null; kill -9 $$\""}) {
    for (const char* driver : {"rseiko", "rdj500"}) {
      r = run_program(BIN + "/" + driver, {"p"}, s.dir, {std::string("ZB_LPT1=") + sink});
      EXPECT_EQ(r.exit_code, 255) << driver << " " << sink;
      EXPECT_NE(r.output.find("ERROR: Error writing to the printer\n"), std::string::npos) << driver << r.output;
    }
  }
  r = run_program(BIN + "/rseiko", {"p"}, s.dir, {"ZB_LPT1=|sh -c \"cat > " + s.dir + "/piped.prn\""});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(read_file(s.dir + "/piped.prn").empty());
}

// --- RBENCTP -----------------------------------------------------------

// The recursive 16 x 16 matrix of the frame, [row][column].
std::vector<std::vector<int>> recursive16() {
  std::vector<std::vector<int>> m(16, std::vector<int>(16));
  static const int DIGIT[2][2] = {{0, 2}, {3, 1}};
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      for (int k = 0; k < 4; ++k) m[r][c] = m[r][c] * 4 + DIGIT[(r >> k) & 1][(c >> k) & 1];
  return m;
}

// Exact value of 255 times a cubic with coefficients in tenths, truncated.
int exact_curve(int a, int b, int c, int i) {
  const long long numerator = a * 1LL * i * i * i + b * 255LL * i * i + c * 65025LL * i;
  return static_cast<int>(numerator / 650250);
}

TEST(Benson, CurvesAreTheCubicsAsTheCoprocessorTruncatesThem) {
  EXPECT_EQ(RBENCTP_CURVE_MAGENTA[210], 146);  // 147 in exact arithmetic
  EXPECT_EQ(exact_curve(17, -14, 7, 210), 147);
  const uint8_t* curves[3] = {RBENCTP_CURVE_YELLOW, RBENCTP_CURVE_MAGENTA, RBENCTP_CURVE_CYAN};
  const int coefficients[3][3] = {{3, -1, 8}, {17, -14, 7}, {9, -9, 10}};
  int off_by_one = 0;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(curves[k][0], 0);
    EXPECT_EQ(curves[k][255], 255);
    for (int i = 0; i < 256; ++i) {
      const int exact = exact_curve(coefficients[k][0], coefficients[k][1], coefficients[k][2], i);
      // Rounding can only land just below a whole value.
      ASSERT_TRUE(curves[k][i] == exact || curves[k][i] == exact - 1) << k << " " << i;
      off_by_one += curves[k][i] != exact;
      if (i > 0) {
        ASSERT_GE(curves[k][i], curves[k][i - 1]);
      }
    }
  }
  EXPECT_EQ(off_by_one, 3);  // magenta 210, cyan 85 and 170
}

// Separation levels of one pass, with the cross-colour corrections.
int benson_level(int pass, int r, int g, int b) {
  const uint8_t* ty = RBENCTP_CURVE_YELLOW;
  const uint8_t* tm = RBENCTP_CURVE_MAGENTA;
  const uint8_t* tc = RBENCTP_CURVE_CYAN;
  int v;
  if (pass == 0) {
    v = ty[255 - b];
    if (v < 128) v += tc[255 - r] >> 2;
    if (v > 128 && (g || r)) v -= (ty[255 - g] >> 5) + (ty[255 - r] >> 3);
  } else if (pass == 1) {
    v = tm[255 - g];
    if (v > 128 && (b || r)) v -= tm[255 - r] >> 2;
  } else {
    v = tc[255 - r];
    if (v > 128 && (b || g)) v -= (tc[255 - b] >> 4) + (tc[255 - g] >> 7);
  }
  return v;
}

TEST(Benson, ListingAndPassesOfAPainting) {
  Session s;
  FixturePainting p = fixture_painting(33, 21, 4, true, 2, 3);
  p.cmap[3] = 255, p.cmap[4] = 0, p.cmap[5] = 0;  // index 1 pure red
  s.painting("p.dpi", p);
  const ProgramResult r = s.run("rbenctp", {"-3", "p"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto m = recursive16();
  std::string listing = "ZEMBRIK BITMAP PRINTER (Benson CTP-12 version 5.0/890814)\nThe Dither Matrix:\n";
  for (int i = 0; i < 16; ++i) {
    for (int k = 0; k < 16; ++k) {
      char cell[8];
      std::snprintf(cell, sizeof cell, " %3d", m[i][k]);
      listing += cell;
    }
    listing += "\n";
  }
  EXPECT_EQ(r.output, listing + "Now printing: p\nWidth:33 Height:21 Colors:16\n");
  const BensonStream stream = benson_read(s.sent());
  ASSERT_EQ(stream.error, "");
  ASSERT_EQ(stream.passes.size(), 3u);
  const int dots = 99, margin = (3008 - dots) / 2, start = margin / 8 * 8;
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(stream.passes[pass].size(), 63u);
    for (int y = 0; y < 63; ++y) {
      ASSERT_EQ(stream.row_counts[pass][y], start / 8 + dots / 8 + 1);
      for (int x = 0; x < 8 * stream.row_counts[pass][y]; ++x) {
        const int column = x - start;
        bool expected = false;
        if (column >= 0 && column < dots) {
          const unsigned index = p.pixels[static_cast<size_t>(y / 3) * 33 + column / 3];
          const uint8_t* rgb = &p.cmap[3 * index];
          expected = m[y % 16][column % 16] < benson_level(pass, rgb[0], rgb[1], rgb[2]);
        }
        ASSERT_EQ(stream.passes[pass][y][x], expected) << "dot " << x << "," << y;
      }
    }
  }
  // The pinned levels: red is 248, 255, 0; white 0; black 255.
  EXPECT_EQ(benson_level(0, 255, 0, 0), 248);
  EXPECT_EQ(benson_level(1, 255, 0, 0), 255);
  EXPECT_EQ(benson_level(2, 255, 0, 0), 0);
}

TEST(Benson, CentredRowsUpToTheFullCarriage) {
  Session s;
  s.painting("p.dpi", uniform(640, 4, 0, 0, 0));
  ProgramResult r = s.run("rbenctp", {"p"});
  EXPECT_NE(r.output.find("autoscaling factor:4\n"), std::string::npos);
  BensonStream stream = benson_read(s.sent());
  ASSERT_EQ(stream.error, "");
  ASSERT_EQ(stream.passes.size(), 3u);
  ASSERT_EQ(stream.raw_rows.size(), 3u * 16);
  for (const std::string& row : stream.raw_rows) {
    ASSERT_EQ(row.size(), 349u);
    EXPECT_EQ(row.substr(0, 28), std::string(28, '\0'));
    EXPECT_EQ(row.back(), '\0');
    EXPECT_NE(row[28], '\0');
  }
  // Black prints every dot but the one of threshold 255 (row 15, column 0).
  const auto m = recursive16();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 2560; ++x) ASSERT_EQ(stream.passes[1][y][224 + x], m[y][x % 16] != 255) << x << "," << y;
  // White prints nothing.
  s.painting("w.dpi", uniform(100, 2, 255, 255, 255));
  r = s.run("rbenctp", {"-1", "w"});
  for (const std::string& row : benson_read(s.sent()).raw_rows) EXPECT_EQ(row, std::string(row.size(), '\0'));

  // 752 pixels at 4 fill the 3008-dot carriage: the count still takes the
  // empty byte after the last dot, and it is sent empty.
  s.painting("f.dpi", uniform(752, 1, 0, 0, 0));
  r = s.run("rbenctp", {"f"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  stream = benson_read(s.sent());
  ASSERT_EQ(stream.error, "");
  ASSERT_EQ(stream.raw_rows.size(), 12u);
  for (size_t i = 0; i < stream.raw_rows.size(); ++i) {
    const std::string& row = stream.raw_rows[i];
    ASSERT_EQ(row.size(), 377u);
    EXPECT_EQ(row[376], '\0');
    EXPECT_TRUE(stream.passes[i / 4][i % 4][3007]) << i;
  }
  // Switches: only digits and A; the rest is ignored.
  r = s.run("rbenctp", {"-S", "-2", "-x", "-a", "w"});
  EXPECT_NE(r.output.find("autoscaling factor:30\n"), std::string::npos);
  r = s.run("rbenctp", {});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("* -A:       automatic scaling to fit on wide page of paper\n\n"), std::string::npos);
  EXPECT_EQ(r.output.find("Dither"), std::string::npos);
}

}  // namespace
