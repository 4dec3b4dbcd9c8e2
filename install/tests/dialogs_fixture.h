// The installer's dialogs on the headless console, with the english
// catalogue of the distribution set loaded.
#pragma once
#include "host/console/console.h"
#include "install/install_config_file.h"
#include "install/tests/install_fixture.h"
#include "install/install_state.h"
#include "textui/textui.h"
#include "textui/textui_catalogue.h"

// BIOS key words: scan code and character.
constexpr uint16_t K_ENTER = 0x1C0D, K_TAB = 0x0F09, K_ESC = 0x011B, K_SHIFT_TAB = 0x0F00;

struct DialogWorld : InstallDrives {
  void SetUp() override {
    InstallDrives::SetUp();
    std::ifstream in(std::string(INSTALL_SOURCE_DIR) + "/dist/ENGLISH/INSTALL.DAT", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    write_host("c/TEXTS.DAT", s.str());
    write_host("c/ZB/UTILS/INSTALL.EXE", "MZ stub");
    start_as("C:\\ZB\\UTILS\\INSTALL.EXE");
    init_the_config();
    init_the_install_state();
    textui_init(CONSOLE_HEADLESS);
    init_message_catalogues();
    // If the source catalogue cannot be opened, TEXTS.DAT is written empty. The count turns that
    // into a fatal failure here, so the test body does not run without its texts.
    ASSERT_GT(main_texts.load("C:\\TEXTS.DAT"), 200);
    console_script_clear();
  }
  void TearDown() override {
    exit_message_catalogues();
    textui_exit();
    exit_the_install_state();
    // The environment belongs to the process, so a value set by one test would otherwise still be
    // there for the next.
    unsetenv("ZB_EQUIPMENT");
    bios_set_single_floppy_byte(0);
    InstallDrives::TearDown();
  }
  static void keys(std::initializer_list<uint16_t> list) {
    for (uint16_t k : list) console_script_key(k);
  }
  static void type(const std::string& text) {
    // The cast keeps the high byte zero: where char is signed, '\xE4' would otherwise be passed as
    // 0xFFE4 instead of 0x00E4.
    for (char ch : text) console_script_key(static_cast<uint8_t>(ch));
  }
  // Every key used, none made up by the console.
  static void all_keys_used() {
    EXPECT_FALSE(console_script_pending());
    EXPECT_EQ(console_script_exhausted_count(), 0);
  }
  static std::string status_line() {
    // The search starts at size - 2 to step over the newline that ends the dump. For "ab\ncd\n", 6
    // characters long, it starts at 4, finds index 2 and returns "cd\n", newline included.
    std::string screen = console_dump_text();
    size_t last = screen.find_last_of('\n', screen.size() >= 2 ? screen.size() - 2 : 0);
    return last == std::string::npos ? screen : screen.substr(last + 1);
  }
};
