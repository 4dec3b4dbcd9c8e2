// The common part of the DOS worlds of the DXF and native tests: C: on a
// temporary directory with an input and an output directory, the translator
// settings at their defaults and a drawing database on a heap in memory.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dxf/core/drawing_db.h"
#include "dxf/core/settings.h"
#include "dxf/tests/memory_swap.h"
#include "host/dos/dos.h"

class DriveWorld : public ::testing::Test {
 protected:
  std::string root;

  // `prefix` names the temporary directory; `in` and `out` are made in it.
  DriveWorld(const char* prefix, const char* in, const char* out) : prefix_(prefix), in_(in), out_(out) {}

  void SetUp() override {
    std::string tmpl = "/tmp/" + prefix_ + "_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    std::filesystem::create_directories(root + "/" + in_);
    std::filesystem::create_directories(root + "/" + out_);
    dos_map_drive(2, root);
    ASSERT_TRUE(dos_set_drive(2));
    init_settings();
    std::strcpy(translator_settings.work_dir, "C:\\");
    std::strcpy(translator_settings.dxf_dir, "C:\\OUT\\");
    set_up_settings();
    ASSERT_TRUE(start_heap());
    ASSERT_EQ(db_reset(), 1);
  }
  void TearDown() override {
    stop_test_heap();
    release_drives();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  virtual bool start_heap() { return start_test_heap(24, 400, 0); }
  // The settings a world sets beyond the common ones.
  virtual void set_up_settings() {}
  // Drives a world maps beyond C:, unmapped when a test ends.
  virtual void release_drives() {}

  std::string host(const std::string& relative) const { return root + "/" + relative; }

  std::string read_host(const std::string& relative) const {
    std::ifstream in(host(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string prefix_, in_, out_;
};

// Runs a command and returns its standard output.
inline std::string run_capture(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}
