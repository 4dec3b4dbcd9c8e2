/*
 * Builds a stroke font from chars.txt, where each line gives a character code and its pen points.
 * The points are packed into 16-bit words and kept in a table with one row per code, whose first
 * word is the number of points that follow. The table is then written as two files: the points of
 * all codes in code order, and an index of where each code starts. The index fits only the data of
 * the same run, so the two are replaced together, and nothing is written when reading fails.
 */
#include "typeface/fntbuild.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "typeface/bytes.h"
#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_stream.h"

namespace {

constexpr const char* CHARS_FILE = "chars.txt";
constexpr const char* DATA_FILE = "CFNTDATA.DBN";
constexpr const char* INDEX_FILE = "CFNTINDX.DBN";
constexpr int LINE_SIZE = 256;  // lines of up to 255 characters

void report_file_error(DosStream* out, const char* what, const char* name) {
  dos_fprintf(out, "run-time error: cannot %s %s (DOS error %u)\n", what, name,
              static_cast<unsigned>(dos_last_error_code()));
}

// Decimal number with leading blanks and a sign; false when nothing converts.
bool parse_number(const std::string& text, int& value) {
  const char* start = text.c_str();
  char* end = nullptr;
  long v = std::strtol(start, &end, 10);
  value = static_cast<int>(v);
  if (end == start) {
    value = 0;
    return false;
  }
  return true;
}

// Waits for the user to press Enter by discarding input up to the line end or end of file. Parsing
// then goes on with 0 in place of the number.
void bad_number(int code, DosStream* out, DosStream* in) {
  dos_fprintf(out, "COULD NOT PARSE ASCII NUMBER %d.\n", code);
  dos_fflush(out);
  int c;
  while ((c = dos_fgetc(in)) != -1 && c != '\n') {
  }
}

// Parses the items of one line into `points`; the number of points, or -1
// when there are more than a row holds.
int parse_points(std::string text, int code, uint16_t* points, DosStream* out, DosStream* in) {
  int count = 0;
  do {
    // The pen is 2 unless the item starts with M or B, which make it 0. "M10,20 30,40" gives the
    // point 10,20 with pen 0, then 30,40 with pen 2.
    int pen = 2;
    if (!text.empty() && (text[0] == 'M' || text[0] == 'm')) {
      pen = 0;
      text.erase(0, 1);
    }
    if (!text.empty() && (text[0] == 'B' || text[0] == 'b')) {
      pen = 0;
      text.erase(0, 1);
    }
    size_t comma = text.find(',');
    std::string x_text = text.substr(0, comma);
    text = comma == std::string::npos ? std::string() : text.substr(comma + 1);
    size_t blank = text.find(' ');
    std::string y_text = text.substr(0, blank);
    text = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    int x = 0, y = 0;
    if (!parse_number(x_text, x)) bad_number(code, out, in);
    if (!parse_number(y_text, y)) bad_number(code, out, in);
    // Tested before the store, so a row that is exactly full passes and one point more is refused
    // without touching memory past the array.
    if (count == STROKE_MAX_POINTS) return -1;
    points[count++] = stroke_point(pen, x, y);
  } while (!text.empty());
  return count;
}

bool write_words(int handle, const uint16_t* words, int count) {
  uint8_t bytes[2 * (STROKE_MAX_POINTS + 1)];
  // Stored low byte first, whatever the byte order of the host.
  for (int i = 0; i < count; ++i) le_put16(bytes + 2 * i, words[i]);
  return dos_write(handle, bytes, 2u * count) == 2L * count;
}

}  // namespace

// Packs the pen into the top two bits, x into the next eight and y + 8 into the low six, so y from
// -8 to 55 and x from 0 to 255 stay inside their fields. Pen 2, x 10, y 5 gives 32768 + 640 + 13 =
// 33421.
uint16_t stroke_point(int pen, int x, int y) {
  // Unsigned, so that numbers past the field wrap in 16 bits as they did.
  return static_cast<uint16_t>(static_cast<unsigned>(pen) * 16384u + static_cast<unsigned>(x) * 64u +
                               static_cast<unsigned>(y) + 8u);
}

void clear_font_table(StrokeFontTable& table) { std::memset(&table, 0, sizeof table); }

