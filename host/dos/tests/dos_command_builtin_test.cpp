// The command processor's internal commands that do not work on files.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "host/dos/dos.h"
#include "host/dos/tests/dos_command_fixture.h"

namespace fs = std::filesystem;

namespace {

// Sends internal commands and a child program through run_caught and checks both the returned code
// and the text left on standard output. The current drive and directory carry over from one
// command to the next, so the order of the lines within a test matters.
TEST_F(DosCommands, ChildWithOutputToNul) {
  std::string out;
  EXPECT_EQ(run_caught("C:\\UTILS\\RPJET -x 0 hello > NUL", out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(run_caught("C:\\UTILS\\RPJET -x 9 >nul", out), 9);
  EXPECT_EQ(dos_errorlevel(), 9);
  EXPECT_EQ(out, "");
}

TEST_F(DosCommands, DrivesDirectoriesAndEcho) {
  ASSERT_TRUE(dos_mkdir("A:\\DISK"));
  std::string out;
  EXPECT_EQ(run_caught("A:", out), 0);
  EXPECT_EQ(dos_get_drive(), 0);
  EXPECT_EQ(run_caught("cd disk", out), 0);
  EXPECT_EQ(run_caught("cd", out), 0);
  EXPECT_EQ(out, "A:\\DISK\n");
  EXPECT_EQ(run_caught("CD..", out), 0);
  EXPECT_EQ(dos_get_cwd(0), "");
  EXPECT_NE(run_caught("cd \\nope", out), 0);
  EXPECT_EQ(out, "Invalid directory\n");
  EXPECT_NE(run_caught("Q:", out), 0);
  EXPECT_EQ(out, "Invalid drive\n");
  EXPECT_EQ(run_caught("C:", out), 0);
  EXPECT_EQ(run_caught("ECHO  spaced   text ", out), 0);
  // Only the one space after ECHO is a separator: two spaces before the text leave one in the
  // output, inner runs stay, and the trailing space is dropped.
  EXPECT_EQ(out, " spaced   text\n");
  EXPECT_EQ(run_caught("REM anything > C:\\REM.TXT", out), 0);
  EXPECT_EQ(run_caught("CLS > NUL", out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(run_caught("PAUSE < NUL > NUL", out), 0);
}

}  // namespace
