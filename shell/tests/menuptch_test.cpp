// MENUPTCH run as a program in a directory of its own, as the batch files
// run it; the result is read back with the menu library.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/dos/dos.h"
#include "menu/menu.h"
#include "menu/tests/menu_world.h"

namespace fs = std::filesystem;

namespace {

// Checks the program from outside: each test writes a zb_menu.dat, runs the binary through the
// system shell and compares the exit code, the output and the files left behind. The fixture gives
// every test a fresh directory and removes it afterwards. Expected texts go through crlf because
// the files are compared byte for byte.
std::string read_file(const fs::path& p) { return test_read_file(p.string()); }
std::string crlf(const std::string& text) { return test_crlf(text); }

struct Menuptch : ::testing::Test {
  std::string dir;
  std::string output;
  void SetUp() override {
    char pattern[] = "/tmp/menuptch_test_XXXXXX";
    // mkdtemp writes the chosen name into the pattern itself, so the array must be writable.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error code form does not throw, so a failed removal does not upset the test run.
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& text) {
    // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
    // statement, so the file is complete before the program runs.
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
  }
  std::string file(const std::string& name) { return read_file(dir + "/" + name); }
  // Runs the program with the arguments (already quoted for the shell).
  int run(const std::string& args) {
    // The change of directory happens in the child shell, so the test process stays where it is.
    // ZB_DRIVES gives the program this directory as its drive C.
    std::string command = "cd " + dir + " && ZB_DRIVES=C=" + dir + " " + MENUPTCH_BIN + " " + args +
                          " > " + dir + "/.out 2>&1";
    int status = std::system(command.c_str());
    output = read_file(dir + "/.out");
    // Removed at once, so that only files of the program and the test remain.
    fs::remove(dir + "/.out");
    // A program that did not exit normally gives -1, which no test expecting 0 accepts.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Number 1308 occurs twice to show that both lines are replaced; 1307, 308 and the lines of other
// kinds must come through unchanged.
const char* const MENU =
    "; options\n"
    "S 1307 keep^!!\n"
    "S 1308 LPT2: old^!!!!!!\n"
    "B   12 \n"
    "S 1308 again\n"
    "S  308 short\n";

TEST_F(Menuptch, ReplacesEveryLineOfTheNumber) {
  write("zb_menu.dat", crlf(MENU));
  EXPECT_EQ(run("1308 LPT1 X"), 0);
  EXPECT_EQ(output, "");
  EXPECT_EQ(file("zb_menu.dat"), crlf("; options\nS 1307 keep^!!\nS 1308 LPT1: X\nB   12 \n"
                                      "S 1308 LPT1: X\nS  308 short\n"));
  EXPECT_EQ(file("zb_menu.bac"), crlf(MENU));
  EXPECT_FALSE(fs::exists(dir + "/132432xx"));
  // ZB_MENU's reader: the new text, its slot now its own length
  dos_map_drive(2, dir);
  // Drive numbers start at 0 for A, so 2 is the C: used below.
  dos_set_drive(2);
  dos_chdir("C:\\");
  ASSERT_TRUE(menu_load_file("zb_menu.dat"));
  EXPECT_STREQ(menu_string(1308), "LPT1: X");
  // "LPT1: X" has 7 characters; the padding that followed the old text is gone.
  EXPECT_EQ(menu_string_slot(1308), 7);
  EXPECT_STREQ(menu_string(1307), "keep");
  dos_unmap_drive(2);
}

TEST_F(Menuptch, NumberAndWordAreCutAndTheLineToEighty) {
  write("zb_menu.dat", crlf("S 1308 x\nS   30 y\n"));
  EXPECT_EQ(run("308 NEW"), 0);                 // three digits never match the 4-wide field
  EXPECT_EQ(file("zb_menu.dat"), crlf("S 1308 x\nS   30 y\n"));
  std::string long_arg(100, 'z');
  // "LPT1234" is cut to four characters and gets its colon. The start "S 1308 LPT1: " takes 13
  // characters, so 67 of the 100 letters fit into 80.
  EXPECT_EQ(run("1308 LPT1234 " + long_arg), 0);
  std::string expected = "S 1308 LPT1: " + long_arg;
  expected.resize(80);
  EXPECT_EQ(file("zb_menu.dat"), crlf(expected + "\nS   30 y\n"));
}

TEST_F(Menuptch, LongLinesAreCopiedCutTo200) {
  std::string comment = ";" + std::string(260, 'c');
  write("zb_menu.dat", crlf(comment + "\nS 1308 x\n"));
  EXPECT_EQ(run("1308 A"), 0);
  // The comment has 261 characters and keeps the first 200; the rest is dropped and does not
  // become a line of its own. Without a third argument the record ends right after the colon.
  EXPECT_EQ(file("zb_menu.dat"), crlf(comment.substr(0, 200) + "\nS 1308 A:\n"));
}

TEST_F(Menuptch, ExistingBackupIsReplaced) {
  write("zb_menu.dat", crlf("S 1308 x\n"));
  write("zb_menu.bac", "older backup\r\n");
  EXPECT_EQ(run("1308 B"), 0);
  EXPECT_EQ(file("zb_menu.bac"), crlf("S 1308 x\n"));
}

TEST_F(Menuptch, NothingChangesWhenTheCopyOrTheBackupFails) {
  write("zb_menu.dat", crlf(MENU));
  // A directory with something in it stands where the backup should go, so it cannot simply be
  // deleted or replaced like a file.
  fs::create_directories(dir + "/zb_menu.bac/in_the_way");
  EXPECT_NE(run("1308 LPT1"), 0);               // the backup cannot be made
  EXPECT_EQ(file("zb_menu.dat"), crlf(MENU));
  EXPECT_TRUE(fs::is_directory(dir + "/zb_menu.bac/in_the_way"));
  EXPECT_FALSE(fs::exists(dir + "/132432xx"));
  fs::remove_all(dir + "/zb_menu.bac");

  fs::create_directories(dir + "/132432xx/in_the_way");
  // An earlier backup is put there to show that a failure at the temporary file comes before the
  // backup is touched.
  write("zb_menu.bac", "backup\r\n");
  EXPECT_NE(run("1308 LPT1"), 0);               // the temporary file cannot be written
  EXPECT_EQ(file("zb_menu.dat"), crlf(MENU));
  EXPECT_EQ(file("zb_menu.bac"), "backup\r\n");
}

TEST_F(Menuptch, UsageAndMissingFile) {
  write("zb_menu.dat", crlf(MENU));
  EXPECT_EQ(run(""), 0);
  EXPECT_NE(output.find("usage"), std::string::npos);
  // A number without a new text changes nothing, and neither case makes a backup.
  EXPECT_EQ(run("1308"), 0);
  EXPECT_EQ(file("zb_menu.dat"), crlf(MENU));
  EXPECT_FALSE(fs::exists(dir + "/zb_menu.bac"));
  fs::remove(dir + "/zb_menu.dat");
  // A missing menu file is not an error for the exit code, and none is created.
  EXPECT_EQ(run("1308 LPT1"), 0);
  EXPECT_FALSE(fs::exists(dir + "/zb_menu.dat"));
  EXPECT_FALSE(fs::exists(dir + "/132432xx"));
}

TEST_F(Menuptch, ArgumentsCannotAddRecords) {
  write("zb_menu.dat", crlf("S 1308 x\n"));
  // The shell's printf puts a real line break into the argument. It must come out as a blank, so
  // that "B 1 603" stays text of the record and does not start a new one.
  EXPECT_EQ(run("1308 LPT1 \"$(printf 'A\\nB 1 603')\""), 0);
  EXPECT_EQ(file("zb_menu.dat"), crlf("S 1308 LPT1: A B 1 603\n"));
}

}  // namespace
