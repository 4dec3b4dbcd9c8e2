/*
 * Goes through a catalogue's raw bytes and lists the places where the reader would lose, split or
 * never find text. lint_catalogue_file fetches the bytes and hands them to lint_catalogue, whose
 * findings format_catalogue_problems turns into output. Numbers come from
 * MessageCatalogue::fieldNumber, the parser load uses, so that both read a field alike. Two
 * records carry over from line to line: where each number first stood, and the highest number so
 * far.
 */
#include "textui/textui_catalogue_lint.h"

#include <map>

#include "host/dos/dos.h"
#include "textui/textui_catalogue.h"

namespace {

// The formats use %ld only, hence the long parameters; unused ones are ignored, and text past 159
// characters is cut.
std::string describe(const char* format, long a, long b = 0, long c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

std::vector<CatalogueProblem> lint_catalogue(std::string_view bytes, int line_size, int id_width) {
  std::vector<CatalogueProblem> problems;
  const size_t width = id_width > 0 ? static_cast<size_t>(id_width) : 0;
  // Matches load: dos_fgets keeps one byte for the NUL, so a line size of 128 takes 127
  // characters.
  const size_t longest = line_size > 1 ? static_cast<size_t>(line_size - 1) : 1;  // one read
  // Text mode: Ctrl-Z ends the file, CR LF is one line end.
  size_t end = bytes.find('\x1A');
  if (end != std::string_view::npos && end + 1 < bytes.size())
    problems.push_back({0, describe("Ctrl-Z at byte %ld ends the file: %ld bytes after it are never read",
                                    static_cast<long>(end), static_cast<long>(bytes.size() - end - 1))});
  std::string_view text = bytes.substr(0, end);
  std::map<int, int> first_line;  // number -> line of its first entry
  int highest = 0, highest_line = 0;
  int line_number = 0;
  for (size_t at = 0; at < text.size();) {
    ++line_number;
    size_t lf = text.find('\n', at);
    size_t stop = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(at, stop - at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
    // A CR goes only when an LF followed it; one at the end of an unterminated last line stays and
    // is reported below.
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);

    size_t nul = line.find('\0');
    if (nul != std::string_view::npos)
      problems.push_back({line_number, describe("NUL byte at column %ld: the rest of the line is lost",
                                                static_cast<long>(nul + 1))});
    size_t cr = line.find('\r');
    if (cr != std::string_view::npos)
      problems.push_back({line_number, describe("CR without LF at column %ld is read as a character",
                                                static_cast<long>(cr + 1))});

    int number = line.size() > width ? MessageCatalogue::fieldNumber(line.data(), width) : 0;
    // The reader skips such a line, but each piece of a long one is parsed as a line of its own
    // and may start with a number.
    if (number == 0) {
      if (line.size() > longest)
        problems.push_back({line_number, describe("line of %ld characters is read as several lines",
                                                  static_cast<long>(line.size()))});
      continue;
    }
    // With the default sizes a line of 140 characters has a text of 136, of which 127 - 3 - 1 =
    // 123 are read.
    if (line.size() > longest)
      problems.push_back({line_number, describe("text of %ld characters: only %ld are read",
                                                static_cast<long>(line.size() - width - 1),
                                                static_cast<long>(longest - width - 1))});
    // after blanks, a sign and digits, only blanks may stand in the field
    size_t i = 0;
    while (i < width && line[i] == ' ') ++i;
    if (i < width && (line[i] == '+' || line[i] == '-')) ++i;
    while (i < width && line[i] >= '0' && line[i] <= '9') ++i;
    while (i < width && line[i] == ' ') ++i;
    // "12a" reads as 12 but leaves i at 2 and is reported; "7  " reaches 3 and passes.
    if (i < width)
      problems.push_back({line_number, "number field \"" + std::string(line.substr(0, width)) +
                                           "\" holds more than a number"});
    auto seen = first_line.find(number);
    if (seen != first_line.end()) {
      problems.push_back({line_number, describe("number %ld repeats line %ld: it is never found",
                                                number, seen->second)});
      continue;
    }
    first_line.emplace(number, line_number);
    // The size test keeps the first entry from being compared with the initial 0. After 1, 5, 3
    // the highest stays 5, so a following 4 is reported too.
    if (first_line.size() > 1 && number < highest)
      problems.push_back({line_number, describe("number %ld after %ld of line %ld: numbers must ascend",
                                                number, highest, highest_line)});
    if (first_line.size() == 1 || number > highest) {
      highest = number;
      highest_line = line_number;
    }
  }
  return problems;
}

std::vector<CatalogueProblem> lint_catalogue_file(const std::string& dos_path) {
  // Read through a handle rather than as a text stream, since lint_catalogue needs to see CR and
  // Ctrl-Z itself.
  int handle = dos_open(dos_path, DOS_O_READ);
  if (handle < 0) return {{0, describe("cannot be opened (DOS error %ld)", dos_last_error_code())}};
  std::string bytes;
  char block[16384];
  long n;
  while ((n = dos_read(handle, block, sizeof block)) > 0) bytes.append(block, static_cast<size_t>(n));
  dos_close(handle);
  if (n < 0) return {{0, describe("cannot be read (DOS error %ld)", dos_last_error_code())}};
  return lint_catalogue(bytes);
}

std::string format_catalogue_problems(const std::string& name, const std::vector<CatalogueProblem>& problems) {
  std::string out;
  for (const CatalogueProblem& p : problems)
    out += name + ":" + std::to_string(p.line) + ": " + p.message + "\n";
  return out;
}
