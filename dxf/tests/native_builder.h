// Test-only builder of detail files, laid out word by word from the format
// tables (little-endian words, heads packed by hand), independent of the
// reader and writer under test.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace native_test {

using Words = std::vector<uint32_t>;

constexpr double UNITS_PER_INCH = 26214400.0;
// Cuts towards zero. The result fits 32 bits only while v stays below about 81.9 inches in size.
inline int32_t inch(double v) { return static_cast<int32_t>(v * UNITS_PER_INCH); }

// Packs, from the low byte up, pen, line type, length in words and type. Nothing is masked, so a
// length above 255 would run into the type. A line with pen 1 gives 0x82050001.
inline uint32_t short_head(unsigned type, unsigned length, unsigned pen, unsigned line_type = 0) {
  return pen | (line_type << 8) | (length << 16) | (type << 24);
}

// Bytes 0-7 of a long head as two words; bytes 8-15 follow separately.
inline Words long_head(unsigned type, unsigned length, unsigned count, unsigned pen,
                       unsigned line_type = 0, uint32_t normal_word = 0) {
  // The length has the low 24 bits below the type. The line type sits in the upper half of byte 6,
  // so it has to stay below 16 or it would run into the pen, and the count has to fit 16 bits.
  return {length | (type << 24), count | ((line_type << 4) << 16) | (pen << 24), 0, normal_word};
}

struct Slot {
  int32_t a, b, c;  // as stored: x, y, 0 (2D) or x, z, y (3D)
  uint8_t flag;
};

// A slot takes four words. The flag fills the low byte of the last one and leaves the rest zero,
// which is why slot records are 4 + 4 * n words long.
inline void put_slot(Words& w, const Slot& s) {
  w.push_back(static_cast<uint32_t>(s.a));
  w.push_back(static_cast<uint32_t>(s.b));
  w.push_back(static_cast<uint32_t>(s.c));
  w.push_back(s.flag);
}

// Characters packed four to a word, first character in the low byte.
inline void put_text(Words& w, const std::string& text, size_t words) {
  // Short text is padded with zero bytes and text beyond the given words is cut. "ABCDE" in two
  // words gives 0x44434241 and 0x00000045. The cast to unsigned char keeps characters above 127
  // from spreading sign bits over their neighbours.
  size_t first = w.size();
  w.resize(first + words, 0);
  for (size_t i = 0; i < text.size() && i / 4 < words; ++i)
    w[first + i / 4] |= uint32_t{static_cast<unsigned char>(text[i])} << (8 * (i % 4));
}

inline Words group_record(unsigned pen = 0) { return {short_head(6, 5, pen), 0, 0, 0, 0}; }

// The length counts the head too: one word of head and four coordinates make 5. The casts to
// unsigned keep the bits of negative coordinates.
inline Words line_record(int32_t x1, int32_t y1, int32_t x2, int32_t y2, unsigned pen = 1,
                         unsigned line_type = 0) {
  return {short_head(130, 5, pen, line_type), uint32_t(x1), uint32_t(y1), uint32_t(x2), uint32_t(y2)};
}

// The centre is stored twice in a row, followed by the radius.
inline Words circle_record(int32_t cx, int32_t cy, int32_t r, unsigned pen = 1) {
  return {short_head(131, 6, pen), uint32_t(cx), uint32_t(cy), uint32_t(cx), uint32_t(cy), uint32_t(r)};
}

inline Words arc_record(int32_t sx, int32_t sy, int32_t ex, int32_t ey, int32_t cx, int32_t cy,
                        int32_t angle, int32_t r, unsigned pen = 1) {
  return {short_head(132, 9, pen), uint32_t(sx), uint32_t(sy), uint32_t(ex), uint32_t(ey),
          uint32_t(cx),            uint32_t(cy), uint32_t(angle), uint32_t(r)};
}

inline Words sized_text_record(int32_t x, int32_t y, int32_t x_end, int32_t y_end, unsigned code,
                               unsigned direction, const std::string& text, unsigned pen = 1) {
  size_t text_words = (text.size() + 3) / 4;
  Words w{short_head(133, static_cast<unsigned>(6 + text_words), pen), uint32_t(x), uint32_t(y),
          uint32_t(x_end), uint32_t(y_end)};
  // Code and direction share byte 21, four bits each, with the text length in the upper half of
  // the word. Code 2, direction 4 and 8 characters give 0x00082400. Either value above 15 would
  // spill into its neighbour.
  w.push_back((code << 12) | (direction << 8) | (uint32_t(text.size()) << 16));  // bytes 20-23
  put_text(w, text, text_words);
  return w;
}

