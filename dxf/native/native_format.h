// The drafting program's native files: detail files (binary, 32-bit
// little-endian words in native units) and drawing sets (.DRW text files
// that list detail files).
#pragma once
#include <cstddef>
#include <cstdint>

#include "dxf/core/geometry.h"

constexpr int DETAIL_MAX_WORDS = 16283;
constexpr int DETAIL_FIRST_RECORD = 66;   // words in use of a file with no record
constexpr int DETAIL_HEADER_WORD = 1;
constexpr int DETAIL_FIRST_GROUP_WORD = 61;
constexpr double NATIVE_UNITS_PER_INCH = 26214400.0;  // 25 x 2^20
constexpr int32_t NATIVE_SIZE_CODE_UNIT = 8192;      // 1/3200 inch
constexpr int32_t NATIVE_MAX_RADIUS = 2099773440;    // 32040 x 65536
constexpr int NATIVE_MAX_TEXT = 78;
constexpr int NATIVE_FULL_CIRCLE = 3600000;          // 360 degrees x 10000

enum NativeRecordType : uint8_t {
  REC_GROUP = 6,
  REC_HEADER = 8,
  REC_LINE = 130,
  REC_CIRCLE = 131,
  REC_ARC = 132,
  REC_SIZED_TEXT = 133,
  REC_TEXT = 136,
  REC_SMALL_FACE = 163,
  REC_FACE = 164,
  REC_PATCH = 165,
  REC_DIMENSION = 166,
  REC_POLYLINE = 170,
};

enum NativeVertexFlag : uint8_t {
  VERTEX_LAST = 1,
  VERTEX_SKIP = 4,
  VERTEX_OPEN = 8,
  VERTEX_ARC = 16,
  VERTEX_ANGLE = 64,
};

constexpr int LONG_HEAD_WORDS = 4;
constexpr int VERTEX_SLOT_WORDS = 4;
constexpr int MAX_POLYLINE_SLOTS = 500;
constexpr int MAX_FACE_SLOTS = 180;
constexpr int PATCH_SLOTS = 16;

// One buffer serves the reader and the writer, one at a time. Words are held
// in host order; files are decoded and encoded little-endian.
struct DetailImage {
  uint32_t words[DETAIL_MAX_WORDS];
};
extern DetailImage detail_buffer;

// Clamped to +-2147483645 (NaN to the low end) and rounded up.
inline int32_t to_native_units(double value) {
  constexpr double LIMIT = 2147483645.0;
  if (!(value > -LIMIT)) value = -LIMIT;
  if (value > LIMIT) value = LIMIT;
  return static_cast<int32_t>(ceil_value(value));
}

inline int is_long_record_type(unsigned type) {
  return (type >= REC_SMALL_FACE && type <= REC_DIMENSION) || type == REC_POLYLINE;
}
inline unsigned record_type(uint32_t head) { return head >> 24; }
inline unsigned record_length(uint32_t head) {
  return is_long_record_type(record_type(head)) ? (head & 0x7FFF) : ((head >> 16) & 0xFF);
}
unsigned record_low_byte(uint32_t head);

// Bytes and 16-bit halves counted from the start of the record at `word`,
// as the file lays them out.
inline uint8_t detail_byte(const DetailImage& image, int word, int byte) {
  return static_cast<uint8_t>(image.words[word + byte / 4] >> (8 * (byte % 4)));
}
inline uint16_t detail_half(const DetailImage& image, int word, int byte) {
  return static_cast<uint16_t>(detail_byte(image, word, byte) | (detail_byte(image, word, byte + 1) << 8));
}
inline void detail_set_byte(DetailImage& image, int word, int byte, uint8_t value) {
  uint32_t& w = image.words[word + byte / 4];
  int shift = 8 * (byte % 4);
  w = (w & ~(0xFFu << shift)) | (uint32_t{value} << shift);
}
inline void detail_set_half(DetailImage& image, int word, int byte, uint16_t value) {
  detail_set_byte(image, word, byte, static_cast<uint8_t>(value));
  detail_set_byte(image, word, byte + 1, static_cast<uint8_t>(value >> 8));
}
inline int32_t detail_int(const DetailImage& image, int word) {
  return static_cast<int32_t>(image.words[word]);
}
double detail_double(const DetailImage& image, int low_word);
void detail_set_double(DetailImage& image, int low_word, double value);

// Reads up to DETAIL_MAX_WORDS words (read access only); the words read, or
// -1 when the file cannot be opened.
long detail_read_file(const char* dos_path, DetailImage& image);
// Writes the first `words` words; 1 when all were written.
int detail_write_file(const char* dos_path, const DetailImage& image, int words);

constexpr int SET_MAX_ENTRIES = 128;
constexpr size_t SET_DRIVE_SIZE = 3;     // "C:"
constexpr size_t SET_DIR_SIZE = 67;      // up to 66 characters
constexpr size_t SET_NAME_SIZE = 75;     // up to 74, may hold drive and directory
constexpr size_t SET_EXT_SIZE = 5;       // ".DTD"

struct DrawingSetEntry {
  char name[SET_NAME_SIZE];
  char extension[SET_EXT_SIZE];
  uint16_t pen;
  char mode;
  int16_t visible;
};

struct DrawingSet {
  char drive[SET_DRIVE_SIZE];
  char directory[SET_DIR_SIZE];
  int16_t file_count;
  int16_t work_index;  // 0-based after reading
  DrawingSetEntry entries[SET_MAX_ENTRIES];
};

void init_drawing_set(DrawingSet& set);
// The entry's own drive and directory, else the set's; 0 for no such entry
// or a path that does not fit.
int set_entry_path(char* out, size_t size, const DrawingSet& set, int index);
