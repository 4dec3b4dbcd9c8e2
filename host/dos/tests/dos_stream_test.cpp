// Streams: DOS text mode against the bytes on disk, binary mode, positions.
#include <algorithm>
#include <cstdio>
#include <string>

#include "host/dos/dos.h"
#include "host/dos/tests/dos_fixture.h"

namespace {

using DosStreams = DosWorld;

// Returns a fixed marker when the open fails, so a missing file shows up as a text mismatch rather
// than a crash.
std::string read_all(const char* path, const char* mode) {
  DosStream* s = dos_fopen(path, mode);
  if (!s) return "<open failed>";
  std::string out;
  // The result is held in an int because a data byte of 0xFF must stay apart from the -1 that ends
  // the file.
  for (int c; (c = dos_fgetc(s)) != -1;) out += static_cast<char>(c);
  dos_fclose(s);
  return out;
}

// The three calls write three LFs in all, and each must become CR LF on disk. Reading as "r"
// undoes that, while "rb" shows the bytes as stored.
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
  // The NUL case gives its length of 3, since a plain literal would stop at the NUL. "\x1A" and
  // "cd" are separate literals because c and d would otherwise be read as more hex digits.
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
    // Binary mode must return the same file untouched, including the Ctrl-Z and whatever follows
    // it.
    EXPECT_EQ(read_all("C:\\R.TXT", "rb"), c.disk);
  }
}

TEST_F(DosStreams, CrLfAcrossBufferBoundary) {
  // The CR lands at offset 4095 and the LF at 4096, so a 4096-byte buffer ends between them and
  // the pair can only be joined by looking into the next fill.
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
  // Positions count bytes on disk, not characters returned: "first\n" is 6 characters but 7 bytes
  // with its CR.
  EXPECT_EQ(dos_ftell(s), 7);
  std::string line;
  ASSERT_TRUE(dos_getline(s, line));
  EXPECT_EQ(line, "second line");
  // This is 20: 7 for the first line, then 11 characters and CR LF. It must be a true disk offset,
  // since the seek below returns to it.
  long at_last = dos_ftell(s);
  ASSERT_TRUE(dos_getline(s, line));
  // A last line without a line end still counts as a line; only the call after it reports the end.
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(dos_getline(s, line));
  EXPECT_TRUE(dos_feof(s));
  // Seeking must also undo the end-of-file state, or the next read would return -1.
  EXPECT_EQ(dos_fseek(s, at_last, DOS_SEEK_SET), 0);
  EXPECT_EQ(dos_fgetc(s), 'l');
  // A capital is put back in place of the 'l' that was read, which proves the pushed-back byte is
  // returned and not the file's own. The read after it goes on with 'a'.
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
  // Opening for text append drops the trailing Ctrl-Z. If it stayed, "new" would lie behind the
  // end mark and no text read would see it.
  EXPECT_EQ(read_host("c/A.TXT"), "old\r\nnew\r\n");
  s = dos_fopen("C:\\A.TXT", "r+b");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(dos_fgetc(s), 'o');
  // A seek by zero moves nothing; it is the C library's customary step between reading and writing
  // an update stream. The next test does without it.
  dos_fseek(s, 0, DOS_SEEK_CUR);
  dos_fputc('L', s);
  dos_fseek(s, 0, DOS_SEEK_END);
  // Two lines of 3 characters plus CR LF give 10 bytes; overwriting one byte does not change that.
  EXPECT_EQ(dos_ftell(s), 10);
  char buf[16] = {};
  dos_fseek(s, 0, DOS_SEEK_SET);
  EXPECT_EQ(dos_fread(buf, 1, sizeof buf, s), 10u);
  EXPECT_EQ(std::string(buf, 3), "oLd");
  dos_fclose(s);
  EXPECT_EQ(dos_fopen("C:\\NONE.TXT", "r"), nullptr);
  EXPECT_EQ(dos_last_error_code(), DOSERR_FILE_NOT_FOUND);
  s = dos_fopen("C:\\A.TXT", "r");
  // Writing to a stream opened for reading fails with -1 and also sets the error state.
  EXPECT_EQ(dos_fputc('x', s), -1);
  EXPECT_TRUE(dos_ferror(s));
  dos_fclose(s);
}

