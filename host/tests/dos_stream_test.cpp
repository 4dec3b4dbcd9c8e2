// Streams: DOS text mode against the bytes on disk, binary mode, positions.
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

TEST_F(DosStreams, LongFormattedOutput) {
  std::string big(3000, 'q');
  DosStream* s = dos_fopen("C:\\BIG.TXT", "wb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(dos_fprintf(s, "<%s>", big.c_str()), 3002);
  dos_fclose(s);
  EXPECT_EQ(read_host("c/BIG.TXT"), "<" + big + ">");
}

}  // namespace
