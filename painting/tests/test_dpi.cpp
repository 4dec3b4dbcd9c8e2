// The DPI library: counted-runs codec, header reading, rows and pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "host/dos/dos_path.h"
#include "painting/dpi/dpi.h"
#include "painting/tests/painting_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Codes into a buffer of exactly the promised bound, so a coder that needs more writes past the
// end, then shrinks it to the length returned. Records must fit the 16-bit size, at most 65535
// bytes.
Bytes pack(const Bytes& raw) {
  Bytes out(counted_runs_bound(raw.size()));
  out.resize(pack_counted_runs(raw.data(), out.data(), static_cast<uint16_t>(raw.size())));
  return out;
}

// A record and the exact codes expected for it; `name` identifies the case in a failure.
struct PackCase {
  const char* name;
  Bytes raw;
  Bytes coded;
};

Bytes repeated(size_t n, uint8_t v) { return Bytes(n, v); }
// No two neighbours are equal, so the coder finds no run and has to use literals throughout.
Bytes alternating(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % 2 == 0 ? 1 : 2);
  return b;
}
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(CountedRuns, CodesTheEdgeCasesOfTheFormat) {
  // A literal's code is 256 minus its length. These 130 bytes need two: 0x82 is 256 - 126 and 0xFC
  // is 256 - 4.
  Bytes lit130 = alternating(130);
  Bytes expected130 = concat(concat({0x82}, Bytes(lit130.begin(), lit130.begin() + 126)),
                             concat({0xFC}, Bytes(lit130.begin() + 126, lit130.end())));
  // Codes up to 127 repeat the next byte that many times, so 200 equal bytes become 127 + 73. High
  // codes introduce a literal: 0xFD is 256 - 3, followed by three bytes. A pair is coded as a run
  // even between single bytes.
  const PackCase cases[] = {
      {"sixteen equal", repeated(16, 9), {16, 9}},
      {"three distinct", {1, 2, 3}, {0xFD, 1, 2, 3}},
      {"ends with a pair", {1, 2, 3, 3}, {0xFE, 1, 2, 2, 3}},
      {"two hundred equal", repeated(200, 5), {127, 5, 73, 5}},
      {"130 no neighbours equal", lit130, expected130},
      {"one byte", {7}, {0xFF, 7}},
      {"pair inside a literal", {1, 2, 2, 3}, {0xFF, 1, 2, 2, 0xFF, 3}},
  };
  for (const auto& c : cases) {
    // Exact-size buffers: reading past the record shows under ASan.
    EXPECT_EQ(pack(c.raw), c.coded) << c.name;
    Bytes decoded(c.raw.size());
    EXPECT_EQ(unpack_counted_runs(decoded.data(), decoded.size(), c.coded.data(),
                                  static_cast<uint16_t>(c.coded.size())),
              c.raw.size())
        << c.name;
    EXPECT_EQ(decoded, c.raw) << c.name;
  }
}

// The fixed seed makes a failing trial repeatable. Alphabets of 2 and 4 values give many runs,
// while 256 values give mostly literals.
TEST(CountedRuns, RandomRecordsRoundTripWithinTheBound) {
  std::mt19937 random(42);
  for (int trial = 0; trial < 3000; ++trial) {
    const size_t size = 1 + random() % 3000;
    const unsigned alphabet = trial % 3 == 0 ? 2 : (trial % 3 == 1 ? 4 : 256);
    Bytes raw(size);
    for (auto& b : raw) b = static_cast<uint8_t>(random() % alphabet);
    const Bytes coded = pack(raw);
    ASSERT_LE(coded.size(), counted_runs_bound(size));
    // A record's length is stored in 16 bits in the file, so the coded form has to fit as well as
    // the raw one.
    ASSERT_LE(coded.size(), 0xFFFFu);
    // An independent decoder is needed here: a coder and decoder that shared the same mistake
    // would still round-trip with each other.
    ASSERT_EQ(fixture_uncount(coded), raw) << "trial " << trial;  // the test's own decoder
    Bytes decoded(size);
    ASSERT_EQ(unpack_counted_runs(decoded.data(), size, coded.data(), static_cast<uint16_t>(coded.size())),
              size);
    ASSERT_EQ(decoded, raw);
  }
}

