// Temporary drives for the installer's tests, with the program's own path
// and the date set as a test needs them.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "host/testing/tmux_session.h"
#include "textui/tests/temp_drives.h"

using tmux_driver::output_of;

inline bool only_names(const std::vector<std::string>& names, std::vector<std::string> expected) {
  std::sort(expected.begin(), expected.end());
  return names == expected;
}

struct InstallDrives : TempDrives {
  // The program path as the command processor would give it (argv[0]);
  // the drive map is set up again afterwards.
  void start_as(const std::string& program) {
    std::string argv0 = program;
    char* argv[] = {argv0.data(), nullptr};
    // the program's drive must be mapped for its name to count as a DOS name
    std::string drives = "C=" + root + "/c;A=" + root + "/a;D=" + root + "/c";
    if (std::filesystem::exists(root + "/b")) drives += ";B=" + root + "/b";
    setenv("ZB_DRIVES", drives.c_str(), 1);
    setenv("ZB_DRIVE", "C", 1);
    dos_startup(1, argv);
    unsetenv("ZB_DRIVES");
    unsetenv("ZB_DRIVE");
    dos_unmap_drive(3);
    std::string upper = program;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_EQ(dos_program_path(), upper);
  }
  void SetUp() override {
    TempDrives::SetUp();
    for (int v = 0; v < 256; ++v) dos_set_vector(static_cast<uint8_t>(v), nullptr);
    dos_fix_clock(1798372800);  // a fixed clock; the date itself is set below
    set_date(2026, 12, 27);
  }
  void TearDown() override {
    dos_fix_clock(0);
    TempDrives::TearDown();
  }
  static void set_date(int year, int month, int day) {
    ASSERT_TRUE(dos_set_date(DosDate{static_cast<uint16_t>(year), static_cast<uint8_t>(month),
                                     static_cast<uint8_t>(day), 0}));
  }
  std::string golden(const std::string& name) const {
    std::ifstream in(std::string(INSTALL_SOURCE_DIR) + "/tests/golden/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};
