// RASTEPS from its command line; every EPS is rendered by Ghostscript and
// read back pixel by pixel.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "painting/tests/painting_fixture.h"

namespace {

// Runs the converter as a child process on paintings built by the fixture, then checks its exit
// code, its messages, the text of the EPS and the rendered page. The rendering tests work the
// result out a second time: placement_for finds the image's place on the paper, expected_pixel
// finds a pixel's samples from the fixture's colour table, and check_hex_rows and check_rendered
// hold the output against both. The command-line and fault tests go through Session, a directory
// with one small painting in it, and compare messages, files and directory listings. Tests share
// nothing but constant tables, since each works in a directory named after itself that is removed
// at its end.
const std::string RASTEPS = RASTEPS_PATH;
const std::string GHOSTSCRIPT = "/usr/bin/gs";
// Banner and usage are compared byte for byte, runs of spaces included, so a change of wording in
// the program has to be made here as well.
const char* BANNER =
    "ZEMBRIK PAINTING TO POSTSCRIPT FILE CONVERSION $Revision:   3.6  $$Date:   21 Apr 1993 18:34:32  $\n";
const char* USAGE =
    "Use -c   to create file for color printer.\n"
    "Use -1   to create only black and white (no greyscale).\n"
    "Use -8   to create full 256 shade greyscale.\n"
    "Use -po  to select portrait mode.\n"
    "Use -p S to use paper size S (e.g. -p A,-p A3, etc.).\n\n"
    "Use -mb distance    to set bottom/top margins.\n"
    "Use -ml distance    to set left/right margins.\n\n"
    "Use -o P to print directly to P (e.g. LPT1, LPT2, COM1).\n"
    "USAGE: rasteps [options] infile[.dpi] [infile[.dpi]] ... \n";

// The paper table as printed on the page: width, height, a, b, L, S.
struct Paper {
  const char* name;
  // Points throughout. a is the margin at both ends of the page's height and b at both ends of its
  // width; long_extent runs along the height and short_extent along the width. For A that is 792 -
  // 2 x 81 = 630 and 612 - 2 x 54 = 504.
  double width, height, a, b, long_extent, short_extent;
};
// Tests pick entries by index, 0 for A and 13 for A4, so a new size belongs at the end.
const Paper PAPERS[] = {
    {"A", 612, 792, 81, 54, 630, 504},         {"B", 792, 1224, 72, 81, 1062, 648},
    {"C", 1224, 1584, 72, 90, 1404, 1080},     {"D", 1584, 2448, 90, 72, 2304, 1404},
    {"18x24", 1296, 1728, 72, 108, 1512, 1152}, {"24x36", 1728, 2592, 108, 72, 2448, 1512},
    {"30x42", 2160, 3024, 72, 90, 2844, 2016}, {"36x48", 2592, 3456, 72, 90, 3276, 2448},
    {"E", 2448, 3168, 72, 90, 2988, 2304},     {"A0", 2380, 3364, 70.87, 72.28, 3228.7, 2239.4},
    {"A1", 1681, 2380, 72.28, 70.87, 2239.4, 1542}, {"A2", 1188, 1681, 70.87, 70.87, 1542, 1048.8},
    {"A3", 840, 1188, 70.87, 70.87, 1048.8, 700.16}, {"A4", 594, 840, 70.87, 70.87, 700.16, 453.5},
};

// Grey is what the program makes without a mode switch. The mode also decides the Ghostscript
// device and the number of samples a pixel has: four for Colour, one for the others.
enum class Mode { Grey, Colour, Mono };

// Where the image of a w x h painting must land, in points.
struct Placement {
  // The sheet itself stays upright in both orientations; landscape turns the image on it.
  double page_width, page_height;
  bool portrait;
  // In portrait a is the gap left of the image and b the gap below it. In landscape a is the gap
  // below and b the gap to the right. along_width is the painting's scaled width, whichever way it
  // runs on the page.
  double a, b, along_width, along_height;  // along_* are L' and S'
  // Page point of the centre of painting pixel (x, y), y = 0 the top row.
  void centre(int w, int h, int x, int y, double& px, double& py) const {
    if (portrait) {
      px = a + along_width * (x + 0.5) / w;
      // Painting rows count down from the top while page points count up from the bottom, hence h
      // - y - 0.5; the half lands in the middle of the pixel.
      py = b + along_height * (h - y - 0.5) / h;
    } else {
      // Landscape is a quarter turn counter-clockwise: the painting's width runs up the page and
      // its top row lies to the left. For 640 x 480 on A, scaled to 630 x 472.5, the top row's
      // centre is at about 86 and the bottom row's at about 557.5.
      px = page_width - b - along_height * (h - y - 0.5) / h;
      py = a + along_width * (x + 0.5) / w;
    }
  }
  // Marked rectangle: x0, y0, x1, y1.
  void rectangle(double r[4]) const {
    // Corners come out lower left first in both orientations, the order of a PostScript bounding
    // box, so check_rendered can compare them side by side.
    if (portrait) {
      r[0] = a, r[1] = b, r[2] = a + along_width, r[3] = b + along_height;
    } else {
      r[0] = page_width - b - along_height, r[1] = a, r[2] = page_width - b, r[3] = a + along_width;
    }
  }
};

Placement placement_for(const Paper& paper, bool portrait, int w, int h) {
  // Some stored extents are longer than the margins leave room for. On A4 the height leaves 840 -
  // 2 x 70.87 = 698.26, less than the stored 700.16, so the smaller value is taken.
  Placement p{paper.width, paper.height, portrait, paper.a, paper.b, 0, 0};
  // The stored extents, kept within the margins on the page.
  double long_extent = std::min(paper.long_extent, paper.height - 2 * p.a);
  double short_extent = std::min(paper.short_extent, paper.width - 2 * p.b);
  if (portrait) {
    // The margins belong to the sheet, not to the image. In portrait the painting's width runs
    // across the page, where paper.b applies, so the two trade places, and both extents are then
    // worked out from the page size alone, without the stored ones.
    std::swap(p.a, p.b);
    long_extent = paper.width - 2 * p.a;
    short_extent = paper.height - 2 * p.b;
  }
  // One scale for both directions keeps the pixels square, and the tighter side decides it. For
  // 640 x 480 on A, 630 / 640 = 0.984 is below 504 / 480 = 1.05, so the image is 630 by 472.5
  // points.
  const double scale = std::min(long_extent / w, short_extent / h);
  p.along_width = w * scale;
  p.along_height = h * scale;
  return p;
}

struct Raster {
  int width = 0, height = 0, depth = 0;
  std::vector<uint8_t> samples;
  // Rows are stored from the top without padding and a pixel's samples lie side by side, so the
  // returned pointer can be read for depth samples. x and y must be inside the raster; nothing
  // here checks them.
  const uint8_t* at(int x, int y) const { return &samples[(static_cast<size_t>(y) * width + x) * depth]; }
};

Raster read_netpbm(const std::string& path) {
  const std::string data = read_file(path);
  Raster r;
  std::istringstream in(data);
  std::string magic;
  in >> magic;
  // The grey device writes P5, whose header is bare numbers in a fixed order, and the CMYK device
  // writes P7, whose header is named fields ended by ENDHDR.
  if (magic == "P5") {
    // Steps over comment lines, which may stand between the numbers of a P5 header.
    auto number = [&in] {
      std::string token;
      while (in >> token && token[0] == '#') in.ignore(1000, '\n');
      return std::stoi(token);
    };
    r.width = number();
    r.height = number();
    // Read just to move past it; the samples are taken as one byte each.
    number();  // maxval
    r.depth = 1;
  } else if (magic == "P7") {
    std::string key;
    // The fields not needed here are skipped to the end of their line, otherwise their values
    // would be read as the next keys.
    while (in >> key && key != "ENDHDR") {
      if (key == "WIDTH") in >> r.width;
      else if (key == "HEIGHT") in >> r.height;
      else if (key == "DEPTH") in >> r.depth;
      else in.ignore(1000, '\n');
    }
  }
  // Exactly one byte parts the header from the samples. Skipping whitespace instead could swallow
  // samples whose values happen to be those of a space or a line feed.
  in.get();
  const size_t start = static_cast<size_t>(in.tellg());
  r.samples.assign(data.begin() + static_cast<long>(start), data.end());
  // Catches a cut raster as well as one with more data than its header declares. It is an EXPECT
  // because gtest's ASSERT macros need a function returning void.
  EXPECT_EQ(r.samples.size(), static_cast<size_t>(r.width) * r.height * r.depth) << path;
  return r;
}

Raster render(const std::string& eps, const Paper& paper, Mode mode, double resolution) {
  const std::string out = eps + (mode == Mode::Colour ? ".pam" : ".pgm");
  // The raster covers the whole sheet, so a page point turns into a device pixel by multiplying by
  // resolution / 72. A at 36 dots per inch gives 306 x 396.
  const int gw = static_cast<int>(std::lround(paper.width * resolution / 72));
  const int gh = static_cast<int>(std::lround(paper.height * resolution / 72));
  // Mono goes through the grey device too, where its bits come out as 0 and 255, the values
  // expected_pixel gives.
  const ProgramResult gs = run_program(
      GHOSTSCRIPT,
      {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", mode == Mode::Colour ? "-sDEVICE=pamcmyk32" : "-sDEVICE=pgmraw",
       "-r" + std::to_string(resolution), "-g" + std::to_string(gw) + "x" + std::to_string(gh),
       "-sOutputFile=" + out, eps},
      std::filesystem::path(eps).parent_path().string());
  EXPECT_EQ(gs.exit_code, 0) << gs.output;
  return read_netpbm(out);
}

// Ghostscript's measure of what the EPS marks, and what it declares.
void bounding_boxes(const std::string& eps, double measured[4], double declared[4]) {
  // The bbox device draws nothing and reports the area that was marked. Results come back through
  // arrays because the ASSERT macros below need a void function.
  const ProgramResult gs = run_program(GHOSTSCRIPT, {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", eps},
                                       std::filesystem::path(eps).parent_path().string());
  ASSERT_EQ(gs.exit_code, 0) << gs.output;
  const size_t at = gs.output.find("%%HiResBoundingBox:");
  ASSERT_NE(at, std::string::npos) << gs.output;
  // In a scanf format %% matches a single percent sign, so four of them match the two in the text.
  ASSERT_EQ(std::sscanf(gs.output.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &measured[0],
                        &measured[1], &measured[2], &measured[3]),
            4);
  const std::string text = read_file(eps);
  const size_t box = text.find("%%BoundingBox:");
  ASSERT_NE(box, std::string::npos);
  ASSERT_EQ(std::sscanf(text.c_str() + box, "%%%%BoundingBox: %lf %lf %lf %lf", &declared[0], &declared[1],
                        &declared[2], &declared[3]),
            4);
}

struct Expected {
  // The first depth entries count: one grey level, or cyan, magenta, yellow and black in that
  // order.
  uint8_t samples[4];
  int depth;
};

Expected expected_pixel(const FixturePainting& p, const FixtureDecoded& d, int x, int y, Mode mode) {
  // Decoded rows are padded_width apart, which can be more than the painting's width; stepping by
  // the width would slant the picture.
  const uint8_t index = d.indices[static_cast<size_t>(y) * d.padded_width + x];
  uint8_t rgb[3] = {0, 0, 0};
  // An index past the end of the colour table counts as black, which is how the first painting of
  // a run behaves.
  for (int c = 0; c < 3; ++c)
    if (3u * index + c < p.cmap.size()) rgb[c] = p.cmap[3 * index + c];
  // A plain mean, rounded down: 30, 60, 90 gives 60. It reaches 255 only when all three are 255,
  // since a sum of 764 already gives 254, so Mono leaves nothing but pure white unprinted.
  const int grey = (rgb[0] + rgb[1] + rgb[2]) / 3;
  Expected e{};
  if (mode == Mode::Grey) {
    e.depth = 1;
    e.samples[0] = static_cast<uint8_t>(grey);
  } else if (mode == Mode::Mono) {
    e.depth = 1;
    e.samples[0] = grey == 255 ? 255 : 0;  // anything not white is printed black
  } else {
    const int c = 255 - rgb[0], m = 255 - rgb[1], yy = 255 - rgb[2];
    // Half of the ink common to all three goes to black and is taken off each of them. For 30, 60,
    // 90 the inks are 225, 195 and 165, k is 165 / 2 = 82, and the samples are 143, 113, 83, 82.
    const int k = std::min({c, m, yy}) / 2;
    e.depth = 4;
    e.samples[0] = static_cast<uint8_t>(c - k);
    e.samples[1] = static_cast<uint8_t>(m - k);
    e.samples[2] = static_cast<uint8_t>(yy - k);
    e.samples[3] = static_cast<uint8_t>(k);
  }
  return e;
}

struct TempDir {
  // Takes its name from the running test, so a TempDir has to be made inside a test body; outside
  // one, gtest has no current test to ask.
  std::string path = fresh_directory(::testing::UnitTest::GetInstance()->current_test_info()->name());
  // A copy would delete the directory as well when it goes, so helpers take a TempDir by
  // reference.
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

std::vector<std::string> mode_switches(Mode mode) {
  if (mode == Mode::Colour) return {"-c"};
  if (mode == Mode::Mono) return {"-1"};
  return {};
}

// The hexadecimal rows of the image, exactly: the painting's own width,
// whatever its last byte holds past it.
void check_hex_rows(const std::string& text, const FixturePainting& p, const FixtureDecoded& decoded, Mode mode) {
  // The 7 is the length of the searched text. The search also finds the end of a "colorimage"
  // line, so one lookup serves the three modes.
  size_t at = text.find("image\r\n") + 7;
  // In colour a painting row becomes four text rows, one for each ink in the order of
  // Expected::samples.
  const int passes = mode == Mode::Colour ? 4 : 1;
  const size_t w = static_cast<size_t>(p.width);
  for (int y = 0; y < p.height; ++y)
    for (int pass = 0; pass < passes; ++pass) {
      const size_t end = text.find("\r\n", at);
      const std::string row = text.substr(at, end - at);
      at = end + 2;
      // Two digits a byte. A width of 9 takes 18 digits in grey or in one ink, and 2 x ((9 + 7) /
      // 8) = 4 digits in mono.
      ASSERT_EQ(row.size(), mode == Mode::Mono ? 2 * ((w + 7) / 8) : 2 * w) << y;
      for (size_t x = 0; x < w; ++x) {
        const Expected e = expected_pixel(p, decoded, static_cast<int>(x), y, mode);
        if (mode == Mode::Mono) {
          // Eight pixels share a byte with the leftmost in the highest bit: pixel 9 is bit 6 of
          // the second byte. A set bit is white.
          const int byte = std::stoi(row.substr(2 * (x / 8), 2), nullptr, 16);
          ASSERT_EQ((byte >> (7 - x % 8)) & 1, e.samples[0] == 255 ? 1 : 0) << x << "," << y;
        } else {
          ASSERT_EQ(std::stoi(row.substr(2 * x, 2), nullptr, 16), e.samples[pass]) << x << "," << y;
        }
      }
      if (mode == Mode::Mono && w % 8 != 0) {  // the last byte's spare bits are 0
        // For a width of 9 the last byte holds one pixel, so 8 - 1 = 7 bits are spare and the mask
        // is 127.
        const int byte = std::stoi(row.substr(row.size() - 2), nullptr, 16);
        ASSERT_EQ(byte & ((1 << (8 - w % 8)) - 1), 0) << y;
      }
    }
  // at now stands behind the last row's line end, so an extra row or a missing one shows here as
  // something other than the empty line and the trailer.
  EXPECT_EQ(text.substr(at, 13), "\r\n%%Trailer\r\n");
}

// Converts, renders and compares every painting pixel at its centre.
void check_rendered(const TempDir& dir, const FixturePainting& p, Mode mode, const Paper& paper, bool portrait,
                    double resolution, const std::vector<std::string>& margins = {}) {
  const auto bytes = fixture_dpi_bytes(p);
  // Written with its extension but named "pic" on the command line, so the program has to add .dpi
  // itself.
  fixture_write(dir.file("pic.dpi"), bytes);
  std::vector<std::string> args = mode_switches(mode);
  if (portrait) args.push_back("-po");
  args.insert(args.end(), margins.begin(), margins.end());
  args.insert(args.end(), {"-p", paper.name, "pic"});
  // ENTER=YES is what turns on the quiet mode that Session::run also uses.
  const ProgramResult run = run_program(RASTEPS, args, dir.path, {"ENTER=YES"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string eps = dir.file("pic.eps");
  const Raster raster = render(eps, paper, mode, resolution);
  const FixtureDecoded decoded = fixture_decode(bytes);
  const Placement place = placement_for(paper, portrait, p.width, p.height);
  // The text is held against the fixture before the rendering is, so a wrong sample in the EPS can
  // be told from a wrong place on the page.
  check_hex_rows(read_file(eps), p, decoded, mode);

  int wrong = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      double px, py;
      place.centre(p.width, p.height, x, y, px, py);
      // Cutting off the fraction gives the device pixel that contains the point. Looking at
      // centres keeps clear of the edges, where rounding may favour a neighbour.
      const int dx = static_cast<int>(px * resolution / 72);
      // Raster rows start at the top of the sheet and page points at the bottom, so the height is
      // turned round first.
      const int dy = static_cast<int>((paper.height - py) * resolution / 72);
      ASSERT_TRUE(dx >= 0 && dy >= 0 && dx < raster.width && dy < raster.height) << x << "," << y;
      const Expected e = expected_pixel(p, decoded, x, y, mode);
      ASSERT_EQ(raster.depth, e.depth);
      const uint8_t* got = raster.at(dx, dy);
      // wrong counts each sample that is off, but the messages stop after four, which keeps a
      // badly broken image from flooding the log.
      for (int s = 0; s < e.depth; ++s)
        // Ghostscript carries samples as fractions: one level may be lost.
        if (std::abs(got[s] - e.samples[s]) > 1 && ++wrong < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " sample " << s << ": " << int(got[s]) << " not "
                        << int(e.samples[s]);
    }
  EXPECT_EQ(wrong, 0);

  double measured[4], declared[4], image[4];
  bounding_boxes(eps, measured, declared);
  place.rectangle(image);
  // Three boxes are compared: what Ghostscript saw marked, what placement_for predicts and what
  // the EPS declares. The first two must agree within a point; the declared one may be larger, as
  // it is when the painting doesn't fill the printable area.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(measured[i], image[i], 1.0) << "side " << i;
  // The declared box holds the image and the image lies on the page.
  EXPECT_LE(declared[0], measured[0] + 0.5);
  EXPECT_LE(declared[1], measured[1] + 0.5);
  EXPECT_GE(declared[2], measured[2] - 0.5);
  EXPECT_GE(declared[3], measured[3] - 0.5);
  EXPECT_GE(image[0], 0);
  EXPECT_GE(image[1], 0);
  EXPECT_LE(image[2], paper.width);
  EXPECT_LE(image[3], paper.height);
}

TEST(RastepsRendering, EveryLayoutCompressionAndModeShowsThePaintingsColours) {
  TempDir dir;
  struct Layout {
    int planes;
    bool packed;
  };
  const Layout layouts[] = {{4, false}, {8, true}, {2, true}, {1, false}, {8, false}, {4, true}};
  int n = 0;
  for (const auto& layout : layouts)
    for (int compression = 0; compression <= 2; ++compression) {
      // Each layout adds three to n, so n % 3 equals the compression here: 0 runs in grey, 1 in
      // colour and 2 in mono.
      const Mode mode = n % 3 == 0 ? Mode::Grey : (n % 3 == 1 ? Mode::Colour : Mode::Mono);
      ++n;
      // n has already gone up by one, so the first case uses seed 8 and is landscape, the second
      // uses seed 9 and is portrait.
      FixturePainting p = fixture_painting(13, 9, layout.planes, layout.packed, compression, 7 + n);
      if (mode == Mode::Mono) {  // some pure white for the one-bit image
        p.cmap[0] = p.cmap[1] = p.cmap[2] = 255;
      }
      SCOPED_TRACE(testing::Message() << "planes " << layout.planes << " packed " << layout.packed
                                      << " compression " << compression << " mode " << int(mode));
      check_rendered(dir, p, mode, PAPERS[0], n % 2 == 0, 36);
    }
}

TEST(RastepsRendering, EveryModeOnAFinerRaster) {
  TempDir dir;
  for (Mode mode : {Mode::Grey, Mode::Colour, Mode::Mono}) {
    FixturePainting p = fixture_painting(64, 40, 8, true, 2, 99);
    // Nine bytes are three colour entries, so entries 0, 3, 6 and so on turn white. Mono needs
    // them, because any other colour prints black and a wholly black image would hide misplaced
    // pixels.
    for (size_t i = 0; i < p.cmap.size(); i += 9) p.cmap[i] = p.cmap[i + 1] = p.cmap[i + 2] = 255;
    // On A4 at 72 dots per inch a device pixel is one point, and a painting pixel is about 698.26
    // / 64 = 10.9 of them.
    check_rendered(dir, p, mode, PAPERS[13], false, 72);
  }
}

TEST(RastepsRendering, EveryPaperSizeInBothOrientations) {
  TempDir dir;
  const FixturePainting p = fixture_painting(8, 6, 4, false, 2, 3);
  for (const Paper& paper : PAPERS)
    for (bool portrait : {false, true}) {
      SCOPED_TRACE(testing::Message() << paper.name << (portrait ? " portrait" : " landscape"));
      // Nine dots per inch keeps the largest sheets small, 324 x 432 for 36x48, while an 8 x 6
      // painting still gets several device pixels to each of its own.
      check_rendered(dir, p, Mode::Grey, paper, portrait, 9);
    }
}

TEST(RastepsRendering, MarginsMoveAndShrinkThePrintableArea) {
  TempDir dir;
  // 20 and 30 millimetres at 2.83 points each; the extents follow from them.
  const Paper a_with_margins{"A", 612, 792, 2.83 * 30, 2.83 * 20, 792 - 2 * 2.83 * 30, 612 - 2 * 2.83 * 20};
  // The Paper above takes -ml as a, 2.83 x 30 = 84.9, and -mb as b, 56.6, leaving 622.2 by 498.8
  // points for the image. Portrait uses the same Paper, as placement_for swaps the margins itself.
  const FixturePainting p = fixture_painting(12, 10, 8, true, 1, 21);
  check_rendered(dir, p, Mode::Colour, a_with_margins, false, 18, {"-mb", "20", "-ml", "30"});
  check_rendered(dir, p, Mode::Grey, a_with_margins, true, 18, {"-mb", "20", "-ml", "30"});
}

TEST(RastepsRendering, SquareAndUprightPaintingsFitTheirPage) {
  TempDir dir;
  // The shapes make different sides the tight one. On A in portrait, 16 x 15 is held by the width,
  // 504 / 16 = 31.5 against 630 / 15 = 42, and 3 x 40 by the height, 630 / 40 = 15.75 against 504
  // / 3 = 168.
  for (auto [w, h] : {std::pair{10, 10}, std::pair{6, 12}, std::pair{16, 15}, std::pair{3, 40}})
    for (bool portrait : {false, true}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << (portrait ? " portrait" : " landscape"));
      check_rendered(dir, fixture_painting(w, h, 8, true, 0, 5), Mode::Grey, PAPERS[0], portrait, 18);
    }
}

// Widths that leave a row's last byte part empty, in every layout and mode:
// the hexadecimal rows hold the painting's own width, and Ghostscript's
// render of the image's rectangle shows each painting pixel where it
// belongs, with no column of padding bits beside it. The padding bits are
// set, so a column of them would show.
TEST(RastepsRendering, TheImageIsThePaintingsOwnWidth) {
  TempDir dir;
  const Paper& paper = PAPERS[0];
  const int height = 3;
  // None of these widths is a multiple of 8. 641 and 3001 leave a single pixel in the last byte, 7
  // leaves one bit spare and 37 leaves three.
  for (int width : {1, 7, 9, 37, 641, 3001}) {
    std::vector<FixturePainting> paintings;
    std::vector<std::string> names;
    for (bool packed : {false, true})
      for (int planes = 1; planes <= 8; ++planes) {
        // The compression changes with the plane count and the layout, so the 16 paintings of a
        // width cover all three kinds without a further loop.
        FixturePainting p = fixture_painting(width, height, planes, packed, (planes + packed) % 3, 40 + planes);
        p.pad_with_ones = true;
        p.cmap[0] = p.cmap[1] = p.cmap[2] = 255;  // some pure white for the one-bit image
        // A second white entry, for index 2, where the table has more than three entries.
        if (p.cmap.size() > 9) p.cmap[6] = p.cmap[7] = p.cmap[8] = 255;
        const std::string name = std::string(packed ? "k" : "p") + std::to_string(planes);
        fixture_write(dir.file(name + ".dpi"), fixture_dpi_bytes(p));
        paintings.push_back(p);
        names.push_back(name);
      }
    const Placement place = placement_for(paper, false, width, height);
    double rect[4];
    place.rectangle(rect);
    // Four device pixels at least along each painting pixel.
    const double pixel_points = std::min(place.along_width / width, place.along_height / height);
    // The resolution follows the painting so that a pixel is four device pixels wide at any width.
    // At 3001 wide a pixel is 630 / 3001 = 0.21 points, which needs about 1372 dots per inch.
    const double resolution = 4 * 72 / pixel_points;
    // Just the image's rectangle is rasterised; a whole sheet at such a resolution would be huge.
    // The image lies on its side, so 3001 x 3 needs roughly 12 x 12004 device pixels. Rounding up
    // keeps the last row and column inside.
    const int gw = static_cast<int>(std::ceil((rect[2] - rect[0]) * resolution / 72));
    const int gh = static_cast<int>(std::ceil((rect[3] - rect[1]) * resolution / 72));
    for (Mode mode : {Mode::Grey, Mode::Colour, Mode::Mono}) {
      SCOPED_TRACE(testing::Message() << "width " << width << " mode " << int(mode));
      std::vector<std::string> args = mode_switches(mode);
      // All 16 paintings go through one run of the program, and each gets an EPS of its own.
      args.insert(args.end(), names.begin(), names.end());
      const ProgramResult run = run_program(RASTEPS, args, dir.path, {"ENTER=YES"});
      ASSERT_EQ(run.exit_code, 0) << run.output;
      // The image's rectangle only, one page an EPS.
      std::vector<std::string> gs_args = {
          "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
          mode == Mode::Colour ? "-sDEVICE=pamcmyk32" : "-sDEVICE=pgmraw",
          "-r" + std::to_string(resolution), "-g" + std::to_string(gw) + "x" + std::to_string(gh),
          "-sOutputFile=" + dir.file("page%02d.pnm")};
      char origin[96];
      // Moves the lower left corner of the image to the raster's origin. It is given anew before
      // each EPS because showpage resets the graphics state, and initgraphics clears what an
      // earlier translate may have left.
      std::snprintf(origin, sizeof origin, "initgraphics %f %f translate", -rect[0], -rect[1]);
      for (const std::string& name : names) gs_args.insert(gs_args.end(), {"-c", origin, "-f", name + ".eps"});
      const ProgramResult gs = run_program(GHOSTSCRIPT, gs_args, dir.path);
      ASSERT_EQ(gs.exit_code, 0) << gs.output;
      for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const FixturePainting& p = paintings[i];
        const FixtureDecoded decoded = fixture_decode(fixture_dpi_bytes(p));
        check_hex_rows(read_file(dir.file(names[i] + ".eps")), p, decoded, mode);
        char page[32];
        // Ghostscript numbers its pages from 1, so painting i is on page i + 1.
        std::snprintf(page, sizeof page, "page%02zu.pnm", i + 1);
        const Raster raster = read_netpbm(dir.file(page));
        ASSERT_EQ(raster.width, gw);
        ASSERT_EQ(raster.height, gh);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) {
            double px, py;
            place.centre(width, height, x, y, px, py);
            const int dx = static_cast<int>((px - rect[0]) * resolution / 72);
            // The raster's top edge is worked out from gh and not from rect[3], because rounding
            // gh up can put it slightly above the image.
            const int dy = static_cast<int>((rect[1] + gh * 72 / resolution - py) * resolution / 72);
            ASSERT_TRUE(dx >= 0 && dy >= 0 && dx < gw && dy < gh) << x << "," << y;
            const Expected e = expected_pixel(p, decoded, x, y, mode);
            ASSERT_EQ(raster.depth, e.depth);
            const uint8_t* got = raster.at(dx, dy);
            for (int c = 0; c < e.depth; ++c)
              if (std::abs(got[c] - e.samples[c]) > 1 && ++wrong < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " sample " << c << ": " << int(got[c]) << " not "
                              << int(e.samples[c]);
          }
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

const Paper& paper_a() { return PAPERS[0]; }

// An all-white painting 9 wide is all white on the page, and a 1 x 1
// painting is one square.
TEST(RastepsRendering, PaddingBitsNeverReachThePage) {
  TempDir dir;
  // Built with index 1 throughout and a table where 1 is white and 0 black, so a padding bit taken
  // for a pixel would come out black.
  FixturePainting white = fixture_uniform(9, 4, 255, 255, 255);
  white.planes = 1;
  white.cmap.resize(6);
  white.cmap[3] = white.cmap[4] = white.cmap[5] = 255;
  white.cmap[0] = white.cmap[1] = white.cmap[2] = 0;  // index 0, the padding: black
  for (uint8_t& pixel : white.pixels) pixel = 1;
  fixture_write(dir.file("w.dpi"), fixture_dpi_bytes(white));
  FixturePainting dot = fixture_uniform(1, 1, 0, 0, 0);
  dot.planes = 1;
  dot.packed = false;
  dot.cmap.assign(6, 0);  // the pixel and its padding bits: black
  fixture_write(dir.file("d.dpi"), fixture_dpi_bytes(dot));
  ASSERT_EQ(run_program(RASTEPS, {"-1", "w", "d"}, dir.path, {"ENTER=YES"}).exit_code, 0);
  const std::string w = read_file(dir.file("w.eps"));
  EXPECT_NE(w.find("9 4 1 [9 0 0 -4 0 4]\r\n"), std::string::npos);
  // Nine white pixels are nine set bits, FF and then 80. The seven spare bits are 0, which would
  // print black, so this relies on the 9 in the image line to keep Ghostscript from drawing them.
  EXPECT_NE(w.find("image\r\nFF80\r\nFF80\r\nFF80\r\nFF80\r\n\r\n%%Trailer"), std::string::npos);
  const Raster page = render(dir.file("w.eps"), paper_a(), Mode::Mono, 18);
  EXPECT_EQ(*std::min_element(page.samples.begin(), page.samples.end()), 255);  // nothing black
  double measured[4], declared[4];
  const std::string d = read_file(dir.file("d.eps"));
  // One pixel still needs a whole byte, hence a string of 1, while the image itself is declared 1
  // wide.
  EXPECT_NE(d.find("/kstr 1 string def\r\n1 1 1 [1 0 0 -1 0 1]\r\n"), std::string::npos);
  bounding_boxes(dir.file("d.eps"), measured, declared);
  // A row taken as eight pixels wide would make the mark far from square.
  EXPECT_NEAR(measured[2] - measured[0], measured[3] - measured[1], 1.0);
}

// The EPS goes out in blocks while its rows are made: rows longer than a
// block, records longer than the painting's read buffer and files past
// the point where the blocks grow keep every pixel and every row end.
TEST(RastepsRendering, LongRowsAndLargeFilesKeepEveryPixel) {
  TempDir dir;
  struct Case {
    int width, height, compression;
    Mode mode;
  };
  // The sizes are chosen by the text they make. 1001 x 600 in colour is 600 x 4 rows of 2004
  // bytes, about 4.8 million, and 40000 wide gives rows of 80000 digits. These cases check the
  // text alone, without rendering.
  const Case cases[] = {
      {40000, 3, 2, Mode::Colour}, {40000, 2, 0, Mode::Grey}, {33000, 3, 1, Mode::Mono},
      {700, 900, 2, Mode::Grey},   {1001, 300, 1, Mode::Colour},
      // Past four megabytes, where a larger buffer takes over mid-row.
      {1001, 600, 2, Mode::Colour},
  };
  int seed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " mode " << int(c.mode));
    FixturePainting p = fixture_painting(c.width, c.height, 8, true, c.compression, 40 + seed++);
    // Every second colour entry turns white, so long mono rows carry a mix of bits.
    if (c.mode == Mode::Mono)
      for (size_t i = 0; i < p.cmap.size(); i += 6) p.cmap[i] = p.cmap[i + 1] = p.cmap[i + 2] = 255;
    const auto bytes = fixture_dpi_bytes(p);
    fixture_write(dir.file("pic.dpi"), bytes);
    std::vector<std::string> args = mode_switches(c.mode);
    args.push_back("pic");
    const ProgramResult run = run_program(RASTEPS, args, dir.path, {"ENTER=YES"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::string text = read_file(dir.file("pic.eps"));
    check_hex_rows(text, p, fixture_decode(bytes), c.mode);
    // The file ends with a Ctrl-D byte after the last line end. Together with the row check this
    // shows that the last block was written out.
    EXPECT_EQ(text.substr(text.size() - 8), "%%EOF\r\n\x04");
  }
}

// Runs RASTEPS in a directory holding pic.dpi.
struct Session {
  TempDir dir;
  // 16 x 12 is small enough to count by hand; the message test relies on these numbers.
  Session() { fixture_write(dir.file("pic.dpi"), fixture_dpi_bytes(fixture_painting(16, 12, 4, false, 2))); }
  ProgramResult run(const std::vector<std::string>& args, bool quiet = false) const {
    // Quiet mode is asked for through the environment, not with a switch, so the arguments are the
    // same either way.
    return run_program(RASTEPS, args, dir.path, quiet ? std::vector<std::string>{"ENTER=YES"} : std::vector<std::string>{});
  }
  // Reads whatever file it is given; some tests use it for paintings as well.
  std::string eps(const std::string& name = "pic.eps") const { return read_file(dir.file(name)); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }
};

// Gives the line without its CR LF, or an empty string when no such line exists, which then fails
// the caller's comparison.
std::string line_starting(const std::string& text, const std::string& start) {
  const size_t at = text.find(start);
  if (at == std::string::npos) return "";
  return text.substr(at, text.find('\r', at) - at);
}

TEST(RastepsCommandLine, BannerUsageAndExitCodes) {
  Session s;
  // Mistakes on the command line print the usage and still exit with 0; the 255 seen in the fault
  // tests is for failed conversions.
  ProgramResult r = s.run({});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, std::string(BANNER) + "\nYou must supply the name (or root) of at least one DPI file.\n" + USAGE);
  r = s.run({}, true);
  EXPECT_EQ(r.output, USAGE);

  // Messages come in the order the switches are met, so the colour line stands before the
  // complaint about the missing name.
  r = s.run({"-c"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, std::string(BANNER) + "Creating color image file.\n" +
                          "\nYou must supply the name (or root) of at least one DPI file.\n" + USAGE);
  r = s.run({"-x", "pic"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, std::string(BANNER) + "Unknown command-line switch x\n" + USAGE);
  EXPECT_FALSE(s.exists("pic.eps"));
  r = s.run({"-p", "a4", "pic"}, true);  // paper names keep their case
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, std::string("Unknown paper size a4\n") + USAGE);
  r = s.run({"pic", "-p"}, true);  // a value missing at the end
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, USAGE);
  // Quiet still says what went wrong.
  r = s.run({"-c", "-po"}, true);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, std::string("\nYou must supply the name (or root) of at least one DPI file.\n") + USAGE);
  // The complaint is about zz, so -PO was accepted: switches may be in capitals although paper
  // names may not.
  r = s.run({"-PO", "-zz", "pic"}, true);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, std::string("Unknown command-line switch zz\n") + USAGE);
}

TEST(RastepsCommandLine, EntriesAShortTableLeavesKeepThePreviousPaintings) {
  Session s;
  FixturePainting first = fixture_uniform(2, 1, 30, 60, 90);  // index 1, grey 60
  FixturePainting second = fixture_uniform(2, 1, 0, 0, 0);
  // The pixels have index 1, which this table doesn't define, so what they print depends on what
  // the program's table held before.
  second.cmap = {255, 255, 255};  // entry 0 only
  fixture_write(s.dir.file("a.dpi"), fixture_dpi_bytes(first));
  fixture_write(s.dir.file("b.dpi"), fixture_dpi_bytes(second));
  const auto first_row = [&s] {
    const std::string eps = s.eps("b.eps");
    const size_t at = eps.find("image\r\n") + 7;
    return eps.substr(at, eps.find("\r\n", at) - at);
  };
  ASSERT_EQ(s.run({"b"}, true).exit_code, 0);
  EXPECT_EQ(first_row(), "0000");  // the first painting of a run: zeros
  ASSERT_EQ(s.run({"a", "b"}, true).exit_code, 0);
  // Painting a set entry 1 to 30, 60, 90 and b left it alone, so both pixels print as 60,
  // hexadecimal 3C. The order of the names therefore matters.
  EXPECT_EQ(first_row(), "3C3C");
}

TEST(RastepsCommandLine, ModeSwitchesTogether) {
  Session s;
  const struct {
    std::vector<std::string> switches;
    const char* image_line;
  } cases[] = {
      {{"-1", "-c"}, "true 4 colorimage\r\n"},  // colour is tested first
      {{"-c", "-1"}, "true 4 colorimage\r\n"},
      {{"-1", "-8"}, "16 12 1 [16 0 0 -12 0 12]\r\n"},  // -1 acts after -8
      {{"-8"}, "16 12 8 [16 0 0 -12 0 12]\r\n"},
  };
  // Looks at the image line rather than at messages, since that line decides how the data is read:
  // 1 or 8 bits a sample, or four inks.
  for (const auto& c : cases) {
    std::vector<std::string> args = c.switches;
    args.push_back("pic");
    ASSERT_EQ(s.run(args, true).exit_code, 0);
    EXPECT_NE(s.eps().find(c.image_line), std::string::npos) << c.switches[0] << " " << c.image_line;
  }
}

TEST(RastepsCommandLine, MessagesOfAConversionAndQuietMode) {
  Session s;
  ProgramResult r = s.run({"-p", "A4", "-mb", "10", "-ml", "12", "-PO", "-8", "-1", "pic"});
  EXPECT_EQ(r.exit_code, 0);
  // The numbers can be worked out: A4 is 594 / 72 = 8.25 by 840 / 72 = 11.667 inches, the 12 dots
  // match the 12 rows, and 16 pixels at one bit are 2 bytes, so 12 rows make 24 bytes or 48
  // digits, line ends not counted.
  EXPECT_EQ(r.output, std::string(BANNER) + "Changing paper size to 8.250 wide by 11.667 tall.\n" +
                          "Bottom margin: 10\nLeft margin: 12\n" +
                          "Rotating drawing 0 degrees, for portrait mode.\n" + "Full greyscale.\n" +
                          "Black and white image only.\n" + "Opening pic.eps for PostScript output\n" +
                          std::string(12, '.') + "\nOutput file is 48 bytes.\n");
  r = s.run({"-p", "A4", "-c", "-o", "out.ps", "pic"}, true);
  EXPECT_EQ(r.exit_code, 0);
  // Quiet mode drops the other messages but still names the output port.
  EXPECT_EQ(r.output, "outputPort is 'out.ps'\n");
  EXPECT_TRUE(s.exists("out.ps"));
  r = s.run({"pic"}, true);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "");
}

TEST(RastepsCommandLine, PageTextOfTheDefaultPage) {
  Session s;
  fixture_write(s.dir.file("big.dpi"), fixture_dpi_bytes(fixture_painting(640, 480, 1, false, 0)));
  ASSERT_EQ(s.run({"-1", "big"}, true).exit_code, 0);
  const std::string eps = s.eps("big.eps");
  EXPECT_EQ(eps.rfind("%!PS-Adobe-2.0 EPSF-1.2\r\n%%Creator:Zembrik MAKO\r\n%%For:Anyone\r\n%%Title:big.eps\r\n", 0), 0u);
  // The box spans the full printable area, 558 - 504 = 54 on the left, although the image, 472.5
  // points across, starts at 85.5.
  EXPECT_EQ(line_starting(eps, "%%BoundingBox"), "%%BoundingBox: 54.00 81.00 558.00 711.00");
  // The origin is moved to the right margin, 612 - 54 = 558, and turned by 90 degrees, so the
  // image grows up and to the left. The string holds one row, 640 / 8 = 80 bytes.
  EXPECT_NE(eps.find("%%EndProlog\r\n558.000000 81.000000 translate\r\n90.000000 rotate\r\n"
                     "630.000000 472.500000 scale\r\n/kstr 80 string def\r\n640 480 1 [640 0 0 -480 0 480]\r\n"
                     "{currentfile kstr readhexstring pop} image\r\n"),
            std::string::npos);
  const size_t first_row = eps.find("image\r\n") + 7;
  EXPECT_EQ(eps.find("\r\n", first_row) - first_row, 160u);
  // The leading 0 is the final digit of the last row, four black pixels, which ties the trailer to
  // the end of the data.
  const std::string trailer = "0\r\n\r\n%%Trailer\r\nshowpage\r\n%%EOF\r\n\x04";
  EXPECT_EQ(eps.substr(eps.size() - trailer.size()), trailer);
}

TEST(RastepsCommandLine, RoundedWidthsAndBitRows) {
  Session s;
  fixture_write(s.dir.file("w641.dpi"), fixture_dpi_bytes(fixture_painting(641, 2, 4, false, 1)));
  fixture_write(s.dir.file("p10.dpi"), fixture_dpi_bytes(fixture_painting(10, 2, 4, true, 0)));
  ASSERT_EQ(s.run({"w641", "p10.dpi"}, true).exit_code, 0);
  // The painting's own width, never the bytes' rounded one.
  EXPECT_NE(s.eps("w641.eps").find("\r\n/kstr 641 string def\r\n641 2 8 [641 0 0 -2 0 2]\r\n"),
            std::string::npos);
  ASSERT_EQ(s.run({"-1", "p10"}, true).exit_code, 0);
  const std::string eps = s.eps("p10.eps");
  const size_t row = eps.find("image\r\n") + 7;
  EXPECT_EQ(eps.find("\r\n", row) - row, 4u);  // two bytes, the second holding 2 bits
}

TEST(RastepsCommandLine, PortraitAndPaperInEitherOrderGiveOnePage) {
  Session s;
  ASSERT_EQ(s.run({"-p", "A4", "-po", "pic"}, true).exit_code, 0);
  const std::string first = s.eps();
  // Comparing the whole files shows that the margins are settled after all switches are read and
  // not while -po or -p is met.
  ASSERT_EQ(s.run({"-po", "-p", "A4", "pic"}, true).exit_code, 0);
  EXPECT_EQ(s.eps(), first);
  // L = 594 - 2 x 70.87 along the width; the box's right edge is a + L'.
  EXPECT_EQ(line_starting(first, "%%BoundingBox"), "%%BoundingBox: 70.87 70.87 523.13 769.13");
}

TEST(RastepsCommandLine, SwitchesTwiceAndAfterTheNamesShiftNothing) {
  Session s;
  ASSERT_EQ(s.run({"-p", "A4", "pic"}, true).exit_code, 0);
  const std::string a4 = s.eps();
  ProgramResult r = s.run({"-p", "A3", "-p", "A4", "pic"}, true);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // The last of two equal switches wins, and the value of the first isn't mistaken for a file
  // name.
  EXPECT_EQ(s.eps(), a4);
  r = s.run({"-c", "-c", "-o", "one.eps", "-o", "two.eps", "pic"}, true);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(s.exists("two.eps"));
  EXPECT_FALSE(s.exists("one.eps"));
  // Without this the EPS of the runs above could pass for the result of the next one.
  std::filesystem::remove(s.dir.file("pic.eps"));
  r = s.run({"pic", "-c"}, true);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(s.eps().find("colorimage"), std::string::npos);
}

TEST(RastepsCommandLine, OutputNames) {
  Session s;
  // A name with an extension of its own is opened as it stands, and the extension gives way to
  // .eps.
  std::filesystem::copy_file(s.dir.file("pic.dpi"), s.dir.file("pic.x"));
  ASSERT_EQ(s.run({"pic.x"}, true).exit_code, 0);
  EXPECT_TRUE(s.exists("pic.eps"));
  std::filesystem::create_directory(s.dir.file("sub.d"));
  std::filesystem::copy_file(s.dir.file("pic.dpi"), s.dir.file("sub.d/pic.dpi"));
  // The dot belongs to the directory, so it must not be taken for the start of an extension: .dpi
  // still has to be added to the name.
  ASSERT_EQ(s.run({"sub.d/pic"}, true).exit_code, 0);
  EXPECT_TRUE(s.exists("sub.d/pic.eps"));
}

TEST(RastepsFaults, ALongPathIsTitledWholeNotTakenForAFullDisk) {
  Session s;
  // Three parts of 120 characters with slashes and "pic" make a path of 366, while each part stays
  // within the usual limit of 255 for one name.
  const std::string part(120, 'd');
  const std::string relative = part + "/" + part + "/" + part + "/pic";
  std::filesystem::create_directories(s.dir.file(part + "/" + part + "/" + part));
  std::filesystem::copy_file(s.dir.file("pic.dpi"), s.dir.file(relative + ".dpi"));
  const ProgramResult r = s.run({relative}, true);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "");
  const std::string eps = s.eps(relative + ".eps");
  EXPECT_EQ(line_starting(eps, "%%Title:"), "%%Title:" + relative + ".eps");
  EXPECT_NE(eps.find("%%EOF\r\n\x04"), std::string::npos);
}

// On a disk that fills at any point of the EPS, the run ends with "disk
// full", the EPS of an earlier run stays byte for byte (or none is left),
// and nothing else is left behind.
TEST(RastepsFaults, AFullDiskLeavesTheOldEpsOrNone) {
  Session s;
  fixture_write(s.dir.file("big.dpi"), fixture_dpi_bytes(fixture_painting(640, 480, 8, true, 2)));
  for (const char* name : {"pic", "big"}) {
    const std::string eps = std::string(name) + ".eps";
    ASSERT_EQ(s.run({"-c", name}, true).exit_code, 0);
    // An unlimited run gives both the expected bytes and the size from which the budgets are
    // taken.
    const std::string whole = s.eps(eps);
    const std::string old_eps = "an older EPS\r\n";
    for (bool with_old : {false, true})
      for (size_t budget : {size_t{0}, size_t{1}, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(testing::Message() << name << " old " << with_old << " budget " << budget);
        if (with_old) fixture_write(s.dir.file(eps), {old_eps.begin(), old_eps.end()});
        else std::filesystem::remove(s.dir.file(eps));
        const auto before = directory_names(s.dir.path);
        const ProgramResult r =
            run_program(RASTEPS, {"-c", name}, s.dir.path, {"ENTER=YES", "ZB_FULL_C=" + std::to_string(budget)});
        EXPECT_EQ(r.exit_code, 255);
        EXPECT_EQ(r.output, "ERROR: disk full\n");
        if (with_old) EXPECT_EQ(s.eps(eps), old_eps);
        else EXPECT_FALSE(s.exists(eps));
        // Comparing listings catches a temporary file under whatever name it might have.
        EXPECT_EQ(directory_names(s.dir.path), before);
      }
    // Room for all of it: the new EPS replaces the old one.
    const ProgramResult r =
        run_program(RASTEPS, {"-c", name}, s.dir.path, {"ENTER=YES", "ZB_FULL_C=" + std::to_string(whole.size())});
    // The last pass left the older EPS in place, so this also shows a replacement and needs no
    // room beyond the new file's own size.
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(s.eps(eps), whole);
  }
}

// An EPS name that is a link out of the drive: the link is replaced by the
// EPS, and the file it pointed to is not touched.
TEST(RastepsFaults, AnEpsNameThatIsALinkIsReplacedNotWrittenThrough) {
  Session s;
  // A second directory with its own name, since the Session already uses the one named after the
  // test. It has no TempDir to remove it, so the end of the test does.
  const std::string scratch = fresh_directory("scratch_outside_the_drive");
  const std::string outside = scratch + "/outside.txt";
  fixture_write(outside, {'k', 'e', 'e', 'p'});
  std::filesystem::create_symlink(outside, s.dir.file("pic.eps"));
  std::filesystem::create_symlink(outside, s.dir.file("out.ps"));
  ASSERT_EQ(s.run({"pic"}, true).exit_code, 0);
  // The name given with -o must be treated like the derived one, so both are tried against the
  // same target.
  ASSERT_EQ(s.run({"-o", "out.ps", "pic"}, true).exit_code, 0);
  EXPECT_EQ(read_file(outside), "keep");
  for (const char* name : {"pic.eps", "out.ps"}) {
    EXPECT_FALSE(std::filesystem::is_symlink(s.dir.file(name))) << name;
    EXPECT_EQ(s.eps(name).substr(0, 10), "%!PS-Adobe") << name;
  }
  std::filesystem::remove_all(scratch);
}

// SIGTERM, SIGHUP and SIGINT in the middle of a long EPS: nothing under the
// EPS's name (or the older EPS as it was) and no companion.
TEST(RastepsFaults, ASignalMidRunLeavesNoCutEps) {
  Session s;
  // Large enough that the conversion is still under way when the signal arrives.
  fixture_write(s.dir.file("big.dpi"), fixture_dpi_bytes(fixture_painting(3000, 2000, 8, true, 2)));
  const std::string old_eps = "an older EPS\r\n";
  for (int sig : {SIGTERM, SIGHUP, SIGINT})
    for (bool with_old : {false, true}) {
      SCOPED_TRACE(testing::Message() << "signal " << sig << " old " << with_old);
      std::vector<std::string> before;
      SignalledRun run;
      // The run may end before the signal reaches it, so it is tried up to 20 times. The starting
      // state is set up again each time, because a run that got through leaves a finished EPS.
      for (int attempt = 0; attempt < 20 && !run.caught; ++attempt) {
        if (with_old) fixture_write(s.dir.file("big.eps"), {old_eps.begin(), old_eps.end()});
        else std::filesystem::remove(s.dir.file("big.eps"));
        before = directory_names(s.dir.path);
        run = signal_on_first_create(RASTEPS, {"-c", "big"}, s.dir.path, "big.eps", sig, {"ENTER=YES"});
      }
      ASSERT_TRUE(run.caught);
      // The process must die of the signal itself, so that its parent can see why; cleaning up and
      // then exiting with a code would not pass.
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == sig) << run.status;
      // While the conversion runs nothing new is under the final name: it exists just when an
      // older EPS was there.
      EXPECT_EQ(run.final_existed_when_caught, with_old);
      if (with_old) EXPECT_EQ(s.eps("big.eps"), old_eps);
      else EXPECT_FALSE(s.exists("big.eps"));
      EXPECT_EQ(directory_names(s.dir.path), before);
    }
}

// -o LPT1 with a printer sink that cannot be opened stops before the
// conversion, as the printer drivers report it.
TEST(RastepsFaults, APrinterThatCannotBeOpenedIsFoundFirst) {
  Session s;
  // The directory in the path doesn't exist, so opening the sink fails.
  const std::string sink = "ZB_LPT1=" + s.dir.file("no such dir/lpt1.prn");
  ProgramResult r = run_program(RASTEPS, {"-o", "LPT1", "pic"}, s.dir.path, {sink});
  EXPECT_EQ(r.exit_code, 255);
  // No progress dots stand before the error, which shows that no row was converted.
  EXPECT_EQ(r.output, std::string(BANNER) + "outputPort is 'LPT1'\nOpening LPT1 for PostScript output\n" +
                          "ERROR: Error writing to the printer\n");
  // A sink that opens takes the whole EPS.
  r = run_program(RASTEPS, {"-o", "LPT1", "pic"}, s.dir.path, {"ENTER=YES", "ZB_LPT1=" + s.dir.file("lpt1.prn")});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string sent = read_file(s.dir.file("lpt1.prn"));
  EXPECT_EQ(sent.substr(0, 10), "%!PS-Adobe");
  EXPECT_EQ(sent.back(), '\x04');
  // The port name must not turn into an ordinary file beside the painting.
  EXPECT_FALSE(s.exists("LPT1"));
  // A printer program that takes everything and then fails the job.
  r = run_program(RASTEPS, {"-o", "LPT1", "pic"}, s.dir.path,
                  {"ENTER=YES", "ZB_LPT1=|sh -c \"cat > /dev/null; exit 3\""});
  // The program reads all its input, so no write fails; the error can be known only from its exit
  // status once the job is closed.
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "outputPort is 'LPT1'\nERROR: Error writing to the printer\n");
}

TEST(RastepsFaults, TheInputIsNeverTheOutput) {
  Session s;
  std::filesystem::copy_file(s.dir.file("pic.dpi"), s.dir.file("art.eps"));
  const std::string painting = s.eps("art.eps");
  // The output name derived from art.eps is art.eps itself.
  ProgramResult r = s.run({"art.eps"}, true);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "ERROR: Error opening output file\n");
  EXPECT_EQ(s.eps("art.eps"), painting);
  r = s.run({"-o", "pic.dpi", "pic"}, true);
  EXPECT_EQ(r.exit_code, 255);
  // The painting still begins with FORM, so it wasn't replaced by an EPS.
  EXPECT_EQ(s.eps("pic.dpi").substr(0, 4), "FORM");

