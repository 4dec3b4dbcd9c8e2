// Process facts: environment, version, country, clock, vectors, BIOS
// facts, the printer sink and the exit path, also as a child sees them.
#include <cstdlib>
#include <ctime>
#include <filesystem>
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
