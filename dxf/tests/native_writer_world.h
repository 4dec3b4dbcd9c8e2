// The native writer tests' world: written detail files decoded word by
// word, and a drawing database made on the DOS world of the native tests.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dxf/core/drawing_db.h"
#include "dxf/core/settings.h"
#include "dxf/native/native_writer.h"
#include "dxf/tests/native_builder.h"
#include "dxf/tests/native_world.h"

namespace native_test {

// One record of a written detail file.
struct Record {
  // Bits 24 to 31 of the record's first word; that word also carries the length, so words[0] is
  // not a plain type number.
  unsigned type;
  Words words;
  // Bytes are numbered in little-endian order within the words: byte 5 is words[1] shifted right
  // by 8. The index is not range-checked, so the caller must know the record is long enough.
  uint8_t byte(int k) const { return static_cast<uint8_t>(words[k / 4] >> (8 * (k % 4))); }
  uint16_t half(int k) const { return static_cast<uint16_t>(byte(k) | (byte(k + 1) << 8)); }
  int32_t word(int k) const { return static_cast<int32_t>(words[k]); }
  // The slot count is the low twelve bits of the halfword at byte 4; the upper four bits are
  // masked off.
  int slots() const { return half(4) & 0xFFF; }
  // Slot i is four words starting at word 4 + 4 * i, so slot 1 begins at word 8. The flag is the
  // low byte of the slot's last word: for slot 1 byte 44, which lies in word 11.
  int32_t slot(int i, int k) const { return word(4 + 4 * i + k); }
  uint8_t flag(int i) const { return byte(16 + 16 * i + 12); }
};

struct DetailFile {
  Words words;
  std::vector<Record> records;  // after the header and the first group
};

// A tail of one to three bytes is dropped, and a file of fewer than 66 words yields its words but
// no records.
inline DetailFile decode(const std::string& bytes) {
  DetailFile f;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    uint32_t w = 0;
    // The cast to unsigned char keeps a byte above 127 from being sign-extended over the higher
    // bytes.
    for (int k = 0; k < 4; ++k) w |= uint32_t{static_cast<unsigned char>(bytes[i + k])} << (8 * k);
    f.words.push_back(w);
  }
  if (f.words.size() < 66) return f;
  // Word 0 gives the number of words in use, so whatever follows them is not read as records.
  for (size_t at = 66; at < f.words[0] && at < f.words.size();) {
    uint32_t head = f.words[at];
    unsigned type = head >> 24;
    bool long_head = (type >= 163 && type <= 166) || type == 170;
    // Long heads keep the length in the low 15 bits, the others in bits 16 to 23: 0xA3000123 is
    // type 163 with 291 words.
    unsigned length = long_head ? head & 0x7FFF : (head >> 16) & 0xFF;
    // A zero length would loop forever on the same word; a record running past the end stops the
    // walk and the records found so far are kept.
    if (length == 0 || at + length > f.words.size()) break;
    f.records.push_back(Record{type, Words(f.words.begin() + at, f.words.begin() + at + length)});
    at += length;
  }
  return f;
}

inline std::vector<unsigned> types_of(const DetailFile& f) {
  std::vector<unsigned> t;
  for (const Record& r : f.records) t.push_back(r.type);
  return t;
}

inline constexpr double U = 26214400.0;

class NativeWriter : public NativeWorld {
 protected:
  void SetUp() override {
    NativeWorld::SetUp();
    native_forget_output_names();
    ASSERT_EQ(db_clear(), 1);
    translator_settings.sheet_code = 2;
  }

 public:
  DetailFile file(const std::string& name) { return decode(read_host("OUT/" + name)); }
  bool exists(const std::string& name) { return std::filesystem::exists(host("OUT/" + name)); }
  std::vector<std::string> outputs() {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(host("OUT"))) names.push_back(e.path().filename());
    // The directory iterator gives no fixed order, so the names are sorted to make them
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
  }
  HeapHandle E() { return drawing_db.entity_list; }
  HeapHandle B() { return drawing_db.block_list; }
  // A frame of two points that fixes the extents (and so a drawing scale of 1).
  void frame(int16_t layer = 1) {
    db_add_point(Point3{0, 0, 0}, 7, layer, E());
    db_add_point(Point3{10, 10, 0}, 7, layer, E());
  }
  void polyline(const std::vector<Point3>& points, const std::vector<double>& bulges, int closed,
                HeapHandle list, int16_t layer = 1) {
    db_add_polyline(7, Point3{0, 0, 1}, 0, static_cast<int16_t>(closed), 7, 0, layer, list);
    // Missing bulges count as 0, so a straight polyline can pass an empty list.
    for (size_t i = 0; i < points.size(); ++i) db_add_vertex(points[i], i < bulges.size() ? bulges[i] : 0, 0, list);
    db_add_seqend(list);
  }
  // The body has to add its entities to B(): they belong to the block by standing between its
  // start and its end in that list.
  void block_with(const char* name, const std::function<void()>& body) {
    db_add_block(name, Point3{0, 0, 0}, 256, 256, 1, B());
    body();
    db_end_block(B());
  }
};

}  // namespace native_test
