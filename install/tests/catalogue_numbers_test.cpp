// The catalogues of the distribution set, read here by a reader of their
// own (text mode, 128-byte line buffer, 3-character number field): every
// number the installer uses, ascending, once, in both languages, with the
// buttons and menu items in the form their views expect.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string file_bytes(const std::string& rel) {
  std::ifstream in(std::string(INSTALL_SOURCE_DIR) + "/dist/" + rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Entry {
  int number;
  std::string text;
  int line;
};

struct Reading {
  std::vector<Entry> entries;
  std::vector<std::string> problems;
};

// Text mode: CR LF reads as LF; a line is read in pieces of at most 127
// characters (its LF included), and each piece counts as a line.
Reading read_catalogue(const std::string& bytes) {
  Reading r;
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
  int line_number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string physical = text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    at = end == std::string::npos ? text.size() : end + 1;
    ++line_number;
    if (physical.size() > 127) r.problems.push_back("line " + std::to_string(line_number) + " passes 127 characters");
    std::string line = physical;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.size() <= 3) continue;
    // the number: blanks, a sign, digits, up to the first other character
    std::string field = line.substr(0, 3);
    size_t k = 0;
    while (k < 3 && field[k] == ' ') ++k;
    bool negative = false;
    if (k < 3 && (field[k] == '-' || field[k] == '+')) negative = field[k++] == '-';
    int number = 0;
    size_t digits = 0;
    while (k < 3 && field[k] >= '0' && field[k] <= '9') {
      number = number * 10 + (field[k++] - '0');
      ++digits;
    }
    if (negative) number = -number;
    if (number == 0) continue;
    if (k < 3) r.problems.push_back("line " + std::to_string(line_number) + ": number field holds more");
    // the text: after the number, less the closing character
    r.entries.push_back({number, line.substr(3, line.size() - 4), line_number});
  }
  for (size_t i = 1; i < r.entries.size(); ++i)
    if (r.entries[i].number <= r.entries[i - 1].number)
      r.problems.push_back("line " + std::to_string(r.entries[i].line) + ": number " +
                           std::to_string(r.entries[i].number) + " after " + std::to_string(r.entries[i - 1].number));
  return r;
}

std::vector<int> range(int first, int last) {
  std::vector<int> v;
  for (int n = first; n <= last; ++n) v.push_back(n);
  return v;
}

// The numbers of INSTALL.DAT the installer's dialogs and sequences show.
std::set<int> main_numbers() {
  std::set<int> s;
  for (const std::vector<int>& group : {
           range(40, 51), {54}, range(61, 73), {92},
           {100, 101, 102}, range(104, 115), range(130, 148), range(160, 170), range(180, 190),
           range(192, 195), range(210, 212), range(220, 246), {250}, range(256, 264), range(266, 269),
           {280, 281, 290, 291, 295}, range(300, 303), range(310, 315), range(317, 320), range(330, 334),
           {336, 339, 340, 341, 346}, range(350, 357), range(360, 371), {380, 381, 385, 386}, range(390, 395),
           range(400, 407), range(410, 417), range(420, 423), range(430, 441), {450}, range(470, 472),
           range(480, 483),
           // this build's own: the notice of a missing step, a directory refused, a
           // failed save, a driver list that cannot be written
           {94, 282, 304, 451},
       })
    s.insert(group.begin(), group.end());
  return s;
}

std::set<int> bootstrap_numbers() {
  std::set<int> s = {10, 20, 21, 30, 31, 32, 33, 40};
  for (int n = 42; n <= 50; ++n) s.insert(n);
  return s;
}

std::map<int, std::string> texts_of(const Reading& r) {
  std::map<int, std::string> m;
  for (const Entry& e : r.entries) m.emplace(e.number, e.text);
  return m;
}

char hot_letter(const std::string& text) {
  size_t at = text.find('#');
  return at == std::string::npos || at + 1 >= text.size() ? 0 : static_cast<char>(std::tolower(text[at + 1]));
}

}  // namespace

