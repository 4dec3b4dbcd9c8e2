// Streams: DOS text mode against the bytes on disk, binary mode, positions.
#include <cstdio>
#include <string>

#include "dos.h"
#include "dos_fixture.h"

namespace {

using DosStreams = DosWorld;

std::string read_all(const char* path, const char* mode) {
  DosStream* s = dos_fopen(path, mode);
  if (!s) return "<open failed>";
  std::string out;
  for (int c; (c = dos_fgetc(s)) != -1;) out += static_cast<char>(c);
  dos_fclose(s);
  return out;
}

TEST_F(DosStreams, TextModeTranslatesLineEndsBothWays) {
  DosStream* s = dos_fopen("C:\\T.TXT", "w");
  ASSERT_NE(s, nullptr);
  dos_fputs("one\ntwo", s);
  dos_fprintf(s, " %d\n", 42);
  dos_fputc('\n', s);
  EXPECT_EQ(dos_fclose(s), 0);
  EXPECT_EQ(read_host("c/T.TXT"), "one\r\ntwo 42\r\n\r\n");
  EXPECT_EQ(read_all("C:\\T.TXT", "r"), "one\ntwo 42\n\n");
  EXPECT_EQ(read_all("C:\\T.TXT", "rb"), "one\r\ntwo 42\r\n\r\n");
}

TEST_F(DosStreams, ReadingTable) {
  struct { std::string disk; std::string text; } cases[] = {
    {"a\r\nb", "a\nb"},
    {"a\rb\r", "a\rb\r"},             // lone CR stays
    {"a\r\r\nb", "a\r\nb"},
    {"ab\x1A" "cd", "ab"},            // Ctrl-Z ends the file
    {"\x1A", ""},
    {std::string("a\0b", 3), std::string("a\0b", 3)},
    {"x\n", "x\n"},
  };
  for (auto& c : cases) {
    write_host("c/R.TXT", c.disk);
    EXPECT_EQ(read_all("C:\\R.TXT", "rt"), c.text);
    EXPECT_EQ(read_all("C:\\R.TXT", "rb"), c.disk);
  }
}

TEST_F(DosStreams, CrLfAcrossBufferBoundary) {
  std::string disk(4095, 'x');
  disk += "\r\nend";
  write_host("c/B.TXT", disk);
  std::string want(4095, 'x');
  want += "\nend";
  EXPECT_EQ(read_all("C:\\B.TXT", "r"), want);
}

TEST_F(DosStreams, LinesAndPositions) {
  write_host("c/L.TXT", "first\r\nsecond line\r\nlast");
  DosStream* s = dos_fopen("C:\\L.TXT", "r");
  ASSERT_NE(s, nullptr);
  char buf[8];
  ASSERT_NE(dos_fgets(buf, sizeof buf, s), nullptr);
  EXPECT_STREQ(buf, "first\n");
  EXPECT_EQ(dos_ftell(s), 7);
  std::string line;
  ASSERT_TRUE(dos_getline(s, line));
  EXPECT_EQ(line, "second line");
  long at_last = dos_ftell(s);
  ASSERT_TRUE(dos_getline(s, line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(dos_getline(s, line));
  EXPECT_TRUE(dos_feof(s));
  EXPECT_EQ(dos_fseek(s, at_last, DOS_SEEK_SET), 0);
  EXPECT_EQ(dos_fgetc(s), 'l');
  EXPECT_EQ(dos_ungetc('L', s), 'L');
  EXPECT_EQ(dos_fgetc(s), 'L');
  EXPECT_EQ(dos_fgetc(s), 'a');
  dos_fclose(s);
}

TEST_F(DosStreams, AppendAndUpdate) {
  write_host("c/A.TXT", "old\r\n\x1A");
  DosStream* s = dos_fopen("C:\\A.TXT", "a");
  ASSERT_NE(s, nullptr);
  dos_fputs("new\n", s);
  dos_fclose(s);
  EXPECT_EQ(read_host("c/A.TXT"), "old\r\nnew\r\n");
  s = dos_fopen("C:\\A.TXT", "r+b");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(dos_fgetc(s), 'o');
  dos_fseek(s, 0, DOS_SEEK_CUR);
  dos_fputc('L', s);
  dos_fseek(s, 0, DOS_SEEK_END);
  EXPECT_EQ(dos_ftell(s), 10);
  char buf[16] = {};
  dos_fseek(s, 0, DOS_SEEK_SET);
  EXPECT_EQ(dos_fread(buf, 1, sizeof buf, s), 10u);
  EXPECT_EQ(std::string(buf, 3), "oLd");
  dos_fclose(s);
  EXPECT_EQ(dos_fopen("C:\\NONE.TXT", "r"), nullptr);
  EXPECT_EQ(dos_last_error_code(), DOSERR_FILE_NOT_FOUND);
  s = dos_fopen("C:\\A.TXT", "r");
  EXPECT_EQ(dos_fputc('x', s), -1);
  EXPECT_TRUE(dos_ferror(s));
  dos_fclose(s);
}

TEST_F(DosStreams, PositionsAcrossWritesAndReads) {
  write_host("c/U.DAT", "0123456789");
  DosStream* s = dos_fopen("C:\\U.DAT", "r+b");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(dos_fgetc(s), '0');
  EXPECT_EQ(dos_fputc('X', s), 'X');
  EXPECT_EQ(dos_ftell(s), 2);
  EXPECT_EQ(dos_fgetc(s), '2');
  EXPECT_EQ(dos_ftell(s), 3);
  EXPECT_EQ(dos_fputs("YZ", s), 0);
  EXPECT_EQ(dos_fgetc(s), '5');
  EXPECT_EQ(dos_ftell(s), 6);
  dos_fclose(s);
  EXPECT_EQ(read_host("c/U.DAT"), "0X2YZ56789");
}

TEST_F(DosStreams, LongFormattedOutput) {
  std::string big(3000, 'q');
  DosStream* s = dos_fopen("C:\\BIG.TXT", "wb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(dos_fprintf(s, "<%s>", big.c_str()), 3002);
  dos_fclose(s);
  EXPECT_EQ(read_host("c/BIG.TXT"), "<" + big + ">");
}

// The C library's sscanf judges our fscanf on the same text.
TEST_F(DosStreams, ScanfAgreesWithTheCLibrary) {
  struct { const char* text; const char* format; } cases[] = {
    {"  42 -17 0x1F 077", "%d %d %x %o"},
    {"12abc 3.5e2 -0.25", "%d%s %f %f"},
    {"S 1308 LPT1: X\n", "%c %d %s"},
    {"name=value;rest", "%[^=]=%[^;];%s"},
    {"first line\n  second", "%[^\n] %[^\n]"},
    {"  7 8", "%*d %d"},
    {"123456", "%3d%2d"},
    {"abc", "%d"},
    {"", "%d"},
    {"10 20", "%d,%d"},
    {"-5 9", "%i %u"},
  };
  for (auto& c : cases) {
    write_host("c/S.TXT", c.text);
    DosStream* s = dos_fopen("C:\\S.TXT", "r");
    ASSERT_NE(s, nullptr);
    int a[4] = {}, b[4] = {};
    char sa[3][32] = {}, sb[3][32] = {};
    float fa[2] = {}, fb[2] = {};
    int ours = 0, theirs = 0;
    std::string f = c.format;
    if (f == "%d %d %x %o") {
      ours = dos_fscanf(s, c.format, &a[0], &a[1], &a[2], &a[3]);
      theirs = std::sscanf(c.text, c.format, &b[0], &b[1], &b[2], &b[3]);
    } else if (f == "%d%s %f %f") {
      ours = dos_fscanf(s, c.format, &a[0], sa[0], &fa[0], &fa[1]);
      theirs = std::sscanf(c.text, c.format, &b[0], sb[0], &fb[0], &fb[1]);
    } else if (f == "%c %d %s") {
      ours = dos_fscanf(s, c.format, sa[0], &a[0], sa[1]);
      theirs = std::sscanf(c.text, c.format, sb[0], &b[0], sb[1]);
    } else if (f == "%[^=]=%[^;];%s") {
      ours = dos_fscanf(s, c.format, sa[0], sa[1], sa[2]);
      theirs = std::sscanf(c.text, c.format, sb[0], sb[1], sb[2]);
    } else if (f == "%[^\n] %[^\n]") {
      ours = dos_fscanf(s, c.format, sa[0], sa[1]);
      theirs = std::sscanf(c.text, c.format, sb[0], sb[1]);
    } else if (f == "%*d %d" || f == "%d") {
      ours = dos_fscanf(s, c.format, &a[0]);
      theirs = std::sscanf(c.text, c.format, &b[0]);
    } else {
      ours = dos_fscanf(s, c.format, &a[0], &a[1]);
      theirs = std::sscanf(c.text, c.format, &b[0], &b[1]);
    }
    dos_fclose(s);
    EXPECT_EQ(ours, theirs) << c.text << " / " << c.format;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[i]) << c.text << " / " << c.format;
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(sa[i], sb[i]) << c.text << " / " << c.format;
    for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(fa[i], fb[i]) << c.text << " / " << c.format;
  }
}

TEST_F(DosStreams, ScanfLeavesTheRestOfTheLine) {
  write_host("c/J.DAT", "unused\r\n3D/KUBO\r\nC:\\WORK\\\r\nPART.DRW\r\n");
  DosStream* s = dos_fopen("C:\\J.DAT", "r");
  ASSERT_NE(s, nullptr);
  char line[4][80];
  for (auto& l : line) ASSERT_EQ(dos_fscanf(s, "%[^\n] ", l), 1);
  EXPECT_STREQ(line[1], "3D/KUBO");
  EXPECT_STREQ(line[3], "PART.DRW");
  EXPECT_TRUE(dos_feof(s));
  EXPECT_EQ(dos_fscanf(s, "%[^\n] ", line[0]), -1);
  dos_fclose(s);
}

}  // namespace