  // Nor a painting named further on: art.x's EPS would be art.eps.
  std::filesystem::copy_file(s.dir.file("pic.dpi"), s.dir.file("pic.x"));
  std::filesystem::copy_file(s.dir.file("pic.dpi"), s.dir.file("art.x"));
  // Three ways to hit a later input: through a derived name, through -o, and through -o with other
  // capitals, which have to count as the same file.
  for (const auto& args : {std::vector<std::string>{"art.x", "art.eps"},
                           std::vector<std::string>{"-o", "art.eps", "pic", "art.eps"},
                           std::vector<std::string>{"-o", "PIC.X", "pic", "pic.x"}}) {
    r = s.run(args, true);
    EXPECT_EQ(r.exit_code, 255) << args[0];
    // With -o the line naming the port comes first, so just the end is compared.
    EXPECT_TRUE(r.output.ends_with("ERROR: Error opening output file\n")) << r.output;
    EXPECT_EQ(s.eps("art.eps"), painting) << args[0];
    EXPECT_EQ(s.eps("pic.x"), painting) << args[0];
  }
}

TEST(RastepsFaults, ABadPaintingLeavesNoEps) {
  Session s;
  const std::string good = read_file(s.dir.file("pic.dpi"));
  fixture_write(s.dir.file("nf.dpi"), {'F', 'O', 'R', 'X'});
  ProgramResult r = s.run({"nf"}, true);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "ERROR: no FORM\n");
  EXPECT_FALSE(s.exists("nf.eps"));

  for (int compression = 0; compression <= 2; ++compression) {
    auto bytes = fixture_dpi_bytes(fixture_painting(30, 20, 4, false, compression));
    // Cutting from the end leaves the header and its sizes whole, so the loss is met while the
    // rows are read, after output could have begun.
    bytes.erase(bytes.end() - 5, bytes.end());
    fixture_write(s.dir.file("cut.dpi"), bytes);
    // The bad painting stands in the middle: the one before it keeps its EPS, and its error is the
    // last thing the run prints.
    r = s.run({"pic", "cut", "pic.dpi"}, true);
    EXPECT_EQ(r.exit_code, 255) << compression;
    EXPECT_EQ(r.output, "ERROR: Error reading input file\n");
    EXPECT_FALSE(s.exists("cut.eps"));
    EXPECT_TRUE(s.exists("pic.eps"));
  }
  // A height of 0 makes the fixture write no rows, so the bytes appended below become the data of
  // the one row then declared.
  auto overrun = fixture_dpi_bytes(fixture_painting(8, 0, 8, true, 1));
  overrun[22] = 1;  // one row, whose first literal is longer than the row
  overrun.push_back(20);
  overrun.insert(overrun.end(), 21, 1);
  fixture_write(s.dir.file("run.dpi"), overrun);
  r = s.run({"run"}, true);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "ERROR: Bad run/dump count\n");
  EXPECT_FALSE(s.exists("run.eps"));
  // A file that doesn't exist gives the same message as one that is cut short.
  r = s.run({"none"}, true);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "ERROR: Error reading input file\n");
}

}  // namespace

namespace {

TEST(RastepsFaults, EmptyPaintingsAreRefused) {
  Session s;
  for (int compression = 0; compression <= 2; ++compression)
    for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " compression " << compression);
      fixture_write(s.dir.file("e.dpi"), fixture_dpi_bytes(fixture_painting(w, h, 8, true, compression)));
      const ProgramResult r = s.run({"pic", "e"}, true);
      EXPECT_EQ(r.exit_code, 255) << r.output;
      EXPECT_EQ(r.output, "ERROR: empty painting\n");
      EXPECT_FALSE(s.exists("e.eps"));
      EXPECT_TRUE(s.exists("pic.eps"));  // the painting before it stays converted
    }
}

}  // namespace
