// COMMAND started as a host program from a Linux shell, with no settings:
// C: is the directory it was started in.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/dos/tests/dos_fixture.h"
#include "host/dos/dos_process.h"

namespace {

extern "C" char** environ;

// Runs argv in `dir` with the ZB_ settings removed and `input` on its
// standard input; stdout and exit code.
int run(const std::vector<std::string>& args, const std::string& dir, std::string& out,
        const std::string& input = "") {
  int fds[2], in[2];
  if (::pipe(fds) != 0 || ::pipe(in) != 0) return -1;
  // Small inputs fit the pipe: written before the child runs.
  if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return -1;
  ::close(in[1]);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(in[0], 0);
    ::close(fds[0]);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::vector<std::string> env_s;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("ZB_", 0) != 0) env_s.push_back(*e);
    std::vector<char*> env, argv;
    for (auto& e : env_s) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> a = args;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    ::execve(argv[0], argv.data(), env.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  ::close(in[0]);
  out.clear();
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using DosCommandProgram = DosWorld;

TEST_F(DosCommandProgram, RunsBatchFilesFromTheLinuxShell) {
  write_host("c/T.BAT", "@ECHO OFF\r\nECHO args %1 [%2]\r\nIF %2==\"two words\" ECHO one word\r\nCOPY A.TXT B.TXT > NUL\r\nTYPE b.txt\r\nDEL *.TXT\r\n");
  write_host("c/A.TXT", "copied text\r\n");
  std::string out;
  EXPECT_EQ(run({DOS_COMMAND_PATH, "/c", "T.BAT", "x;y", "two words"}, host("c"), out), 0);
  EXPECT_EQ(out, "args x;y [\"two words\"]\none word\ncopied text\n");
  EXPECT_FALSE(host_exists("c/A.TXT"));
  EXPECT_EQ(run({DOS_COMMAND_PATH, "/c", "NOSUCH"}, host("c"), out), 1);
  EXPECT_EQ(out, "Bad command or file name\n");
  EXPECT_EQ(run({DOS_COMMAND_PATH, "/c", "CD"}, host("c"), out), 0);
  EXPECT_EQ(out, "C:\\\n");
}

TEST_F(DosCommandProgram, TheLineAsOneArgumentAndDeviceNamesAsTargets) {
  std::string out;
  EXPECT_EQ(run({DOS_COMMAND_PATH, "/c", "ECHO hi > OUT.TXT"}, host("c"), out), 0) << out;
  EXPECT_EQ(read_host("c/OUT.TXT"), "hi\r\n");
  EXPECT_EQ(run({DOS_COMMAND_PATH, "/C", "copy OUT.TXT TWO.TXT > nul"}, host("c"), out), 0) << out;
  EXPECT_EQ(read_host("c/TWO.TXT"), "hi\r\n");
  write_host("c/X.TXT", "x");
  for (const char* line : {"REN X.TXT AUX.DAT", "REN X.TXT NUL.TXT", "REN X.TXT CON", "REN X.TXT lpt1",
                           "REN X.TXT PRN.X", "MD CON", "MD LPT1", "MD nul.dir", "MKDIR AUX"}) {
    EXPECT_EQ(run({DOS_COMMAND_PATH, "/c", line}, host("c"), out), 1) << line;
    EXPECT_EQ(out, "Access denied\n") << line;
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(host("c"))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"OUT.TXT", "TWO.TXT", "X.TXT"})) << line;
  }
  EXPECT_EQ(run({DOS_COMMAND_PATH, "/c", "REN X.TXT Y.TXT"}, host("c"), out), 0) << out;
  EXPECT_TRUE(host_exists("c/Y.TXT"));
}

TEST_F(DosCommandProgram, EachPromptOnItsOwnLine) {
  std::string out;
  EXPECT_EQ(run({DOS_COMMAND_PATH}, host("c"), out, "ECHO a\r\n\nCD\nEXIT\nECHO never\n"), 0);
  EXPECT_EQ(out, "C:\\>ECHO a\na\n\nC:\\>\nC:\\>CD\nC:\\\n\nC:\\>EXIT\n");
  EXPECT_EQ(run({DOS_COMMAND_PATH}, host("c"), out, "ECHO b\n"), 0);
  EXPECT_EQ(out, "C:\\>ECHO b\nb\n\nC:\\>\n");
}

}  // namespace

namespace {

// How a child that starts the DOS layer, sets `flag` or not, and raises
// SIGINT ends: its exit code, or minus the signal that ended it.
int child_after_break(bool with_flag) {
  pid_t pid = ::fork();
  if (pid == 0) {
    char name[] = "breaker";
    char* argv[] = {name, nullptr};
    dos_startup(1, argv);
    static volatile int flag = 0;
    if (with_flag) dos_set_break_flag(&flag);
    ::raise(SIGINT);
    ::_exit(flag == 1 ? 7 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(DosBreak, AProgramsFlagTakesCtrlBreakInsteadOfTheDefaultEnd) {
  EXPECT_EQ(child_after_break(true), 7);         // noted, and the program goes on
  EXPECT_EQ(child_after_break(false), -SIGINT);  // ended, as without a handler
}

// The host's handlers leave a program's own alarm alone (a hang guard that
// ends the run still ends it).
TEST(DosBreak, AProgramsOwnAlarmKeepsItsDefaultEnd) {
  pid_t pid = ::fork();
  if (pid == 0) {
    char name[] = "alarmed";
    char* argv[] = {name, nullptr};
    dos_startup(1, argv);
    ::alarm(1);
    for (;;) ::pause();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << status;
}

}  // namespace
