// The memory report with stand-ins for the outside memory tools on the
// DOS search path and in UTILS, run through our command processor.
#include "install/tests/extras_fixture.h"
#include "install/install_memory_report.h"

namespace {

struct Memory : ExtrasWorld {
  void SetUp() override {
    ExtrasWorld::SetUp();
    std::ifstream in(std::string(INSTALL_SOURCE_DIR) + "/dist/UTILS/EMMINFO.BAT", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    write_host("c/ZB/UTILS/EMMINFO.BAT", s.str());
    std::filesystem::create_directories(host("c/TOOLS"));
    std::filesystem::create_directories(host("c/MORE"));
    dos_setenv("PATH", "C:\\TOOLS;C:\\MORE");
    setenv("ZB_BIN", (std::string(BUILD_DIR) + "/bin").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ZB_BIN");
    ExtrasWorld::TearDown();
  }
  // A batch stand-in: it logs its name and echoes its report line.
  void batch(const std::string& rel, const std::string& output) {
    const std::string name = std::filesystem::path(rel).filename().string();
    write_host(rel, "@ECHO OFF\r\nECHO " + name + " >> C:\\STANDIN.LOG\r\nECHO " + output + "\r\n");
  }
  std::string report() const { return read_host("c/ZB/UTILS/MEMINFO.TMP"); }
  bool report_left() const { return host_exists("c/ZB/UTILS/MEMINFO.TMP"); }
};

const std::string REPORT = "C:\\ZB\\UTILS\\MEMINFO.TMP";

}  // namespace

// Each tool that fails hands on to the next, in the order MFT (through
// EMMINFO.BAT), MEM /C, MAPMEM on the path, MAPMEM in UTILS; the report is
// the output of the one that succeeded, through the redirection.
TEST_F(Memory, ToolsAreTriedInOrderUntilOneSucceeds) {
  struct Case {
    const char* name;
    int mft, mem, path_mapmem, own_mapmem;   // exit codes; -1: not there
    std::string log;
    std::string report;                       // "" for no report
  } cases[] = {
      {"MFT first", 0, 0, 0, 0, "MFT.EXE \n", "mft"},
      {"MFT fails", 1, 0, 0, 0, "MFT.EXE \nMEM.EXE /C\n", "mem"},
      {"MEM fails", 1, 3, 0, 0, "MFT.EXE \nMEM.EXE /C\nMAPMEM.BAT\r\n", "path mapmem\r\n"},
      {"all but UTILS fail", 1, 1, 1, 0, "MFT.EXE \nMEM.EXE /C\nMAPMEM.BAT\r\nMAPMEM.COM \n", "own"},
      {"all fail", 2, 2, 2, 2, "MFT.EXE \nMEM.EXE /C\nMAPMEM.BAT\r\nMAPMEM.COM \n", ""},
      {"only MAPMEM in UTILS", -1, -1, -1, 0, "MAPMEM.COM \n", "own"},
      {"nothing", -1, -1, -1, -1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* f : {"c/TOOLS/MFT.EXE", "c/MORE/MEM.EXE", "c/MORE/MAPMEM", "c/MORE/MAPMEM.BAT",
                          "c/ZB/UTILS/MAPMEM.COM", "c/STANDIN.LOG"})
      std::filesystem::remove(host(f));
    if (c.mft >= 0) standin("c/TOOLS/MFT.EXE", "mft", c.mft);
    if (c.mem >= 0) standin("c/MORE/MEM.EXE", "mem", c.mem);
    if (c.path_mapmem >= 0) {
      // COMMAND.COM runs MAPMEM.BAT for the name MAPMEM; a batch file's
      // result is that of its last command, so a failing one ends in one
      write_host("c/MORE/MAPMEM", "found by its exact name");
      write_host("c/MORE/MAPMEM.BAT", "@ECHO OFF\r\nECHO MAPMEM.BAT >> C:\\STANDIN.LOG\r\nECHO path mapmem\r\n" +
                                          std::string(c.path_mapmem ? "NOSUCH\r\n" : ""));
    }
    if (c.own_mapmem >= 0) standin("c/ZB/UTILS/MAPMEM.COM", "own", c.own_mapmem);
    const int got = MemoryReport::writeReport(REPORT);
    EXPECT_EQ(got, c.report.empty() ? 0 : 1);
    EXPECT_EQ(log(), c.log);
    if (c.report.empty()) EXPECT_FALSE(report_left());
    else EXPECT_EQ(report(), c.report);
  }
}

// A tool run that returns 0 without writing leaves no report: an old file
// from an earlier run never passes for the new one.
TEST_F(Memory, AStaleReportNeverPassesForANewOne) {
  write_host("c/ZB/UTILS/MEMINFO.TMP", "old report");
  standin("c/TOOLS/MFT.EXE", "mft", 0);
  write_host("c/ZB/UTILS/EMMINFO.BAT", "@ECHO OFF\r\nREM writes nothing\r\n");
  EXPECT_EQ(MemoryReport::writeReport(REPORT), 0);
  EXPECT_FALSE(report_left());
  // the next tool's report is its own
  write_host("c/ZB/UTILS/MEMINFO.TMP", "old report");
  standin("c/MORE/MEM.EXE", "new report", 0);
  EXPECT_EQ(MemoryReport::writeReport(REPORT), 1);
  EXPECT_EQ(report(), "new report");
}

// Under DOS 4 MEM.EXE is never run, even on the path.
TEST_F(Memory, Dos4NeverTriesMem) {
  standin("c/MORE/MEM.EXE", "mem", 0);
  standin("c/ZB/UTILS/MAPMEM.EXE", "own", 0);
  dos_set_version(DosVersion{4, 0});
  EXPECT_EQ(MemoryReport::writeReport(REPORT), 1);
  EXPECT_EQ(log(), "MAPMEM.EXE \n");
  dos_set_version(DosVersion{5, 0});
  std::filesystem::remove(host("c/STANDIN.LOG"));
  EXPECT_EQ(MemoryReport::writeReport(REPORT), 1);
  EXPECT_EQ(log(), "MEM.EXE /C\n");
}

// Only the exact names count on the path: MAPMEM.COM, MEM.COM and MFT.COM
// there are not taken.
TEST_F(Memory, OnlyExactNamesAreTakenFromThePath) {
  standin("c/TOOLS/MAPMEM.COM", "mapmem", 0);
  standin("c/TOOLS/MEM.COM", "mem", 0);
  standin("c/TOOLS/MFT.COM", "mft", 0);
  EXPECT_EQ(MemoryReport::findOnSearchPath("MAPMEM"), "");
  EXPECT_EQ(MemoryReport::findOnSearchPath("MEM.EXE"), "");
  EXPECT_EQ(MemoryReport::writeReport(REPORT), 0);
  EXPECT_EQ(log(), "");
  // the current directory comes before PATH
  standin("c/ZB/UTILS/MEM.EXE", "here", 0);
  standin("c/TOOLS/MEM.EXE", "there", 0);
  ASSERT_TRUE(dos_chdir("C:\\ZB\\UTILS"));
  EXPECT_EQ(MemoryReport::findOnSearchPath("MEM.EXE"), "C:\\ZB\\UTILS\\MEM.EXE");
  ASSERT_TRUE(dos_chdir("C:\\"));
  EXPECT_EQ(MemoryReport::findOnSearchPath("MEM.EXE"), "C:\\TOOLS\\MEM.EXE");
}

// The command shows the report in the viewer, then deletes it; with no
// tool it shows notice 291 and leaves no file.
TEST_F(Memory, ReportShownThenDeletedOrTheNotice) {
  standin("c/MORE/MEM.EXE", "Conventional memory 640K", 0);
  record_screens();
  keys({K_ENTER});
  {
    MemoryReport command;
    command.handleEvent();
  }
  all_keys_used();
  Screen shown = last_screen_with("Conventional memory 640K");
  ASSERT_FALSE(shown.empty());
  EXPECT_FALSE(report_left());

  std::filesystem::remove(host("c/MORE/MEM.EXE"));
  record_screens();
  keys({K_ENTER});
  {
    MemoryReport command;
    command.handleEvent();
  }
  all_keys_used();
  EXPECT_FALSE(last_screen_with(main_text(291)).empty());
  EXPECT_TRUE(last_screen_with("Conventional memory 640K").empty());
  EXPECT_FALSE(report_left());
}