// Reads and writes alternate with no seek between them. Each must act at the logical position,
// whatever has been read ahead: read at 0, X at 1, read at 2, YZ at 3 and 4, read at 5, ending at
// 6.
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
  // The count covers all 3000 characters and the two brackets, so output cut to a smaller
  // formatting buffer would fail here.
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
    // The text goes to disk with its bare LFs. Text mode passes those unchanged, so both parsers
    // see the same characters.
    write_host("c/S.TXT", c.text);
    DosStream* s = dos_fopen("C:\\S.TXT", "r");
    ASSERT_NE(s, nullptr);
    // Both sets start zeroed, so targets that a failed or short scan never fills still compare
    // equal.
    int a[4] = {}, b[4] = {};
    char sa[3][32] = {}, sb[3][32] = {};
    float fa[2] = {}, fb[2] = {};
    int ours = 0, theirs = 0;
    std::string f = c.format;
    // Varargs must match the conversions in number and type, so the format string selects the
    // call. The final else takes the formats that store two integers, such as "%3d%2d", which
    // splits 123456 into 123 and 45.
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
    // The return values must agree too: "abc" against "%d" gives 0 for no match, while empty input
    // gives -1.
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
  // The scan set stops before the LF and the trailing space then consumes it, so the next call
  // starts on the following line. Without that space the second call would meet the LF at once and
  // store nothing.
  for (auto& l : line) ASSERT_EQ(dos_fscanf(s, "%[^\n] ", l), 1);
  EXPECT_STREQ(line[1], "3D/KUBO");
  EXPECT_STREQ(line[3], "PART.DRW");
  // After the fourth line the trailing space looks for more white space and runs into the end, so
  // the next scan returns -1 instead of 0.
  EXPECT_TRUE(dos_feof(s));
  EXPECT_EQ(dos_fscanf(s, "%[^\n] ", line[0]), -1);
  dos_fclose(s);
}

// The text-mode reading rules, stated directly: CR LF is LF, any other CR
// stays, the first Ctrl-Z ends the file.
std::string text_of(const std::string& disk) {
  std::string out;
  for (size_t i = 0; i < disk.size(); ++i) {
    if (disk[i] == '\x1A') break;
    // The bound keeps a CR that is the last byte. In "\r\r\n" the first CR is followed by another
    // CR and stays, and the second joins the LF, giving "\r\n".
    if (disk[i] == '\r' && i + 1 < disk.size() && disk[i + 1] == '\n') {
      out += '\n';
      ++i;
      continue;
    }
    out += disk[i];
  }
  return out;
}

// Reads the whole stream with fread in pieces of `piece` bytes.
std::string fread_all(const char* path, const char* mode, size_t piece) {
  DosStream* s = dos_fopen(path, mode);
  if (!s) return "<open failed>";
  std::string out, buf(piece, '\0');
  // With an item size of 1 the result is a byte count, so a short piece is still appended and only
  // zero ends the loop.
  for (size_t n; (n = dos_fread(buf.data(), 1, piece, s)) > 0;) out.append(buf, 0, n);
  dos_fclose(s);
  return out;
}

// Bytes that do not repeat with any short period and include CR, LF, Ctrl-Z.
std::string pattern(size_t n) {
  std::string out(n, '\0');
  // The fixed start value gives the same bytes on every run, and unsigned overflow simply wraps.
  unsigned v = 12345;
  for (size_t i = 0; i < n; ++i) {
    v = v * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the lowest bits of such a generator repeat after very few
    // steps.
    out[i] = static_cast<char>(v >> 16);
  }
  return out;
}

