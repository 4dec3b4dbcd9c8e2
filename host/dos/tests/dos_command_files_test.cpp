// COPY and DEL: devices, links, wildcards, a copy onto itself.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "host/dos/dos.h"
#include "host/dos/tests/dos_command_fixture.h"

namespace fs = std::filesystem;

namespace {

// Builds small files on the host side, runs COPY and DEL by their DOS names, then reads the host
// files back to see what really changed. Failures are checked twice: by the returned code or
// message, and by the old contents still being there. Full disks and failing printers are set up
// through switches that outlive a single command, so the tests set them back once done.
TEST_F(DosCommands, CopyFilesDirectoriesAndPrinter) {
  write_host("c/SRC/A.DAT", "aaa\x1A" "tail");
  write_host("c/SRC/B.DAT", "bb");
  ASSERT_TRUE(dos_mkdir("C:\\DST"));
  std::string out;
  EXPECT_EQ(run_caught("copy C:\\SRC\\A.DAT C:\\DST\\NEW.DAT", out), 0);
  EXPECT_EQ(out, "        1 file(s) copied\n");
  // The 0x1A byte, an end-of-text mark in DOS text files, does not stop the copy: all eight bytes
  // arrive, the four after the mark included.
  EXPECT_EQ(read_host("c/DST/NEW.DAT"), "aaa\x1A" "tail");
  EXPECT_EQ(run_caught("COPY C:\\SRC\\*.DAT C:\\DST > NUL", out), 0);
  EXPECT_EQ(read_host("c/DST/B.DAT"), "bb");
  EXPECT_EQ(dos_command("copy c:\\src\\b.dat prn > nul"), 0);
  EXPECT_EQ(read_host("printer.out"), "bb");
  EXPECT_NE(dos_command("COPY C:\\SRC\\NONE.DAT C:\\DST > NUL"), 0);
}

TEST_F(DosCommands, CopyReplacesLinksAndKeepsTheOldTargetOnFailure) {
  write_host("c/SRC/A.DAT", "new program");
  write_host("scratch/RASTEPS.EXE", "built program");
  fs::create_symlink(host("scratch/RASTEPS.EXE"), host("c/UTILS/RASTEPS.EXE"));
  std::string out;
  EXPECT_EQ(run_caught("COPY C:\\SRC\\A.DAT C:\\UTILS\\RASTEPS.EXE", out), 0) << out;
  // COPY replaces the link itself. Writing through it would have overwritten the built program in
  // scratch.
  EXPECT_EQ(read_host("scratch/RASTEPS.EXE"), "built program");
  EXPECT_FALSE(fs::is_symlink(host("c/UTILS/RASTEPS.EXE")));
  EXPECT_EQ(read_host("c/UTILS/RASTEPS.EXE"), "new program");

  // A disk that fills up part way, for one file and for files joined.
  write_host("c/DST/OLD.DAT", "old contents");
  write_host("c/SRC/B.DAT", "bb");
  for (const char* line : {"COPY C:\\SRC\\A.DAT C:\\DST\\OLD.DAT", "COPY C:\\SRC\\*.DAT C:\\DST\\OLD.DAT"}) {
    // Drive 2 is C:, which now takes four more bytes, while A.DAT alone has eleven. The limit is
    // lifted with -1 right after the command.
    dos_set_full_after(2, 4);
    EXPECT_NE(run_caught(line, out), 0) << line;
    dos_set_full_after(2, -1);
    EXPECT_NE(out.find("Insufficient disk space\n"), std::string::npos) << out;
    EXPECT_EQ(read_host("c/DST/OLD.DAT"), "old contents") << line;
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(host("c/DST"))) left.push_back(e.path().filename().string());
    // OLD.DAT must be the sole entry, so a partly written file under some other name would fail
    // here too.
    EXPECT_EQ(left, std::vector<std::string>{"OLD.DAT"}) << line;
  }
}

TEST_F(DosCommands, CopyToAPrinterProgramThatFails) {
  write_host("c/SRC/A.DAT", "page");
  // A sink starting with a bar is a program fed through a pipe. Two of them read the whole page
  // and then fail, so success can only be known from how the program ended, not from the writes.
  struct { std::string sink; int code; } cases[] = {
    {"|sh -c \"cat > " + host("taken.out") + "\"", 0},
    {"|sh -c \"cat > /dev/null; exit 3\"", 1},
    {"|sh -c \"cat > /dev/null; kill -9 $$\"", 1},
    {"|" + host("no-such-printer"), 1},
  };
  for (auto& c : cases) {
    printer_set_target(c.sink);
    std::string out;
    EXPECT_EQ(run_caught("COPY C:\\SRC\\A.DAT PRN", out), c.code) << c.sink;
    EXPECT_EQ(out.find("Error writing to the printer\n") != std::string::npos, c.code != 0) << c.sink << out;
  }
  EXPECT_EQ(read_host("taken.out"), "page");
  printer_set_target(host("printer.out"));
}

TEST_F(DosCommands, CopyOntoItselfIsRefused) {
  write_host("c/SRC/A.DAT", "keep me");
  std::string out;
  struct { const char* line; } cases[] = {
    {"COPY C:\\SRC\\A.DAT C:\\SRC\\A.DAT"},
    {"COPY C:\\SRC\\A.DAT C:\\SRC"},
    {"COPY c:\\src\\a.dat C:\\SRC\\.\\A.DAT"},
    {"COPY C:\\SRC\\*.* C:\\SRC\\"},
  };
  // The source is recognised as its own target when named outright, through its directory, by
  // another spelling and through a wildcard.
  for (auto& c : cases) {
    EXPECT_NE(run_caught(c.line, out), 0) << c.line;
    EXPECT_NE(out.find("File cannot be copied onto itself\n"), std::string::npos) << out;
    EXPECT_EQ(read_host("c/SRC/A.DAT"), "keep me");
  }
  // With no target given, COPY writes to the current directory, which is made the source's own
  // directory here.
  ASSERT_TRUE(dos_chdir("C:\\SRC"));
  EXPECT_NE(run_caught("COPY A.DAT", out), 0);
  EXPECT_EQ(read_host("c/SRC/A.DAT"), "keep me");
}

TEST_F(DosCommands, DelWithWildcards) {
  write_host("c/W/ONE.TMP", "1");
  write_host("c/W/TWO.TMP", "2");
  write_host("c/W/KEEP.DAT", "k");
  write_host("c/W/long name.tmp", "invisible");
  EXPECT_EQ(dos_command("DEL C:\\W\\*.TMP > NUL"), 0);
  EXPECT_FALSE(host_exists("c/W/ONE.TMP"));
  EXPECT_FALSE(host_exists("c/W/TWO.TMP"));
  EXPECT_TRUE(host_exists("c/W/KEEP.DAT"));
  EXPECT_TRUE(host_exists("c/W/long name.tmp"));
  // The file with the long name is still there, but having no DOS name it does not match, so DEL
  // finds nothing and fails.
  EXPECT_NE(dos_command("DEL C:\\W\\*.TMP > NUL"), 0);
  ASSERT_TRUE(dos_set_attributes("C:\\W\\KEEP.DAT", DOS_ATTR_READONLY));
  EXPECT_NE(dos_command("ERASE C:\\W\\KEEP.DAT > NUL"), 0);
  EXPECT_TRUE(host_exists("c/W/KEEP.DAT"));
}

}  // namespace
