// The message catalogue: file bytes to entries, lookup, failures, and the
// lint check of hand-written catalogue files.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "textui/tests/temp_drives.h"
#include "textui/textui_catalogue.h"
#include "textui/textui_catalogue_lint.h"
#include "textui/textui_error.h"

namespace {

using Entries = std::vector<std::pair<int, std::string>>;

// Copies number and text in table order, so a comparison also checks the order and any duplicates.
// With a count of 0 the entries pointer is not touched, so a cleared catalogue gives an empty
// list.
Entries entries_of(const MessageCatalogue& c) {
  Entries out;
  for (uint16_t i = 0; i < c.count; ++i) out.emplace_back(c.entries[i].number, c.entries[i].text);
  return out;
}

// A value copy of five fields of the global error record, so that one comparison covers the whole
// error. Expected values are written in this field order.
struct Record {
  int pending, code, error_class, locus, origin;
  bool operator==(const Record&) const = default;
};
Record record() {
  const ErrorRecord& r = the_error_record;
  return {r.pending, r.code, r.error_class, r.locus, r.origin};
}
// GoogleTest finds this by argument-dependent lookup and prints a failed comparison as the five
// numbers, not as raw bytes.
void PrintTo(const Record& r, std::ostream* os) {
  *os << "{" << r.pending << "," << r.code << "," << r.error_class << "," << r.locus << "," << r.origin << "}";
}

// Each test starts with empty C: and A: drives, a clear error record and no allocation failure
// armed. The 128 is the line size: lines of up to 127 characters are read whole.
struct Catalogue : TempDrives {
  MessageCatalogue catalogue{"test", 128};
  void SetUp() override {
    TempDrives::SetUp();
    ErrorHandler::clearError();
    catalogue_fail_allocation(0);
  }
  void TearDown() override {
    // Disarmed here too, because a failed ASSERT leaves a test before it reaches its own reset.
    catalogue_fail_allocation(0);
    TempDrives::TearDown();
  }
  // Writes through the host directory behind C: and reads back through the DOS path. Returns what
  // the loader returns, the number of entries. Calling it again replaces the entries of the
  // previous load.
  uint16_t load(const std::string& bytes) {
    write_host("c/CAT.DAT", bytes);
    return catalogue.load("C:\\CAT.DAT");
  }
};

std::string repeat(char c, size_t n) { return std::string(n, c); }

// The bytes are a std::string and not a char pointer because one case has a NUL in the middle.
struct ParseCase {
  const char* what;
  std::string bytes;
  Entries expected;
};

}  // namespace

