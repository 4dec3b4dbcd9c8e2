// The distribution disk the build generated, in B: (a link to one of two
// copies, so a test can swap disks), C:\ZB as the base directory, and the
// installer's state and catalogues of a first installation.
#pragma once
#include <filesystem>
#include <string>

#include "host/console/console.h"
#include "install/install_config_file.h"
#include "install/tests/install_fixture.h"
#include "install/install_part_table.h"
#include "install/install_state.h"
#include "textui/textui.h"
#include "textui/textui_catalogue.h"


// Sets up in a fixed order: disks, configuration and state, text screen, then the catalogues read
// from B:. TearDown also puts back the selection marks, since part_table is global and tests
// change it.
struct PartsWorld : InstallDrives {
  std::string dist = std::string(BUILD_DIR) + "/dist";
  void SetUp() override {
    InstallDrives::SetUp();
    namespace fs = std::filesystem;
    // A copy, so tests may replace or move archives without touching the build's output.
    fs::copy(dist, host("disk1"), fs::copy_options::recursive);
    fs::create_directories(host("disk2"));
    fs::create_directory_symlink(host("disk1"), host("b"));
    ::setenv("ZB_BIN", LHA_BIN_DIR, 1);
    for (int& s : saved_selected) s = 0;
    for (int i = 0; i < PART_COUNT; ++i) saved_selected[i] = part_table[i].selected;
    start_as("B:\\INSTALL.EXE");
    init_the_config();
    init_the_install_state();
    the_config.setBaseDirectory("C:\\ZB");
    for (const char* d : {"c/ZB", "c/ZB/UTILS", "c/ZB/2D", "c/ZB/3D", "c/ZB/PAINT", "c/ZB/DRIVERS"})
      fs::create_directories(host(d));
    textui_init(CONSOLE_HEADLESS);
    init_message_catalogues();
    // A fatal failure here makes gtest skip the test body, but TearDown still runs.
    ASSERT_GT(bootstrap_texts.load(the_install_state.bootstrapCatalogPath()), 0);
    ASSERT_GT(main_texts.load("B:\\ENGLISH\\INSTALL.DAT"), 0);
    console_script_clear();
    speaker_reset_record();
  }
  void TearDown() override {
    for (int i = 0; i < PART_COUNT; ++i) part_table[i].selected = static_cast<uint16_t>(saved_selected[i]);
    exit_message_catalogues();
    textui_exit();
    exit_the_install_state();
    dos_set_free_space(2, -1);
    InstallDrives::TearDown();
  }
  // B: becomes the other disk.
  void insert(const std::string& disk) {
    // Removes the link, not the disk directory behind it; making the new link would fail while the
    // name exists.
    std::filesystem::remove(host("b"));
    std::filesystem::create_directory_symlink(host(disk), host("b"));
  }
  void keys(std::initializer_list<uint16_t> list) {
    for (uint16_t k : list) console_script_key(k);
  }
  // Checks both directions: no scripted key is left over, and none was asked for after the script
  // ran out.
  void expect_keys_used() {
    EXPECT_FALSE(console_script_pending());
    EXPECT_EQ(console_script_exhausted_count(), 0);
  }
  // The screen's characters, row by row.
  static std::string screen_text() {
    std::string out;
    const uint8_t* cells = the_screen.videoMemory();
    for (int r = 0; r < the_screen.rows(); ++r) {
      // A cell is two bytes, the character first: at 80 columns, row 1, column 3 is byte 166. With
      // its newline a row takes 81 characters in the result.
      for (int c = 0; c < the_screen.columns(); ++c) out += static_cast<char>(cells[(r * the_screen.columns() + c) * 2]);
      out += '\n';
    }
    return out;
  }
  int saved_selected[PART_COUNT];
};
