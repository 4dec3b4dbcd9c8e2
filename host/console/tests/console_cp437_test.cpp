// The code page against the C library's own CP437 converter, and the
// control-range glyphs against the PC's character set.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "host/console/console_cp437.h"

namespace {

// UTF-8 of one CP437 byte as glibc's iconv converts it.
std::string iconv_utf8(uint8_t byte) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "?";
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* in_ptr = in;
  char* out_ptr = out;
  size_t in_left = 1, out_left = sizeof out;
  iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  return std::string(out, sizeof out - out_left);
}

std::string ours(uint8_t byte) {
  char glyph[4];
  return std::string(glyph, cp437_to_utf8(byte, glyph));
}

TEST(Cp437, PrintableRangeMatchesTheSystemConverter) {
  if (iconv_utf8('A') != "A") GTEST_SKIP() << "no IBM437 converter";
  for (int byte = 0x20; byte < 0x100; ++byte) {
    if (byte == 0x7F) continue;   // the converter gives DEL, the screen shows a house
    EXPECT_EQ(ours(static_cast<uint8_t>(byte)), iconv_utf8(static_cast<uint8_t>(byte))) << std::hex << byte;
  }
}

TEST(Cp437, ControlRangeShowsThePcGlyphs) {
  EXPECT_EQ(ours(0x01), "\u263A");
  EXPECT_EQ(ours(0x03), "\u2665");
  EXPECT_EQ(ours(0x0A), "\u25D9");
  EXPECT_EQ(ours(0x10), "\u25BA");
  EXPECT_EQ(ours(0x1F), "\u25BC");
  EXPECT_EQ(ours(0x7F), "\u2302");
  EXPECT_EQ(ours(0x00), " ");
}

TEST(Cp437, EveryGlyphMapsBack) {
  for (int byte = 1; byte < 0x100; ++byte) {
    EXPECT_EQ(cp437_from_unicode(cp437_to_unicode(static_cast<uint8_t>(byte))), byte) << std::hex << byte;
  }
  EXPECT_EQ(cp437_from_unicode(U'\u20AC'), -1);   // the euro has no place in it
  EXPECT_EQ(cp437_text_to_utf8("\xC9\xCD\xBB", 3), "\u2554\u2550\u2557");
}

}  // namespace
