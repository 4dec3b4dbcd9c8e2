// DPXCONV through the emulated DRAVIX display, and on to PALDUMP, RASTEPS
// and Ghostscript; a fake driver in-process for displays the emulation
// does not offer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

#include "host/dos/dos_process.h"
#include "painting/dpxconv/dpxconv.h"
#include "host/dravix/dravix.h"
#include "painting/tests/painting_fixture.h"

namespace {

const std::string BIN = PRINTER_BIN_DIR;
const std::string GHOSTSCRIPT = "/usr/bin/gs";

constexpr int W = 640, H = 480;

struct Session {
  std::string dir = fresh_directory(::testing::UnitTest::GetInstance()->current_test_info()->name());
  ~Session() { std::filesystem::remove_all(dir); }
  std::string file(const std::string& name) const { return dir + "/" + name; }
  ProgramResult run(const std::string& program, const std::vector<std::string>& args,
                    std::vector<std::string> environment = {"ZB_DRAVIX=headless"}) const {
    return run_program(BIN + "/" + program, args, dir, environment);
  }
};

// A dump: a skipped header, then planes of 480 rows of 80 bytes; pixel x
// of a row is bit x mod 8 of byte x / 8, lowest bit first, as in a
// painting's planes.
using PixelFunction = int (*)(int x, int y);
std::vector<uint8_t> dump_bytes(int header_bytes, int planes, PixelFunction pixel) {
  std::vector<uint8_t> out(static_cast<size_t>(header_bytes), 0x5A);
  for (int p = 0; p < planes; ++p)
    for (int y = 0; y < H; ++y)
      for (int b = 0; b < W / 8; ++b) {
        uint8_t byte = 0;
        for (int k = 0; k < 8; ++k) byte |= static_cast<uint8_t>(((pixel(8 * b + k, y) >> p) & 1) << k);
        out.push_back(byte);
      }
  return out;
}

// Sixteen blocks of colours of a dump's palette, with a band of fine noise
// so that rows, planes and bits are all checked.
using BlockFunction = int (*)(int block);
int blocks_with_noise(int x, int y, int colours, BlockFunction block_index) {
  if (y >= 200 && y < 210) {
    std::minstd_rand noise(static_cast<unsigned>(y * W + x + 1));
    return static_cast<int>(noise() % static_cast<unsigned>(colours));
  }
  return block_index((y / 120) * 4 + x / 160);
}
// .DPB index 8 x level + code.
int block_code(int block) { return block % 8; }
int block_level(int block) { return (block * 5 + 3) % 32; }
int dpb_block_index(int block) { return 8 * block_level(block) + block_code(block); }
int dpb_pixel(int x, int y) { return blocks_with_noise(x, y, 256, dpb_block_index); }
int dpa_block_index(int block) { return (block * 3 + 1) % 8; }
int dpa_blocks_pixel(int x, int y) { return blocks_with_noise(x, y, 8, dpa_block_index); }
int dpa_pixel(int x, int y) { return (x / 80 + y / 60 + (x * 7 + y) % 3) % 8; }

// The palette of the dumps as the format defines it.
void expected_entry(int code, int level, int rgb[3]) {
  if (code == 7) {
    rgb[0] = rgb[1] = rgb[2] = level * 255 / 31;
    return;
  }
  const int on = level < 16 ? level * 255 / 16 : 255;
  const int off = level < 16 ? 0 : (level * 255 - 4080) / 15;
  rgb[0] = code & 4 ? on : off;
  rgb[1] = code & 1 ? on : off;
  rgb[2] = code & 2 ? on : off;
}

// The colour a dump of `planes` planes gives index i: .DPB entries are
// 8 x level + code; .DPA has eight, the grey one at full level.
void dump_colour(int planes, int index, int rgb[3]) {
  if (planes == 8) return expected_entry(index % 8, index / 8, rgb);
  if (index < 7) return expected_entry(index, 16, rgb);
  if (index == 7) return expected_entry(7, 31, rgb);
  rgb[0] = rgb[1] = rgb[2] = 0;
}

// PALDUMP's lines for the first `entries` colours of a dump.
std::string palette_listing(int planes, int entries) {
  std::string listing;
  for (int i = 0; i < entries; ++i) {
    int rgb[3];
    dump_colour(planes, i, rgb);
    char line[64];
    std::snprintf(line, sizeof line, "index %3d: R %3d  G %3d  B %3d\n", i, rgb[0], rgb[1], rgb[2]);
    listing += line;
  }
  return listing;
}

uint32_t get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

void expect_lengths(const std::string& dpi) {
  ASSERT_GE(dpi.size(), 56u);
  EXPECT_EQ(get32(dpi, 4), dpi.size());  // the form length is the file's length
  const uint32_t cmap = get32(dpi, 44);
  EXPECT_EQ(get32(dpi, 52 + cmap), dpi.size() - 56 - cmap);
}

// RASTEPS in colour and portrait, rendered by Ghostscript: the middle of
// each of the sixteen blocks shows the colour of its index.
void expect_eps_shows_blocks(const Session& s, const std::string& root, int planes, BlockFunction block_index) {
  const ProgramResult r = s.run("rasteps", {"-c", "-po", root + ".DPI"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string eps = s.file(root + ".eps");
  const std::string text = read_file(eps);
  double bbox[4], tx, ty, sx, sy;
  ASSERT_EQ(std::sscanf(text.c_str() + text.find("%%BoundingBox:"), "%%%%BoundingBox: %lf %lf %lf %lf", &bbox[0],
                        &bbox[1], &bbox[2], &bbox[3]), 4);
  const size_t translate = text.find(" translate");
  ASSERT_NE(translate, std::string::npos);
  ASSERT_EQ(std::sscanf(text.c_str() + text.rfind('\n', translate) + 1, "%lf %lf", &tx, &ty), 2);
  const size_t scale = text.find(" scale");
  ASSERT_EQ(std::sscanf(text.c_str() + text.rfind('\n', scale) + 1, "%lf %lf", &sx, &sy), 2);
  const std::string pam_name = s.file(root + ".pam");
  const ProgramResult gs = run_program(GHOSTSCRIPT,
                                       {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=pamcmyk32",
                                        "-r72", "-sOutputFile=" + pam_name, eps},
                                       s.dir);
  ASSERT_EQ(gs.exit_code, 0) << gs.output;
  const std::string pam = read_file(pam_name);
  const size_t header_end = pam.find("ENDHDR\n");
  ASSERT_NE(header_end, std::string::npos);
  int page_width = 0, page_height = 0;
  ASSERT_EQ(std::sscanf(pam.c_str() + pam.find("WIDTH"), "WIDTH %d", &page_width), 1);
  ASSERT_EQ(std::sscanf(pam.c_str() + pam.find("HEIGHT"), "HEIGHT %d", &page_height), 1);
  const uint8_t* samples = reinterpret_cast<const uint8_t*>(pam.data() + header_end + 7);
  for (int block = 0; block < 16; ++block) {
    SCOPED_TRACE(block);
    const int px = (block % 4) * 160 + 80, py = (block / 4) * 120 + 60;
    // Painting row 0 at the top of the image.
    const double page_x = tx + (px + 0.5) * sx / W - bbox[0];
    const double page_y = bbox[3] - (ty + sy - (py + 0.5) * sy / H);
    const int column = static_cast<int>(page_x), row = static_cast<int>(page_y);
    ASSERT_TRUE(column >= 0 && column < page_width && row >= 0 && row < page_height);
    const uint8_t* cmyk = samples + 4 * (static_cast<size_t>(row) * page_width + column);
    int rgb[3];
    dump_colour(planes, block_index(block), rgb);
    const int c = 255 - rgb[0], m = 255 - rgb[1], y = 255 - rgb[2];
    const int k = std::min({c, m, y}) / 2;
    EXPECT_NEAR(cmyk[0], c - k, 1);
    EXPECT_NEAR(cmyk[1], m - k, 1);
    EXPECT_NEAR(cmyk[2], y - k, 1);
    EXPECT_NEAR(cmyk[3], k, 1);
  }
}

TEST(Dpxconv, DumpThroughTheDisplayPaldumpRastepsAndGhostscript) {
  Session s;
  fixture_write(s.file("PIC.DPB"), dump_bytes(2048, 8, dpb_pixel));
  ProgramResult r = s.run("dpxconv", {"pic"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "Zembrik Paint conversion program (881214 v5.0)\nconverting: pic.DPB\nReading...\nWriting...\n");
  const std::string dpi = read_file(s.file("pic.DPI"));
  expect_lengths(dpi);
  const FixtureDecoded decoded = fixture_decode(bytes_of(dpi));
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(dpi.substr(8, 4), "ZBBM");
  EXPECT_EQ(static_cast<uint8_t>(dpi[28]), 8);   // planes
  EXPECT_EQ(static_cast<uint8_t>(dpi[30]), 2);   // counted runs
  EXPECT_EQ(static_cast<uint8_t>(dpi[31]), 0);   // planar
  EXPECT_EQ(get32(dpi, 36), static_cast<uint32_t>(480u << 16 | 640u));  // page size
  ASSERT_EQ(decoded.padded_width, W);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      ASSERT_EQ(decoded.indices[static_cast<size_t>(y) * W + x], dpb_pixel(x, y)) << x << "," << y;
  ASSERT_EQ(decoded.cmap.size(), 768u);
  for (int level = 0; level < 32; ++level)
    for (int code = 0; code < 8; ++code) {
      int rgb[3];
      expected_entry(code, level, rgb);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(decoded.cmap[3 * (8 * level + code) + c], rgb[c]) << code << " " << level;
    }

  r = s.run("paldump", {"pic"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find(palette_listing(8, 256)), std::string::npos) << r.output;

  expect_eps_shows_blocks(s, "pic", 8, dpb_block_index);
}

TEST(Dpxconv, ThreePlaneDumpsAndTheChoiceOfDump) {
  Session s;
  fixture_write(s.file("A.DPA"), dump_bytes(128, 3, dpa_pixel));
  ProgramResult r = s.run("dpxconv", {"a"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("converting: a.DPA\n"), std::string::npos);
  const std::string dpi = read_file(s.file("a.DPI"));
  expect_lengths(dpi);
  EXPECT_EQ(static_cast<uint8_t>(dpi[28]), 4);
  const FixtureDecoded decoded = fixture_decode(bytes_of(dpi));
  ASSERT_TRUE(decoded.ok);
  // The fourth plane comes back cleared.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(decoded.indices[static_cast<size_t>(y) * W + x], dpa_pixel(x, y));
  // As many entries as the display's colours; eight named, the rest black.
  ASSERT_EQ(decoded.cmap.size(), 768u);
  const int named[8][3] = {{0, 0, 0},     {0, 255, 0},   {0, 0, 255},   {0, 255, 255},
                           {255, 0, 0},   {255, 255, 0}, {255, 0, 255}, {255, 255, 255}};
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(decoded.cmap[3 * i + c], i < 8 ? named[i][c] : 0) << i;

  // With both dumps there, the 8-plane one is converted.
  fixture_write(s.file("A.DPB"), dump_bytes(2048, 8, dpb_pixel));
  r = s.run("dpxconv", {"a"});
  EXPECT_NE(r.output.find("converting: a.DPB\n"), std::string::npos);
  EXPECT_EQ(static_cast<uint8_t>(read_file(s.file("a.DPI"))[28]), 8);
}

// A packed display takes whole colour indices of its own depth: the
// painting must still be the dump's picture, with a header whose depth is
// the rows' bits a pixel; a display too shallow for the dump is refused.
struct DumpKind {
  const char* extension;
  int header_bytes;
  int planes;
  PixelFunction pixel;
  BlockFunction block_index;
};
const DumpKind DPB_BLOCKS{"DPB", 2048, 8, dpb_pixel, dpb_block_index};
const DumpKind DPA_BLOCKS{"DPA", 128, 3, dpa_blocks_pixel, dpa_block_index};

TEST(Dpxconv, PackedDisplaysGiveTheDumpsPicture) {
  const struct {
    const char* screen;
    const DumpKind& dump;
    int bits;  // 0: the display cannot hold the dump
    int page_width, page_height;
  } cases[] = {
      {"640x480x8,packed", DPB_BLOCKS, 8, 640, 480}, {"640x480x8,packed", DPA_BLOCKS, 8, 640, 480},
      {"800x600x8,packed", DPB_BLOCKS, 8, 800, 600}, {"640x480x4,packed", DPA_BLOCKS, 4, 640, 480},
      {"640x480x4,packed", DPB_BLOCKS, 0, 0, 0},     {"640x480x2,packed", DPA_BLOCKS, 0, 0, 0},
      {"640x480x2,packed", DPB_BLOCKS, 0, 0, 0},     {"640x480x1,packed", DPA_BLOCKS, 0, 0, 0},
  };
  Session s;
  int number = 0;
  for (const auto& c : cases) {
    const std::string root = "c" + std::to_string(number++);
    SCOPED_TRACE(std::string(c.screen) + " " + c.dump.extension);
    const std::string dump_name = root + "." + c.dump.extension;
    fixture_write(s.file(dump_name), dump_bytes(c.dump.header_bytes, c.dump.planes, c.dump.pixel));
    const ProgramResult r =
        s.run("dpxconv", {root}, {"ZB_DRAVIX=headless", std::string("ZB_DRAVIX_SCREEN=") + c.screen});
    const std::string banner = "Zembrik Paint conversion program (881214 v5.0)\nconverting: " + dump_name + "\n";
    if (c.bits == 0) {
      EXPECT_EQ(r.exit_code, 255);
      EXPECT_EQ(r.output, banner + "\nUsage: DPXCONV filename\nERROR: Display depth not supported\n");
      EXPECT_FALSE(std::filesystem::exists(s.file(root + ".DPI")));
      continue;
    }
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output, banner + "Reading...\nWriting...\n");
    const std::string dpi = read_file(s.file(root + ".DPI"));
    expect_lengths(dpi);
    EXPECT_EQ(static_cast<uint8_t>(dpi[28]), c.bits);  // the rows' bits a pixel
    EXPECT_EQ(static_cast<uint8_t>(dpi[30]), 2);
    EXPECT_EQ(static_cast<uint8_t>(dpi[31]), 1);
    EXPECT_EQ(get32(dpi, 36), static_cast<uint32_t>(c.page_height << 16 | c.page_width));
    const int colours = 1 << c.bits;
    ASSERT_EQ(get32(dpi, 44), 3u * colours);
    // Each row is one record of 640 x bits / 8 bytes.
    const uint32_t body_at = 56 + 3u * colours;
    const uint32_t first_count = static_cast<uint8_t>(dpi[body_at]) | static_cast<uint8_t>(dpi[body_at + 1]) << 8;
    const std::vector<uint8_t> first_coded(dpi.begin() + body_at + 2, dpi.begin() + body_at + 2 + first_count);
    EXPECT_EQ(fixture_uncount(first_coded).size(), static_cast<size_t>(W * c.bits / 8));
    const FixtureDecoded decoded = fixture_decode(bytes_of(dpi));
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.padded_width, W);
    int wrong = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (decoded.indices[static_cast<size_t>(y) * W + x] != c.dump.pixel(x, y) && ++wrong < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(decoded.indices[static_cast<size_t>(y) * W + x])
                        << " for " << c.dump.pixel(x, y);
    EXPECT_EQ(wrong, 0);
    for (int i = 0; i < colours; ++i) {
      int rgb[3];
      dump_colour(c.dump.planes, i, rgb);
      for (int k = 0; k < 3; ++k) ASSERT_EQ(decoded.cmap[3 * i + k], rgb[k]) << "entry " << i;
    }
    const ProgramResult listing = s.run("paldump", {root});
    ASSERT_EQ(listing.exit_code, 0) << listing.output;
    EXPECT_NE(listing.output.find(palette_listing(c.dump.planes, colours)), std::string::npos) << listing.output;
    expect_eps_shows_blocks(s, root, c.dump.planes, c.dump.block_index);
  }
}

TEST(Dpxconv, FailuresEndWithTheirMessageAndNoPainting) {
  Session s;
  const std::string banner = "Zembrik Paint conversion program (881214 v5.0)\n";
  const std::string usage = "\nUsage: DPXCONV filename\n";
  ProgramResult r = s.run("dpxconv", {"x"}, {});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, banner + usage + "ERROR: Display device not initing.\n\n");
  r = s.run("dpxconv", {});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, banner + usage + "ERROR: Must supply the root name of one .DPA or .DPB file\n");
  r = s.run("dpxconv", {"missing"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, banner + usage + "ERROR: Must supply the root name of one .DPA or .DPB file\n");

  // A dump that ends before its last row.
  std::vector<uint8_t> dump = dump_bytes(2048, 8, dpb_pixel);
  dump.resize(dump.size() - 40);
  fixture_write(s.file("S.DPB"), dump);
  r = s.run("dpxconv", {"s"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.output.find("ERROR: Error reading input file\n"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(s.file("s.DPI")));
  dump.resize(100);
  fixture_write(s.file("T.DPA"), dump);  // not even its header
  r = s.run("dpxconv", {"t"});
  EXPECT_EQ(r.exit_code, 255);

  // Output that cannot be made, or fails while it is written.
  fixture_write(s.file("D.DPB"), dump_bytes(2048, 8, dpb_pixel));
  std::filesystem::create_directory(s.file("d.DPI"));
  r = s.run("dpxconv", {"d"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.output.find("ERROR: creating output file\n"), std::string::npos) << r.output;
  // A disk that fills up part way.
  fixture_write(s.file("F.DPB"), dump_bytes(2048, 8, dpb_pixel));
  r = s.run("dpxconv", {"f"}, {"ZB_DRAVIX=headless", "ZB_FULL_C=100"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.output.find("ERROR: Error writing output file\n"), std::string::npos) << r.output;
}

// A disk that fills anywhere in the painting: "Error writing output file",
// the older painting of that name byte for byte (or none), nothing else
// left; with room for all of it the new painting replaces the old.
TEST(Dpxconv, AFullDiskLeavesTheOldPaintingOrNone) {
  Session s;
  fixture_write(s.file("F.DPB"), dump_bytes(2048, 8, dpb_pixel));
  ASSERT_EQ(s.run("dpxconv", {"F"}).exit_code, 0);
  const std::string whole = read_file(s.file("F.DPI"));
  const std::string old_painting = "an older painting";
  for (bool with_old : {false, true})
    for (size_t budget : {size_t{0}, size_t{1}, size_t{60}, whole.size() / 2, whole.size() - 1}) {
      SCOPED_TRACE(testing::Message() << "old " << with_old << " budget " << budget);
      if (with_old) fixture_write(s.file("F.DPI"), {old_painting.begin(), old_painting.end()});
      else std::filesystem::remove(s.file("F.DPI"));
      const auto before = directory_names(s.dir);
      const ProgramResult r = s.run("dpxconv", {"F"}, {"ZB_DRAVIX=headless", "ZB_FULL_C=" + std::to_string(budget)});
      EXPECT_EQ(r.exit_code, 255);
      EXPECT_NE(r.output.find("ERROR: Error writing output file\n"), std::string::npos) << r.output;
      if (with_old) EXPECT_TRUE(read_file(s.file("F.DPI")) == old_painting);
      else EXPECT_FALSE(std::filesystem::exists(s.file("F.DPI")));
      EXPECT_EQ(directory_names(s.dir), before);
    }
  const ProgramResult r =
      s.run("dpxconv", {"F"}, {"ZB_DRAVIX=headless", "ZB_FULL_C=" + std::to_string(2 * whole.size())});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(read_file(s.file("F.DPI")) == whole);
}

// SIGTERM, SIGHUP and SIGINT while the painting is written: no painting
// under its name (or the older one as it was) and no companion.
TEST(Dpxconv, ASignalMidRunLeavesNoCutPainting) {
  Session s;
  fixture_write(s.file("G.DPB"), dump_bytes(2048, 8, dpb_pixel));
  const std::string old_painting = "an older painting";
  for (int sig : {SIGTERM, SIGHUP, SIGINT})
    for (bool with_old : {false, true}) {
      SCOPED_TRACE(testing::Message() << "signal " << sig << " old " << with_old);
      std::vector<std::string> before;
      SignalledRun run;
      // The painting is written in a moment: tried until the signal meets it.
      for (int attempt = 0; attempt < 50 && !run.caught; ++attempt) {
        if (with_old) fixture_write(s.file("G.DPI"), {old_painting.begin(), old_painting.end()});
        else std::filesystem::remove(s.file("G.DPI"));
        before = directory_names(s.dir);
        run = signal_on_first_create(BIN + "/dpxconv", {"G"}, s.dir, "G.DPI", sig, {"ZB_DRAVIX=headless"});
      }
      ASSERT_TRUE(run.caught);
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == sig) << run.status;
      EXPECT_EQ(run.final_existed_when_caught, with_old);
      if (with_old) EXPECT_TRUE(read_file(s.file("G.DPI")) == old_painting);
      else EXPECT_FALSE(std::filesystem::exists(s.file("G.DPI")));
      EXPECT_EQ(directory_names(s.dir), before);
    }
}

TEST(Dpxconv, PaletteEntriesOfTheDumps) {
  const struct {
    int code, level, r, g, b;
  } cases[] = {{3, 8, 0, 127, 127}, {3, 24, 136, 255, 255}, {7, 31, 255, 255, 255}, {5, 16, 255, 255, 0},
               {0, 0, 0, 0, 0},     {7, 0, 0, 0, 0},         {6, 31, 255, 255, 255}, {1, 15, 0, 239, 0}};
  for (const auto& c : cases) {
    uint8_t r, g, b;
    palette_entry(c.code, c.level, r, g, b);
    EXPECT_EQ(r, c.r) << c.code << " " << c.level;
    EXPECT_EQ(g, c.g) << c.code << " " << c.level;
    EXPECT_EQ(b, c.b) << c.code << " " << c.level;
  }
}

// A driver of the test's own behind vector 0x7A: answers the query with a
// depth the emulation never has.
struct FakeDriver {
  FarPointer block = FAR_NULL;
  uint16_t bits = 16;
  int calls = 0;
};
uint16_t fake_entry(void* context, uint16_t ax, uint16_t bx, uint16_t cx) {
  auto* fake = static_cast<FakeDriver*>(context);
  ++fake->calls;
  if (ax == 0) fake->block = FarPointer{bx, cx};
  if (ax == 1) {
    far_poke_word(far_add(fake->block, 4), 640);
    far_poke_word(far_add(fake->block, 6), 480);
    far_poke_word(far_add(fake->block, 8), fake->bits);
    far_poke_word(far_add(fake->block, 12), 0);
  }
  return ax;
}

std::string run_in_process(const char* argument) {
  char program[] = "dpxconv";
  std::vector<char> name(argument, argument + std::strlen(argument) + 1);
  char* argv[] = {program, name.data(), nullptr};
  testing::internal::CaptureStdout();
  const int code = dpxconv_main(2, argv);
  return std::to_string(code) + ":" + testing::internal::GetCapturedStdout();
}

TEST(DpxconvDriver, DepthsAPaintingCannotHoldAndEmptySlots) {
  unsetenv("ZB_DRAVIX");
  alignas(16) static uint8_t resident[256] = {};
  const FarPointer base = far_register(resident, sizeof resident);
  ASSERT_FALSE(far_is_null(base));
  const FarPointer entry = far_add(base, 16);
  FakeDriver fake;
  ASSERT_TRUE(far_set_code(entry, fake_entry, &fake));
  dos_set_vector(0x7A, resident);
  // Slot 0 empty: no display.
  EXPECT_EQ(run_in_process("x"), "-1:Zembrik Paint conversion program (881214 v5.0)\n\nUsage: DPXCONV filename\n"
                                 "ERROR: Display device not initing.\n\n");
  EXPECT_EQ(fake.calls, 0);
  far_poke_word(far_add(base, 0x80), entry.offset);
  far_poke_word(far_add(base, 0x82), entry.segment);
  EXPECT_EQ(run_in_process("x"), "-1:Zembrik Paint conversion program (881214 v5.0)\n\nUsage: DPXCONV filename\n"
                                 "ERROR: Display depth not supported\n");
  EXPECT_GT(fake.calls, 2);
  fake.bits = 0;
  EXPECT_NE(run_in_process("x").find("ERROR: Display depth not supported\n"), std::string::npos);
  dos_set_vector(0x7A, nullptr);
  far_release(resident);
}

}  // namespace

namespace {

// The emulated display after a conversion: the dump shows upright with its
// first pixel at the left of each group of 8, in the dumps' palette. A
// planar display gets every plane row; a packed one each row once, as
// whole indices, on plane 0.
TEST(DpxconvDisplay, TheScreenShowsTheDumpAsItIsInItsPalette) {
  Session s;
  fixture_write(s.file("show.DPB"), dump_bytes(2048, 8, dpb_pixel));
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "planar");
    DravixEmuSettings settings;
    settings.pointer = false;
    settings.log_path = "-";
    settings.packed = packed;
    std::string error;
    ASSERT_TRUE(dravix_emu_load(settings, &error)) << error;
    const std::string root = s.file("show");
    const std::string result = run_in_process(root.c_str());
    EXPECT_EQ(result.substr(0, 2), "0:") << result;
    int wrong = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (dravix_emu_pixel(x, H - 1 - y) != dpb_pixel(x, y) && ++wrong < 5)
          ADD_FAILURE() << "screen pixel " << x << "," << y << ": " << int(dravix_emu_pixel(x, H - 1 - y));
    EXPECT_EQ(wrong, 0);
    for (int i = 0; i < 256; ++i) {
      uint8_t rgb[3];
      int expected[3];
      dravix_emu_palette_entry(i, rgb);
      expected_entry(i % 8, i / 8, expected);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(rgb[c], expected[c]) << "entry " << i;
    }
    std::istringstream log(dravix_emu_log());
    int writes = 0, planes_used = 0;
    for (std::string line; std::getline(log, line);) {
      if (line.rfind("display 21 WRITE_ROW", 0) != 0) continue;
      ++writes;
      const size_t plane = line.find(" p6=");
      ASSERT_NE(plane, std::string::npos) << line;
      planes_used |= 1 << std::stoi(line.substr(plane + 4));
    }
    EXPECT_EQ(writes, packed ? H : 8 * H);
    EXPECT_EQ(planes_used, packed ? 1 : 0xFF);
    dravix_emu_unload();
  }
}

}  // namespace
