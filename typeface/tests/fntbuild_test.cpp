// FNTBUILD: chars.txt in, the two stroke-font files out, compared with bytes
// built here from the point formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "typeface/tests/diskette_fixture.h"
#include "typeface/fntbuild.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_stream.h"
#include "typeface/tests/typeface_world.h"

namespace fs = std::filesystem;

namespace {

// Runs the builder on C:, which is the host directory lib, with files standing in for screen and
// keyboard. A test calls build, then checks its status, the captured screen text and, through
// expect_files, the two output files.
struct FntbuildTest : TypefaceWorld {
  std::string screen;
  // The default keys are twenty line ends, enough to answer prompts that wait for ENTER. An empty
  // chars_txt leaves an existing chars.txt as it is and creates an empty one only if there is
  // none.
  int build(const std::string& chars_txt, const std::string& keys = std::string(20, '\n')) {
    if (!chars_txt.empty() || !fs::exists(lib / "chars.txt"))
      write_host_file(lib / "chars.txt", Bytes(chars_txt.begin(), chars_txt.end()));
    write_host_file(lib / "KEYS.TXT", Bytes(keys.begin(), keys.end()));
    DosStream* out = dos_fopen("C:\\SCREEN.TXT", "w");
    DosStream* in = dos_fopen("C:\\KEYS.TXT", "r");
    int status = build_stroke_font(out, in);
    // Closed before the file is read back, so that all buffered output has reached it.
    dos_fclose(out);
    dos_fclose(in);
    Bytes raw = read_host_file(lib / "SCREEN.TXT");
    screen.clear();
    // Carriage returns are dropped so that the expected texts can use plain newlines.
    for (uint8_t c : raw)
      if (c != '\r') screen.push_back(static_cast<char>(c));
    return status;
  }
  // Expected files from rows of points (code -> words).
  static std::pair<Bytes, Bytes> expected(const std::map<int, std::vector<uint16_t>>& rows) {
    Bytes data, index;
    uint16_t total = 0;
    for (int code = 0; code < 256; ++code) {
      // Each index entry is the number of words before that character, written before its own
      // words are counted. With one word for 32, three for 65 and two for 122, entries 0 to 32
      // hold 0, 33 to 65 hold 1, 66 to 122 hold 4 and the rest 6. Characters without points still
      // get an entry.
      append16(index, total);
      auto it = rows.find(code);
      if (it == rows.end()) continue;
      for (uint16_t w : it->second) append16(data, w);
      total = static_cast<uint16_t>(total + it->second.size());
    }
    return {data, index};
  }
  void expect_files(const std::map<int, std::vector<uint16_t>>& rows) {
    auto [data, index] = expected(rows);
    EXPECT_EQ(read_host_file(lib / "CFNTDATA.DBN"), data);
    EXPECT_EQ(read_host_file(lib / "CFNTINDX.DBN"), index);
  }
};

TEST_F(FntbuildTest, PointsOfTheExampleLines) {
  // A point is pen * 16384 + x * 64 + y + 8, with pen 2 for a plain point and 0 after M or B in
  // either case. So 5,7 gives 32768 + 320 + 15 = 0x814F, and M10,20 gives 640 + 28 = 0x029C. The 8
  // shifts y from -8..55 to 0..63. The code in \032 is decimal, a space.
  ASSERT_EQ(build("A 0,0 M10,20 5,7\r\n\r\n\\032 1,1\r\nz b3,-8 m255,55\r\n"), 0) << screen;
  expect_files({{65, {0x8008, 0x029C, 0x814F}},
                {32, {0x8049}},
                {'z', {3 * 64 - 8 + 8, 255 * 64 + 55 + 8}}});
  // Each line is echoed before its BUILDING message; the blank line leaves no trace.
  EXPECT_EQ(screen,
            "A 0,0 M10,20 5,7\nBUILDING: A\n\\032 1,1\nBUILDING: 32\nz b3,-8 m255,55\nBUILDING: z\n");
}

TEST_F(FntbuildTest, ACharacterWithoutPointsGetsOneDrawnPointAndTwoMessages) {
  ASSERT_EQ(build("B \n"), 0);
  // The substitute is a plain point at 0,0: 32768 + 8 = 0x8008. The status stays 0.
  expect_files({{66, {0x8008}}});
  EXPECT_EQ(screen, "B \nBUILDING: B\nCOULD NOT PARSE ASCII NUMBER 66.\nCOULD NOT PARSE ASCII NUMBER 66.\n");
}

TEST_F(FntbuildTest, NumbersPastTheFieldsWrapInSixteenBits) {
  ASSERT_EQ(build("E 100000000,1 m-3,2000000000\n"), 0) << screen;
  // Nothing is clamped: a large x spills into the pen bits. The first word comes to 49161
  // (0xC009), the second to 37704 (0x9348). The added 65536 * 64 keeps the unsigned sum from
  // dropping below zero at -3 * 64 and vanishes in the remainder.
  const uint16_t wrapped[] = {static_cast<uint16_t>((2 * 16384 + 100000000ull * 64 + 1 + 8) % 65536),
                              static_cast<uint16_t>((65536ull * 64 - 3 * 64 + 2000000000ull + 8) % 65536)};
  expect_files({{69, {wrapped[0], wrapped[1]}}});
}

TEST_F(FntbuildTest, TheLastLineOfACharacterCounts) {
  // The second line replaces the first entirely; its three points are not kept or added to.
  ASSERT_EQ(build("C 1,1 2,2 3,3\nC 4,4\n"), 0);
  expect_files({{67, {stroke_point(2, 4, 4)}}});
}

TEST_F(FntbuildTest, TooManyPointsOrABadCodeAreReportedAndSkipped) {
  std::string many = "D";
  for (int i = 0; i < 41; ++i) many += " " + std::to_string(i) + ",1";
  // Codes are read as decimal: octal 300 would be 192 and would fit. Skipped lines do not change
  // the status, and D's later line is still accepted.
  ASSERT_EQ(build(many + "\nE 9,9\n\\300 1,1\nD 2,2\n\\999 5,5\n"), 0);
  // D keeps only its later line; E is untouched by D's surplus points.
  expect_files({{68, {stroke_point(2, 2, 2)}}, {69, {stroke_point(2, 9, 9)}}});
  EXPECT_NE(screen.find("CHARACTER 68 HAS MORE THAN 40 POINTS, SKIPPED.\n"), std::string::npos);
  EXPECT_NE(screen.find("CHARACTER CODE 300 ABOVE 255, LINE SKIPPED.\n"), std::string::npos);
  EXPECT_NE(screen.find("CHARACTER CODE 999 ABOVE 255, LINE SKIPPED.\n"), std::string::npos);
  // Exactly 40 points fit.
  std::string forty = "F";
  for (int i = 0; i < 40; ++i) forty += " " + std::to_string(i) + ",0";
  ASSERT_EQ(build(forty + "\n"), 0);
  std::vector<uint16_t> words;
  for (int i = 0; i < 40; ++i) words.push_back(stroke_point(2, i, 0));
  expect_files({{70, words}});
}

// Lines of up to 255 characters are read whole; a longer one is reported
// with its number and skipped whole, its tail never read as a line.
TEST_F(FntbuildTest, LinesPastTheirLengthAreSkippedWhole) {
  // Makes a line of exactly the given length. Full points are added while at least four characters
  // stay free for the last one, whose y is padded with zeros. For 255: 31 points bring it to 249,
  // " 1," to 252, and "001" fills the rest, 32 points in all and so under the limit of 40.
  auto points_line = [](char code, size_t length) {
    std::string line(1, code);
    while (line.size() + 8 + 4 <= length) line += " 100,100";
    line += " 1,";
    return line + std::string(length - line.size() - 1, '0') + "1";
  };
  // The eol field ends the last line, H, not the long one, so the rows also cover a file whose
  // last line has no line end.
  struct Row { size_t length; const char* eol; bool kept; } rows[] = {
      {255, "\n", true}, {255, "\r\n", true}, {255, "", true}, {256, "\n", false},
      {257, "\r\n", false}, {511, "\n", false}, {600, "", false},
  };
  for (const Row& r : rows) {
    std::string line = points_line('G', r.length);
    ASSERT_EQ(line.size(), r.length);
    // The long line is the second; 'H' follows it.
    ASSERT_EQ(build("1 5,5\n" + line + "\nH 7,7" + r.eol), 0) << r.length;
    if (r.kept) {
      EXPECT_EQ(screen.find("LONGER THAN"), std::string::npos) << r.length;
      EXPECT_NE(screen.find("BUILDING: G\n"), std::string::npos) << r.length;
    } else {
      EXPECT_NE(screen.find("LINE 2 LONGER THAN 255 CHARACTERS, SKIPPED.\n"), std::string::npos)
          << r.length << "\n" << screen;
      EXPECT_EQ(screen.find("BUILDING: G"), std::string::npos) << r.length;
      // Only these two characters may appear; a tail read as a line of its own would add another
      // or change one. Here '1' is a character code, the first line's.
      expect_files({{'1', {stroke_point(2, 5, 5)}}, {'H', {stroke_point(2, 7, 7)}}});
    }
    EXPECT_NE(screen.find("BUILDING: H\n"), std::string::npos) << r.length;
  }
}

TEST_F(FntbuildTest, NoCharactersStillWritesTheWholeIndex) {
  ASSERT_EQ(build("\n\n"), 0);
  EXPECT_EQ(fs::file_size(lib / "CFNTDATA.DBN"), 0u);
  // 256 entries of two bytes, all zero because no words come before any character.
  EXPECT_EQ(read_host_file(lib / "CFNTINDX.DBN"), Bytes(512, 0));
}

TEST_F(FntbuildTest, FileErrorsGiveAMessageAndANonzeroStatus) {
  fs::remove(lib / "chars.txt");
  DosStream* out = dos_fopen("C:\\SCREEN.TXT", "w");
  // Called directly, because build would first create the missing chars.txt.
  EXPECT_EQ(build_stroke_font(out, out), 1);
  dos_fclose(out);
  Bytes raw = read_host_file(lib / "SCREEN.TXT");
  EXPECT_NE(std::string(raw.begin(), raw.end()).find("chars.txt"), std::string::npos);
  // A data file that cannot be created (a directory of that name).
  fs::create_directories(lib / "CFNTDATA.DBN");
  EXPECT_EQ(build("A 1,1\n"), 1);
  EXPECT_NE(screen.find("CFNTDATA.DBN"), std::string::npos);
}

// The names in the library directory, sorted.
std::vector<std::string> lib_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted to make two listings
  // comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// A disk that fills anywhere in either file: a file error, and the older
// pair byte for byte (or no file at all), never one new file beside an old
// one; with room for both the new pair replaces the old.
TEST_F(FntbuildTest, AFullDiskLeavesTheOldPairOrNone) {
  std::string chars;
  for (int c = 'A'; c <= 'Z'; ++c) chars += std::string(1, static_cast<char>(c)) + " 0,0 M10,20 5,7 3,3 4,4\n";
  ASSERT_EQ(build(chars), 0);
  const Bytes data = read_host_file(lib / "CFNTDATA.DBN");
  const Bytes index = read_host_file(lib / "CFNTINDX.DBN");
  // Contents that differ from the new pair, so that a partly replaced file would show.
  const Bytes old_data = {1, 2, 3, 4}, old_index(512, 7);
  static StrokeFontTable table;
  clear_font_table(table);
  DosStream* screen_out = dos_fopen("C:\\SCREEN.TXT", "w");
  DosStream* keys = dos_fopen("C:\\KEYS.TXT", "r");
  // The table is read once and reused, so each pass below exercises only the writing.
  ASSERT_EQ(read_chars_txt(table, screen_out, keys), 0);
  // 26 characters of five points make 260 data bytes, and the index has 512. The budgets are thus
  // 0, 1, 130, 260, 516 and 771: the first three run out within the data file, 260 leaves nothing
  // for the index, and the last is one byte short of both.
  const long long sizes[] = {0, 1, static_cast<long long>(data.size() / 2), static_cast<long long>(data.size()),
                             static_cast<long long>(data.size() + 256),
                             static_cast<long long>(data.size() + index.size() - 1)};
  for (bool with_old : {false, true})
    for (long long budget : sizes) {
      SCOPED_TRACE(testing::Message() << "old " << with_old << " budget " << budget);
      if (with_old) {
        write_host_file(lib / "CFNTDATA.DBN", old_data);
        write_host_file(lib / "CFNTINDX.DBN", old_index);
      } else {
        fs::remove(lib / "CFNTDATA.DBN");
        fs::remove(lib / "CFNTINDX.DBN");
      }
      const auto before = lib_names(lib);
      dos_set_full_after(2, budget);
      const int status = write_font_files(table, screen_out);
      // Drive 2 is C:. The limit is lifted straight after the call so that it covers nothing but
      // the write under test.
      dos_set_full_after(2, -1);
      EXPECT_EQ(status, 1);
      if (with_old) {
        EXPECT_EQ(read_host_file(lib / "CFNTDATA.DBN"), old_data);
        EXPECT_EQ(read_host_file(lib / "CFNTINDX.DBN"), old_index);
      } else {
        EXPECT_FALSE(fs::exists(lib / "CFNTDATA.DBN"));
        EXPECT_FALSE(fs::exists(lib / "CFNTINDX.DBN"));
      }
      // The same names as before means that no temporary file stays behind.
      EXPECT_EQ(lib_names(lib), before);
    }
  // Exactly 772 bytes are enough, one more than the last budget that failed. The old pair from the
  // final pass is still in place and gets replaced.
  dos_set_full_after(2, static_cast<long long>(data.size() + index.size()));
  EXPECT_EQ(write_font_files(table, screen_out), 0);
  dos_set_full_after(2, -1);
  EXPECT_EQ(read_host_file(lib / "CFNTDATA.DBN"), data);
  EXPECT_EQ(read_host_file(lib / "CFNTINDX.DBN"), index);
  dos_fclose(screen_out);
  dos_fclose(keys);
  const Bytes raw = read_host_file(lib / "SCREEN.TXT");
  EXPECT_NE(std::string(raw.begin(), raw.end()).find("run-time error: cannot write CFNTDATA.DBN"), std::string::npos);
}

// Names that are links out of the drive: the links are replaced by the new
// files, and the files they pointed to keep their bytes.
TEST_F(FntbuildTest, LinksOutOfTheDriveAreReplacedNotWrittenThrough) {
  const fs::path scratch = root / "scratch";
  fs::create_directories(scratch);
  const Bytes keep = {'k', 'e', 'e', 'p'};
  write_host_file(scratch / "data", keep);
  write_host_file(scratch / "index", keep);
  fs::create_symlink(scratch / "data", lib / "CFNTDATA.DBN");
  fs::create_symlink(scratch / "index", lib / "CFNTINDX.DBN");
  ASSERT_EQ(build("A 0,0 M10,20 5,7\n"), 0);
  EXPECT_EQ(read_host_file(scratch / "data"), keep);
  EXPECT_EQ(read_host_file(scratch / "index"), keep);
  // Reading the files cannot tell a link from a plain file, so the names are tested themselves;
  // is_symlink does not follow the link.
  EXPECT_FALSE(fs::is_symlink(lib / "CFNTDATA.DBN"));
  EXPECT_FALSE(fs::is_symlink(lib / "CFNTINDX.DBN"));
  expect_files({{65, {0x8008, 0x029C, 0x814F}}});
}

}  // namespace
