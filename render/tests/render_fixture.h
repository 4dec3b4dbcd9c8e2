// A scratch DOS world for the render tests: a fresh directory mapped as
// drive C:, made current, with an empty RenderMan environment.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/dos_file.h"
#include "host/dos_path.h"
#include "host/dos_process.h"
#include "host/dos_stream.h"
#include "slo_read.h"

class RenderWorld : public ::testing::Test {
 protected:
  std::filesystem::path root;

  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = std::filesystem::temp_directory_path() /
           ("zb_render_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    dos_map_drive(2, root.string());
    dos_set_drive(2);
    dos_chdir("C:\\");
    for (const char* name : {"RMANCONFIG", "HOME", "PATH"}) set_env(name, nullptr);
    slo_reset_for_tests();
  }

  void TearDown() override {
    slo_reset_for_tests();
    std::filesystem::remove_all(root);
  }

  // Null unsets.
  static void set_env(const char* name, const char* value) { dos_setenv(name, value ? value : ""); }

  // Writes a file under the drive's root (relative host path, '/' form).
  void write_file(const std::string& relative, const std::string& bytes) {
    std::filesystem::path path = root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string read_file(const std::string& relative) {
    std::ifstream in(root / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};
