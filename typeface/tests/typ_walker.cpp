/*
 * Walks a typeface library file from front to back and compares it with the layout rules,
 * collecting a message for each broken rule instead of stopping at the first. The file header and
 * font directory come first, then for each font its character directory, font header, segments and
 * outlines. Each stage supplies the offsets the next one starts from, so the walk gives up on a
 * file, font or outline list only where further offsets would mean nothing. At the end the extents
 * of the fonts must join up and fill the file exactly.
 */
#include "typeface/tests/typ_walker.h"

#include <algorithm>
#include <cstdio>

namespace {

// Rounds up to a multiple of 16: 62 becomes 64, and 64 stays 64.
uint32_t up16(uint32_t v) { return (v + 15) & ~15u; }

// Refers to the caller's bytes without copying them, so they must outlive the walker. `fail` only
// records a message; leaving a loop or function is up to the code that calls it.
struct Walker {
  const Bytes& f;
  WalkedTyp out;
  void fail(const std::string& what) { out.errors.push_back(what); }
  // The sum is made in 64 bits, so an offset near the top of the 32-bit range cannot wrap round
  // and appear to fit.
  bool has(uint64_t at, uint64_t n) { return at + n <= f.size(); }
  // Covers `from` up to but not including `to`. Bytes past the end of the file are not counted as
  // nonzero, so a short file has to be caught by a length check.
  bool zero(uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to && i < f.size(); ++i)
      if (f[i] != 0) return false;
    return true;
  }
};

// The order in which segments must appear in a font header; it is not numeric, as 111 comes first.
const uint16_t SEGMENT_ORDER[] = {111, 100, 104, 106, 105, 101, 102, 103, 107, 108, 109, 110};

int order_of(uint16_t key) {
  for (int i = 0; i < 12; ++i)
    if (SEGMENT_ORDER[i] == key) return i;
  // An unknown key gets -1, which never exceeds the previous position, so walk_typ reports it as
  // out of order.
  return -1;
}

}  // namespace

// Returns the first match or null. The pointer leads into `segments` and is good only while that
// vector is unchanged.
const WalkedSegment* WalkedFont::segment(uint16_t key) const {
  for (const WalkedSegment& s : segments)
    if (s.key == key) return &s;
  return nullptr;
}

