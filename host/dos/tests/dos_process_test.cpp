// Process facts: environment, version, country, clock, vectors, BIOS
// facts, the printer sink and the exit path, also as a child sees them.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/dos/dos.h"
#include "host/dos/tests/dos_fixture.h"
#include "host/dos/internal/dos_internal.h"

namespace fs = std::filesystem;

namespace {

struct DosProcess : DosWorld {
  void SetUp() override {
    DosWorld::SetUp();
    fs::create_directories(host("bin"));
    fs::create_symlink(DOS_CHILD_PATH, host("bin/rpjet"));
    ::setenv("ZB_BIN", host("bin").c_str(), 1);
  }
  void TearDown() override {
    for (const char* v : {"ZB_BIN", "ZB_PATH", "ZB_CLOCK", "ZB_DOS_VERSION", "ZB_COUNTRY", "LANG", "LC_ALL"})
      ::unsetenv(v);
    DosWorld::TearDown();
  }
  std::string child_says(const std::string& args) {
    dos_command("RPJET " + args + " > C:\\CHILD.OUT");
    return read_host("c/CHILD.OUT");
  }
};

TEST_F(DosProcess, EnvironmentAsDosSeesIt) {
  ::unsetenv("ZB_PATH");
  ::unsetenv("ZB_COMSPEC");
  EXPECT_EQ(dos_getenv("COMSPEC"), "C:\\COMMAND.COM");
  EXPECT_EQ(dos_getenv("PATH"), "");
  dos_setenv("PATH", "C:\\ZB;C:\\DOS");
  EXPECT_EQ(dos_getenv("path"), "C:\\ZB;C:\\DOS");
  EXPECT_NE(std::string(std::getenv("PATH")), "C:\\ZB;C:\\DOS");  // the host's PATH is kept
  dos_setenv("ENTER", "YES");
  EXPECT_EQ(dos_getenv("ENTER"), "YES");
  EXPECT_TRUE(dos_has_env("ENTER"));
  dos_setenv("ENTER", "");
  EXPECT_FALSE(dos_has_env("ENTER"));
  EXPECT_NE(child_says("").find("path=C:\\ZB;C:\\DOS\n"), std::string::npos);
}

TEST_F(DosProcess, VersionAndCountryReachChildren) {
  EXPECT_EQ(dos_version().major, 5);
  ::setenv("ZB_DOS_VERSION", "3.1", 1);
  ::setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_NE(child_says("").find("ver=3.10 country=49\n"), std::string::npos);
  ::setenv("ZB_COUNTRY", "33", 1);
  EXPECT_NE(child_says("").find("country=33\n"), std::string::npos);
  dos_set_country_code(39);
  EXPECT_EQ(dos_country_code(), 39);
  dos_set_version({3, 30});
  EXPECT_EQ(dos_version().minor, 30);
  dos_set_version({5, 0});
}

TEST_F(DosProcess, SettingTheClockMovesOnlyThisProgram) {
  dos_fix_clock(1700000000);  // 2023-11-14 local-ish
  DosDate d = dos_get_date();
  EXPECT_EQ(d.year, 2023);
  EXPECT_EQ(d.month, 11);
  ASSERT_TRUE(dos_set_date({1993, 7, 1, 0}));
  ASSERT_TRUE(dos_set_time({12, 34, 56, 0}));
  d = dos_get_date();
  DosTime t = dos_get_time();
  EXPECT_EQ(d.year, 1993);
  EXPECT_EQ(d.month, 7);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(d.weekday, 4);  // a Thursday
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.minute, 34);
  EXPECT_FALSE(dos_set_date({1993, 2, 29, 0}));
  EXPECT_FALSE(dos_set_time({24, 0, 0, 0}));
  // The host clock and a child do not see our offset.
  EXPECT_GT(std::time(nullptr), 1700000000);
  ::setenv("ZB_CLOCK", "1700000000", 1);
  EXPECT_NE(child_says("").find("date=2023-11-"), std::string::npos);
  dos_fix_clock(0);
  EXPECT_GE(dos_get_date().year, 2024);
}