TEST_F(DosStreams, TextReadsAgreeWithTheRulesAtEveryBoundary) {
  // CR LF, lone CR, CR CR LF and CR at the very end placed across the
  // places where a read buffer of any usual size would end.
  for (size_t at : {size_t{511}, size_t{512}, size_t{1023}, size_t{4094}, size_t{4095}, size_t{4096},
                    size_t{8191}, size_t{65535}}) {
    for (const char* tail : {"\r\nmore\r\n", "\rx\r", "\r\r\nend", "\r", "\r\n", "\n\r\n"}) {
      std::string disk(at, 'a');
      // Bare LFs in the filler must pass unchanged, and they must not be counted as CR LF pairs.
      for (size_t i = 100; i < at; i += 100) disk[i] = '\n';
      disk += tail;
      write_host("c/E.TXT", disk);
      std::string want = text_of(disk);
      // The pieces range from one byte to more than the longest file, so the same text is gathered
      // by many small calls and by a single one.
      for (size_t piece : {size_t{1}, size_t{7}, size_t{4095}, size_t{4096}, size_t{100000}})
        EXPECT_EQ(fread_all("C:\\E.TXT", "r", piece), want) << at << " " << piece;
      EXPECT_EQ(read_all("C:\\E.TXT", "r"), want) << at;
      EXPECT_EQ(fread_all("C:\\E.TXT", "rb", 4096), disk) << at;
    }
  }
}

TEST_F(DosStreams, LoneCrAtTheEndOfABufferStays) {
  for (size_t at : {size_t{4095}, size_t{8191}}) {
    // The CR is the last byte of a 4096-byte block and z the first of the next. A reader holding
    // the CR back to look for an LF must still deliver it.
    std::string disk(at, 'q');
    disk += "\rz";
    write_host("c/C.TXT", disk);
    DosStream* s = dos_fopen("C:\\C.TXT", "r");
    ASSERT_NE(s, nullptr);
    std::string buf(at + 10, '\0');
    // The request is 8 bytes longer than the file, so the read meets the end and sets the
    // end-of-file state.
    EXPECT_EQ(dos_fread(buf.data(), 1, buf.size(), s), at + 2);
    EXPECT_EQ(buf.substr(at, 2), "\rz");
    EXPECT_TRUE(dos_feof(s));
    EXPECT_EQ(dos_ftell(s), static_cast<long>(at + 2));
    dos_fclose(s);
  }
}

TEST_F(DosStreams, CtrlZInTheMiddleOfALargeRead) {
  std::string disk;
  while (disk.size() < 70000) disk += "line of text\r\n";
  // A line is 14 bytes, so the loop stops at exactly 5000 lines and the mark sits at 70000.
  size_t mark = disk.size();
  disk += '\x1A';
  disk += std::string(50000, 'y') + "\r\n";
  write_host("c/Z.TXT", disk);
  DosStream* s = dos_fopen("C:\\Z.TXT", "r");
  ASSERT_NE(s, nullptr);
  std::string buf(200000, '\0');
  size_t n = dos_fread(buf.data(), 1, buf.size(), s);
  EXPECT_EQ(buf.substr(0, n), text_of(disk));
  // Each line loses its CR, so 70000 / 14 * 13 = 65000 characters arrive.
  EXPECT_EQ(n, mark / 14 * 13);
  EXPECT_TRUE(dos_feof(s));
  EXPECT_FALSE(dos_ferror(s));
  EXPECT_EQ(dos_ftell(s), static_cast<long>(mark));  // at the mark, not past it
  // The mark keeps ending the file: later reads give nothing, though 50002 bytes lie behind it.
  EXPECT_EQ(dos_fread(buf.data(), 1, 10, s), 0u);
  EXPECT_EQ(dos_fgetc(s), -1);
  // Records: only whole ones count, the bytes of a part one are taken.
  EXPECT_EQ(dos_fseek(s, 0, DOS_SEEK_SET), 0);
  // The 65000 characters make 65 records of 1000 out of the 200 asked for.
  EXPECT_EQ(dos_fread(buf.data(), 1000, 200, s), n / 1000);
  EXPECT_TRUE(dos_feof(s));
  dos_fclose(s);
  EXPECT_EQ(fread_all("C:\\Z.TXT", "rb", 65536), disk);
}