// Start and end as stored (2D: x, y, 0; 3D: x, z, y).
inline Words text_record(const int32_t start[3], const int32_t end[3], unsigned height_code,
                         unsigned width_code, unsigned angle_100, const std::string& text,
                         bool three_d, unsigned third_code = 0, unsigned pen = 1) {
  size_t text_words = (text.size() + 3) / 4;
  // Twelve fixed words come before the text, so 7 characters, packed into two words, make a length
  // of 14.
  Words w{short_head(136, static_cast<unsigned>(12 + text_words), pen)};
  for (int k = 0; k < 3; ++k) w.push_back(uint32_t(start[k]));
  for (int k = 0; k < 3; ++k) w.push_back(uint32_t(end[k]));
  w.push_back(height_code | (width_code << 16));           // bytes 28-31
  w.push_back(angle_100 << 16);                            // bytes 32-35
  w.push_back((three_d ? 27000u : 0u) << 16);              // bytes 36-39
  w.push_back(0);                                          // bytes 40-43
  // A third code given for a 2D text is dropped; the upper half stays zero.
  w.push_back(uint32_t(text.size()) | ((three_d ? third_code : 0u) << 16));  // bytes 44-47
  put_text(w, text, text_words);
  return w;
}

// The number of slots goes into the record twice, as the count in the head and within the length:
// 5 slots make 24 words.
inline Words slots_record(unsigned type, const std::vector<Slot>& slots, unsigned pen = 1,
                          unsigned line_type = 0, uint32_t normal_word = 0) {
  unsigned length = static_cast<unsigned>(4 + 4 * slots.size());
  Words w = long_head(type, length, static_cast<unsigned>(slots.size()), pen, line_type, normal_word);
  for (const Slot& s : slots) put_slot(w, s);
  return w;
}

// A dimension of the drafting program's own: points, a sub-block of another
// kind and one graphics list of 200 words holding `graphics`.
inline Words dimension_record(const Words& graphics, unsigned byte5 = 0, unsigned kind = 1,
                              uint16_t point_kinds = 0x1123, const int32_t points[8] = nullptr) {
  // The total of 244 is 44 words up to and including the head of the graphics list, plus its 200
  // words. That inner length leaves its own head out, while the outer one counts everything.
  Words w{244u | (166u << 24), kind | (byte5 << 8) | (uint32_t(point_kinds) << 16)};
  for (int k = 0; k < 8; ++k) w.push_back(points ? uint32_t(points[k]) : 0u);
  w.resize(15, 0);
  w.push_back(27u | (96u << 24));
  w.resize(43, 0);
  w.push_back(200u | (1u << 24));
  w.insert(w.end(), graphics.begin(), graphics.end());
  // Fills the list with zeros up to its fixed size; graphics of more than 200 words would be cut
  // off here.
  w.resize(244, 0);
  return w;
}

// The header as the writer lays it out, with the scale fields given.
inline Words header_words(int32_t version, double scale_double, int32_t scale_word) {
  // Word 0 stays zero here, since DetailBuilder::bytes puts the file length there.
  Words h(61, 0);
  h[1] = 0x083C0001;
  h[6] = uint32_t(version);
  h[7] = 2;
  h[8] = uint32_t(scale_word);
  h[9] = h[10] = 1;
  h[13] = h[19] = h[25] = 255590400;
  h[14] = h[15] = h[20] = h[21] = h[26] = 196608000;
  h[27] = uint32_t(-786432000);
  h[28] = 8192000;
  h[40] = 400000;
  h[41] = 600000;
  h[43] = 2000;
  uint64_t bits;
  // The scale is stored as the raw bits of the double, low half in word 49 and high half in word
  // 50.
  std::memcpy(&bits, &scale_double, sizeof bits);
  h[49] = static_cast<uint32_t>(bits);
  h[50] = static_cast<uint32_t>(bits >> 32);
  return h;
}

// Collects a whole file as words, header first, then the records in the order they are added. add
// returns the builder so that calls can be chained. Unless first_group is false, the file opens
// with the same words as group_record(1).
struct DetailBuilder {
  Words w;
  explicit DetailBuilder(int32_t version = 750, double scale_double = UNITS_PER_INCH,
                         int32_t scale_word = 10000, bool first_group = true) {
    w = header_words(version, scale_double, scale_word);
    if (first_group) add({0x06050001, 0, 0, 0, 0});
  }
  DetailBuilder& add(const Words& record) {
    w.insert(w.end(), record.begin(), record.end());
    return *this;
  }
  // Works on a copy, so more records can be added after a call. The length counts all words,
  // header included, and the shifts write the low byte first on any host.
  std::string bytes() const {
    Words out = w;
    out[0] = static_cast<uint32_t>(out.size());
    std::string b;
    for (uint32_t word : out)
      for (int k = 0; k < 4; ++k) b += static_cast<char>(word >> (8 * k));
    return b;
  }
  void save(const std::string& host_path) const {
    std::ofstream(host_path, std::ios::binary) << bytes();
  }
};

}  // namespace native_test
