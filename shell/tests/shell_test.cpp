// ZB_MENU's shell on the sample menu file: command line, program buttons,
// main loop and its save rules, the critical-error handler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/console/console.h"
#include "host/dos/dos.h"
#include "menu/menu.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "shell/swap.h"
#include "shell/tests/shell_world.h"

using namespace shell;

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) { return test_read_file(p.string()); }

struct Shell : ShellWorld {
  static void key(uint16_t word) { test_key(word); }
  static void keys(const std::string& text) { test_keys(text); }
  static MenuButton& button(int id) { return menu_buttons[menu_find_button(static_cast<int16_t>(id))]; }
  static int button_with_value(int value) {
    for (int i = 0; i < menu_button_count; ++i)
      if (menu_buttons[i].value == value) return i;
    return -1;
  }
};

TEST(ShellCommandLine, OptionsAsTheyAreRead) {
  struct Case {
    std::vector<const char*> args;
    int vector;
    bool valid;
    const char* menu_file;
  } cases[] = {
      {{"zb_menu"}, 0x7A, true, ""},
      {{"zb_menu", "-I[7A]"}, 0x7A, true, ""},
      {{"zb_menu", "-i[7b]"}, 0x70, true, ""},        // lower-case digits count as 0
      {{"zb_menu", "-I[1F]"}, 0x1F, false, ""},
      {{"zb_menu", "-I"}, 0, false, ""},              // short: no reading past its end
      {{"zb_menu", "-I[7"}, 0x70, true, ""},
      {{"zb_menu", "-M"}, 0x7A, true, ""},            // no name follows: the default
      {{"zb_menu", "-M", "other.dat"}, 0x7A, true, "other.dat"},
      {{"zb_menu", "-I[7B]", "-M", "other.dat"}, 0x7B, true, "-M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "none");
    ShellOptions o = shell_parse_arguments(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(o.vector, c.vector);
    EXPECT_EQ(o.vector_valid, c.valid);
    EXPECT_STREQ(o.menu_file, c.menu_file);
  }
}

TEST_F(Shell, SampleMenuFileProvidesEveryRole) {
  console_close();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(menu_load_file("zb_menu.dat"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");   // no warning, no stray token
  for (int id : {100, 94, 109, 95, 97, 98, 99}) EXPECT_GE(menu_find_menu(static_cast<int16_t>(id)), 0) << id;
  for (int id : {18, 19, 25, 31, 32, 33, 77, 99, 300, 301, 302, 304})
    EXPECT_STRNE(menu_string(static_cast<int16_t>(id)), "str_err") << id;
  for (int code = 0; code <= 12; ++code)
    EXPECT_STRNE(menu_string(static_cast<int16_t>(400 + code)), "str_err") << code;
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(button(59 + k).label, 79 + k);
    EXPECT_EQ(button(59 + k).value, k + 1);
    EXPECT_EQ(button(23 + k).label, 79 + k);
    EXPECT_GE(menu_string_slot(static_cast<int16_t>(79 + k)), 76);
  }
  for (int id = 78; id <= 98; ++id) EXPECT_GE(menu_string_slot(static_cast<int16_t>(id)), 78);
  EXPECT_GE(menu_string_slot(50), 78);
  for (int i = 0; i < menu_button_count; ++i) {
    const MenuButton& b = menu_buttons[i];
    if ((b.action != ACT_COMMAND && b.action != ACT_COMMAND_STAY) || b.value <= 1000 || b.value >= 1300)
      continue;
    for (int s = 0; s < 3; ++s)
      EXPECT_STRNE(menu_string(static_cast<int16_t>(b.value + s)), "str_err") << b.value;
  }
  // the option buttons the launcher reads
  for (int id : {134, 136, 137, 189, 191, 192, 193, 194, 208, 209, 210, 215, 221, 225, 229, 231,
                 233, 234, 230, 251, 252, 253, 254, 256, 257, 300, 301, 303, 306, 310})
    EXPECT_NE(menu_find_button(static_cast<int16_t>(id)), 0) << id;
}

TEST_F(Shell, ProgramButtonsFollowTheInstalledPrograms) {
  std::ofstream(root + "/ZB/2D/2DMAKO.EXE") << "x";
  check_program_buttons();
  EXPECT_TRUE(menu_buttons[button_with_value(1020)].flags & BTN_ENABLED);
  EXPECT_FALSE(menu_buttons[button_with_value(1030)].flags & BTN_ENABLED);
  EXPECT_FALSE(menu_buttons[button_with_value(1090)].flags & BTN_ENABLED);
  EXPECT_TRUE(menu_buttons[button_with_value(1630)].flags & BTN_ENABLED);   // not a program
  keys("3");                                   // the missing 3D program: nothing
  key(KEY_ESC);
  menu_run(100);
  EXPECT_EQ(menu_command, 0);
  keys("2");
  menu_run(100);
  EXPECT_EQ(menu_command, 1020);
}

TEST_F(Shell, PlainQuitAfterChangesLeavesTheFileAlone) {
  keys("OW1");
  key(KEY_ENTER);
  keys("2");                                   // not a hot key there: nothing
  key(KEY_ESC);
  keys("Q");
  shell_loop();
  EXPECT_STREQ(menu_string(277), "1640");
  EXPECT_EQ(read_file(root + "/ZB/zb_menu.dat"), sample);
  EXPECT_FALSE(fs::exists(root + "/ZB/zb_menu.BAC"));
}

TEST_F(Shell, SaveCommandWritesTheFileWithItsBackup) {
  keys("OW1");
  key(KEY_ENTER);
  keys("S");
  key(KEY_ESC);                                // after a stay command: the same menu again
  key(KEY_ESC);
  keys("Q");
  ASSERT_TRUE(dos_chdir("C:\\ZB\\UTILS"));    // the save goes back to the start directory
  shell_loop();
  std::string written = read_file(root + "/ZB/zb_menu.dat");
  EXPECT_NE(written.find("S  277 1640^\r\n"), std::string::npos);
  EXPECT_EQ(read_file(root + "/ZB/zb_menu.BAC"), sample);
  EXPECT_FALSE(fs::exists(root + "/ZB/UTILS/zb_menu.dat"));
}

std::string screen_at_key;
void snapshot_screen(uint16_t) {
  if (screen_at_key.empty()) screen_at_key = console_dump_text();
}

TEST_F(Shell, UtilityReturnsToTheMenuItWasChosenOn) {
  keys("UJ");
  key(KEY_ESC);      // seen by the menu shown after the utility
  keys("Q");
  // the screen as it stands when the key after the utility arrives
  console_script_pause(5);
  screen_at_key.clear();
  static int seen;
  seen = 0;
  bios_set_key_hook([](uint16_t k) {
    if (++seen == 3) snapshot_screen(k);
  });
  shell_loop();
  bios_set_key_hook(nullptr);
  EXPECT_NE(screen_at_key.find("PaintJet XL"), std::string::npos);   // menu 102 in full
  EXPECT_EQ(menu_quit, 1);
}

TEST_F(Shell, CriticalErrorRetriesAFewTimesThenFails) {
  dos_set_critical_hook(critical_error_handler);
  fs::create_directories(root + "/A");
  dos_map_drive(0, root + "/A", true);
  keys("OOOO");
  key('Z');
  EXPECT_EQ(dos_create("A:\\X.DAT"), -1);       // fails in the end, never loops
  EXPECT_STREQ(menu_string(50), "Disk is write-protected:");
  EXPECT_STREQ(menu_string(51), "A:");
  EXPECT_EQ(dos_last_error_code(), DOSERR_WRITE_PROTECT);
  // three retries and the failing fourth notice took the four OKs
  EXPECT_EQ(bios_read_key() & 0xFF, 'Z');

  // leaving the notice without OK gives up at once
  console_script_clear();
  bios_flush_keys();
  key(KEY_ESC);
  DosCriticalError e{DOSERR_DRIVE_NOT_READY, 1, false, "B:"};
  EXPECT_EQ(critical_error_handler(e), DOSCRIT_FAIL);
  EXPECT_STREQ(menu_string(50), "Drive not ready:");
  EXPECT_STREQ(menu_string(51), "B:");
  keys("O");
  EXPECT_EQ(critical_error_handler(e), DOSCRIT_FAIL);   // still in the same pass: no more retries
}

TEST_F(Shell, OpeningScreenWaitsOneSecondOrForAKey) {
  uint64_t start = clock_monotonic_ms();
  show_opening_screen("ZEMBRIK MENU", "two", "three");
  EXPECT_GE(clock_monotonic_ms() - start, 1000u);
  std::string text = console_dump_text();
  size_t row14 = 0;
  for (int r = 0; r < 10; ++r) row14 = text.find('\n', row14) + 1;
  EXPECT_EQ(text.substr(row14, 22), "          ZEMBRIK MENU");
  EXPECT_EQ(console_dump_attributes().substr(10 * 161 + 20, 2), "0F");

  key('x');
  start = clock_monotonic_ms();
  show_opening_screen("ZEMBRIK MENU", "two", "three");
  EXPECT_LT(clock_monotonic_ms() - start, 1000u);
  uint16_t left = 0;
  EXPECT_FALSE(bios_peek_key(&left));            // the key was taken and dropped
}

TEST_F(Shell, InvertFlipsOnlyRowsWithFiles) {
  menu_set_string(79, "A.DRW");
  menu_set_string(80, "|SUB");
  menu_set_string(81, "");
  toggle_file_buttons();
  EXPECT_TRUE(is_button_selected(59));
  EXPECT_FALSE(is_button_selected(60));
  EXPECT_FALSE(is_button_selected(61));
  toggle_file_buttons();
  EXPECT_FALSE(is_button_selected(59));
  EXPECT_FALSE(is_button_selected(menu_buttons[0].id));   // the first button never counts
}

TEST_F(Shell, SwapRunRunsTheChildWithItsSwapFileReserved) {
  const std::string seen = root + "/seen";
  std::ofstream(root + "/ZB/CHILD.EXE")
      << "#!/bin/sh\n[ -e '" << root << "/ZB/SWAP.T$T' ] && echo reserved > " << seen
      << "\necho \"$@\" >> " << seen << "\nexit 7\n";
  fs::permissions(root + "/ZB/CHILD.EXE", fs::perms::owner_all);
  EXPECT_EQ(swap_run("C:\\ZB\\CHILD.EXE", "one two"), 7);
  EXPECT_EQ(read_file(seen), "reserved\none two\n");
  EXPECT_FALSE(fs::exists(root + "/ZB/SWAP.T$T"));

  // a command tail longer than DOS carries is not cut short: nothing runs
  fs::remove(seen);
  EXPECT_EQ(swap_run("C:\\ZB\\CHILD.EXE", std::string(130, 'a').c_str()), -1);
  EXPECT_FALSE(fs::exists(seen));

  // no room for the swap file: message 17, nothing runs
  setenv("ZB_FREE_C", "4096", 1);
  keys("O");
  EXPECT_EQ(swap_run("C:\\ZB\\CHILD.EXE", "x"), -1);
  unsetenv("ZB_FREE_C");
  EXPECT_STREQ(menu_string(50), "Not enough room for the swap file.");
  EXPECT_FALSE(fs::exists(seen));
  EXPECT_FALSE(fs::exists(root + "/ZB/SWAP.T$T"));
}

}  // namespace