WalkedTyp walk_typ(const Bytes& f) {
  Walker w{f, {}};
  // 96 is 2 * 32 + 32, the smallest header area of the two kinds of file.
  if (f.size() < 96) {
    w.fail("file shorter than any header");
    return w.out;
  }
  w.out.type = static_cast<char>(get16(f, 0));
  const char t = w.out.type;
  if (t != 'C' && t != 'D' && t != 'N' && t != 'V') {
    w.fail("bad type letter");
    return w.out;
  }
  // `b` sizes both the header and the directory: with 512 the directory starts at 544 and the
  // fonts at 1056, with 32 at 64 and 96. Rows start later in N and V files because a length and a
  // checksum come before them.
  const uint32_t b = (t == 'C' || t == 'D') ? 512 : 32;
  const uint32_t rows_at = b == 512 ? 2 : 8;
  if (!w.has(0, 2 * b + 32)) {
    w.fail("header cut short");
    return w.out;
  }
  if (f.size() % 16 != 0) w.fail("file length not a multiple of 16");
  if (b == 32) {
    if (get32(f, 2) != f.size()) w.fail("N/V length field wrong");
    uint32_t sum = 0;
    // Adds the 16-bit words after the checksum field; only the low 16 bits of the sum are
    // compared.
    for (size_t i = 8; i + 1 < f.size(); i += 2) sum += get16(f, i);
    if (get16(f, 6) != static_cast<uint16_t>(sum)) w.fail("N/V checksum wrong");
  }
  // Font directory.
  const uint32_t dir_at = b + 32;
  std::vector<WalkedFont> fonts;
  uint32_t n = 0;
  // Ten bytes per entry: typeface, offset and directory length. The limit is 51 entries for 512
  // bytes and 3 for 32, so a missing end mark cannot carry the loop out of the directory.
  while (n < b / 10 && get32(f, dir_at + 10 * n) != 0xFFFFFFFFu) {
    WalkedFont font{};
    font.typeface = get32(f, dir_at + 10 * n);
    font.offset = get32(f, dir_at + 10 * n + 4);
    font.directory_length = get16(f, dir_at + 10 * n + 8);
    fonts.push_back(font);
    ++n;
  }
  if (n == b / 10) w.fail("font directory without end mark");
  if (!w.zero(dir_at + 10 * n + 4, 2 * b + 32)) w.fail("font directory tail not zero");
  for (size_t i = 1; i < fonts.size(); ++i)
    if (fonts[i - 1].typeface >= fonts[i].typeface) w.fail("font directory not sorted");
  // Segment rows of the file.
  auto row_is = [&](uint32_t at, uint16_t key, uint32_t off, uint16_t len) {
    return get16(f, at) == key && get32(f, at + 2) == off && get16(f, at + 6) == len;
  };
  if (!row_is(rows_at, 1, 32, 0)) w.fail("segment row 1 wrong");
  // The length includes the end mark's entry, so two fonts give 30.
  if (!row_is(rows_at + 8, 2, b + 32, static_cast<uint16_t>(10 * (n + 1))))
    w.fail("segment row 2 wrong");
  if (!row_is(rows_at + 16, 0xFFFF, 0, 0)) w.fail("segment end row wrong");
  if (!w.zero(rows_at + 24, b + 32)) w.fail("header padding not zero");

  std::vector<std::pair<uint32_t, uint32_t>> spans;  // font start, end
  for (WalkedFont& font : fonts) {
    char where[64];
    std::snprintf(where, sizeof where, "font %u: ", font.typeface);
    auto fail = [&](const std::string& s) { w.fail(where + s); };
    if (font.offset % 16 != 0 || font.offset < 2 * b + 32) fail("offset misplaced");
    // Six bytes of head and an eight-byte end row make 14, plus 8 per character: a length of 30
    // means two characters.
    if (font.directory_length < 14 || (font.directory_length - 14) % 8 != 0 ||
        !w.has(font.offset, up16(font.directory_length))) {
      fail("character directory length impossible");
      continue;
    }
    uint32_t present = (font.directory_length - 14u) / 8u;
    font.header_offset = get32(f, font.offset);
    font.header_length = get16(f, font.offset + 4);
    if (font.header_offset != font.offset + up16(font.directory_length))
      fail("font header not right after the character directory");
    uint32_t end_row = font.offset + 6 + 8 * present;
    if (get16(f, end_row) != 0xFFFF || get32(f, end_row + 2) != 0 || get16(f, end_row + 6) != 0)
      fail("character directory end row wrong");
    if (!w.zero(end_row + 8, font.offset + up16(font.directory_length)))
      fail("character directory padding not zero");
    // Font header.
    uint32_t h = font.header_offset;
    if (!w.has(h, font.header_length) || font.header_length < 6) {
      fail("font header outside the file");
      continue;
    }
    if (get16(f, h) != 10 || get32(f, h + 2) != font.header_length)
      fail("font header head wrong");
    if (font.header_length % 16 != 0) fail("font header length not aligned");
    if (font.header_length > 30000) fail("font header above 30000 bytes");
    uint32_t at = h + 6;
    int last_order = -1;
    uint32_t last_end = 0;
    std::vector<WalkedSegment> segs;
    while (at + 8 <= h + font.header_length && get16(f, at) != 0xFFFF) {
      WalkedSegment s{get16(f, at), get32(f, at + 2), get16(f, at + 6), {}, {}};
      segs.push_back(s);
      at += 8;
    }
    if (at + 8 > h + font.header_length) fail("font header rows without end row");
    else if (get32(f, at + 2) != 0 || get16(f, at + 6) != 0) fail("font header end row wrong");
    // Segment offsets count from the font header, so the end of the rows is made relative too.
    // Twelve rows give 6 + 96 + 8 = 110, and data may start at 112.
    uint32_t first_data = up16(at + 8 - h);
    for (WalkedSegment& s : segs) {
      int order = order_of(s.key);
      if (order <= last_order) fail("segment " + std::to_string(s.key) + " out of order");
      last_order = order;
      if (s.offset % 16 != 0) fail("segment " + std::to_string(s.key) + " not aligned");
      if (s.offset < first_data || s.offset < last_end)
        fail("segment " + std::to_string(s.key) + " overlaps");
      // A segment that does not fit keeps empty `bytes`, and the size comparison in the formula
      // loop then passes over it.
      if (s.offset + s.length > font.header_length) {
        fail("segment " + std::to_string(s.key) + " beyond the header");
        continue;
      }
      last_end = s.offset + s.length;
      s.bytes.assign(f.begin() + h + s.offset, f.begin() + h + s.offset + s.length);
      s.slot.assign(f.begin() + h + s.offset, f.begin() + h + up16(s.offset + s.length));
      // Segments 111 and 100 have no head of their own; the others repeat their key and length in
      // their first six bytes.
      if (s.key != 111 && s.key != 100 &&
          (get16(s.bytes, 0) != s.key || get32(s.bytes, 2) != s.length))
        fail("segment " + std::to_string(s.key) + " head disagrees with its row");
    }
    if (up16(last_end) != font.header_length) fail("font header length not the segments' end");
    // Lengths by the layout's formulas, from what the segments themselves hold.
    for (const WalkedSegment& s : segs) {
      if (s.bytes.size() != s.length) continue;
      const Bytes& d = s.bytes;
      // Starting from the row's own length lets a key without a formula pass here.
      uint32_t expected = s.length;
      switch (s.key) {
        case 111: expected = 62; break;
        case 104: expected = 4 * present + 6; break;
        case 106: expected = 10; break;
        case 105: case 109: expected = 66; break;
        case 102: case 103: expected = 4 * present + 12; break;
        case 101: expected = 10u * get16(d, 6) + 8; break;
        case 107: expected = 12u * get16(d, 6) + 98; break;
        // Four lists, each a count word and then entries of 2, 2, 3 and 3 bytes, padded to an even
        // length. Five 3-byte entries take 2 + 15 + 1 = 18. Sixteen more bytes follow the lists.
        case 100: {
          uint32_t at = 0;
          const int sizes[4] = {2, 2, 3, 3};
          for (int k = 0; k < 4 && at + 2 <= d.size(); ++k) {
            uint32_t n = get16(d, at) * sizes[k];
            at += 2 + n + (n & 1);
          }
          expected = at + 16;
          break;
        }
        // Each record is 8 bytes plus 6 per item, with the item count at its byte 6, so the length
        // is found only by stepping through the records.
        case 108: {
          uint32_t at = 8;
          for (uint16_t r = 0; r < get16(d, 6) && at + 8 <= d.size(); ++r) at += 8 + 6u * get16(d, at + 6);
          expected = at;
          break;
        }
        case 110: {
          uint32_t at = 8;
          for (uint16_t t = 0; t < get16(d, 6) && at + 22 <= d.size(); ++t) at += 22 + 104u * get16(d, at + 20);
          expected = at;
          break;
        }
      }
      if (expected != s.length) fail("segment " + std::to_string(s.key) + " length off its formula");
    }
    font.segments = segs;
    // Character rows and outline records, laid out one after the other.
    uint32_t next = h + font.header_length;
    int last_number = -1;
    for (uint32_t i = 0; i < present; ++i) {
      uint32_t row = font.offset + 6 + 8 * i;
      WalkedCharacter c{static_cast<int16_t>(get16(f, row)), get32(f, row + 2), get16(f, row + 6), {}};
      // Numbers must rise strictly, so a duplicate fails; starting from -1 lets 0 come first.
      if (c.number < 0 || c.number <= last_number) fail("character rows not ascending");
      last_number = c.number;
      if (c.offset != next) fail("outline " + std::to_string(c.number) + " misplaced");
      // A size below 2 cannot hold the outline's own size word. The loop ends here because the
      // next outline's place depends on this size.
      if (!w.has(c.offset, up16(c.size)) || c.size < 2) {
        fail("outline " + std::to_string(c.number) + " outside the file");
        break;
      }
      if (get16(f, c.offset) != c.size) fail("outline size word wrong");
      if (!w.zero(c.offset + c.size, c.offset + up16(c.size))) fail("outline padding not zero");
      c.record.assign(f.begin() + c.offset, f.begin() + c.offset + c.size);
      next = c.offset + up16(c.size);
      font.characters.push_back(c);
    }
    spans.push_back({font.offset, next});
  }
  // The directory is sorted by typeface number, which need not be the order in the file, so the
  // extents are sorted by offset first. A font abandoned above has no extent and shows up here as
  // a gap or as leftover bytes.
  std::sort(spans.begin(), spans.end());
  uint32_t expected = 2 * b + 32;
  for (const auto& [start, end] : spans) {
    if (start != expected) w.fail("gap or overlap between fonts");
    expected = end;
  }
  // With no fonts this requires the file to end right after the directory.
  if (expected != f.size()) w.fail("bytes after the last font");
  w.out.fonts = fonts;
  return w.out;
}
