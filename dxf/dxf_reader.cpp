#include "dxf_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/dos_stream.h"
#include "drawing_db.h"
#include "host/le_bytes.h"
#include "settings.h"
#include "xlat_strings.h"

namespace {

constexpr int TEXT_LIMIT = 255;
constexpr char BINARY_SENTINEL[] = "AutoCAD Binary DXF";

struct ReaderState {
  DosStream* stream = nullptr;
  bool binary = false;
  bool wide_codes = false;  // binary groups of later releases: two-byte codes
  bool failed = false;
  bool inside_polyline = false;
  bool inside_block = false;
  char entity_name[DB_NAME_SIZE] = {};
  Point3 polyline_extrusion{0, 0, 1};
  double start_width = 0, end_width = 0;
  int entities_seen = 0;
  bool section_seen = false;  // a (0, "SECTION") group was met
  int block_records = 0;      // entities of the open block that gave records
  char block_name[DB_NAME_SIZE] = {};
  int16_t entity_code = DXF_OTHER_ENTITY;  // of entity_name
};

ReaderState reader;
// Kinds passed over, with their counts, in the order first met.
std::vector<std::pair<std::string, int>> passed_over;
// Blocks whose entities gave no record: an insert of one gives nothing.
std::set<std::string> empty_blocks;

void pass_over(const char* kind) {
  for (auto& [name, count] : passed_over)
    if (name == kind) {
      ++count;
      return;
    }
  passed_over.emplace_back(kind, 1);
}
DxfGroup group;
DxfGroupStore store;

void dxf_fail(int place) {
  reader.failed = true;
  failure_status.message_id = place >= 5 && place <= 21 ? MSG_CONVERSION_FAILED : MSG_BAD_INPUT;
}

bool group_is(int code, const char* value) {
  return group.code == code && std::strcmp(group.string, value) == 0;
}

// ---- ASCII groups ---------------------------------------------------------

// The stream's handle read in blocks and turned into text as the stream
// would (CR LF as LF, Ctrl-Z ends the file); lines are handed out as views
// into the text (or into `spill` when one spans two blocks).
constexpr size_t LINE_SCAN_SLACK = 8;  // bytes after the text that a line scan may read

struct LineInput {
  char raw[1 << 16];
  size_t raw_pos = 0, raw_length = 0;
  bool raw_done = false;  // end of file, a read error or Ctrl-Z
  char data[(1 << 16) + LINE_SCAN_SLACK];
  size_t pos = 0, length = 0;
  std::string spill;
};

LineInput input;

// The next block of the file, cut at a Ctrl-Z; false when none is left.
bool refill_raw() {
  input.raw_pos = input.raw_length = 0;
  if (input.raw_done) return false;
  long n = dos_read(dos_fileno(reader.stream), input.raw, sizeof input.raw);
  if (n <= 0) {
    input.raw_done = true;
    return false;
  }
  input.raw_length = static_cast<size_t>(n);
  if (const void* mark = std::memchr(input.raw, 0x1A, input.raw_length)) {
    input.raw_length = static_cast<size_t>(static_cast<const char*>(mark) - input.raw);
    input.raw_done = true;
  }
  return input.raw_length > 0;
}

size_t read_text(char* out, size_t room) {
  size_t n = 0;
  while (n < room) {
    if (input.raw_pos == input.raw_length && !refill_raw()) break;
    const char* start = input.raw + input.raw_pos;
    size_t avail = std::min(input.raw_length - input.raw_pos, room - n);
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', avail));
    size_t span = cr ? static_cast<size_t>(cr - start) : avail;
    std::memcpy(out + n, start, span);
    n += span;
    input.raw_pos += span;
    if (!cr) continue;
    ++input.raw_pos;  // the CR: a LF after it makes the pair one LF
    bool more = input.raw_pos < input.raw_length || refill_raw();
    if (more && input.raw[input.raw_pos] == '\n') {
      ++input.raw_pos;
      out[n++] = '\n';
    } else {
      out[n++] = '\r';
    }
  }
  return n;
}

// A line that spans two blocks of text, or the last one of the file.
bool read_line_across(const char*& text, size_t& length) {
  input.spill.clear();
  bool any = false;
  for (;;) {
    if (input.pos == input.length) {
      input.pos = 0;
      input.length = read_text(input.data, sizeof input.data - LINE_SCAN_SLACK);
      if (input.length == 0) {
        if (!any) return false;
        text = input.spill.data();
        length = input.spill.size();
        break;
      }
    }
    const char* start = input.data + input.pos;
    size_t left = input.length - input.pos;
    const char* end = static_cast<const char*>(std::memchr(start, '\n', left));
    if (end) {
      size_t n = static_cast<size_t>(end - start);
      input.pos += n + 1;
      if (any) {
        input.spill.append(start, n);
        text = input.spill.data();
        length = input.spill.size();
      } else {
        text = start;
        length = n;
      }
      break;
    }
    input.spill.append(start, left);
    input.pos = input.length;
    any = true;
  }
  if (length > 0 && text[length - 1] == '\r') --length;
  return true;
}

// The offset of the first LF in the 8 bytes at p, or 8 when there is none.
inline size_t lf_in_word(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Aull;  // LF bytes become zero
  uint64_t zero = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
  return zero ? static_cast<size_t>(__builtin_ctzll(zero) >> 3) : 8;
}

// One line without its LF and a CR before it; false at end of file. The
// line is a view into the text (or into `spill` when it spans two blocks).
inline bool read_line(const char*& text, size_t& length) {
  const char* start = input.data + input.pos;
  size_t left = input.length - input.pos;
  // Eight bytes at a time; the buffer's slack keeps the reads inside it,
  // and a LF found past the text does not count.
  for (size_t n = 0; n < left; n += 8) {
    size_t at = n + lf_in_word(start + n);
    if (at >= left) break;
    if (at < n + 8) {
      input.pos += at + 1;
      text = start;
      length = at;
      if (length > 0 && text[length - 1] == '\r') --length;
      return true;
    }
  }
  return read_line_across(text, length);
}

// Value parsing works on a line as a view [p, end): a NUL in it stops
// every parse as the end does, so the result is the one of the line cut at
// its first NUL (from_chars stops at the first character that cannot
// continue a number, a NUL among them).

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool parse_long_in(const char* p, const char* limit, long& out) {
  while (p < limit && is_blank(*p)) ++p;
  if (p < limit && *p == '+') ++p;
  // Plain digits (the usual group code and integer) without from_chars; the
  // same value, and anything else (a sign, many digits) goes to from_chars.
  if (p < limit && *p >= '0' && *p <= '9') {
    long v = 0;
    const char* q = p;
    while (q < limit && q - p < 9 && *q >= '0' && *q <= '9') v = v * 10 + (*q++ - '0');
    if (q == limit || *q < '0' || *q > '9') {
      out = v;
      return true;
    }
  }
  auto [end, ec] = std::from_chars(p, limit, out);
  return ec == std::errc() && end != p;
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Plain decimals (-ddd.ddd, at most 18 digits, value below 2^53): the
// digits as an exact integer divided by an exact power of ten, one rounding
// as from_chars does. False for anything else.
inline bool parse_plain_decimal(const char*& p, const char* end, double& out) {
  static constexpr double POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  bool negative = p < end && *p == '-';
  if (negative) ++p;
  if (p == end || !is_digit(*p)) return false;
  uint64_t digits = 0;
  int count = 0, fraction = 0;
  for (; p < end && is_digit(*p); ++p, ++count) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  if (p < end && *p == '.')
    for (++p; p < end && is_digit(*p); ++p, ++count, ++fraction)
      digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  if (count > 18 || (p < end && (*p == 'e' || *p == 'E')) || digits >= (uint64_t{1} << 53)) return false;
  double value = static_cast<double>(digits) / POWERS[fraction];
  out = negative ? -value : value;
  return true;
}

// The whole value must be the number (blanks may follow it): "0,1" written
// with a decimal comma is not 0.
inline bool parse_real(const char* p, const char* end, double& out) {
  while (p < end && is_blank(*p)) ++p;
  if (p < end && *p == '+' && !(p + 1 < end && p[1] == '-')) ++p;
  const char* stop = p;
  if (!parse_plain_decimal(stop, end, out)) {
    auto [after, ec] = std::from_chars(p, end, out);
    if (ec != std::errc() || after == p) return false;
    stop = after;
  }
  while (stop < end && is_blank(*stop)) ++stop;
  return stop == end || *stop == '\0';
}

int16_t to_int16(long v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

inline bool is_real_code(int code) { return (code >= 10 && code <= 59) || (code >= 210 && code <= 239); }
inline bool is_integer_code(int code) { return code >= 60 && code <= 79; }
inline bool is_string_code(int code) { return code >= 0 && code <= 9; }

// Length of group.string (of the last string group read).
size_t group_length = 0;

// Converts a length to inches; false when the value is not a finite number
// (a NaN or an infinity has no place in a drawing). The entity's code
// stands for its name.
inline bool convert_length(int code) {
  bool length = code >= 10 && code <= 40;
  if (!length && (code == 44 || code == 45) && reader.entity_code == DXF_INSERT) length = true;
  if (!length && code == 44 && (reader.entity_code == DXF_POLYLINE || reader.entity_code == DXF_VERTEX))
    length = true;
  if (length) group.real = convert_units(group.real, translator_settings.input_unit, UNIT_INCH);
  return std::isfinite(group.real);
}

// ---- The usual group in one pass ------------------------------------------
//
// Most groups lie whole inside the block of text and have the plain form
// (a code of digits; a name, a plain decimal or digits as the value), so
// they are read straight from the text in one pass. Anything else (a line
// that ends in blanks or is too long, a comment, a value that is not plain,
// a group across two blocks) is left to the line-by-line reader below, from
// the same place, so that the result is always the one it gives.

constexpr size_t FAST_GROUP_SPAN = 640;  // text left that two lines of at most 258 bytes need

// The end of a line at p: LF, or CR LF (read_line drops that CR); the
// start of the next line, or null.
inline const char* line_end(const char* p) {
  if (*p == '\n') return p + 1;
  if (*p == '\r' && p[1] == '\n') return p + 2;
  return nullptr;
}

inline bool is_name_stop(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == '\0'; }

// Character classes of the one-pass reader.
enum : uint8_t { CH_DIGIT = 1, CH_BLANK = 2, CH_NAME_STOP = 4, CH_TEXT_STOP = 8 };
constexpr auto CHAR_CLASSES = [] {
  struct Table {
    uint8_t of[256];
  } t{};
  for (int c = '0'; c <= '9'; ++c) t.of[c] = CH_DIGIT;
  t.of[static_cast<unsigned char>(' ')] = CH_BLANK | CH_NAME_STOP;
  t.of[static_cast<unsigned char>('\t')] = CH_BLANK | CH_NAME_STOP;
  for (char c : {'\n', '\r', '\0'}) t.of[static_cast<unsigned char>(c)] = CH_NAME_STOP | CH_TEXT_STOP;
  return t;
}();
inline uint8_t char_class(char c) { return CHAR_CLASSES.of[static_cast<unsigned char>(c)]; }

// With `into_store`, a group of another code than 0 goes straight into the
// group store (as store_group would put it) and not into `group`; the
// reader of an entity only looks at `group` once it holds a code 0 group.
template <bool into_store>
bool read_usual_group() {
  const char* line = input.data + input.pos;
  const char* p = line;
  // The code: blanks, an optional '+', one to five digits, the line end.
  // (Every scan stops within 256 characters of its line, inside the span.)
  if (!(char_class(*p) & CH_DIGIT)) {
    while ((char_class(*p) & CH_BLANK) && p - line <= TEXT_LIMIT) ++p;
    if (*p == '+') ++p;
  }
  const char* digits = p;
  int code = 0;
  while ((char_class(*p) & CH_DIGIT) && p - digits < 5) code = code * 10 + (*p++ - '0');
  if (p == digits || code > 32767 || code == 999 || p - line > TEXT_LIMIT) return false;
  const char* value = line_end(p);
  if (!value) return false;
  const char* next = nullptr;
  p = value;
  if (code < 10) {  // a string
    const char* q;
    if (code == 1 || code == 3 || code == 4) {
      q = p;
      while (!(char_class(*q) & CH_TEXT_STOP) && q - value <= TEXT_LIMIT) ++q;
    } else {
      while ((char_class(*p) & CH_BLANK) && p - value <= TEXT_LIMIT) ++p;
      q = p;
      while (!(char_class(*q) & CH_NAME_STOP) && q - value <= TEXT_LIMIT) ++q;
    }
    if (q - value > TEXT_LIMIT || !(next = line_end(q))) return false;
    size_t n = static_cast<size_t>(q - p);
    char* to = into_store && code != 0 ? store.strings[code] : group.string;
    std::memcpy(to, p, n);
    to[n] = '\0';
    if (!into_store || code == 0) group_length = n;
  } else if (is_real_code(code)) {
    while ((char_class(*p) & CH_BLANK) && p - value <= TEXT_LIMIT) ++p;
    if (*p == '+' && p[1] != '-') ++p;
    // The plain decimal of parse_plain_decimal, ended by the line end.
    bool negative = *p == '-';
    if (negative) ++p;
    if (!(char_class(*p) & CH_DIGIT)) return false;
    uint64_t mantissa = 0;
    const char* first = p;
    while ((char_class(*p) & CH_DIGIT) && p - first <= 18) mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
    int count = static_cast<int>(p - first), fraction = 0;
    if (*p == '.') {
      const char* point = ++p;
      while ((char_class(*p) & CH_DIGIT) && count + (p - point) <= 18)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
      fraction = static_cast<int>(p - point);
      count += fraction;
    }
    if (count > 18 || mantissa >= (uint64_t{1} << 53) || p - value > TEXT_LIMIT || !(next = line_end(p)))
      return false;
    static constexpr double POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    double real = static_cast<double>(mantissa) / POWERS[fraction];
    group.code = static_cast<int16_t>(code);
    group.real = negative ? -real : real;
    if (!convert_length(code)) return false;  // the line-by-line reader fails the file
    if (into_store) {
      if (code <= 59)
        store.reals[code - 10] = group.real;
      else
        store.extrusion[(code - 210) / 10] = group.real;
    }
  } else if (is_integer_code(code)) {
    while ((char_class(*p) & CH_BLANK) && p - value <= TEXT_LIMIT) ++p;
    if (*p == '+') ++p;
    const char* first = p;
    long v = 0;
    while ((char_class(*p) & CH_DIGIT) && p - first < 9) v = v * 10 + (*p++ - '0');
    if (p == first || p - value > TEXT_LIMIT || !(next = line_end(p))) return false;
    group.integer = to_int16(v);
    if (into_store) store.integers[code - 60] = group.integer;
  } else {
    // A value that is not read: only its line end. An application group's
    // marker keeps its first character ("{" opens, "}" closes).
    const char* q = p;
    while (q - value <= TEXT_LIMIT + 1 && *q != '\n') ++q;
    if (*q != '\n') return false;
    next = q + 1;
    if (code == 102) {
      group.string[0] = *value == '{' || *value == '}' ? *value : ' ';
      group.string[1] = '\0';
    }
  }
  group.code = static_cast<int16_t>(code);
  input.pos = static_cast<size_t>(next - input.data);
  return true;
}

int read_ascii_group() {
  if (input.length - input.pos >= FAST_GROUP_SPAN && read_usual_group<false>()) return 1;
  for (;;) {
    const char* text;
    size_t length;
    if (!read_line(text, length)) return 0;  // end of file
    long code;
    if (!parse_long_in(text, text + length, code) || code < 0 || code > 32767 || !read_line(text, length)) {
      reader.failed = true;
      return 0;
    }
    group.code = static_cast<int16_t>(code);
    if (code == 999) continue;
    if (length > TEXT_LIMIT) length = TEXT_LIMIT;  // the rest of the line is consumed
    const char* end = text + length;
    if (is_string_code(group.code)) {
      if (code == 1 || code == 3 || code == 4) {
        size_t n = strnlen(text, length);
        std::memcpy(group.string, text, n);
        group.string[n] = '\0';
        group_length = n;
      } else {
        const char* p = text;
        while (p < end && is_blank(*p)) ++p;
        const char* q = p;
        while (q < end && *q != '\0' && !is_blank(*q)) ++q;
        size_t n = static_cast<size_t>(q - p);
        std::memcpy(group.string, p, n);
        group.string[n] = '\0';
        group_length = n;
      }
    } else if (is_real_code(group.code)) {
      if (!parse_real(text, end, group.real) || !convert_length(group.code)) {
        reader.failed = true;
        return 0;
      }
    } else if (is_integer_code(group.code)) {
      long v;
      if (!parse_long_in(text, end, v)) {
        reader.failed = true;
        return 0;
      }
      group.integer = to_int16(v);
    } else if (group.code == 102) {
      const char* p = text;
      while (p < end && is_blank(*p)) ++p;
      group.string[0] = p < end && (*p == '{' || *p == '}') ? *p : ' ';
      group.string[1] = '\0';
    }
    return 1;
  }
}

// ---- Binary groups --------------------------------------------------------

bool read_bytes(unsigned char* out, int n) {
  for (int i = 0; i < n; ++i) {
    int c = dos_fgetc(reader.stream);
    if (c < 0) return false;
    out[i] = static_cast<unsigned char>(c);
  }
  return true;
}

bool skip_bytes(int n) {
  unsigned char scratch[8];
  while (n > 0) {
    int step = n > 8 ? 8 : n;
    if (!read_bytes(scratch, step)) return false;
    n -= step;
  }
  return true;
}

// A zero-terminated string: the first 255 characters kept, the rest passed over.
bool read_zstring(char* out) {
  int kept = 0;
  for (;;) {
    int c = dos_fgetc(reader.stream);
    if (c < 0) return false;
    if (c == 0) break;
    if (kept < TEXT_LIMIT && out) out[kept++] = static_cast<char>(c);
  }
  if (out) {
    out[kept] = '\0';
    group_length = static_cast<size_t>(kept);
  }
  return true;
}

// Value sizes of the further group codes (handles, subclass markers, owners,
// flags and the like of later releases); their values are passed over.
// 0 for a code no release uses; -1 a zero-terminated string; -2 a length
// byte and that many bytes.
int further_code_size(int code) {
  struct Range {
    int16_t first, last, size;
  };
  static constexpr Range SIZES[] = {
      {90, 99, 4},     {100, 109, -1},  {110, 149, 8},  {160, 169, 8},  {170, 179, 2},
      {270, 289, 2},   {290, 299, 1},   {300, 309, -1}, {310, 319, -2}, {320, 369, -1},
      {370, 389, 2},   {390, 399, -1},  {400, 409, 2},  {410, 419, -1}, {420, 429, 4},
      {430, 439, -1},  {440, 459, 4},   {460, 469, 8},  {470, 481, -1}, {999, 999, -1},
  };
  for (const Range& r : SIZES)
    if (code >= r.first && code <= r.last) return r.size;
  return 0;
}

int read_binary_group() {
  for (;;) {
    int c = dos_fgetc(reader.stream);
    if (c < 0) return 0;  // end of file
    int code = c;
    if (reader.wide_codes) {
      // later releases: every code is two bytes, low byte first
      int high = dos_fgetc(reader.stream);
      if (high < 0) {
        reader.failed = true;
        return 0;
      }
      code = static_cast<int16_t>(c | (high << 8));
    } else if (c == 255) {
      unsigned char b[2];
      if (!read_bytes(b, 2)) {
        reader.failed = true;
        return 0;
      }
      code = le_get16s(b);
    }
    group.code = static_cast<int16_t>(code);
    bool ok = true;
    unsigned char b[8];
    if (code < 0) {
      ok = false;
    } else if (is_string_code(code)) {
      ok = read_zstring(group.string);
    } else if (is_real_code(code)) {
      ok = read_bytes(b, 8);
      if (ok) {
        group.real = le_get_double(b);
        ok = convert_length(code);
      }
    } else if (is_integer_code(code)) {
      ok = read_bytes(b, 2);
      if (ok) group.integer = le_get16s(b);
    } else if (code >= 1000 && code <= 1079) {
      if (code == 1004) {
        ok = read_bytes(b, 1) && skip_bytes(b[0]);
      } else if (code <= 1009) {
        ok = read_zstring(nullptr);
      } else if (code <= 1059) {
        ok = skip_bytes(8);
      } else {
        ok = skip_bytes(code == 1071 ? 4 : 2);
      }
      if (ok) continue;
    } else if (int size = further_code_size(code); size != 0) {
      if (code == 102) {
        group.string[0] = '\0';
        char marker[TEXT_LIMIT + 1];
        ok = read_zstring(marker);
        if (ok) {
          group.string[0] = marker[0] == '{' || marker[0] == '}' ? marker[0] : ' ';
          group.string[1] = '\0';
        }
      } else if (size == -2) {
        ok = read_bytes(b, 1) && skip_bytes(b[0]);
      } else {
        ok = size == -1 ? read_zstring(nullptr) : skip_bytes(size);
      }
      if (ok && code == 999) continue;
    } else {
      ok = false;
    }
    if (!ok) {
      reader.failed = true;
      return 0;
    }
    return 1;
  }
}

int dxf_read_group() { return reader.binary ? read_binary_group() : read_ascii_group(); }

// ---- Opening --------------------------------------------------------------

bool open_dxf(const char* path) {
  input.pos = input.length = input.raw_pos = input.raw_length = 0;
  input.raw_done = false;
  reader.stream = dos_fopen(path, "r");
  if (!reader.stream) {
    failure_status.message_id = MSG_READ_FAILED;
    reader.failed = true;
    return false;
  }
  char head[18];
  size_t got = dos_fread(head, 1, sizeof head, reader.stream);
  if (got == sizeof head && std::memcmp(head, BINARY_SENTINEL, sizeof head) == 0) {
    dos_fclose(reader.stream);
    reader.stream = dos_fopen(path, "rb");
    if (!reader.stream || dos_fseek(reader.stream, 22, DOS_SEEK_SET) != 0) {
      failure_status.message_id = MSG_READ_FAILED;
      reader.failed = true;
      return false;
    }
    reader.binary = true;
    // The first group is (0, "SECTION"): with two-byte codes its second byte
    // is 0, with one-byte codes it is the name's first letter.
    unsigned char first[2];
    if (read_bytes(first, 2) && first[0] == 0 && first[1] == 0) reader.wide_codes = true;
    dos_fseek(reader.stream, 22, DOS_SEEK_SET);
  } else {
    // some programs put a UTF-8 byte order mark before the first group
    bool mark = got >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0;
    dos_fseek(reader.stream, mark ? 3 : 0, DOS_SEEK_SET);
  }
  return true;
}

// ---- The group store -------------------------------------------------------

double& real_of(int code) { return store.reals[code - 10]; }
int16_t& integer_of(int code) { return store.integers[code - 60]; }

void store_group() {
  int code = group.code;
  if (is_string_code(code)) {
    // group.string holds group_length characters and its NUL (at most 255).
    std::memcpy(store.strings[code], group.string, group_length + 1);
  } else if (code >= 10 && code <= 59) {
    real_of(code) = group.real;
  } else if (is_integer_code(code)) {
    integer_of(code) = group.integer;
  } else if (code >= 210 && code <= 239) {
    store.extrusion[(code - 210) / 10] = group.real;
  }
}

bool opens_application_group() { return group.code == 102 && group.string[0] == '{'; }

// Reads groups into the store up to the next code 0 group. The groups of
// an application's "102 {name" ... "102 }" are another program's and are
// passed over (an unclosed one ends with the entity).
bool read_into_store(int place) {
  bool inside_application_group = false;
  for (;;) {
    if (!inside_application_group && !reader.binary && input.length - input.pos >= FAST_GROUP_SPAN &&
        read_usual_group<true>()) {
      if (group.code == 0) return true;
      if (opens_application_group()) inside_application_group = true;
      continue;  // already in the store
    }
    if (!dxf_read_group()) {
      dxf_fail(place);
      return false;
    }
    if (group.code == 0) return true;
    if (inside_application_group) {
      if (group.code == 102) inside_application_group = false;
      continue;
    }
    if (opens_application_group())
      inside_application_group = true;
    else
      store_group();
  }
}

Point3 store_point(int n) { return Point3{real_of(10 + n), real_of(20 + n), real_of(30 + n)}; }

Point3 elevated_point(int n) {
  Point3 p = store_point(n);
  if (p.z == 0.0) p.z = real_of(38);
  return p;
}

bool extrusion_given() {
  return store.extrusion[0] != 0.0 || store.extrusion[1] != 0.0 || store.extrusion[2] != 0.0;
}

Point3 extrusion_or_up() {
  return extrusion_given() ? Point3{store.extrusion[0], store.extrusion[1], store.extrusion[2]}
                           : Point3{0, 0, 1};
}

void to_world_if_given(Point3& p) {
  if (extrusion_given()) ocs_to_world(p, extrusion_or_up());
}

void reset_store(int16_t entity) {
  for (auto& s : store.strings) s[0] = '\0';
  integer_of(62) = 256;
  real_of(30) = real_of(31) = real_of(38) = real_of(39) = 0.0;
  store.extrusion[0] = store.extrusion[1] = store.extrusion[2] = 0.0;
  switch (entity) {
    case DXF_TRACE:
    case DXF_SOLID: real_of(32) = real_of(33) = 0; break;
    case DXF_TEXT:
      real_of(11) = real_of(21) = real_of(50) = real_of(51) = 0;
      real_of(41) = 1;
      integer_of(71) = integer_of(72) = 0;
      break;
    case DXF_SHAPE:
      real_of(50) = real_of(51) = 0;
      real_of(40) = 1;
      break;
    case DXF_INSERT:
      integer_of(66) = 0;
      real_of(41) = real_of(42) = real_of(43) = 1;
      real_of(50) = 0;
      integer_of(70) = integer_of(71) = 1;
      real_of(44) = real_of(45) = 0;
      break;
    case DXF_ATTDEF:
    case DXF_ATTRIB:
      integer_of(73) = 0;
      real_of(50) = real_of(51) = 0;
      real_of(41) = 1;
      real_of(11) = real_of(21) = 0;
      integer_of(71) = integer_of(72) = 0;
      break;
    case DXF_POLYLINE:
      for (int c = 70; c <= 75; ++c) integer_of(c) = 0;
      real_of(40) = real_of(41) = 0;
      break;
    case DXF_VERTEX:
      real_of(40) = reader.start_width;
      real_of(41) = reader.end_width;
      real_of(42) = 0;
      integer_of(70) = 0;
      real_of(50) = 0;
      break;
    case DXF_3DFACE:
      real_of(32) = real_of(33) = 0;
      integer_of(70) = 0;
      break;
    case DXF_DIMENSION:
      for (int c = 10; c <= 16; ++c) real_of(c) = real_of(c + 10) = real_of(c + 20) = 0;
      real_of(50) = 0;
      integer_of(70) = 0;
      break;
    default: break;
  }
}

// One entity into the store; 0 at (0, "ENDSEC") or when the current group
// does not start an entity (then the file fails).
int dxf_read_entity() {
  if (group.code != 0) {
    dxf_fail(25);
    return 0;
  }
  if (group_is(0, "ENDSEC")) return 0;
  copy_bounded(reader.entity_name, group.string, sizeof reader.entity_name);
  int16_t entity = reader.entity_code = dxf_entity_code(reader.entity_name);
  reset_store(entity);
  if (!read_into_store(26)) return 0;
  if (entity == DXF_POLYLINE) {
    reader.start_width = real_of(40);
    reader.end_width = real_of(41);
  }
  if ((entity == DXF_BLOCK || entity == DXF_INSERT) && store.strings[2][0] == '*')
    std::memmove(store.strings[2], store.strings[2] + 1, std::strlen(store.strings[2]));
  return 1;
}

// ---- Entities into records -------------------------------------------------

struct Common {
  int16_t pen, line_type, layer;
  double thickness;
  HeapHandle list;
};

Common common_fields(HeapHandle list) {
  return Common{integer_of(62), linetype_from_name(store.strings[6]),
                db_layer_number(store.strings[8]), real_of(39), list};
}

Point3 raised(const Point3& p, double thickness, const Point3& direction) {
  Point3 out;
  point_along(out, p, direction, thickness);
  return out;
}

bool add_outline(const Common& c, const Point3* corners, int n) {
  if (!db_add_polyline(7, Point3{0, 0, 0}, 0, 1, c.pen, c.line_type, c.layer, c.list)) return false;
  for (int i = 0; i < n; ++i)
    if (!db_add_vertex(corners[i], 0, 0, c.list)) return false;
  return db_add_seqend(c.list) != 0;
}

bool add_quad(const Common& c, const Point3& a, const Point3& b, const Point3& d, const Point3& e) {
  Point3 corners[4] = {a, b, d, e};
  return add_outline(c, corners, 4);
}

bool add_triangle(const Common& c, const Point3& a, const Point3& b, const Point3& d) {
  Point3 corners[3] = {a, b, d};
  return add_outline(c, corners, 3);
}

bool convert_line(const Common& c, bool elevated) {
  Point3 p0 = elevated ? elevated_point(0) : store_point(0);
  Point3 p1 = elevated ? elevated_point(1) : store_point(1);
  if (c.thickness == 0.0) return db_add_line(p0, p1, c.pen, c.line_type, c.layer, c.list) != 0;
  Point3 up = extrusion_or_up();
  return add_quad(c, p0, p1, raised(p1, c.thickness, up), raised(p0, c.thickness, up));
}

bool convert_point(const Common& c) {
  Point3 p = elevated_point(0);
  if (c.thickness == 0.0) return db_add_point(p, c.pen, c.layer, c.list) != 0;
  return db_add_line(p, raised(p, c.thickness, extrusion_or_up()), c.pen, c.line_type, c.layer, c.list) != 0;
}

bool convert_arc(const Common& c, double start, double end) {
  Point3 centre = elevated_point(0);
  to_world_if_given(centre);
  Point3 normal = extrusion_or_up();
  Point3 axis, axis_point;
  ocs_arbitrary_axis(axis, normal);
  vec_add(axis_point, centre, axis);
  double radius = real_of(40);
  return db_add_arc(centre, normal, c.thickness, radius, radius, axis_point, start, end, c.pen,
                    c.line_type, c.layer, c.list) != 0;
}

bool convert_text(const Common& c) {
  Point3 start = elevated_point(0);
  double height = real_of(40);
  double width = height * real_of(41);
  size_t characters = std::strlen(store.strings[1]);
  double length = characters == 0 ? 1.0 : static_cast<double>(characters) * width;
  Point3 end;
  polar_point(end, length, real_of(50), start);
  to_world_if_given(start);
  to_world_if_given(end);
  char text[DB_TEXT_SIZE];
  copy_bounded(text, store.strings[1], sizeof text);
  dxf_text_to_native(text);
  return db_add_text(text, height, width, 0, start, end, 0, c.pen, c.line_type, c.layer, c.list) != 0;
}

void corner_points(Point3 p[4]) {
  for (int i = 0; i < 4; ++i) {
    p[i] = elevated_point(i);
    to_world_if_given(p[i]);
  }
}

bool convert_trace(const Common& c) {
  Point3 p[4], q[4];
  corner_points(p);
  bool pointed = points_equal(p[0], p[1]) != 0;
  if (c.thickness == 0.0) {
    if (pointed) return db_add_line(p[0], p[2], c.pen, c.line_type, c.layer, c.list) != 0;
    return add_quad(c, p[0], p[2], p[3], p[1]);
  }
  Point3 up = extrusion_or_up();
  for (int i = 0; i < 4; ++i) q[i] = raised(p[i], c.thickness, up);
  if (!add_quad(c, p[0], p[2], q[2], q[0])) return false;
  if (pointed) return true;
  return add_quad(c, p[0], p[2], p[3], p[1]) && add_quad(c, p[2], p[3], q[3], q[2]) &&
         add_quad(c, p[3], p[1], q[1], q[3]) && add_quad(c, p[1], p[0], q[0], q[1]) &&
         add_quad(c, q[0], q[2], q[3], q[1]);
}

bool convert_solid(const Common& c) {
  Point3 p[4], q[4];
  corner_points(p);
  bool triangle = points_equal(p[2], p[3]) != 0;
  if (c.thickness == 0.0)
    return triangle ? add_triangle(c, p[0], p[1], p[2]) : add_quad(c, p[0], p[1], p[3], p[2]);
  Point3 up = extrusion_or_up();
  for (int i = 0; i < 4; ++i) q[i] = raised(p[i], c.thickness, up);
  if (!add_quad(c, p[0], p[1], q[1], q[0]) || !add_quad(c, p[1], p[3], q[3], q[1]) ||
      !add_quad(c, p[2], p[0], q[0], q[2]))
    return false;
  if (triangle) return add_triangle(c, p[0], p[1], p[3]) && add_triangle(c, q[0], q[1], q[3]);
  return add_quad(c, p[0], p[1], p[3], p[2]) && add_quad(c, q[0], q[1], q[3], q[2]) &&
         add_quad(c, p[3], p[2], q[2], q[3]);
}

bool convert_3dface(const Common& c) {
  Point3 p[4];
  for (int i = 0; i < 4; ++i) p[i] = store_point(i);
  if (points_equal(p[2], p[3])) return add_triangle(c, p[0], p[1], p[2]);
  return add_quad(c, p[0], p[1], p[2], p[3]);
}

bool convert_polyline(const Common& c) {
  int16_t flags = integer_of(70);
  if (flags & 64) return true;  // polyface mesh: it and its vertices are passed over
  reader.inside_polyline = true;
  reader.polyline_extrusion = extrusion_or_up();
  if (flags & 16) {
    int16_t surface = integer_of(75);
    int16_t kind = surface == 8 ? 1 : surface == 6 ? 2 : surface == 5 ? 3 : 0;
    if (kind != 0)
      return db_add_mesh(kind, integer_of(73), integer_of(74), integer_of(71), integer_of(72),
                         flags & 1, (flags & 32) ? 1 : 0, c.pen, c.line_type, c.layer, c.list) != 0;
    return db_add_mesh(0, integer_of(71), integer_of(72), 0, 0, flags & 1, (flags & 32) ? 1 : 0,
                       c.pen, c.line_type, c.layer, c.list) != 0;
  }
  int16_t kind = (flags & 2) ? 5 : (flags & 4) ? 4 : (flags & 8) ? 6 : 7;
  return db_add_polyline(kind, reader.polyline_extrusion, c.thickness, flags & 1, c.pen,
                         c.line_type, c.layer, c.list) != 0;
}

bool convert_vertex(const Common& c) {
  if (!reader.inside_polyline) return true;
  int16_t flags = integer_of(70);
  Point3 p = elevated_point(0);
  if (!(flags & (32 | 64))) ocs_to_world(p, reader.polyline_extrusion);
  return db_add_vertex(p, real_of(42), (flags & 16) ? 1 : 0, c.list) != 0;
}

bool convert_insert(const Common& c) {
  int columns = integer_of(70) < 1 ? 1 : integer_of(70);
  int rows = integer_of(71) < 1 ? 1 : integer_of(71);
  double column_spacing = real_of(44) > 0 ? real_of(44) : 0;
  double row_spacing = real_of(45) > 0 ? real_of(45) : 0;
  Point3 base = elevated_point(0);
  // The whole placement goes through the object coordinates. With the
  // normal along -z (a mirrored insert) the object system is the mirror
  // x -> -x, z -> -z, and mirror x rotation(a) = rotation(-a) x mirror: the
  // record gets the rotation negated and the x and z scales negated. A
  // normal off the z axis has no such record; only its position is taken.
  double scale_x = real_of(41), scale_z = real_of(43), rotation = real_of(50);
  Point3 normal = extrusion_or_up();
  double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
  if (length > 0 && normal.z < 0 && std::fabs(normal.x) <= 1e-12 * length &&
      std::fabs(normal.y) <= 1e-12 * length) {
    scale_x = -scale_x;
    scale_z = -scale_z;
    rotation = -rotation;
  }
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j < rows; ++j) {
      Point3 at{base.x + i * column_spacing, base.y + j * row_spacing, base.z};
      to_world_if_given(at);
      if (!db_add_insert(store.strings[2], at, scale_x, real_of(42), scale_z, rotation, 0, 0,
                         c.pen, c.line_type, c.layer, c.list))
        return false;
    }
  return true;
}

bool convert_dimension(const Common& c) {
  int type = integer_of(70);
  if (type >= 128) type -= 128;
  if (type >= 64) type -= 64;
  if (type < 0 || type > 6) return true;  // passed over
  double points[14];
  for (int k = 0; k < 7; ++k) {
    Point3 p = store_point(k);
    bool world = k == 1 || k == 2 || k == 6;
    if (world && extrusion_given() && (p.x != 0 || p.y != 0 || p.z != 0)) ocs_to_world(p, extrusion_or_up());
    points[2 * k] = p.x;
    points[2 * k + 1] = p.y;
  }
  char text[DB_TEXT_SIZE];
  copy_bounded(text, store.strings[1], sizeof text);
  dxf_text_to_native(text);
  return db_add_dimension(static_cast<int16_t>(type + 1), points, 0.18, real_of(50), text, c.pen,
                          c.line_type, c.layer, c.list) != 0;
}

// One entity of the BLOCKS or ENTITIES section into records of `list`.
void convert_entity(HeapHandle list, bool in_blocks) {
  int16_t entity = reader.entity_code;
  if (!in_blocks) ++reader.entities_seen;
  switch (entity) {
    case DXF_SHAPE:
    case DXF_ATTDEF:
    case DXF_ATTRIB:
    case DXF_OTHER_ENTITY: pass_over(reader.entity_name); return;
    case DXF_INSERT: {
      char name[DB_NAME_SIZE];
      copy_bounded(name, store.strings[2], sizeof name);
      if (empty_blocks.count(name)) {
        pass_over("INSERT (empty block)");
        return;
      }
      break;
    }
    case DXF_POLYLINE:
      if (integer_of(70) & 64) {
        pass_over("POLYLINE (polyface)");
        return;
      }
      break;
    case DXF_BLOCK:
      if (!in_blocks || reader.inside_block) {
        dxf_fail(15);
        return;
      }
      break;
    case DXF_ENDBLK:
      if (!in_blocks || !reader.inside_block) {
        dxf_fail(16);
        return;
      }
      break;
    case DXF_DIMENSION: {
      int type = integer_of(70);
      if (type >= 128) type -= 128;
      if (type >= 64) type -= 64;
      if (in_blocks || type < 0 || type > 6) {
        pass_over("DIMENSION");
        return;
      }
      break;
    }
    default: break;
  }
  Common c = common_fields(list);
  bool ok = true;
  int place = 0;
  switch (entity) {
    case DXF_LINE: place = 5; ok = convert_line(c, true); break;
    case DXF_3DLINE: place = 18; ok = convert_line(c, false); break;
    case DXF_POINT: place = 10; ok = convert_point(c); break;
    case DXF_CIRCLE: place = 8; ok = convert_arc(c, 0, 0); break;
    case DXF_ARC: place = 12; ok = convert_arc(c, real_of(50), real_of(51)); break;
    case DXF_TEXT: place = 11; ok = convert_text(c); break;
    case DXF_TRACE: place = 13; ok = convert_trace(c); break;
    case DXF_SOLID: place = 14; ok = convert_solid(c); break;
    case DXF_3DFACE: place = 19; ok = convert_3dface(c); break;
    case DXF_POLYLINE: place = 6; ok = convert_polyline(c); break;
    case DXF_VERTEX: place = 7; ok = convert_vertex(c); break;
    case DXF_SEQEND:
      if (reader.inside_polyline) {
        reader.inside_polyline = false;
        ok = db_add_seqend(list) != 0;
      }
      place = 9;
      break;
    case DXF_BLOCK: {
      Point3 base = elevated_point(0);
      to_world_if_given(base);
      reader.inside_block = true;
      reader.block_records = 0;
      copy_bounded(reader.block_name, store.strings[2], sizeof reader.block_name);
      ok = db_add_block(store.strings[2], base, c.pen, c.line_type, c.layer, list) != 0;
      place = 15;
      break;
    }
    case DXF_ENDBLK:
      reader.inside_block = false;
      if (reader.block_records == 0) empty_blocks.insert(reader.block_name);
      ok = db_end_block(list) != 0;
      place = 16;
      break;
    case DXF_INSERT: place = 17; ok = convert_insert(c); break;
    case DXF_DIMENSION: place = 20; ok = convert_dimension(c); break;
    default: break;
  }
  if (!ok) {
    dxf_fail(place);
    failure_status.extra_message_id = CAUSE_NO_MEMORY;  // a record that cannot be stored
    return;
  }
  if (reader.inside_block && entity != DXF_BLOCK && entity != DXF_VERTEX && entity != DXF_SEQEND)
    ++reader.block_records;
}

// ---- Sections --------------------------------------------------------------

bool is_known_section(const char* name) {
  return std::strcmp(name, "HEADER") == 0 || std::strcmp(name, "TABLES") == 0 ||
         std::strcmp(name, "BLOCKS") == 0 || std::strcmp(name, "ENTITIES") == 0;
}

// Finds the section's name group; 1 when the section is the one named. A
// section this reader does not know (CLASSES, OBJECTS, ...) is passed over.
bool enter_section(const char* name, bool always_read, int place) {
  if (group_is(0, "EOF")) return false;
  if ((always_read || group.code != 2) && !dxf_read_group()) {
    dxf_fail(place);
    return false;
  }
  for (;;) {
    if (group_is(0, "EOF")) return false;
    if (group_is(0, "SECTION")) reader.section_seen = true;
    if (group_is(0, "SECTION") && !dxf_read_group()) {
      dxf_fail(place + 1);
      return false;
    }
    if (group.code != 2) {
      dxf_fail(place + 2);
      return false;
    }
    if (is_known_section(group.string)) return std::strcmp(group.string, name) == 0;
    do {
      if (!dxf_read_group()) {
        dxf_fail(place + 3);
        return false;
      }
    } while (!group_is(0, "ENDSEC"));
    if (!dxf_read_group()) {
      dxf_fail(place + 3);
      return false;
    }
  }
}

void read_header_section() {
  if (reader.failed || !enter_section("HEADER", true, 33)) return;
  if (!dxf_read_group()) return dxf_fail(36);
  while (!group_is(0, "ENDSEC")) {
    if (group.code != 9 || group.string[0] != '$') return dxf_fail(37);
    do {
      if (!dxf_read_group()) return dxf_fail(27);
      store_group();
    } while (group.code != 9 && group.code != 0);
  }
}

void read_layer_table() {
  if (!dxf_read_group()) return dxf_fail(30);
  // The entry count, and in files of later releases the table's handle,
  // owner, subclass and application groups: all up to the first entry.
  while (group.code != 0)
    if (!dxf_read_group()) return dxf_fail(31);
  for (;;) {
    if (group.code != 0) return dxf_fail(32);
    if (group_is(0, "ENDTAB")) return;
    for (auto& s : store.strings) s[0] = '\0';
    integer_of(62) = 7;
    integer_of(70) = 0;
    copy_bounded(store.strings[6], "CONTINUOUS", sizeof store.strings[6]);
    if (!read_into_store(28)) return;
    int16_t colour = integer_of(62);
    int16_t visible = colour < 0 || (integer_of(70) & 1) ? 0 : 1;
    char name[DB_NAME_SIZE];
    copy_bounded(name, store.strings[2], sizeof name);
    if (!db_add_layer(name, static_cast<int16_t>(colour < 0 ? -colour : colour),
                      linetype_from_name(store.strings[6]), visible))
      return dxf_fail(21);
  }
}

void read_tables_section() {
  if (reader.failed || !enter_section("TABLES", false, 38)) return;
  if (!dxf_read_group()) return dxf_fail(41);
  while (!group_is(0, "ENDSEC")) {
    if (!dxf_read_group()) return dxf_fail(41);
    if (group.code != 2) return dxf_fail(42);
    if (dxf_table_code(group.string) == DXF_TABLE_LAYER) {
      read_layer_table();
      if (reader.failed) return;
    } else {
      do {
        if (!dxf_read_group()) return dxf_fail(29);
      } while (!group_is(0, "ENDTAB"));
    }
    if (!dxf_read_group()) return dxf_fail(43);
  }
}

void read_entity_section(const char* name, HeapHandle list, bool in_blocks, int place) {
  if (reader.failed || !enter_section(name, false, place)) return;
  if (!dxf_read_group()) return dxf_fail(place + 3);
  while (!reader.failed && dxf_read_entity()) convert_entity(list, in_blocks);
}

void read_end() {
  if (reader.failed || group_is(0, "EOF")) return;
  if (!dxf_read_group()) dxf_fail(52);
}

}  // namespace

int16_t dxf_entity_code(const char* name) {
  static const char* const NAMES[] = {"LINE",   "POINT",  "CIRCLE",   "ARC",    "TRACE",
                                      "SOLID",  "TEXT",   "SHAPE",    "BLOCK",  "ENDBLK",
                                      "INSERT", "ATTDEF", "ATTRIB",   "POLYLINE", "VERTEX",
                                      "SEQEND", "3DLINE", "3DFACE",   "DIMENSION"};
  // Only the names with the same first character can match.
  for (int16_t i = 0; i < static_cast<int16_t>(sizeof NAMES / sizeof NAMES[0]); ++i)
    if (NAMES[i][0] == name[0] && std::strcmp(NAMES[i], name) == 0) return i;
  return DXF_OTHER_ENTITY;
}

int16_t dxf_table_code(const char* name) {
  static const char* const NAMES[] = {"LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "VPORT", "DWGMGR"};
  for (int16_t i = 0; i < 7; ++i)
    if (std::strcmp(NAMES[i], name) == 0) return i;
  return DXF_TABLE_OTHER;
}

void ocs_arbitrary_axis(Point3& axis_out, const Point3& normal) {
  Point3 ax;
  if (std::fabs(normal.x) < 1.0 / 64 && std::fabs(normal.y) < 1.0 / 64)
    vec_cross(ax, Point3{0, 1, 0}, normal);
  else
    vec_cross(ax, Point3{0, 0, 1}, normal);
  vec_normalize(axis_out, ax);
}

void ocs_matrix(Matrix4& matrix_out, const Point3& normal) {
  Point3 ax, ay;
  ocs_arbitrary_axis(ax, normal);
  vec_cross(ay, normal, ax);
  vec_normalize(ay, ay);
  mat_from_axes(matrix_out, ax.x, ax.y, ax.z, ay.x, ay.y, ay.z, normal.x, normal.y, normal.z);
}

void ocs_to_world(Point3& point, const Point3& normal) {
  if (normal.x == 0.0 && normal.y == 0.0 && normal.z == 1.0) return;
  Matrix4 m;
  ocs_matrix(m, normal);
  mat_apply(point, point, m);
}

void dxf_text_to_native(char* text) {
  // Every replacement below starts at a '%', a '<' or a '^': a text of at
  // most 255 characters with none of them stays as it is.
  size_t plain = std::strcspn(text, "%<^");
  if (text[plain] == '\0' && plain < DB_TEXT_SIZE) return;
  // Degree, plus-minus and diameter signs of code page 437; over- and
  // underscore toggles have no native form.
  static const char* const REPLACEMENTS[][2] = {
      {"%%d", "\xF8"}, {"%%D", "\xF8"}, {"%%p", "\xF1"}, {"%%P", "\xF1"}, {"%%c", "\xED"},
      {"%%C", "\xED"}, {"%%o", ""},     {"%%O", ""},     {"%%u", ""},     {"%%U", ""},
      {"%%%", "%"},     {"<>", "ZBHACKq"}};
  std::string s(text);
  for (const auto& r : REPLACEMENTS) replace_all(s, r[0], r[1]);
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '%' && i + 1 < s.size() && s[i + 1] == '%') {
      size_t digits = 0;
      unsigned value = 0;
      while (digits < 3 && i + 2 + digits < s.size() && s[i + 2 + digits] >= '0' &&
             s[i + 2 + digits] <= '9')
        value = value * 10 + static_cast<unsigned>(s[i + 2 + digits++] - '0');
      if (digits > 0) {
        out += static_cast<char>(value & 0xFF);
        i += 2 + digits;
      } else {
        out += "%%";
        i += 2;
      }
    } else if (c == '^' && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= '@' &&
               static_cast<unsigned char>(s[i + 1]) <= 0x7F) {
      unsigned char next = static_cast<unsigned char>(s[i + 1]);
      out += static_cast<char>(next <= '_' ? next - 64 : next - 96);
      i += 2;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  copy_bounded(text, out.c_str(), DB_TEXT_SIZE);
}

int16_t load_dxf_file(const char* path) {
  if (!has_extension(path, ".dxf")) {
    failure_status.message_id = MSG_WRONG_EXTENSION;
    return 0;
  }
  if (!db_clear()) {
    failure_status.message_id = MSG_BAD_INPUT;
    return 0;
  }
  failure_status.message_id = MSG_CONVERSION_FAILED;
  clear_file_notes();
  reader = ReaderState{};
  passed_over.clear();
  empty_blocks.clear();
  group = DxfGroup{};
  group_length = 0;
  if (open_dxf(path)) {
    read_header_section();
    read_tables_section();
    read_entity_section("BLOCKS", drawing_db.block_list, true, 44);
    read_entity_section("ENTITIES", drawing_db.entity_list, false, 48);
    read_end();
    // A drawing whose entities all give no record (kinds this reader has no
    // place for, or passes over), or a library of blocks with nothing
    // placed, must not pass as an empty drawing.
    if (!reader.failed && db_is_empty(drawing_db.entity_list) &&
        (reader.entities_seen > 0 || !db_is_empty(drawing_db.block_list))) {
      dxf_fail(53);
      if (!passed_over.empty()) {
        failure_status.extra_message_id = CAUSE_NOT_TAKEN;
        copy_bounded(failure_detail, passed_over.front().first.c_str(), sizeof failure_detail);
      }
    }
  }
  if (reader.failed && failure_status.message_id == MSG_BAD_INPUT && !reader.section_seen)
    failure_status.extra_message_id = CAUSE_NOT_DXF;
  if (!passed_over.empty()) {
    std::string counts;
    for (const auto& [name, count] : passed_over) {
      if (!counts.empty()) counts += ", ";
      counts += std::to_string(count) + " " + name;
    }
    add_file_note(STR_NOTE_PASSED_OVER, counts.c_str());
  }
  if (reader.stream) dos_fclose(reader.stream);
  reader.stream = nullptr;
  return reader.failed ? 0 : 1;
}
