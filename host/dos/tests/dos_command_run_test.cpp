// Child programs: found by DOS name, run in the same DOS world, the
// hooks around them, dos_exec.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "host/dos/dos.h"
#include "host/dos/tests/dos_command_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST_F(DosCommands, ChildSeesTheSameDosWorld) {
  ASSERT_TRUE(dos_mkdir("A:\\WORK"));
  ASSERT_TRUE(dos_chdir("A:\\WORK"));
  ASSERT_TRUE(dos_set_drive(0));
  write_host("a/WORK/CHILD.IN", "line one\r\n");
  ::setenv("ZB_PATH", "C:\\TOOLS;C:\\UTILS", 1);
  EXPECT_EQ(dos_command("rpjet a;b $(x) ..\\..\\etc \"two words\" -x 4 > C:\\OUT.TXT"), 4);
  std::string out = read_host("c/OUT.TXT");
  EXPECT_NE(out.find("argv0=C:\\UTILS\\RPJET.EXE\n"), std::string::npos) << out;
  EXPECT_NE(out.find("arg=a;b\narg=$(x)\narg=..\\..\\etc\narg=two words\n"), std::string::npos) << out;
  EXPECT_NE(out.find("drive=A\ncwd=WORK\n"), std::string::npos) << out;
  EXPECT_NE(out.find("path=C:\\TOOLS;C:\\UTILS\n"), std::string::npos) << out;
  EXPECT_NE(out.find("in=line one\n"), std::string::npos) << out;
  // A host executable in the DOS view runs as it is.
  EXPECT_EQ(dos_command("CHILD -x 2 > C:\\OUT2.TXT"), 2);
  EXPECT_NE(read_host("c/OUT2.TXT").find("argv0=C:\\TOOLS\\CHILD.EXE\n"), std::string::npos);
}

TEST_F(DosCommands, BadCommandOrFileName) {
  std::string out;
  struct { const char* line; } cases[] = {
    {"2DMAKO -I[7A]"}, {"a;b"}, {"$(touch pwned)"}, {"..\\..\\bin\\sh -c id"}, {"/bin/sh"},
    {"C:\\UTILS\\RPJET.TXT"}, {"`id`"},
  };
  for (auto& c : cases) {
    EXPECT_NE(run_caught(c.line, out), 0) << c.line;
    EXPECT_EQ(out, "Bad command or file name\n") << c.line;
  }
  EXPECT_NE(run_caught("NOSUCH > NUL", out), 0);
  EXPECT_EQ(out, "");
  // A DOS binary that is not one of ours cannot run.
  write_host("c/FOREIGN.EXE", "MZ");
  EXPECT_NE(run_caught("FOREIGN", out), 0);
  EXPECT_EQ(out, "Bad command or file name\n");
  EXPECT_EQ(run_caught("ECHO $(touch pwned) `id`;x", out), 0);
  EXPECT_EQ(out, "$(touch pwned) `id`;x\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

int before_calls = 0, after_calls = 0;
void count_before() { ++before_calls; }
void count_after() { ++after_calls; }

TEST_F(DosCommands, ChildHooksAndPrinterRedirection) {
  before_calls = after_calls = 0;
  dos_set_child_hooks(count_before, count_after);
  std::string out;
  EXPECT_EQ(run_caught("C:\\UTILS\\RPJET on-screen", out), 0);
  EXPECT_NE(out.find("arg=on-screen\n"), std::string::npos);
  EXPECT_EQ(before_calls, 1);
  EXPECT_EQ(after_calls, 1);
  // Work with its output redirected keeps the screen.
  EXPECT_EQ(dos_command("C:\\UTILS\\RPJET printed > PRN"), 0);
  EXPECT_NE(dos_command("DEL C:\\NONE.XXX > NUL"), 0);
  EXPECT_EQ(before_calls, 1);
  EXPECT_EQ(after_calls, 1);
  dos_set_child_hooks(nullptr, nullptr);
  EXPECT_NE(read_host("printer.out").find("arg=printed\n"), std::string::npos);
}

TEST_F(DosCommands, ExecRunsProgramsDirectly) {
  EXPECT_EQ(dos_exec("C:\\UTILS\\RPJET.EXE", {"-x", "5", ">", "NUL"}), 5);
  EXPECT_EQ(dos_exec("C:\\UTILS\\RPJET", {"-x", "6"}), 6);
  EXPECT_EQ(dos_exec("C:\\UTILS\\NONE.EXE", {}), -1);
  EXPECT_EQ(dos_last_error_code(), DOSERR_FILE_NOT_FOUND);
  // A program missing from the DOS view that is one of ours still runs.
  EXPECT_EQ(dos_exec("C:\\ELSEWHERE\\RPJET.EXE", {"-x", "8"}), 8);
}

}  // namespace
