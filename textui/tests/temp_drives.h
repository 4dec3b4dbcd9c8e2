// A temporary DOS world for the service tests: C: and A: mapped to fresh
// host directories, every other drive unmapped.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/dos/dos.h"

// Gives each test a fresh host directory and maps its subdirectories c and a as drives C: and A:.
// Tests reach the same files in two ways: through DOS paths in the code under test, and through
// the helpers here, which take host paths relative to the root, such as c/ZB/A.DAT. A fixture that
// overrides SetUp or TearDown has to call these, SetUp first and TearDown last.
struct TempDrives : ::testing::Test {
  std::string root;  // holds c/ and a/

  void SetUp() override {
    char pattern[] = "/tmp/textui_dos_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    std::filesystem::create_directories(root + "/c");
    std::filesystem::create_directories(root + "/a");
    // Mappings belong to the process, so one added by an earlier test would otherwise remain.
    for (int d = 0; d < 26; ++d) dos_unmap_drive(d);
    dos_map_drive(2, root + "/c");
    dos_map_drive(0, root + "/a");
    ASSERT_TRUE(dos_set_drive(2));
    ASSERT_TRUE(dos_chdir("C:\\"));
    dos_set_critical_hook(nullptr);
    dos_set_free_space(2, -1);
    dos_clear_error();
  }
  void TearDown() override {
    std::error_code ec;
    // Gives the owner's rights back first, because tests set files read-only and that must not
    // hinder the removal.
    for (auto& e : std::filesystem::recursive_directory_iterator(root, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root, ec);
  }

  std::string host(const std::string& rel) const { return root + "/" + rel; }
  void write_host(const std::string& rel, const std::string& bytes) const {
    // Missing parent directories are made, so tests can write nested files at once.
    std::filesystem::create_directories(std::filesystem::path(host(rel)).parent_path());
    std::ofstream(host(rel), std::ios::binary) << bytes;
  }
  std::string read_host(const std::string& rel) const {
    std::ifstream in(host(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool host_exists(const std::string& rel) const { return std::filesystem::exists(host(rel)); }
  // Names in a host directory, sorted.
  std::vector<std::string> names_in(const std::string& rel) const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(host(rel))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};