TEST_F(Catalogue, FileBytesToEntries) {
  // Three digits, 123 characters and the full stop make 127, the longest line read whole. With 124
  // characters the line is 128 long and is split.
  const std::string a123 = repeat('a', 123), b124 = repeat('b', 124);
  // Two pieces of 3 + 124 = 127 characters and one of 3 + 42 + 1 = 46 make 300. The first two have
  // no full stop, so each loses its last letter and keeps 123.
  const std::string long300 = "070" + repeat('x', 124) + "080" + repeat('y', 124) + "090" + repeat('z', 42) + ".";
  ASSERT_EQ(long300.size(), 300u);
  // The first three characters are the number field, whatever they hold, and the last character of
  // the line is dropped: "7abText." gives 7 and "Text". In the 128 character case the left-over
  // "." is too short to be an entry. The Ctrl-Z literal is split in two because the digits after
  // it would otherwise be read as part of the hex escape.
  const ParseCase cases[] = {
      {"closing full stop dropped", "040Hello world.\n", {{40, "Hello world"}}},
      {"closing character dropped whatever it is", "040abc!\n041def \n", {{40, "abc"}, {41, "def"}}},
      {"comment, 000 and two digits skipped; blank before 41",
       "; comment line\n000zero.\n12\n 41Text.\n", {{41, "Text"}}},
      {"CR LF is one line end", "010abc.\r\n020def.\r\n", {{10, "abc"}, {20, "def"}}},
      {"Ctrl-Z ends the file", "010abc.\r\n\x1A" "020def.\r\n", {{10, "abc"}}},
      {"no final line end loses the last character", "010abc.\n020defg", {{10, "abc"}, {20, "def"}}},
      {"number ends at the first non-digit", "7abText.\n", {{7, "Text"}}},
      {"a sign is read", "-05Minus.\n+06Plus.\n", {{-5, "Minus"}, {6, "Plus"}}},
      {"four characters give an empty text", "050.\n051\n", {{50, ""}}},
      {"127 characters: the whole text", "060" + a123 + ".\n", {{60, a123}}},
      {"128 characters: the text loses its last character, the rest is a line of its own",
       "061" + b124 + ".\n062ok.\n", {{61, repeat('b', 123)}, {62, "ok"}}},
      {"300 characters are three lines", long300 + "\n",
       {{70, repeat('x', 123)}, {80, repeat('y', 123)}, {90, repeat('z', 42)}}},
      {"a NUL ends what is seen of a line", std::string("010ab\0cd.\n020ef.\n", 17), {{10, "a"}, {20, "ef"}}},
      {"a lone CR is a character", "010ab\rcd.\n", {{10, "ab\rcd"}}},
      {"file order kept, out of order too", "030c.\n010a.\n020b.\n", {{30, "c"}, {10, "a"}, {20, "b"}}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    // One catalogue serves all cases, so each load also shows that the entries of the case before
    // are gone.
    EXPECT_EQ(load(c.bytes), c.expected.size());
    EXPECT_EQ(entries_of(catalogue), c.expected);
  }
}

TEST_F(Catalogue, LongLinesAndBinaryStayInsideTheBuffers) {
  std::string bytes = "010first.\n" + repeat('9', 10000) + "\n";
  // Every byte value except Ctrl-Z, which would end the file here and hide the last line.
  for (int i = 0; i < 256; ++i)
    if (i != 0x1A) bytes += static_cast<char>(i);
  bytes += "\r\r\n999last.\n";
  ASSERT_GT(load(bytes), 0);
  EXPECT_STREQ(catalogue.text(10), "first");
  // 127 characters less the three of the number field and the dropped last one leave 123.
  for (const auto& [number, text] : entries_of(catalogue)) EXPECT_LE(text.size(), 123u) << number;
  // 10000 nines are 78 pieces of 127 and one of 94: each an entry 999; the
  // binary line reads as two pieces that are no entries
  EXPECT_EQ(catalogue.count, 1 + 79 + 1);
  // Eighty entries share the number 999; the lookup gives the first, made of nines, and not
  // "last".
  EXPECT_STREQ(catalogue.text(999), repeat('9', 123).c_str());
}

TEST_F(Catalogue, LookupRules) {
  // Both lines numbered 20 become entries, hence 4. Lookup then returns the earlier one.
  ASSERT_EQ(load("010ten.\n020first twenty.\n020second twenty.\n030thirty.\n"), 4);
  EXPECT_STREQ(catalogue.text(10), "ten");
  EXPECT_STREQ(catalogue.text(20), "first twenty");
  EXPECT_STREQ(catalogue.text(30), "thirty");
  EXPECT_EQ(catalogue.text(31), nullptr);
  // 25 lies between two numbers that exist, 31 above the highest, 0 and -1 below the lowest.
  EXPECT_EQ(catalogue.text(25), nullptr);
  EXPECT_EQ(catalogue.text(0), nullptr);
  EXPECT_EQ(catalogue.text(-1), nullptr);
  // Clearing also drops the table pointer, and a lookup after it must still answer null.
  catalogue.clear();
  EXPECT_EQ(catalogue.count, 0);
  EXPECT_EQ(catalogue.entries, nullptr);
  EXPECT_EQ(catalogue.text(10), nullptr);
}

TEST_F(Catalogue, FailureTable) {
  const std::string good = "010ten.\n020twenty.\n";
  // Fields in the order of Record. The three errors differ only in code and locus.
  const Record no_memory{1, 1, -3, 6, 8}, cannot_open{1, 3, -3, 7, 8}, nothing{1, 5, -3, 6, 8};
  struct Case {
    const char* what;
    // The number of the allocation that fails, counted from 1 within one load.
    int fail_allocation;   // 0: none
    const char* file;      // null: missing
    Record error;
    Entries after;         // what the catalogue holds afterwards
  };
  const Entries before = {{1, "old"}};
  // The old entries survive a missing file and a failure of either line-reading buffer; from the
  // table allocation on they are gone. When the second text fails, load returns 0 although entry
  // 10 stays in the table.
  const Case cases[] = {
      {"missing file keeps the old entries", 0, nullptr, cannot_open, before},
      {"number buffer", 1, good.c_str(), no_memory, before},
      {"line buffer", 2, good.c_str(), no_memory, before},
      {"table", 3, good.c_str(), no_memory, {}},
      {"first text", 4, good.c_str(), no_memory, {}},
      {"second text keeps the first entry", 5, good.c_str(), no_memory, {{10, "ten"}}},
      {"no entry line", 0, "; only a comment\n\n000 zero.\n12\n", nothing, {}},
      {"empty file", 0, "", nothing, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(load("001old.\n"), 1);
    // Cleared after the preparing load, so that the record compared below comes from the load
    // under test.
    ErrorHandler::clearError();
    std::error_code ec;
    std::filesystem::remove(host("c/CAT.DAT"), ec);
    // A null file leaves the path missing. The fixture's load helper is not used below because it
    // would write the file again.
    if (c.file) write_host("c/CAT.DAT", c.file);
    catalogue_fail_allocation(c.fail_allocation);
    EXPECT_EQ(catalogue.load("C:\\CAT.DAT"), 0);
    // Disarmed before the next round, whose first load has to succeed.
    catalogue_fail_allocation(0);
    EXPECT_EQ(record(), c.error);
    EXPECT_EQ(entries_of(catalogue), c.after);
    // The pointer is null exactly when there are no entries: a failed load leaves no empty table
    // behind.
    EXPECT_EQ(catalogue.entries == nullptr, c.after.empty());
  }
}

TEST_F(Catalogue, GlobalCatalogues) {
  // The global catalogues are set up before use and released only after the last text has been
  // read.
  init_message_catalogues();
  EXPECT_EQ(main_texts.count, 0);
  EXPECT_EQ(bootstrap_texts.line_size, 128);
  EXPECT_EQ(main_texts.id_width, 3);
  EXPECT_STREQ(main_texts.name, "");
  write_host("c/INST.DAT", "; INST.DAT\r\n001English.\r\n");
  write_host("c/INSTALL.DAT", "100OK \r\n");
  EXPECT_EQ(bootstrap_texts.load("C:\\INST.DAT"), 1);
  // The second load goes to another catalogue and must leave the texts of the first in place,
  // which the lookups below check.
  EXPECT_EQ(main_texts.load("C:\\INSTALL.DAT"), 1);
  EXPECT_STREQ(bootstrap_texts.text(1), "English");
  EXPECT_STREQ(main_texts.text(100), "OK");
  exit_message_catalogues();
}

// --- Lint -------------------------------------------------------------------

namespace {

struct LintCase {
  const char* what;
  std::string bytes;
  std::vector<int> lines;  // lines with a problem, in order (0: the file)
};

}  // namespace

TEST(CatalogueLint, Table) {
  // The last line is 3 + 123 + 1 = 127 characters, just within the limit; the blank before 20 is
  // allowed.
  const std::string fine = "; file INST.DAT\r\n; description\r\n\r\n010Ten.\r\n 20Twenty.\r\n030" +
                           repeat('t', 123) + ".\r\n";
  // Text of 124 characters makes a line of 128, one too many, and so does the comment with 2 +
  // 126.
  const LintCase cases[] = {
      {"a good file", fine, {}},
      {"no final line end is fine", "010Ten.", {}},
      {"124 characters of text", "010" + repeat('t', 124) + ".\n", {1}},
      {"a long comment is split too", "; " + repeat('c', 126) + "\n010a.\n", {1}},
      {"out of order", "010a.\n030c.\n020b.\n", {3}},
      {"duplicate", "010a.\n020b.\n020c.\n", {3}},
      {"duplicate after a gap", "010a.\n020b.\n010c.\n", {3}},
      {"number field with more than a number", "7abText.\n", {1}},
      {"NUL byte", std::string("010a\0b.\n", 8), {1}},
      {"lone CR", "010a\rb.\n", {1}},
      {"Ctrl-Z before the end", "010a.\n\x1A" "020b.\n", {0}},
      {"Ctrl-Z at the very end is fine", "010a.\r\n\x1A", {}},
      {"negative numbers ascend too", "-05a.\n010b.\n", {}},
  };
  for (const LintCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> lines;
    // One entry for each problem, so a line reported twice would fail the comparison as well.
    for (const CatalogueProblem& p : lint_catalogue(c.bytes)) lines.push_back(p.line);
    EXPECT_EQ(lines, c.lines) << format_catalogue_problems("CAT.DAT", lint_catalogue(c.bytes));
  }
}

// What the lint lets through the loader reads as written.
TEST_F(Catalogue, LintedFileLoadsAsWritten) {
  // The bare 030 has no text and passes the lint, but it gives no entry: four numbered lines load
  // as three.
  const std::string bytes = "; header\r\n010" + repeat('t', 123) + ".\r\n020Twenty.\r\n030\r\n 40Forty.\r\n";
  EXPECT_TRUE(lint_catalogue(bytes).empty());
  ASSERT_EQ(load(bytes), 3);
  EXPECT_EQ(entries_of(catalogue), (Entries{{10, repeat('t', 123)}, {20, "Twenty"}, {40, "Forty"}}));
}

TEST_F(Catalogue, LintReadsFilesThroughTheHost) {
  write_host("c/BAD.DAT", "010a.\n010b.\n");
  std::vector<CatalogueProblem> problems = lint_catalogue_file("C:\\BAD.DAT");
  ASSERT_EQ(problems.size(), 1u);
  // rfind from position 0 tests for a prefix: name, then the line of the duplicate.
  EXPECT_EQ(format_catalogue_problems("BAD.DAT", problems).rfind("BAD.DAT:2: ", 0), 0u);
  problems = lint_catalogue_file("C:\\MISSING.DAT");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 0);
}
