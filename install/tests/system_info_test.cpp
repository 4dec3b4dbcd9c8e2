// The system information dialog read back from the headless screen: ports,
// coprocessor, memory and the hard disk panel for several machines.
#include "install/tests/extras_fixture.h"
#include "install/install_system_info_dialog.h"

namespace {

constexpr long long BIG = 3LL << 30;   // above 2 GiB: shown clamped

struct SystemInfo : ExtrasWorld {
  void TearDown() override {
    bios_set_memory_kb(640, 0);
    ExtrasWorld::TearDown();
  }
  // Drives from `letters` answer with BIG free bytes; `dead` ones are
  // mapped to a directory that does not exist.
  void drives(const std::string& letters, const std::string& dead) {
    for (char l : letters) {
      const int d = l - 'A';
      if (d != 2) {
        std::filesystem::create_directories(host(std::string(1, l)));
        dos_map_drive(d, host(std::string(1, l)));
      }
      dos_set_free_space(d, BIG);
    }
    for (char l : dead) dos_map_drive(l - 'A', host("missing"));
  }
  Screen run() {
    record_screens();
    keys({K_ESC, K_ENTER});   // Esc leaves the dialog open
    SystemInfoDialog dialog;
    dialog.handleEvent();
    all_keys_used();
    return last_screen_with(main_text(250));
  }
};

// Rows holding `text`, from the first such row on.
int row_of(const Screen& s, const std::string& text) {
  for (size_t r = 0; r < s.size(); ++r)
    if (s[r].find(text) != std::string::npos) return static_cast<int>(r);
  return -1;
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? "" : text.substr(start);
}

// The text inside the frame whose caption is `caption`, row by row below
// its top line, and the frame's height.
struct PanelText {
  std::vector<std::string> rows;
  int height = 0;
};
PanelText panel(const Screen& s, const std::string& caption) {
  PanelText p;
  const int top = row_of(s, caption);
  if (top < 0) return p;
  const size_t left = s[top].rfind(static_cast<char>(0xDA), s[top].find(caption));
  if (left == std::string::npos) return p;
  size_t right = s[top].find(static_cast<char>(0xBF), left);
  for (int r = top + 1; r < static_cast<int>(s.size()); ++r) {
    if (static_cast<uint8_t>(s[r][left]) == 0xC0) {
      p.height = r - top + 1;
      break;
    }
    p.rows.push_back(trimmed(s[r].substr(left + 1, right - left - 1)));
  }
  return p;
}

}  // namespace

TEST_F(SystemInfo, PanelsShowTheFactsOfEachMachine) {
  const std::string c_row = "C:    2048.0 MByte     2048.0 MByte";
  auto row = [](char letter) {
    return std::string(1, letter) + ":    2048.0 MByte     2048.0 MByte";
  };
  struct Case {
    const char* name;
    const char* equipment;
    std::string answering, dead;
    std::vector<std::string> ports;
    std::vector<std::string> disks;
    int disk_height;
  } cases[] = {
      {"one serial port, C: only", "0x4221", "C", "",
       {"Serial ports    : 1", "Parallel ports  : 1", "", "[x] Numeric coprocessor"},
       {"Total            Free", c_row},
       4},
      {"four serial ports, two parallel", "0x8821", "C", "",
       {"Serial ports    : 4", "Parallel ports  : 2", "", "[x] Numeric coprocessor"},
       {"Total            Free", c_row},
       4},
      {"C: and E: list C: only", "0x4221", "CE", "",
       {"Serial ports    : 1", "Parallel ports  : 1", "", "[x] Numeric coprocessor"},
       {"Total            Free", c_row},
       4},
      {"seven drives", "0x4221", "CDEFGHIJ", "",
       {"Serial ports    : 1", "Parallel ports  : 1", "", "[x] Numeric coprocessor"},
       {"Total            Free", row('C'), row('D'), row('E'), row('F'), row('G'), row('H'), row('I')},
       10},
      {"C: without a size", "0x4221", "", "C",
       {"Serial ports    : 1", "Parallel ports  : 1", "", "[x] Numeric coprocessor"},
       {"Total            Free"},
       3},
  };
  bios_set_memory_kb(512, 3072);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int d = 3; d < 26; ++d) dos_unmap_drive(d);
    dos_map_drive(2, host("c"));
    drives(c.answering, c.dead);
    setenv("ZB_EQUIPMENT", c.equipment, 1);
    Screen s = run();
    ASSERT_FALSE(s.empty());
    PanelText ports = panel(s, main_text(256));
    EXPECT_EQ(ports.rows, c.ports);
    EXPECT_EQ(ports.height, 6);
    PanelText memory = panel(s, main_text(260));
    EXPECT_EQ(memory.rows, (std::vector<std::string>{"Conventional :        512 kByte", "Expanded   : -",
                                                     "Extended   :       3072 kByte"}));
    PanelText disks = panel(s, main_text(264));
    EXPECT_EQ(disks.rows, c.disks);
    EXPECT_EQ(disks.height, c.disk_height);
  }
  dos_map_drive(2, host("c"));
}

// An eighth answering drive is never asked for, and the collected figures
// stop at the first drive without a size.
TEST_F(SystemInfo, CollectsUpToTheFirstDriveWithoutASize) {
  drives("CD", "");
  SystemInfoDialog dialog;
  dialog.collectDisks();
  EXPECT_EQ(dialog.drive_total[0], 2147450880);
  EXPECT_EQ(dialog.drive_total[1], 2147450880);
  EXPECT_EQ(dialog.drive_total[2], 0);
  EXPECT_EQ(dialog.disk_frame.height, 5);
}

// The dialog leaves the screen as it found it, but for the help line its
// caller writes anew.
TEST_F(SystemInfo, ScreenIsRestored) {
  drives("C", "");
  auto above_status = [] {
    Screen s = screen_now();
    s.pop_back();
    return s;
  };
  const Screen before = above_status();
  keys({K_ENTER});
  {
    SystemInfoDialog dialog;
    EXPECT_EQ(above_status(), before);
    dialog.handleEvent();
  }
  all_keys_used();
  EXPECT_EQ(above_status(), before);
}
