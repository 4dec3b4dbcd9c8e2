// The display operations, called in the programs' form, against the table
// of operations: query answers, clipping, modes, palette, row transfers.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "host/dravix/tests/dravix_caller.h"

namespace {

int count_colour(int x1, int y1, int x2, int y2, uint8_t colour) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += dravix_emu_pixel(x, y) == colour;
  return n;
}

int count_screen(uint8_t colour) {
  return count_colour(0, 0, dravix_emu_width() - 1, dravix_emu_height() - 1, colour);
}

class DravixDisplayTest : public DravixTest {
 protected:
  void SetUp() override {
    load();
    ASSERT_TRUE(caller.attach_display());
  }
};

TEST_F(DravixDisplayTest, FindsDisplayOnSlotZeroOnlyAndNothingOnOtherVectors) {
  EXPECT_FALSE(far_is_null(DravixCaller::entry_of(0x7A, DRAVIX_EMU_DISPLAY_TABLE, 0)));
  EXPECT_FALSE(far_is_null(DravixCaller::entry_of(0x7A, DRAVIX_EMU_POINTER_TABLE, 0)));
  for (int slot = 1; slot < 10; ++slot) {
    EXPECT_TRUE(far_is_null(DravixCaller::entry_of(0x7A, DRAVIX_EMU_DISPLAY_TABLE, slot))) << slot;
    EXPECT_TRUE(far_is_null(DravixCaller::entry_of(0x7A, DRAVIX_EMU_POINTER_TABLE, slot))) << slot;
  }
  EXPECT_EQ(far_get_vector(0x7B).segment, 0);
  dravix_emu_unload();
  EXPECT_EQ(far_get_vector(0x7A).segment, 0);
}

struct QueryCase {
  uint16_t width, height;
  uint8_t bits;
  bool packed;
  uint16_t row_bytes;   // 2 x ceil(width / pixels a word)
};

class DravixQueryTest : public DravixTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(DravixQueryTest, AnswersSizesDepthAndForm) {
  const QueryCase& c = GetParam();
  DravixEmuSettings s;
  s.width = c.width;
  s.height = c.height;
  s.bits_per_pixel = c.bits;
  s.packed = c.packed;
  load(s);
  ASSERT_TRUE(caller.attach_display());
  for (uint16_t& w : caller.p) w = 0xBEEF;
  caller.call(T_QUERY);
  EXPECT_EQ(caller.p[0], c.width);
  EXPECT_EQ(caller.p[1], c.height);
  EXPECT_EQ(caller.p[2], c.width);
  EXPECT_EQ(caller.p[3], c.height);
  EXPECT_EQ(caller.p[4], c.bits);
  EXPECT_EQ(caller.p[6], c.packed ? 1 : 0);
  EXPECT_EQ(caller.p[7], c.packed ? 1 : c.bits);
  EXPECT_EQ(caller.p[8], c.row_bytes);
  EXPECT_GE(caller.p[9], 1);   // the callers' OP_6 value of 1 is allowed
  EXPECT_EQ(caller.p[15] & 1, 1);
  EXPECT_EQ(caller.p[16], 0xBEEF);   // nothing written past p15
}

INSTANTIATE_TEST_SUITE_P(Geometries, DravixQueryTest,
                         ::testing::Values(QueryCase{640, 480, 8, false, 80},
                                           QueryCase{640, 480, 8, true, 640},
                                           QueryCase{800, 600, 4, true, 400},
                                           QueryCase{320, 200, 1, false, 40},
                                           QueryCase{100, 50, 2, true, 26}));

struct FillCase {
  const char* what;
  int x1, y1, x2, y2;
  int ex1, ey1, ex2, ey2;   // what must be filled (inclusive)
};

