// A temporary DOS world for the typeface tests: A: holds the diskette,
// C: the library.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "typeface/tests/diskette_fixture.h"

struct TypefaceWorld : ::testing::Test {
  std::filesystem::path root, disk, lib;
  std::string messages;  // what the last run_load wrote, CR LF as LF
  void SetUp() override;
  void TearDown() override;
  // Runs the loader core with `args` after argv[0] and a message handle.
  int run_load(const std::vector<std::string>& args);
  // The loader on the standard library file C:\LIB.TYP.
  int load(uint32_t typeface, uint32_t complement = 1, const std::string& suffix = "",
           const std::vector<std::string>& options = {"/D=A:\\"});
  // Files this process has open (every run must close what it opened).
  static int open_files();
  Bytes lib_file(const std::string& name = "LIB.TYP") const { return read_host_file(lib / name); }
};
