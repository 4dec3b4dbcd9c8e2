// The support file MAKOSUPP.TXT against a golden file with fixed facts and
// date, written through its command; the lock report viewer.
#include "install/tests/extras_fixture.h"
#include "install/install_lock_file_viewer.h"
#include "install/install_memory_report.h"
#include "install/install_support_file_writer.h"

namespace {

constexpr long long BIG = 3LL << 30;

struct Support : ExtrasWorld {
  void SetUp() override {
    ExtrasWorld::SetUp();
    setenv("ZB_EQUIPMENT", "0x4221", 1);
    dos_set_free_space(2, BIG);
    setenv("ZB_BIN", (std::string(BUILD_DIR) + "/bin").c_str(), 1);
    std::filesystem::create_directories(host("c/TOOLS"));
    dos_setenv("PATH", "C:\\TOOLS");
  }
  void TearDown() override {
    unsetenv("ZB_BIN");
    dos_set_full_after(0, -1);
    ExtrasWorld::TearDown();
  }
  void expect_golden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(INSTALL_SOURCE_DIR) + "/tests/golden/" + name;
    if (std::getenv("ZB_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
    EXPECT_EQ(actual, golden(name)) << name;
  }
  // The command run with `entry` typed into the directory field.
  void run(const std::string& entry) {
    record_screens();
    for (char ch : entry) console_script_key(static_cast<uint8_t>(ch));
    keys({K_ENTER, K_ENTER});   // the field, OK
    console_script_pause(20);         // the notice is shown while it waits
    keys({K_ENTER});
    {
      SupportFileWriter command;
      command.handleEvent();
    }
    all_keys_used();
  }
  static bool shown(const std::string& text) { return !last_screen_with(text).empty(); }
  void zb_cfg(const std::string& text) {
    auto path = dos_host_path(the_config.filePath(), true);
    ASSERT_TRUE(path);
    std::ofstream(*path, std::ios::binary) << text;
  }
};

}  // namespace

// Every section: a directory given with its final "\", ZB.CFG, AUTOEXEC.BAT
// (CONFIG.SYS is missing and left out) and the memory report of MEM.
TEST_F(Support, WholeFileIntoADiskettesRoot) {
  zb_cfg("; file          : ZB.CFG\r\n[MENU]\r\npath=C:\\ZB\r\n");
  write_host("c/AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS;C:\\ZB\r\n" + std::string(100, 'x') + "\r\n");
  standin("c/TOOLS/MEM.EXE", "Memory Type   Total\\r\\nConventional  640K\\r\\n", 0);
  run("A:\\");
  EXPECT_TRUE(shown(std::string(main_text(393)) + "A:\\MAKOSUPP.TXT"));
  expect_golden("MAKOSUPP.TXT", read_host("a/MAKOSUPP.TXT"));
  EXPECT_FALSE(host_exists("c/ZB/UTILS/MEMINFO.TMP"));
}

// With no other file the system section is still there.
TEST_F(Support, SystemSectionAlwaysPresent) {
  std::filesystem::create_directories(host("c/OUT"));
  run("C:\\OUT\\");
  expect_golden("MAKOSUPP_BARE.TXT", read_host("c/OUT/MAKOSUPP.TXT"));
}

TEST_F(Support, FilePathHasOneBackslash) {
  EXPECT_EQ(SupportFileWriter::filePath("A:\\"), "A:\\MAKOSUPP.TXT");
  EXPECT_EQ(SupportFileWriter::filePath("C:\\ZB"), "C:\\ZB\\MAKOSUPP.TXT");
  // a drive's root only where the dialog is told to take one
  EXPECT_EQ(DirectoryDialog::acceptablePath("A:\\", true), "A:\\");
  EXPECT_EQ(DirectoryDialog::acceptablePath("A:\\", false), "");
  EXPECT_EQ(DirectoryDialog::acceptablePath("A:\\ZB\\", true), "A:\\ZB");
}

// A write that fails shows notice 392, never 393, and the earlier support
// file stays as it was.
TEST_F(Support, FailedWriteKeepsTheEarlierFile) {
  write_host("a/MAKOSUPP.TXT", "earlier support file\r\n");
  dos_set_full_after(0, 200);
  run("A:\\");
  EXPECT_TRUE(shown(main_text(392)));
  EXPECT_FALSE(shown(main_text(393)));
  EXPECT_EQ(read_host("a/MAKOSUPP.TXT"), "earlier support file\r\n");
  EXPECT_EQ(names_in("a"), std::vector<std::string>{"MAKOSUPP.TXT"});
}

// The disk list has no bound of seven drives and ends at Z:; a drive
// larger than 2 GiB shows its clamped size and does not end the list.
TEST_F(Support, DiskListFromCToZ) {
  for (int d = 3; d < 26; ++d) {
    std::filesystem::create_directories(host("d" + std::to_string(d)));
    dos_map_drive(d, host("d" + std::to_string(d)));
    dos_set_free_space(d, BIG);
  }
  std::filesystem::create_directories(host("c/OUT"));
  run("C:\\OUT");
  const std::string text = read_host("c/OUT/MAKOSUPP.TXT");
  for (char letter = 'C'; letter <= 'Z'; ++letter)
    EXPECT_NE(text.find(std::string(1, letter) + ":       2048.0 MByte       2048.0 MByte\r\n"), std::string::npos)
        << letter;
  EXPECT_EQ(text.find("[:"), std::string::npos);
}

// The first LOCK*.TXT of 2D is shown ahead of one in 3D; with none, 295.
TEST_F(Support, LockReportOrder) {
  write_host("c/ZB/3D/LOCK0001.TXT", "lock of 3D");
  write_host("c/ZB/2D/LOCKB.TXT", "second lock of 2D");
  write_host("c/ZB/2D/LOCKA.TXT", "first lock of 2D");
  EXPECT_EQ(LockFileViewer::findReport(), "C:\\ZB\\2D\\LOCKA.TXT");
  record_screens();
  keys({K_ENTER});
  {
    LockFileViewer command;
    command.handleEvent();
  }
  all_keys_used();
  EXPECT_FALSE(last_screen_with("first lock of 2D").empty());
  EXPECT_FALSE(last_screen_with("C:\\ZB\\2D\\LOCKA.TXT").empty());

  std::filesystem::remove_all(host("c/ZB/2D"));
  EXPECT_EQ(LockFileViewer::findReport(), "C:\\ZB\\3D\\LOCK0001.TXT");
  std::filesystem::remove_all(host("c/ZB/3D"));
  EXPECT_EQ(LockFileViewer::findReport(), "");
  record_screens();
  keys({K_ENTER});
  {
    LockFileViewer command;
    command.handleEvent();
  }
  all_keys_used();
  EXPECT_FALSE(last_screen_with(main_text(295)).empty());
}

// The memory report, the lock report viewer and the support file leave
// the screen above the help line as they found it.
TEST_F(Support, ScreenIsRestored) {
  auto above_status = [] {
    Screen s = screen_now();
    s.pop_back();
    return s;
  };
  const Screen before = above_status();
  standin("c/TOOLS/MEM.EXE", "a report", 0);
  write_host("c/ZB/2D/LOCK1.TXT", "a lock");
  keys({K_ENTER});
  {
    MemoryReport report;
    EXPECT_EQ(above_status(), before);
    report.handleEvent();
  }
  EXPECT_EQ(above_status(), before) << "memory report";
  keys({K_ENTER});
  {
    LockFileViewer viewer;
    EXPECT_EQ(above_status(), before);
    viewer.handleEvent();
  }
  EXPECT_EQ(above_status(), before) << "lock report";
  run("A:\\");
  EXPECT_EQ(above_status(), before) << "support file";
  all_keys_used();
}