class DravixFillTest : public DravixDisplayTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(DravixFillTest, FillsInsideAndClipsToTheScreen) {
  const FillCase& c = GetParam();
  caller.call(T_CLEAR, {0});
  caller.call(T_COLOUR, {9});
  caller.call(T_FILL_RECT, {c.x1, c.y1, c.x2, c.y2});
  int area = (c.ex2 - c.ex1 + 1) * (c.ey2 - c.ey1 + 1);
  EXPECT_EQ(count_colour(c.ex1, c.ey1, c.ex2, c.ey2, 9), area) << c.what;
  EXPECT_EQ(count_screen(9), area) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rects, DravixFillTest,
    ::testing::Values(FillCase{"inside", 10, 20, 30, 25, 10, 20, 30, 25},
                      FillCase{"one pixel", 5, 5, 5, 5, 5, 5, 5, 5},
                      FillCase{"whole screen", 0, 0, 639, 479, 0, 0, 639, 479},
                      FillCase{"past the right and top", 600, 470, 700, 500, 600, 470, 639, 479},
                      FillCase{"negative corner", -5, -7, 3, 2, 0, 0, 3, 2},
                      FillCase{"corners swapped", 30, 25, 10, 20, 10, 20, 30, 25},
                      FillCase{"far beyond", 32767, 32767, 32767, 32767, 0, 0, -1, -1}));

TEST_F(DravixDisplayTest, WindowClipsFillsLinesAndPoints) {
  caller.call(T_CLEAR, {0});
  caller.call(T_SET_WINDOW, {100, 100, 199, 149});
  caller.call(T_COLOUR, {3});
  caller.call(T_FILL_RECT, {0, 0, 639, 479});
  EXPECT_EQ(count_screen(3), 100 * 50);
  EXPECT_EQ(count_colour(100, 100, 199, 149, 3), 100 * 50);
  caller.call(T_COLOUR, {4});
  caller.call(T_LINE, {0, 120, 639, 120});
  EXPECT_EQ(count_screen(4), 100);
  caller.call(T_POINT, {50, 50});
  caller.call(T_POINT, {150, 130});
  EXPECT_EQ(dravix_emu_pixel(50, 50), 0);
  EXPECT_EQ(dravix_emu_pixel(150, 130), 4);
}

TEST_F(DravixDisplayTest, XorFillAndLineTwiceRestoreThePicture) {
  caller.call(T_CLEAR, {0});
  caller.call(T_COLOUR, {6});
  caller.call(T_FILL_RECT, {0, 0, 319, 479});
  std::vector<uint8_t> before;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) before.push_back(dravix_emu_pixel(x, y));

  caller.call(T_DRAW_MODE, {T_MODE_XOR});
  caller.call(T_COLOUR, {15});
  caller.call(T_FILL_RECT, {300, 200, 340, 240});
  EXPECT_EQ(dravix_emu_pixel(310, 220), 6 ^ 15);
  EXPECT_EQ(dravix_emu_pixel(330, 220), 15);
  caller.call(T_LINE, {0, 0, 639, 479});
  caller.call(T_LINE, {5, 470, 600, 3});
  caller.call(T_FILL_RECT, {300, 200, 340, 240});
  caller.call(T_LINE, {0, 0, 639, 479});
  caller.call(T_LINE, {5, 470, 600, 3});
  std::vector<uint8_t> after;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) after.push_back(dravix_emu_pixel(x, y));
  EXPECT_EQ(before, after);
}

TEST_F(DravixDisplayTest, LineCoversBothEndsOnePixelPerStep) {
  struct { int x1, y1, x2, y2; } lines[] = {
      {10, 10, 50, 10}, {10, 10, 10, 60}, {0, 0, 639, 479}, {600, 5, 20, 400}, {7, 7, 7, 7}};
  for (const auto& l : lines) {
    caller.call(T_CLEAR, {0});
    caller.call(T_COLOUR, {1});
    caller.call(T_LINE, {l.x1, l.y1, l.x2, l.y2});
    int steps = std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)) + 1;
    EXPECT_EQ(count_screen(1), steps);
    EXPECT_EQ(dravix_emu_pixel(l.x1, l.y1), 1);
    EXPECT_EQ(dravix_emu_pixel(l.x2, l.y2), 1);
    // Each pixel lies within half a pixel of the true line, column by column.
    if (l.x1 != l.x2 && std::abs(l.x2 - l.x1) >= std::abs(l.y2 - l.y1)) {
      for (int x = std::min(l.x1, l.x2); x <= std::max(l.x1, l.x2); ++x) {
        double y = l.y1 + static_cast<double>(l.y2 - l.y1) * (x - l.x1) / (l.x2 - l.x1);
        int found = -1;
        for (int yy = 0; yy < 480; ++yy)
          if (dravix_emu_pixel(x, yy) == 1) found = yy;
        EXPECT_LE(std::abs(found - y), 0.5 + 1e-9) << x;
      }
    }
  }
}