TEST_F(DosStreams, LargeBinaryReadsAndWritesAcrossBuffers) {
  std::string data = pattern(300000);
  DosStream* s = dos_fopen("C:\\P.BIN", "wb");
  ASSERT_NE(s, nullptr);
  // Sizes just below, at and above 4096 are mixed with tiny and very large ones, so writes begin
  // at uneven offsets and buffered bytes must reach the file before a large write that follows
  // them.
  size_t pieces[] = {1, 3, 4095, 4097, 100000, 5, 4096, 8192, 60000};
  size_t at = 0;
  for (size_t i = 0; at < data.size(); ++i) {
    size_t n = std::min(pieces[i % 9], data.size() - at);
    EXPECT_EQ(dos_fwrite(data.data() + at, 1, n, s), n);
    at += n;
    // The position must include bytes accepted but perhaps not yet on disk.
    EXPECT_EQ(dos_ftell(s), static_cast<long>(at));
  }
  EXPECT_EQ(dos_fclose(s), 0);
  EXPECT_EQ(read_host("c/P.BIN"), data);

  s = dos_fopen("C:\\P.BIN", "rb");
  ASSERT_NE(s, nullptr);
  std::string got, buf(200000, '\0');
  at = 0;
  for (size_t i = 0; at < data.size(); ++i) {
    // Every fourth step reads one byte, so single reads and bulk reads must share one position.
    if (i % 4 == 3) {
      int c = dos_fgetc(s);
      ASSERT_EQ(c, static_cast<unsigned char>(data[at]));
      got += static_cast<char>(c);
    } else {
      size_t n = dos_fread(buf.data(), 1, pieces[i % 9], s);
      // A piece may come up short near the end, but zero would leave the loop without progress.
      ASSERT_GT(n, 0u);
      got.append(buf, 0, n);
    }
    at = got.size();
    EXPECT_EQ(dos_ftell(s), static_cast<long>(at));
  }
  EXPECT_EQ(got, data);
  EXPECT_EQ(dos_fread(buf.data(), 1, 10, s), 0u);
  EXPECT_TRUE(dos_feof(s));
  // Back into the middle, with a byte put back before a large read.
  EXPECT_EQ(dos_fseek(s, 4000, DOS_SEEK_SET), 0);
  int c = dos_fgetc(s);
  EXPECT_EQ(dos_ungetc(c, s), c);
  // Putting the byte back moves the position from 4001 to 4000, and the large read must deliver
  // that byte first.
  EXPECT_EQ(dos_ftell(s), 4000);
  EXPECT_EQ(dos_fread(buf.data(), 1, 150000, s), 150000u);
  EXPECT_EQ(buf.substr(0, 150000), data.substr(4000, 150000));
  EXPECT_EQ(dos_ftell(s), 154000);
  EXPECT_EQ(dos_fread(buf.data(), 1, 200000, s), data.size() - 154000);
  dos_fclose(s);

  // Update: a large write in the middle, then reading on from it.
  s = dos_fopen("C:\\P.BIN", "r+b");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(dos_fread(buf.data(), 1, 10, s), 10u);
  std::string patch(20000, '#');
  // The write must land at offset 10, where the reading stopped, not where any read-ahead ended;
  // 10 + 20000 gives 20010.
  EXPECT_EQ(dos_fwrite(patch.data(), 1, patch.size(), s), patch.size());
  EXPECT_EQ(dos_ftell(s), 20010);
  EXPECT_EQ(dos_fseek(s, 0, DOS_SEEK_CUR), 0);
  EXPECT_EQ(dos_fread(buf.data(), 1, 5, s), 5u);
  EXPECT_EQ(buf.substr(0, 5), data.substr(20010, 5));
  dos_fclose(s);
  // The same change is made to the expected bytes. Its length is equal, so the size stays 300000
  // for the append below.
  data.replace(10, patch.size(), patch);
  EXPECT_EQ(read_host("c/P.BIN"), data);

  // Append: every large write lands at the end.
  s = dos_fopen("C:\\P.BIN", "ab");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(dos_fwrite("ab", 1, 2, s), 2u);
  EXPECT_EQ(dos_fwrite(patch.data(), 1, patch.size(), s), patch.size());
  EXPECT_EQ(dos_ftell(s), static_cast<long>(data.size() + 2 + patch.size()));
  dos_fclose(s);
  EXPECT_EQ(read_host("c/P.BIN"), data + "ab" + patch);
}