TEST_F(DosProcess, VectorsAndBiosFacts) {
  for (int v = 0x7A; v <= 0x7F; ++v) EXPECT_EQ(dos_get_vector(static_cast<uint8_t>(v)), nullptr);
  int service = 0;
  dos_set_vector(0x7A, &service);
  EXPECT_EQ(dos_get_vector(0x7A), &service);
  dos_set_vector(0x7A, nullptr);
  uint16_t eq = bios_equipment_word();
  EXPECT_EQ(eq & 1, 1);                 // A: is mapped
  EXPECT_EQ((eq >> 6) & 3, 0);          // one floppy
  EXPECT_EQ((eq >> 14) & 3, 1);         // one parallel port
  EXPECT_EQ(bios_memory_kb(), 640);
  bios_set_memory_kb(512, 1024);
  EXPECT_EQ(bios_memory_kb(), 512);
  EXPECT_EQ(bios_extended_memory_kb(), 1024);
  bios_set_memory_kb(640, 0);
  EXPECT_EQ(bios_single_floppy_byte(), 0);  // the one floppy serves as A:
  bios_set_single_floppy_byte(1);
  EXPECT_EQ(bios_single_floppy_byte(), 1);
  bios_set_single_floppy_byte(0);
}

TEST_F(DosProcess, ChildInheritsDriveMapAndFlushesPrinterOnExit) {
  dos_set_drive_read_only(0, true);
  std::string out = child_says("-p printed-by-child");
  EXPECT_NE(out.find("readonly_a=1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("self=C:\\RPJET.EXE dir=C:\n"), std::string::npos) << out;
  EXPECT_EQ(read_host("printer.out"), "printed-by-child");
}

TEST_F(DosProcess, PrinterIsFlushedOnEveryExitPath) {
  struct { const char* args; const char* printed; int code; } cases[] = {
    {"-p [return]", "[return]", 0},
    {"-n -p [no-startup]", "[no-startup]", 0},
    {"-p [exit] -e 3", "[exit]", 3},
    {"-p [signal] -t", "[signal]", 255},
  };
  std::string want;
  for (auto& c : cases) {
    EXPECT_EQ(dos_command(std::string("RPJET ") + c.args + " > NUL"), c.code) << c.args;
    want += c.printed;
    EXPECT_EQ(read_host("printer.out"), want) << c.args;
  }
}

// SIGTERM while bytes wait in the printer sink and a companion is open: the
// bytes reach the printer once, the companion is gone, and the program ends
// as the signal ends it (a shell sees 143).
TEST_F(DosProcess, TerminationFlushesThePrinterOnceAndRemovesTheCompanion) {
  const auto before = fs::directory_iterator(host("c"));
  size_t entries_before = 0;
  for (const auto& e : before) entries_before += e.is_regular_file() ? 1 : 0;
  std::vector<std::string> env = dos_child_environment();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {DOS_CHILD_PATH, "-c", "C:\\NEW.DAT", "-p", "[terminated]", "-t"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execve(args[0].c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const int shell_status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  EXPECT_EQ(shell_status, 143);
  EXPECT_EQ(read_host("printer.out"), "[terminated]");
  size_t entries_after = 0;
  for (const auto& e : fs::directory_iterator(host("c"))) entries_after += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries_after, entries_before);
  EXPECT_FALSE(fs::exists(host("c/NEW.DAT")));
}

// RPJET started directly with `args`, its stdout on a pipe the test reads.
struct StartedChild {
  pid_t pid = -1;
  int out = -1;
};

StartedChild start_rpjet(const std::vector<std::string>& args) {
  StartedChild c;
  c.pid = start_dos_child(args, 1, &c.out);
  return c;
}

// The printer file read as RPJET's numbered lines: how many, or -1 when one
// is missing, repeated or cut.
long numbered_lines(const std::string& text) {
  if (text.size() % 8 != 0) return -1;
  for (size_t i = 0; i < text.size() / 8; ++i) {
    char want[32];
    std::snprintf(want, sizeof want, "%07zu\n", i);
    if (text.compare(i * 8, 8, want) != 0) return -1;
  }
  return static_cast<long>(text.size() / 8);
}

size_t host_size(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<size_t>(size);
}

bool companion_left(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("~Z", 0) == 0) return true;
  return false;
}

// SIGTERM in the middle of a stream of printer writes: what was handed
// over before the signal reaches the printer whole and once.
TEST_F(DosProcess, TerminationMidPrintSendsWhatWasHandedOverOnce) {
  StartedChild child = start_rpjet({"-c", "C:\\NEW.DAT", "-P"});
  ASSERT_GT(child.pid, 0);
  // Under way: several of the sink's buffers have reached the file.
  size_t seen = 0;
  for (int tries = 0; tries < 200000 && (seen = host_size(host("printer.out"))) < 3 * 4096; ++tries)
    ::usleep(500);
  EXPECT_GE(seen, 3u * 4096);
  ::kill(child.pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
  ::close(child.out);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  const long lines = numbered_lines(read_host("printer.out"));
  EXPECT_GE(lines * 8, static_cast<long>(seen));
  EXPECT_FALSE(companion_left(host("c")));
  EXPECT_FALSE(fs::exists(host("c/NEW.DAT")));
}

// Whether `sig` still waits to be delivered to `pid` (not yet handled).
bool signal_waits(pid_t pid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const unsigned long long mask = 1ull << (sig - 1);
  for (std::string line; std::getline(status, line);)
    if ((line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) &&
        (std::stoull(line.substr(7), nullptr, 16) & mask))
      return true;
  return false;
}

// A program that computes without calling the host: a second SIGTERM, or
// the watchdog the first one armed, ends it with the printer's bytes sent
// once and the companion removed.
TEST_F(DosProcess, TerminationOfAProgramThatNeverCallsTheHostAgain) {
  for (int deliveries : {2, 1}) {
    ::unlink(host("printer.out").c_str());
    StartedChild child = start_rpjet({"-c", "C:\\NEW.DAT", "-p", "[spun]", "-s"});
    ASSERT_GT(child.pid, 0);
    std::string said;
    char buffer[256];
    for (ssize_t got; said.find("spinning\n") == std::string::npos &&
                      (got = ::read(child.out, buffer, sizeof buffer)) > 0;)
      said.append(buffer, static_cast<size_t>(got));
    ASSERT_NE(said.find("spinning\n"), std::string::npos) << said;
    for (int i = 0; i < deliveries; ++i) {
      ::kill(child.pid, SIGTERM);
      // Two deliveries, not one merged: the first is taken before the next.
      for (int tries = 0; tries < 200000 && signal_waits(child.pid, SIGTERM); ++tries) ::usleep(200);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    ::close(child.out);
    const int shell_status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    EXPECT_EQ(shell_status, 143) << deliveries;
    EXPECT_EQ(read_host("printer.out"), "[spun]") << deliveries;
    EXPECT_FALSE(companion_left(host("c"))) << deliveries;
    EXPECT_FALSE(fs::exists(host("c/NEW.DAT"))) << deliveries;
  }
}

TEST_F(DosProcess, PrinterSinkProgramAndBiosService) {
  ::unsetenv("ZB_LPT1");
  printer_set_target("");
  EXPECT_EQ(printer_target(), (fs::current_path() / "LPT1.PRN").string());
  ::setenv("ZB_LPT1", "relative.prn", 1);
  EXPECT_EQ(printer_target(), (fs::current_path() / "relative.prn").string());
  ::unsetenv("ZB_LPT1");
  printer_set_target("|dd of=" + host("piped.out") + " status=none");
  EXPECT_EQ(bios_printer_status(0) & PRN_NOT_BUSY, PRN_NOT_BUSY);
  for (char c : std::string("ESC*")) EXPECT_EQ(bios_printer_write(0, static_cast<uint8_t>(c)) & PRN_IO_ERROR, 0);
  EXPECT_TRUE(printer_write("\x1b" "E", 2));
  printer_close();
  EXPECT_EQ(read_host("piped.out"), "ESC*\x1b" "E");
  EXPECT_NE(bios_printer_status(1) & PRN_TIMEOUT, 0);
  // A sink that cannot be opened reports an I/O error, not success.
  printer_set_target(host("no/such/dir/file"));
  EXPECT_NE(bios_printer_write(0, 'x') & PRN_IO_ERROR, 0);
  EXPECT_NE(bios_printer_status(0) & PRN_IO_ERROR, 0);
  EXPECT_FALSE(printer_write("x", 1));
}

}  // namespace
