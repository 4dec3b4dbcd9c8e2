// The shell's tests run on the sample menu file in C:\ZB, their start
// directory, with the directories of the suite's programs.
#pragma once
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/dos/dos.h"
#include "menu/menu.h"
#include "menu/menu_dravix.h"
#include "menu/tests/menu_world.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"

struct ShellWorld : MenuWorld {
  std::string zb;       // host directory of C:\ZB
  std::string sample;   // the menu file as it shipped
  void SetUp() override {
    namespace fs = std::filesystem;
    MenuWorld::SetUp();
    zb = root + "/ZB";
    for (const char* d : {"2D", "3D", "PAINT", "UTILS"}) fs::create_directories(zb + "/" + d);
    fs::copy_file(fs::path(SAMPLE_DIR) / "zb_menu.dat", zb + "/zb_menu.dat");
    sample = test_read_file(zb + "/zb_menu.dat");
    ASSERT_TRUE(dos_chdir("C:\\ZB"));
    menu_init_screen();
    ASSERT_TRUE(menu_load_file("zb_menu.dat"));
    std::strcpy(shell_menu_file, "zb_menu.dat");
    shell_skip_save = 1;
    note_start_directory();
    menu_dravix::dravix_vector = DRAVIX_DEFAULT_VECTOR;
  }
  // The file-list rows hold these names, selected.
  static void select_files(const std::vector<std::string>& names) {
    for (size_t k = 0; k < names.size(); ++k) {
      menu_set_string(static_cast<int16_t>(79 + k), names[k].c_str());
      menu_buttons[menu_find_button(static_cast<int16_t>(59 + k))].flags |= BTN_SELECTED;
    }
  }
  // Runs command N as the main loop does.
  static void launch(int16_t n) {
    char arguments[SHELL_ARGUMENTS_SIZE];
    std::snprintf(arguments, sizeof arguments, "%s", menu_string(static_cast<int16_t>(n + 2)));
    build_options(n, arguments);
    menu_command = n;
    launch_program(menu_string(n), menu_string(static_cast<int16_t>(n + 1)), arguments);
  }
  std::string temp_bat() const { return test_read_file(zb + "/temp.bat"); }
  void TearDown() override {
    dos_set_critical_hook(nullptr);
    dos_unmap_drive(0);
    MenuWorld::TearDown();
  }
};