TEST_F(DosStreams, LargeTextWriteThenPositions) {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += (i % 7 == 0) ? "\n" : "ab\n";
  size_t lfs = 30000;
  DosStream* s = dos_fopen("C:\\W.TXT", "w+");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(dos_fputc('\n', s), '\n');
  // The count returned is of characters handed over, not of the larger number of bytes they become
  // on disk.
  EXPECT_EQ(dos_fwrite(text.data(), 1, text.size(), s), text.size());
  // The leading 1 and the trailing 1 are the first LF and its CR; the text adds its own length
  // plus one CR for each of its 30000 LFs.
  long end = static_cast<long>(1 + text.size() + lfs + 1);  // each LF is two bytes
  EXPECT_EQ(dos_ftell(s), end);
  EXPECT_EQ(dos_fwrite(text.data(), 3, 2, s), 2u);  // "\nab\nab": small, stays buffered
  std::string small = text.substr(0, 6);
  // Six characters with two LFs take 8 bytes.
  long small_bytes = static_cast<long>(small.size() + std::count(small.begin(), small.end(), '\n'));
  EXPECT_EQ(dos_ftell(s), end + small_bytes);
  // Back to a line start, read a line, overwrite from there.
  EXPECT_EQ(dos_fseek(s, 0, DOS_SEEK_SET), 0);
  std::string line;
  ASSERT_TRUE(dos_getline(s, line));
  EXPECT_EQ(line, "");
  // The first empty line comes from the single fputc, the second from the start of the text. Each
  // takes 2 bytes, and "ab" with its line end takes 4, which leads to 8.
  EXPECT_EQ(dos_ftell(s), 2);
  ASSERT_TRUE(dos_getline(s, line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(dos_ftell(s), 4);
  ASSERT_TRUE(dos_getline(s, line));
  EXPECT_EQ(line, "ab");
  EXPECT_EQ(dos_ftell(s), 8);
  EXPECT_EQ(dos_fseek(s, 0, DOS_SEEK_CUR), 0);
  EXPECT_EQ(dos_fwrite("XY\n", 1, 3, s), 3u);
  // "XY\n" becomes 4 bytes and replaces "ab" CR LF exactly, so nothing after it shifts.
  EXPECT_EQ(dos_ftell(s), 12);
  EXPECT_EQ(dos_fseek(s, 0, DOS_SEEK_SET), 0);
  std::string buf(text.size() * 3, '\0');
  size_t n = dos_fread(buf.data(), 1, buf.size(), s);
  std::string want = "\n" + text + small;
  // Disk offset 8 is index 5 here, because the three LFs before it each have a CR on disk that
  // this string leaves out.
  want.replace(5, 3, "XY\n");  // the third line
  EXPECT_EQ(buf.substr(0, n), want);
  EXPECT_EQ(dos_ftell(s), end + small_bytes);
  dos_fclose(s);
  std::string disk;
  for (char c : want) disk += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(read_host("c/W.TXT"), disk);
}

TEST_F(DosStreams, CharacterAtATimeMatchesBulk) {
  std::string data = pattern(20000);
  for (const char* mode : {"w", "wb"}) {
    DosStream* s = dos_fopen("C:\\F.DAT", mode);
    ASSERT_NE(s, nullptr);
    // A char may be negative, while the call returns the byte as 0 to 255, hence the cast.
    for (char c : data) ASSERT_EQ(dos_fputc(c, s), static_cast<unsigned char>(c));
    dos_fclose(s);
    std::string by_char = read_host("c/F.DAT");
    // Opening with "w" or "wb" empties the file, so the bulk result replaces the one already saved
    // in by_char.
    s = dos_fopen("C:\\F.DAT", mode);
    dos_fwrite(data.data(), 1, data.size(), s);
    dos_fclose(s);
    EXPECT_EQ(read_host("c/F.DAT"), by_char) << mode;
    // For "w" the index 1 is the terminating zero, so the test is valid for both modes.
    std::string rmode = mode[1] == 'b' ? "rb" : "r";
    if (rmode == "rb") {
      EXPECT_EQ(by_char, data);
    }
    // Text mode does not give the data back here: the pattern has CR and Ctrl-Z bytes of its own,
    // so the expected text is worked out from the bytes on disk.
    EXPECT_EQ(read_all("C:\\F.DAT", rmode.c_str()), rmode == "r" ? text_of(by_char) : by_char);
    EXPECT_EQ(fread_all("C:\\F.DAT", rmode.c_str(), 3000), read_all("C:\\F.DAT", rmode.c_str()));
  }
}

}  // namespace