int read_chars_txt(StrokeFontTable& table, DosStream* out, DosStream* in) {
  DosStream* chars = dos_fopen(CHARS_FILE, "r");
  if (chars == nullptr) {
    report_file_error(out, "open", CHARS_FILE);
    return 1;
  }
  char buffer[LINE_SIZE];
  int line_number = 0;
  while (dos_fgets(buffer, sizeof buffer, chars) != nullptr) {
    ++line_number;
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
    } else if (line.size() == LINE_SIZE - 1) {
      // A full buffer without the line's end: a line of exactly 255
      // characters ends here; a longer one is skipped whole, so that its
      // tail never reads as a line of its own.
      int c = dos_fgetc(chars);
      if (c != '\n' && c != -1) {
        while (c != '\n' && c != -1) c = dos_fgetc(chars);
        dos_fprintf(out, "LINE %d LONGER THAN %d CHARACTERS, SKIPPED.\n", line_number, LINE_SIZE - 1);
        continue;
      }
    }
    if (line.empty()) continue;
    dos_fprintf(out, "%s\n", line.c_str());
    int code;
    if (line[0] == '\\') {
      // A code may be written as a backslash and three decimal digits: "\065 M1,2" is code 65, and
      // five characters are removed, the separator included. Anything but three digits gives code
      // 0.
      std::string digits = line.substr(1, 3);
      code = 0;
      bool digits_ok = digits.size() == 3;
      for (char c : digits) digits_ok = digits_ok && std::isdigit(static_cast<unsigned char>(c));
      if (digits_ok) code = std::atoi(digits.c_str());
      line.erase(0, std::min<size_t>(5, line.size()));
    } else {
      // The cast keeps characters above 127 from becoming negative row numbers. The character and
      // the separator after it are removed.
      code = static_cast<unsigned char>(line[0]);
      line.erase(0, std::min<size_t>(2, line.size()));
    }
    // Codes past the table are refused rather than written beyond it.
    if (code >= STROKE_CODES) {
      dos_fprintf(out, "CHARACTER CODE %d ABOVE 255, LINE SKIPPED.\n", code);
      continue;
    }
    if (code <= 32) dos_fprintf(out, "BUILDING: %d\n", code);
    else dos_fprintf(out, "BUILDING: %c\n", static_cast<char>(code));
    uint16_t points[STROKE_MAX_POINTS];
    int count = parse_points(line, code, points, out, in);
    if (count < 0) {
      dos_fprintf(out, "CHARACTER %d HAS MORE THAN %d POINTS, SKIPPED.\n", code, STROKE_MAX_POINTS);
      continue;
    }
    // A later line for the same code replaces the earlier one. Words left over from a longer row
    // do no harm, since the count in word 0 limits what is written.
    uint16_t* row = table.rows[code];
    row[0] = static_cast<uint16_t>(count);
    std::memcpy(row + 1, points, sizeof(uint16_t) * static_cast<size_t>(count));
  }
  // The end of the file and a read error both end the loop with a null, so the stream is asked
  // which it was before it is closed.
  bool failed = dos_ferror(chars);
  dos_fclose(chars);
  if (failed) {
    report_file_error(out, "read", CHARS_FILE);
    return 1;
  }
  return 0;
}

int write_font_files(const StrokeFontTable& table, DosStream* out) {
  // Both files are written beside their names and put in place together
  // once both are whole: a failure leaves the older pair as it was.
  std::string data_companion, index_companion;
  // Removes the companions still named here. A name is cleared once dos_put_in_place has been
  // called on it, so it is not discarded afterwards.
  auto fail = [&](const char* what, const char* name) {
    dos_discard_companion(data_companion);
    dos_discard_companion(index_companion);
    report_file_error(out, what, name);
    return 1;
  };
  int data = dos_create_companion(DATA_FILE, data_companion);
  if (data < 0) return fail("create", DATA_FILE);
  bool ok = true;
  for (int code = 0; code < STROKE_CODES && ok; ++code)
    if (table.rows[code][0] > 0) ok = write_words(data, table.rows[code] + 1, table.rows[code][0]);
  // The close comes first so that it also runs after a failed write.
  ok = dos_close(data) && ok;
  if (!ok) return fail("write", DATA_FILE);
  int index = dos_create_companion(INDEX_FILE, index_companion);
  if (index < 0) return fail("create", INDEX_FILE);
  uint16_t totals[STROKE_CODES];
  uint16_t total = 0;
  for (int code = 0; code < STROKE_CODES; ++code) {
    // Positions count words, not bytes, and are taken before the row is added: rows of 0, 3, 0 and
    // 2 points start at 0, 0, 3 and 3. A code without points thus shares its start with the next
    // code.
    totals[code] = total;
    total = static_cast<uint16_t>(total + table.rows[code][0]);
  }
  uint8_t bytes[2 * STROKE_CODES];
  for (int code = 0; code < STROKE_CODES; ++code) le_put16(bytes + 2 * code, totals[code]);
  ok = dos_write(index, bytes, sizeof bytes) == static_cast<long>(sizeof bytes);
  ok = dos_close(index) && ok;
  if (!ok) return fail("write", INDEX_FILE);
  if (!dos_put_in_place(data_companion, DATA_FILE)) {
    data_companion.clear();
    return fail("write", DATA_FILE);
  }
  data_companion.clear();
  if (!dos_put_in_place(index_companion, INDEX_FILE)) {
    index_companion.clear();
    return fail("write", INDEX_FILE);
  }
  return 0;
}

int build_stroke_font(DosStream* out, DosStream* in) {
  static StrokeFontTable table;
  // The table is static and keeps its rows between calls, so without this an earlier build's
  // characters would reappear.
  clear_font_table(table);
  int status = read_chars_txt(table, out, in);
  if (status == 0) status = write_font_files(table, out);
  dos_fflush(out);
  return status;
}