TEST_F(DravixDisplayTest, DottedPatternDrawsEveryOtherPixel) {
  caller.call(T_CLEAR, {0});
  caller.call(T_COLOUR, {2});
  caller.call(T_PATTERN, {0x5555});
  caller.call(T_LINE, {0, 0, 31, 0});
  EXPECT_EQ(count_screen(2), 16);
  for (int x = 0; x < 31; ++x)
    EXPECT_NE(dravix_emu_pixel(x, 0) == 2, dravix_emu_pixel(x + 1, 0) == 2) << x;
  caller.call(T_PATTERN, {0xFFFF});
  caller.call(T_LINE, {0, 1, 31, 1});
  EXPECT_EQ(count_screen(2), 16 + 32);
}

TEST_F(DravixDisplayTest, DimmedModeLeavesACheckerboard) {
  caller.call(T_CLEAR, {5});
  caller.call(T_DRAW_MODE, {T_MODE_DIMMED});
  caller.call(T_COLOUR, {12});
  caller.call(T_FILL_RECT, {0, 0, 9, 9});
  EXPECT_EQ(count_colour(0, 0, 9, 9, 12), 50);
  EXPECT_EQ(count_colour(0, 0, 9, 9, 5), 50);
  EXPECT_NE(dravix_emu_pixel(0, 0), dravix_emu_pixel(1, 0));
  caller.call(T_DRAW_MODE, {T_MODE_NORMAL});
  caller.call(T_FILL_RECT, {0, 0, 9, 9});
  EXPECT_EQ(count_colour(0, 0, 9, 9, 12), 100);
}

TEST_F(DravixDisplayTest, ColourIsLimitedToTheDepth) {
  DravixEmuSettings s;
  s.bits_per_pixel = 4;
  load(s);
  ASSERT_TRUE(caller.attach_display());
  caller.call(T_CLEAR, {0x13});
  EXPECT_EQ(dravix_emu_pixel(0, 0), 3);
  caller.call(T_COLOUR, {0x1F});
  caller.call(T_POINT, {1, 1});
  EXPECT_EQ(dravix_emu_pixel(1, 1), 15);
}

TEST_F(DravixDisplayTest, AcceptedCodesWithoutPictureChangeNothing) {
  caller.call(T_CLEAR, {7});
  const int codes[] = {T_OP_4, T_OP_6, T_OP_7, T_OP_8, T_OP_17, T_FILL_COLOUR,
                       T_OP_19, T_OP_24, 14, 23, 99};
  for (int code : codes)
    caller.call(static_cast<uint16_t>(code), {1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(count_screen(7), 640 * 480);
  // The pen is untouched too: normal mode, solid, colour as set before.
  caller.call(T_COLOUR, {1});
  caller.call(T_LINE, {0, 0, 9, 0});
  EXPECT_EQ(count_colour(0, 0, 9, 0, 1), 10);
}

TEST_F(DravixDisplayTest, OpenResetsThePen) {
  caller.call(T_DRAW_MODE, {T_MODE_XOR});
  caller.call(T_PATTERN, {0x0F0F});
  caller.call(T_SET_WINDOW, {0, 0, 1, 1});
  ASSERT_TRUE(caller.attach_display());
  caller.call(T_CLEAR, {0});
  caller.call(T_COLOUR, {1});
  caller.call(T_FILL_RECT, {0, 0, 9, 0});
  caller.call(T_FILL_RECT, {0, 0, 9, 0});
  caller.call(T_LINE, {0, 1, 9, 1});
  EXPECT_EQ(count_screen(1), 20);
}

TEST_F(DravixDisplayTest, PaletteTakesTheHighBytes) {
  // The menu's form: 8-bit components in the high byte, at most 16 a call.
  caller.call(T_PALETTE, {3, 2, 0x1200, 0x3400, 0x56FF, 0xAB00, 0xCD01, 0xEF80});
  uint8_t rgb[3];
  dravix_emu_palette_entry(3, rgb);
  EXPECT_EQ(rgb[0], 0x12);
  EXPECT_EQ(rgb[1], 0x34);
  EXPECT_EQ(rgb[2], 0x56);
  dravix_emu_palette_entry(4, rgb);
  EXPECT_EQ(rgb[0], 0xAB);
  EXPECT_EQ(rgb[1], 0xCD);
  EXPECT_EQ(rgb[2], 0xEF);
}

TEST_F(DravixDisplayTest, PaletteOfAllEntriesInOneCall) {
  // DPXCONV's form: value x 256 + 255, 256 entries at once.
  caller.p[0] = 0;
  caller.p[1] = 256;
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c)
      caller.p[2 + 3 * i + c] = static_cast<uint16_t>(((i + c * 85) & 0xFF) * 256 + 255);
  caller.call(T_PALETTE);
  for (int i : {0, 1, 127, 200, 255}) {
    uint8_t rgb[3];
    dravix_emu_palette_entry(i, rgb);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[c], (i + c * 85) & 0xFF) << i << " " << c;
  }
}