// A costly pattern for the coder: a single byte and a pair each take two coded bytes, so every 3
// raw bytes become 4 and 3000 become 4000. The sizes cover all three remainders of division by 3,
// ending the record after a pair, after a single byte, or inside a pair.
TEST(CountedRuns, SingleBytesBetweenPairsStayWithinTheBound) {
  for (size_t size : {3u, 4u, 5u, 299u, 300u, 301u, 3000u}) {
    Bytes raw(size);
    // Gives 0, 1, 1, 2, 3, 3, 4, 5, 5 and so on. Wrapping at 256 does no harm, since the values of
    // neighbouring groups still differ.
    for (size_t i = 0; i < size; ++i) raw[i] = static_cast<uint8_t>(i % 3 == 0 ? i / 3 * 2 : i / 3 * 2 + 1);
    const Bytes coded = pack(raw);  // exact-size buffer of the bound
    EXPECT_EQ(fixture_uncount(coded), raw);
    EXPECT_LE(coded.size(), counted_runs_bound(size));
  }
}

// Malformed codes must neither be read past their end nor decoded past the output's capacity; what
// was decoded up to that point is kept. A run of 100 into 5 bytes gives 5, and 0xF6, a literal of
// 10 with only two bytes left, gives those two.
TEST(CountedRuns, DecodingStaysInsideBothBuffers) {
  struct Case {
    const char* name;
    Bytes coded;
    size_t capacity;
    Bytes expected;
  };
  const Case cases[] = {
      {"code 0 makes nothing", {0x00, 0xFF, 7}, 4, {7}},
      {"output cut at capacity", {100, 3, 0xFE, 1, 2}, 5, {3, 3, 3, 3, 3}},
      {"repeat without its byte", {1, 9, 5}, 8, {9}},
      {"literal longer than the codes", {0xF6, 1, 2}, 16, {1, 2}},
      {"nothing coded", {}, 4, {}},
      // An empty painting's record has no buffer behind it at all.
      {"codes for no room", {3, 5, 0xFE, 1, 2, 0x00}, 0, {}},
  };
  for (const auto& c : cases) {
    Bytes source = c.coded;  // exact size
    Bytes out(c.capacity);
    const uint16_t produced = unpack_counted_runs(out.data(), out.size(), source.data(),
                                                  static_cast<uint16_t>(source.size()));
    // The returned count is the only sign of how much was decoded, so the buffer is cut to it
    // before comparing.
    out.resize(produced);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// Must be created inside a running test, because the directory takes that test's name and
// current_test_info() is null outside one. The directory and its contents go when the object does.
struct TempDir {
  std::string path = fresh_directory(::testing::UnitTest::GetInstance()->current_test_info()->name());
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// What one pass over a file produced. `rows` ends with the first result that is not OK, while
// `indices` holds only the rows that decoded. `header_result` stays -1 if the file could not be
// opened.
struct ReadBack {
  BitmapHeader header;
  ColourTable table;
  int header_result = -1;
  DpiError error;
  std::vector<DpiRowResult> rows;
  std::vector<uint8_t> indices;
  size_t padded_width = 0;
};

// Follows the library's order of calls: open, header, start the rows, then read each row and fetch
// its indices. `before` preloads the colour table, so a test can see which entries the file left
// untouched.
ReadBack read_back(const std::string& path, const ColourTable* before = nullptr) {
  ReadBack r;
  if (before) r.table = *before;
  PaintingFile file;
  EXPECT_TRUE(painting_file_open(file, dos_command_line_name(path)));
  // ASSERT cannot be used in a function that returns a value, so the failed open is recorded above
  // and left here by hand.
  if (!painting_file_is_open(file)) return r;
  r.header_result = read_painting_header(file, r.header, r.table, r.error);
  if (r.header_result == 0) {
    PaintingRows rows;
    painting_rows_start(rows, r.header);
    r.padded_width = rows.row_bytes * static_cast<size_t>(dpi_pixels_per_byte(r.header));
    std::vector<uint8_t> line(r.padded_width);
    for (int y = 0; y < r.header.height; ++y) {
      const DpiRowResult result = painting_rows_read(rows, file);
      r.rows.push_back(result);
      // Stopping here lets tests locate a failure: six results with a bad last one mean that the
      // five rows before it were OK.
      if (result != DPI_ROW_OK) break;
      painting_rows_indices(rows, line.data());
      r.indices.insert(r.indices.end(), line.begin(), line.end());
    }
  }
  painting_file_close(file);
  return r;
}

// Covers 8 layouts, 3 compressions and 4 widths, 96 files in all. No width is a multiple of 8, so
// planar rows end in padding bits. Each result is checked against the test's own decoder, padding
// included, and then against the pixels the file was made from.
TEST(PaintingRows, EveryLayoutAndCompressionDecodesToItsPixels) {
  TempDir dir;
  struct Layout {
    int planes;
    bool packed;
  };
  const Layout layouts[] = {{1, false}, {3, false}, {4, false}, {8, false},
                            {1, true},  {2, true},  {4, true},  {8, true}};
  for (const auto& layout : layouts)
    for (int compression = 0; compression <= 2; ++compression)
      for (int width : {1, 13, 37, 641}) {
        const FixturePainting p = fixture_painting(width, 5, layout.planes, layout.packed, compression,
                                                   static_cast<uint32_t>(width + compression));
        const Bytes bytes = fixture_dpi_bytes(p);
        const std::string path = dir.file("p.dpi");
        fixture_write(path, bytes);
        const FixtureDecoded expected = fixture_decode(bytes);
        ASSERT_TRUE(expected.ok);
        const ReadBack got = read_back(path);
        SCOPED_TRACE(testing::Message() << "planes " << layout.planes << " packed " << layout.packed
                                        << " compression " << compression << " width " << width);
        ASSERT_EQ(got.header_result, 0);
        ASSERT_EQ(got.rows, std::vector<DpiRowResult>(5, DPI_ROW_OK));
        ASSERT_EQ(static_cast<int>(got.padded_width), expected.padded_width);
        ASSERT_EQ(got.indices, expected.indices);
        // The two arrays have different strides: decoded rows are padded to whole bytes, the
        // fixture's are not. A planar row 13 pixels wide decodes to 16 indices.
        for (int y = 0; y < p.height; ++y)
          for (int x = 0; x < width; ++x)
            ASSERT_EQ(got.indices[static_cast<size_t>(y) * got.padded_width + x], p.pixels[y * width + x]);
        EXPECT_TRUE(std::equal(p.cmap.begin(), p.cmap.end(), got.table.rgb));
      }
}

// Planar rows take one bit a pixel in each plane, so 641 pixels need 81 bytes whatever the depth.
// Packed rows hold whole indices: 641 x 4 bits is 320.5 bytes, rounded up to 321, and at 8 bits it
// is 641.
TEST(PaintingRows, RowBytesFollowTheLayout) {
  BitmapHeader h;
  h.width = 641;
  h.planes = 4;
  h.multibit = 0;
  EXPECT_EQ(dpi_row_bytes(h), 81u);
  h.multibit = 1;
  EXPECT_EQ(dpi_row_bytes(h), 321u);
  h.planes = 8;
  EXPECT_EQ(dpi_row_bytes(h), 641u);
}

// Byte offsets of the header fields in a fixture file.
constexpr size_t PLANES_AT = 28, COMPRESSION_AT = 30, CMAP_LENGTH_AT = 44;

// Each case damages one good file so that the header reader stops at a particular step. Failures
// up to and including BMHD have class 2, those from CMAP on class 6. The file with both a bad
// depth and a bad compression fixes the order of the checks: depth comes first.
TEST(PaintingHeader, EachBrokenStepNamesItsFailure) {
  TempDir dir;
  const Bytes good = fixture_dpi_bytes(fixture_painting(8, 2, 4, false, 0));
  // The colour table's data starts at byte 48 and takes 16 entries x 3 bytes for 4 planes, which
  // puts BODY at 96.
  const size_t body_at = 48 + 48;
  struct Case {
    const char* message;
    int failure_class;
    std::function<void(Bytes&)> spoil;
  };
  const Case cases[] = {
      {"no FORM", 2, [](Bytes& b) { b[0] = 'f'; }},
      {"no FORM", 2, [](Bytes& b) { b.resize(2); }},
      {"no FORM length", 2, [](Bytes& b) { b.resize(6); }},
      {"no ZBBM", 2, [](Bytes& b) { b[8] = 'X'; }},
      {"no BMHD", 2, [](Bytes& b) { b[12] = 'X'; }},
      {"bad BMHD length", 2, [](Bytes& b) { b[16] = 21; }},
      {"bad BMHD length", 2, [](Bytes& b) { b[18] = 1; }},
      {"can't read in BMHD", 2, [](Bytes& b) { b.resize(30); }},
      {"Bad depth!!", 2, [](Bytes& b) { b[PLANES_AT] = 0; }},
      {"Bad depth!!", 2, [](Bytes& b) { b[PLANES_AT] = 9; }},
      {"Bad depth!!", 2, [](Bytes& b) { b[PLANES_AT] = 9; b[COMPRESSION_AT] = 3; }},
      {"Unknown compression technique", 2, [](Bytes& b) { b[COMPRESSION_AT] = 3; }},
      {"no CMAP", 6, [](Bytes& b) { b[40] = 'X'; }},
      {"bad CMAP length", 6, [](Bytes& b) { b.resize(46); }},
      {"can't read in color table", 6, [](Bytes& b) { b.resize(60); }},
      {"can't read in color table", 6, [](Bytes& b) { b[CMAP_LENGTH_AT + 2] = 1; }},
      {"no BODY", 6, [body_at](Bytes& b) { b[body_at] = 'X'; }},
      {"bad BODY length", 6, [body_at](Bytes& b) { b.resize(body_at + 6); }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that damage does not carry over to the next.
    Bytes bytes = good;
    c.spoil(bytes);
    fixture_write(dir.file("bad.dpi"), bytes);
    const ReadBack got = read_back(dir.file("bad.dpi"));
    EXPECT_EQ(got.header_result, -1) << c.message;
    ASSERT_NE(got.error.message, nullptr) << c.message;
    EXPECT_STREQ(got.error.message, c.message);
    EXPECT_EQ(got.error.failure_class, c.failure_class) << c.message;
  }
}

// The table holds 768 bytes and the file has 900. The other 132 must be skipped, or BODY would not
// be found where the reader looks; matching pixels show that it was.
TEST(PaintingHeader, LongColourTableKeeps256EntriesAndReadsOn) {
  TempDir dir;
  FixturePainting p = fixture_painting(9, 3, 8, true, 2);
  p.cmap.resize(3 * 300, 0xAB);  // 44 entries past the table's end
  fixture_write(dir.file("long.dpi"), fixture_dpi_bytes(p));
  const ReadBack got = read_back(dir.file("long.dpi"));
  ASSERT_EQ(got.header_result, 0);
  EXPECT_TRUE(std::equal(got.table.rgb, got.table.rgb + 768, p.cmap.begin()));
  ASSERT_EQ(got.rows.size(), 3u);
  EXPECT_EQ(got.indices, fixture_decode(fixture_dpi_bytes(p)).indices);
}

TEST(PaintingHeader, ShortColourTableKeepsTheEntriesBefore) {
  TempDir dir;
  FixturePainting p = fixture_painting(4, 1, 8, true, 0);
  p.cmap = {1, 2, 3, 4, 5, 6, 7};  // two entries and a third's red
  fixture_write(dir.file("short.dpi"), fixture_dpi_bytes(p));
  ColourTable before;
  // A filler value tells entries that were left alone from entries that were cleared. The file's 7
  // bytes replace the first 7 and the other 761 keep 0x55.
  std::fill(std::begin(before.rgb), std::end(before.rgb), 0x55);
  const ReadBack got = read_back(dir.file("short.dpi"), &before);
  ASSERT_EQ(got.header_result, 0);
  EXPECT_EQ(Bytes(got.table.rgb, got.table.rgb + 10), (Bytes{1, 2, 3, 4, 5, 6, 7, 0x55, 0x55, 0x55}));
  EXPECT_EQ(got.table.rgb[767], 0x55);
}

// Builds a file without rows and then patches its height, so that a test can append hand-made
// records. Only the height's low byte is written, so heights stop at 255. The chunk lengths remain
// as fixture_dpi_bytes wrote them.
Bytes header_only(int width, int height, int planes, bool packed, int compression) {
  FixturePainting p = fixture_painting(width, 0, planes, packed, compression);
  Bytes bytes = fixture_dpi_bytes(p);
  bytes[22] = static_cast<uint8_t>(height);
  return bytes;
}

TEST(PaintingRows, BadRecordsAreBoundedByTheRowSize) {
  TempDir dir;
  const std::string path = dir.file("rec.dpi");
  // ByteRun1: a literal of 20 bytes in an 8-byte record.
  Bytes overrun = header_only(8, 1, 8, true, 1);
  // In ByteRun1 a code n from 0 to 127 is followed by n + 1 literal bytes, so 19 announces 20.
  overrun.push_back(19);
  overrun.insert(overrun.end(), 20, 0x11);
  fixture_write(path, overrun);
  EXPECT_EQ(read_back(path).rows, std::vector<DpiRowResult>{DPI_ROW_BAD_RUN});

  // ByteRun1: a repeat of 100 in the 2 bytes a row of 16 planar pixels has.
  Bytes repeat = header_only(16, 1, 1, false, 1);
  // A negative code n repeats the next byte 1 - n times: 1 + 99 = 100.
  repeat.push_back(static_cast<uint8_t>(-99));
  repeat.push_back(0xFF);
  fixture_write(path, repeat);
  EXPECT_EQ(read_back(path).rows, std::vector<DpiRowResult>{DPI_ROW_BAD_RUN});

  // ByteRun1 -128 makes nothing and reads no data byte.
  Bytes noop = header_only(2, 1, 8, true, 1);
  // After the 0x80, code 1 copies two bytes, 7 and 9, which fill the row. Had 0x80 taken a data
  // byte, the codes after it would be misread.
  noop.insert(noop.end(), {0x80, 0x01, 7, 9});
  fixture_write(path, noop);
  ReadBack got = read_back(path);
  EXPECT_EQ(got.rows, std::vector<DpiRowResult>{DPI_ROW_OK});
  EXPECT_EQ(got.indices, (Bytes{7, 9}));

  // Counted runs decoding to more than R keep the first R; the next row is
  // read from where the codes end.
  Bytes wide = header_only(4, 2, 8, true, 2);
  // Each record starts with its coded length, low byte first, so 4, 0 means four bytes of codes.
  // They give 100 sixes and one 8, of which the row keeps four sixes. The next record must then be
  // read from after all four bytes, not from where the row became full.
  wide.insert(wide.end(), {4, 0, 100, 6, 0xFF, 8});  // 101 bytes for a 4-byte row
  wide.insert(wide.end(), {2, 0, 4, 3});
  fixture_write(path, wide);
  got = read_back(path);
  EXPECT_EQ(got.rows, std::vector<DpiRowResult>(2, DPI_ROW_OK));
  EXPECT_EQ(got.indices, (Bytes{6, 6, 6, 6, 3, 3, 3, 3}));

  // A record that ends early is filled with zeros, not stale bytes.
  Bytes narrow = header_only(4, 2, 8, true, 2);
  // The first row fills the buffer with sixes. The second supplies only one byte, a 5, so leftover
  // sixes would show up in its last three pixels.
  narrow.insert(narrow.end(), {2, 0, 4, 6});
  narrow.insert(narrow.end(), {2, 0, 0xFF, 5});
  fixture_write(path, narrow);
  got = read_back(path);
  EXPECT_EQ(got.indices, (Bytes{6, 6, 6, 6, 5, 0, 0, 0}));
}

TEST(PaintingRows, APaintingThatEndsEarlyIsShort) {
  TempDir dir;
  for (int compression = 0; compression <= 2; ++compression) {
    Bytes bytes = fixture_dpi_bytes(fixture_painting(40, 6, 4, false, compression));
    // A row is 4 planes of 5 bytes, 20 bytes uncompressed, so losing 3 bytes damages only the last
    // one. The first five must still read as OK, otherwise there would be fewer than six results.
    bytes.resize(bytes.size() - 3);
    fixture_write(dir.file("cut.dpi"), bytes);
    const ReadBack got = read_back(dir.file("cut.dpi"));
    ASSERT_EQ(got.rows.size(), 6u) << compression;
    EXPECT_EQ(got.rows.back(), DPI_ROW_SHORT) << compression;
  }
}

// Two files share the root name, and their first bytes tell which one was opened: 'F' begins a
// painting, while pic.x holds a single 1. A name that already has an extension is used as given.
TEST(PaintingOpen, AddsTheExtensionOnlyToANameWithout) {
  TempDir dir;
  fixture_write(dir.file("pic.dpi"), fixture_dpi_bytes(fixture_painting(2, 2, 1, false, 0)));
  fixture_write(dir.file("pic.x"), {1});
  DpiError error;
  std::string opened;
  PaintingFile f;
  ASSERT_EQ(open_painting((dir.path + "/pic").c_str(), nullptr, f, error, &opened), 0);
  EXPECT_EQ(painting_file_getc(f), 'F');
  painting_file_close(f);
  ASSERT_EQ(open_painting((dir.path + "/pic.x").c_str(), nullptr, f, error), 0);
  EXPECT_EQ(painting_file_getc(f), 1);
  // The end of the file is reported as -1, which no byte value can be mistaken for.
  EXPECT_EQ(painting_file_getc(f), -1);
  painting_file_close(f);
  // A missing file leaves both a message and a failure class in `error`, with class 1 setting it
  // apart from the header failures, 2 and 6.
  EXPECT_EQ(open_painting((dir.path + "/none").c_str(), nullptr, f, error), -1);
  EXPECT_STREQ(error.message, "Error reading input file");
  EXPECT_EQ(error.failure_class, 1);
}

}  // namespace
