// Row transfers: written rows come back as written, per plane on a planar
// display and as packed pixels on a packed one; buffers are never overrun.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "host/dravix/tests/dravix_caller.h"

namespace {

class DravixRowsTest : public DravixTest {
 protected:
  void load_form(uint8_t bits, bool packed, uint16_t width = 640, uint16_t height = 480) {
    DravixEmuSettings s;
    s.bits_per_pixel = bits;
    s.packed = packed;
    s.width = width;
    s.height = height;
    load(s);
    ASSERT_TRUE(caller.attach_display());
  }
};

std::vector<uint8_t> random_bytes(size_t n, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator());
  return bytes;
}

TEST_F(DravixRowsTest, DumpPlanesComeBackPerPlaneOnAPlanarDisplay) {
  load_form(8, false);
  // DPXCONV's road: dump row j of plane p to display row 479 - j.
  std::vector<std::vector<uint8_t>> planes;
  for (int p = 0; p < 8; ++p) planes.push_back(random_bytes(480 * 80, 100 + p));
  for (int p = 0; p < 8; ++p)
    for (int j = 0; j < 480; ++j)
      caller.row(T_WRITE_ROW, 0, 479 - j, 639, p, &planes[p][j * 80], 80);
  // Each pixel's colour is built from one bit of each plane, first pixel in bit 0.
  for (int j : {0, 1, 239, 479}) {
    for (int x : {0, 1, 7, 8, 321, 639}) {
      unsigned colour = 0;
      for (int p = 0; p < 8; ++p) colour |= ((planes[p][j * 80 + x / 8] >> (x % 8)) & 1u) << p;
      EXPECT_EQ(dravix_emu_pixel(x, 479 - j), colour) << j << "," << x;
    }
  }
  for (int p = 0; p < 8; ++p) {
    for (int j = 0; j < 480; ++j) {
      uint8_t row[80];
      std::memset(row, 0xA5, sizeof row);
      caller.row(T_READ_ROW, 0, 479 - j, 639, p, row, sizeof row);
      ASSERT_EQ(0, std::memcmp(row, &planes[p][j * 80], 80)) << "plane " << p << " row " << j;
    }
  }
}

TEST_F(DravixRowsTest, ThreePlaneDumpLeavesTheOtherPlanesClear) {
  load_form(8, false);
  caller.call(T_CLEAR, {0});
  std::vector<uint8_t> plane = random_bytes(80, 7);
  for (int p = 0; p < 3; ++p) caller.row(T_WRITE_ROW, 0, 100, 639, p, plane.data(), 80);
  for (int p = 3; p < 8; ++p) {
    uint8_t row[80];
    std::memset(row, 0xFF, sizeof row);
    caller.row(T_READ_ROW, 0, 100, 639, p, row, sizeof row);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 80), std::vector<uint8_t>(80, 0)) << p;
  }
}

struct PackedCase {
  uint8_t bits;
  size_t bytes;   // for 640 pixels
};

class DravixPackedTest : public DravixRowsTest, public ::testing::WithParamInterface<PackedCase> {};

TEST_P(DravixPackedTest, PackedRowsComeBackWithTheFirstPixelInTheLowBits) {
  const PackedCase& c = GetParam();
  load_form(c.bits, true);
  caller.call(T_QUERY);
  EXPECT_EQ(caller.p[8], c.bytes);
  std::vector<uint8_t> written = random_bytes(c.bytes, c.bits);
  caller.row(T_WRITE_ROW, 0, 17, 639, 0, written.data(), written.size());
  unsigned per_byte = 8 / c.bits;
  for (int x : {0, 1, 2, 3, 100, 639}) {
    unsigned shift = c.bits * (x % per_byte);
    unsigned expected = (written[x / per_byte] >> shift) & ((1u << c.bits) - 1);
    EXPECT_EQ(dravix_emu_pixel(x, 17), expected) << x;
  }
  std::vector<uint8_t> read(c.bytes, 0x5A);
  caller.row(T_READ_ROW, 0, 17, 639, 0, read.data(), read.size());
  EXPECT_EQ(read, written);
}

INSTANTIATE_TEST_SUITE_P(Depths, DravixPackedTest,
                         ::testing::Values(PackedCase{8, 640}, PackedCase{4, 320},
                                           PackedCase{2, 160}, PackedCase{1, 80}));

