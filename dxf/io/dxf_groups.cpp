// The DXF reader's group input: ASCII groups (the usual group read in one
// pass from the block of text, anything else line by line), binary groups,
// the opening of the file and the group store.
#include "dxf/io/dxf_groups.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "host/dos/dos_file.h"
#include "host/dos/dos_stream.h"
#include "dxf/core/drawing_db.h"
#include "host/le_bytes.h"
#include "dxf/core/settings.h"
#include "dxf/core/xlat_strings.h"

namespace dxf_in {

ReaderState reader;
DxfGroup group;
DxfGroupStore store;
size_t group_length = 0;

void dxf_fail(int place) {
  reader.failed = true;
  failure_status.message_id = place >= 5 && place <= 21 ? MSG_CONVERSION_FAILED : MSG_BAD_INPUT;
}

bool group_is(int code, const char* value) {
  return group.code == code && std::strcmp(group.string, value) == 0;
}

}  // namespace dxf_in

namespace {

using namespace dxf_in;

constexpr int TEXT_LIMIT = 255;
constexpr char BINARY_SENTINEL[] = "AutoCAD Binary DXF";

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

// Digits eight at a time. A byte is a digit when its high nibble is 3 both
// as it stands and with 6 added; a carry out of a byte past the first
// non-digit can only spoil the bytes after it, which do not count.
inline int digits_in_word(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  constexpr uint64_t HIGH = 0xF0F0F0F0F0F0F0F0ull, THREES = 0x3030303030303030ull;
  uint64_t other = ((word & HIGH) ^ THREES) | (((word + 0x0606060606060606ull) & HIGH) ^ THREES);
  return other ? __builtin_ctzll(other) >> 3 : 8;
}

// The number of digits at p, counted to 19 at most (a scan reads at most
// 24 bytes, inside the span a usual group has).
inline int digit_run(const char* p) {
  int n = digits_in_word(p);
  if (n < 8) return n;
  int m = digits_in_word(p + 8);
  if (m < 8) return 8 + m;
  return 16 + std::min(digits_in_word(p + 16), 3);
}

constexpr uint64_t POWERS_OF_TEN[] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull};