TEST_F(DravixDisplayTest, PaletteStopsAtTheColourCountAndTheBlockEnd) {
  DravixEmuSettings s;
  s.bits_per_pixel = 4;
  load(s);
  uint8_t before[3], second[3];
  dravix_emu_palette_entry(16, before);
  dravix_emu_palette_entry(1, second);
  // A block that ends after two entries while its count says 16.
  uint16_t small[2 + 6] = {14, 16, 0x0100, 0x0200, 0x0300, 0x0400, 0x0500, 0x0600};
  FarPointer entry = DravixCaller::entry_of(0x7A, DRAVIX_EMU_DISPLAY_TABLE, 0);
  FarPointer block = far_register(small, sizeof small);
  far_call(entry, T_OPEN, block.offset, block.segment);
  far_call(entry, T_PALETTE, 0, 0);
  uint8_t rgb[3];
  dravix_emu_palette_entry(15, rgb);
  EXPECT_EQ(rgb[0], 4);
  dravix_emu_palette_entry(16, rgb);
  EXPECT_EQ(0, std::memcmp(rgb, before, 3));   // past 15 colours: untouched
  // And with room for one entry only the first one is taken.
  small[0] = 0;
  small[1] = 3;
  far_register(small, 2 * 5);
  far_call(entry, T_PALETTE, 0, 0);
  dravix_emu_palette_entry(0, rgb);
  EXPECT_EQ(rgb[2], 3);
  dravix_emu_palette_entry(1, rgb);
  EXPECT_EQ(0, std::memcmp(rgb, second, 3));
  far_release(small);
}

TEST_F(DravixDisplayTest, AShortBlockNeverReachesTheBufferNextToIt) {
  // An 8-word block with another caller's buffer in the very next paragraph.
  uint16_t small[8] = {};
  uint16_t neighbour[16];
  std::fill(std::begin(neighbour), std::end(neighbour), 0xAAAA);
  FarPointer block = far_register(small, sizeof small);
  FarPointer next = far_register(neighbour, sizeof neighbour);
  ASSERT_EQ(next.segment, block.segment + 1);
  FarPointer entry = DravixCaller::entry_of(0x7A, DRAVIX_EMU_DISPLAY_TABLE, 0);
  far_call(entry, T_OPEN, block.offset, block.segment);
  far_call(entry, T_QUERY, 0, 0);
  EXPECT_EQ(small[0], 640);
  EXPECT_EQ(small[7], 8);   // p7, the planes: the last word that fits
  for (uint16_t w : neighbour) EXPECT_EQ(w, 0xAAAA);
  // A palette count that runs on into the neighbour takes what the block holds.
  uint8_t before[3];
  dravix_emu_palette_entry(2, before);
  small[0] = 0;
  small[1] = 4;
  far_call(entry, T_PALETTE, 0, 0);
  uint8_t rgb[3];
  dravix_emu_palette_entry(2, rgb);
  EXPECT_EQ(0, std::memcmp(rgb, before, 3));
  far_release(neighbour);
  far_release(small);
}

TEST_F(DravixDisplayTest, CallsWithAReleasedBlockTouchNothing) {
  caller.call(T_CLEAR, {2});
  far_release(caller.p);   // the block goes away: the driver must not write there
  caller.p[0] = 0xAAAA;
  caller.call(T_QUERY);
  EXPECT_EQ(caller.p[0], 0xAAAA);
  EXPECT_EQ(count_screen(2), 640 * 480);
}

}  // namespace