TEST(CatalogueNumbers, EveryNumberOnceAndInOrder) {
  struct File {
    const char* rel;
    std::set<int> numbers;
  } files[] = {{"INST.DAT", bootstrap_numbers()},
               {"ENGLISH/INSTALL.DAT", main_numbers()},
               {"GERMAN/INSTALL.DAT", main_numbers()}};
  for (const File& f : files) {
    const std::string bytes = file_bytes(f.rel);
    ASSERT_FALSE(bytes.empty()) << f.rel;
    Reading r = read_catalogue(bytes);
    for (const std::string& p : r.problems) ADD_FAILURE() << f.rel << ": " << p;
    std::set<int> have;
    for (const Entry& e : r.entries) have.insert(e.number);
    for (int n : f.numbers) EXPECT_TRUE(have.count(n)) << f.rel << " lacks " << n;
    // the three-line header
    EXPECT_EQ(bytes.rfind("; file", 0), 0u) << f.rel;
    EXPECT_NE(bytes.find("\r\n; description"), std::string::npos) << f.rel;
    EXPECT_NE(bytes.find("\r\n; last update   : 2026.12.27\r\n"), std::string::npos) << f.rel;
  }
}

TEST(CatalogueNumbers, BothLanguagesHoldTheSameNumbers) {
  Reading en = read_catalogue(file_bytes("ENGLISH/INSTALL.DAT"));
  Reading de = read_catalogue(file_bytes("GERMAN/INSTALL.DAT"));
  ASSERT_EQ(en.entries.size(), de.entries.size());
  for (size_t i = 0; i < en.entries.size(); ++i) EXPECT_EQ(en.entries[i].number, de.entries[i].number);
}

// Code page 437, not UTF-8: the german letters are single bytes.
TEST(CatalogueNumbers, CodePage437) {
  const std::string de = file_bytes("GERMAN/INSTALL.DAT");
  EXPECT_NE(de.find('\x81'), std::string::npos);  // u umlaut
  EXPECT_NE(de.find('\x84'), std::string::npos);  // a umlaut
  EXPECT_NE(de.find('\x94'), std::string::npos);  // o umlaut
  EXPECT_EQ(de.find('\xC3'), std::string::npos);  // no UTF-8 lead byte
  for (const char* rel : {"INST.DAT", "ENGLISH/INSTALL.DAT", "ENGLISH/ZBINST.DAT", "ENGLISH/CONFIG.DAT"})
    for (char ch : file_bytes(rel)) EXPECT_TRUE(static_cast<unsigned char>(ch) < 0x80) << rel;
}

// Buttons reserve their first and last character for the focus marks and
// carry a hot key; menu items carry one that is unique in their menu; the
// size texts hold a colon and a number of bytes.
TEST(CatalogueNumbers, ButtonsMenusAndSizes) {
  for (const char* rel : {"ENGLISH/INSTALL.DAT", "GERMAN/INSTALL.DAT"}) {
    std::map<int, std::string> t = texts_of(read_catalogue(file_bytes(rel)));
    for (int n : {100, 101, 102, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115}) {
      const std::string& b = t[n];
      ASSERT_GE(b.size(), 5u) << rel << " " << n;
      EXPECT_EQ(b.front(), '[') << rel << " " << n;
      EXPECT_EQ(b.back(), ']') << rel << " " << n;
      EXPECT_NE(hot_letter(b), 0) << rel << " " << n;
    }
    for (std::vector<int> menu : {std::vector<int>{400, 402, 404, 406}, std::vector<int>{410, 412, 414, 416},
                                  std::vector<int>{420, 422}, std::vector<int>{430, 432, 434, 436, 438, 440}}) {
      std::set<char> letters;
      for (int n : menu) {
        char letter = hot_letter(t[n]);
        EXPECT_NE(letter, 0) << rel << " " << n;
        EXPECT_TRUE(letters.insert(letter).second) << rel << " " << n << " repeats the hot key " << letter;
      }
    }
  }
  std::map<int, std::string> sizes = texts_of(read_catalogue(file_bytes("INST.DAT")));
  for (int n : {40, 42, 43, 44, 45, 46, 47, 48, 49, 50}) {
    const std::string& s = sizes[n];
    size_t colon = s.find(':');
    ASSERT_NE(colon, std::string::npos) << n;
    EXPECT_GT(std::stol(s.substr(colon + 1)), 0) << n;
  }
}