// The value of the n digits (1 to 8) at p.
inline uint64_t eight_digits_value(const char* p, int n) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  // The digits to the top bytes, zeros (leading zero digits) below them.
  word = (word - 0x3030303030303030ull) << (8 * (8 - n));
  word = ((word & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
  word = ((word & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
  return ((word & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}

// The value of the n digits (0 to 18) at p.
inline uint64_t digits_value(const char* p, int n) {
  uint64_t value = 0;
  for (int at = 0; at < n; at += 8) {
    int k = std::min(8, n - at);
    value = value * POWERS_OF_TEN[k] + eight_digits_value(p + at, k);
  }
  return value;
}

// Bytes of the word at p equal to c: the lowest set high bit marks the
// first (the bits above it may be spoilt by the borrow).
inline uint64_t bytes_equal(uint64_t word, unsigned char c) {
  uint64_t x = word ^ (0x0101010101010101ull * c);
  return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
}

// The first LF, CR or NUL at or after q (with `names`, also a blank or a
// tab), eight bytes at a time; once more than TEXT_LIMIT bytes past
// `value` have passed without one, some place beyond that limit (a usual
// group's span holds the bytes read).
template <bool names>
inline const char* find_stop(const char* q, const char* value) {
  for (;;) {
    uint64_t word;
    std::memcpy(&word, q, sizeof word);
    uint64_t stops = bytes_equal(word, '\n') | bytes_equal(word, '\r') | bytes_equal(word, 0);
    if (names) stops |= bytes_equal(word, ' ') | bytes_equal(word, '\t');
    if (stops) return q + (__builtin_ctzll(stops) >> 3);
    q += 8;
    if (q - value > TEXT_LIMIT) return q;
  }
}

// Character classes of the one-pass reader.
enum : uint8_t { CH_DIGIT = 1, CH_BLANK = 2 };
constexpr auto CHAR_CLASSES = [] {
  struct Table {
    uint8_t of[256];
  } t{};
  for (int c = '0'; c <= '9'; ++c) t.of[c] = CH_DIGIT;
  t.of[static_cast<unsigned char>(' ')] = CH_BLANK;
  t.of[static_cast<unsigned char>('\t')] = CH_BLANK;
  return t;
}();
inline uint8_t char_class(char c) { return CHAR_CLASSES.of[static_cast<unsigned char>(c)]; }

// With `into_store`, a group of another code than 0 goes straight into the
// group store (as store_group would put it) and not into `group`; the
// reader of an entity only looks at `group` once it holds a code 0 group.
// Returns the group's code, or -1 when the group is left to the line
// reader (the caller tests the code it is handed rather than reading
// group.code back just after it was stored, which would stall).
template <bool into_store>
int read_usual_group() {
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
  if (p == digits || code > 32767 || code == 999 || p - line > TEXT_LIMIT) return -1;
  const char* value = line_end(p);
  if (!value) return -1;
  const char* next = nullptr;
  p = value;
  if (code < 10) {  // a string
    const char* q;
    if (code == 1 || code == 3 || code == 4) {
      q = find_stop<false>(p, value);
    } else {
      while ((char_class(*p) & CH_BLANK) && p - value <= TEXT_LIMIT) ++p;
      q = find_stop<true>(p, value);
    }
    if (q - value > TEXT_LIMIT || !(next = line_end(q))) return -1;
    size_t n = static_cast<size_t>(q - p);
    char* to = into_store && code != 0 ? store.strings[code] : group.string;
    std::memcpy(to, p, n);
    to[n] = '\0';
    if (!into_store || code == 0) group_length = n;
  } else if (is_real_code(code)) {
    while ((char_class(*p) & CH_BLANK) && p - value <= TEXT_LIMIT) ++p;
    if (*p == '+' && p[1] != '-') ++p;
    // The plain decimal of parse_plain_decimal, ended by the line end; more
    // than 18 digits are left to it.
    bool negative = *p == '-';
    if (negative) ++p;
    int count = digit_run(p);
    if (count == 0 || count > 18) return -1;
    uint64_t mantissa = digits_value(p, count);
    p += count;
    int fraction = 0;
    if (*p == '.') {
      fraction = digit_run(++p);
      if (count + fraction > 18) return -1;
      mantissa = mantissa * POWERS_OF_TEN[fraction] + digits_value(p, fraction);
      p += fraction;
      count += fraction;
    }
    if (mantissa >= (uint64_t{1} << 53) || p - value > TEXT_LIMIT || !(next = line_end(p))) return -1;
    static constexpr double POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    double real = static_cast<double>(mantissa) / POWERS[fraction];
    group.code = static_cast<int16_t>(code);
    group.real = negative ? -real : real;
    if (!convert_length(code)) return -1;  // the line-by-line reader fails the file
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
    if (p == first || p - value > TEXT_LIMIT || !(next = line_end(p))) return -1;
    group.integer = to_int16(v);
    if (into_store) store.integers[code - 60] = group.integer;
  } else {
    // A value that is not read: only its line end. An application group's
    // marker keeps its first character ("{" opens, "}" closes).
    const char* q = p;
    while (q - value <= TEXT_LIMIT + 1 && *q != '\n') ++q;
    if (*q != '\n') return -1;
    next = q + 1;
    if (code == 102) {
      group.string[0] = *value == '{' || *value == '}' ? *value : ' ';
      group.string[1] = '\0';
    }
  }
  group.code = static_cast<int16_t>(code);
  input.pos = static_cast<size_t>(next - input.data);
  return code;
}

int read_ascii_group() {
  if (input.length - input.pos >= FAST_GROUP_SPAN && read_usual_group<false>() >= 0) return 1;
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

}  // namespace

namespace dxf_in {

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
    if (!inside_application_group && !reader.binary && input.length - input.pos >= FAST_GROUP_SPAN) {
      const int code = read_usual_group<true>();
      if (code == 0) return true;
      if (code > 0) {
        if (code == 102 && group.string[0] == '{') inside_application_group = true;
        continue;  // already in the store
      }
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

}  // namespace dxf_in