// Row bytes as a painting holds them: the first pixel in the lowest bits.
struct RowOrderCase {
  uint8_t bits;
  bool packed;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> pixels;   // colour of x = 0, 1, ... (plane 0 when planar)
};

class DravixRowOrderTest : public DravixRowsTest, public ::testing::WithParamInterface<RowOrderCase> {};

TEST_P(DravixRowOrderTest, TheFirstPixelIsInTheLowestBitsOfTheFirstByte) {
  const RowOrderCase& c = GetParam();
  load_form(c.bits, c.packed);
  caller.call(T_CLEAR, {0});
  std::vector<uint8_t> bytes = c.bytes;
  caller.row(T_WRITE_ROW, 0, 3, 639, 0, bytes.data(), bytes.size());
  for (size_t x = 0; x < c.pixels.size(); ++x)
    EXPECT_EQ(dravix_emu_pixel(static_cast<int>(x), 3), c.pixels[x]) << "x " << x;
  // A single pixel drawn on the screen reads back in its place.
  caller.call(T_CLEAR, {0});
  caller.call(T_COLOUR, {1});
  caller.call(T_POINT, {9, 3});
  std::vector<uint8_t> back(16, 0xCC);
  caller.row(T_READ_ROW, 0, 3, 639, 0, back.data(), back.size());
  size_t bits = c.packed ? c.bits : 1;
  for (size_t i = 0; i < back.size(); ++i)
    EXPECT_EQ(back[i], i == 9 * bits / 8 ? 1u << (9 * bits % 8) : 0u) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DravixRowOrderTest,
    ::testing::Values(
        RowOrderCase{8, false, {0x01, 0x80, 0x06}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0}},
        RowOrderCase{1, false, {0xF0, 0x01}, {0, 0, 0, 0, 1, 1, 1, 1, 1, 0}},
        RowOrderCase{4, true, {0x21, 0x0F}, {1, 2, 15, 0}},
        RowOrderCase{2, true, {0xE4}, {0, 1, 2, 3}},
        RowOrderCase{1, true, {0x03, 0x80}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        RowOrderCase{8, true, {7, 200, 3}, {7, 200, 3}}));

TEST_F(DravixRowsTest, PartRowsStartAtX1AndSkipWhatIsOffTheScreen) {
  load_form(8, true);
  caller.call(T_CLEAR, {9});
  uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  caller.row(T_WRITE_ROW, -4, 0, 11, 0, bytes, sizeof bytes);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(dravix_emu_pixel(x, 0), x + 5);
  EXPECT_EQ(dravix_emu_pixel(12, 0), 9);
  uint8_t back[16];
  std::memset(back, 0xEE, sizeof back);
  caller.row(T_READ_ROW, 630, 0, 645, 0, back, sizeof back);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(back[i], 9);
  for (int i = 10; i < 16; ++i) EXPECT_EQ(back[i], 0) << "off the screen reads as 0";
  caller.row(T_READ_ROW, 0, 480, 15, 0, back, sizeof back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 16), std::vector<uint8_t>(16, 0));
  caller.row(T_WRITE_ROW, 0, -1, 15, 0, bytes, sizeof bytes);   // no such row: nothing
}

TEST_F(DravixRowsTest, ABufferShorterThanTheRowIsNotOverrun) {
  load_form(8, false);
  caller.call(T_CLEAR, {0});
  // 10 bytes registered inside a larger array: the rest is the caller's own.
  uint8_t memory[80];
  std::memset(memory, 0xFF, sizeof memory);
  caller.row(T_WRITE_ROW, 0, 5, 639, 0, memory, 10);
  EXPECT_EQ(dravix_emu_pixel(79, 5), 1);
  EXPECT_EQ(dravix_emu_pixel(80, 5), 0);   // nothing beyond the buffer was read
  std::memset(memory, 0x77, sizeof memory);
  caller.row(T_READ_ROW, 0, 5, 639, 1, memory, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(memory[i], 0);
  for (int i = 10; i < 80; ++i) ASSERT_EQ(memory[i], 0x77) << i;
}

TEST_F(DravixRowsTest, AnUnmappedBufferAddressMovesNothing) {
  load_form(8, false);
  caller.call(T_CLEAR, {3});
  caller.call(T_WRITE_ROW, {0, 0, 639, 0, 0, 0x0040, 0});
  caller.call(T_READ_ROW, {0, 0, 639, 0, 0, 0x0040, 0});
  EXPECT_EQ(dravix_emu_pixel(0, 0), 3);
}

}  // namespace
