// The shell's tests run on the sample menu file in C:\ZB, their start
// directory, with the directories of the suite's programs.
#pragma once
#include <cstring>
#include <filesystem>
#include <string>

#include "host/dos.h"
#include "menu/menu.h"
#include "menu/menu_dravix.h"
#include "menu_world.h"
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
    dravix_vector = DRAVIX_DEFAULT_VECTOR;
  }
  void TearDown() override {
    dos_set_critical_hook(nullptr);
    dos_unmap_drive(0);
    MenuWorld::TearDown();
  }
};
