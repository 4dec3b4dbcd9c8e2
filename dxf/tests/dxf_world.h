// A DOS world for the DXF tests: C: on a temporary directory with the
// fixture and output directories, the translator settings at their defaults
// and a drawing database on a heap in memory.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dos.h"
#include "drawing_db.h"
#include "memory_swap.h"
#include "settings.h"

class DxfWorld : public ::testing::Test {
 protected:
  std::string root;

  void SetUp() override {
    char tmpl[] = "/tmp/dxf_io_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    std::filesystem::create_directories(root + "/in");
    std::filesystem::create_directories(root + "/out");
    dos_map_drive(2, root);
    ASSERT_TRUE(dos_set_drive(2));
    init_settings();
    std::strcpy(translator_settings.work_dir, "C:\\");
    std::strcpy(translator_settings.dxf_dir, "C:\\OUT\\");
    is_2d_form = 0;
    ASSERT_TRUE(start_heap());
    ASSERT_EQ(db_reset(), 1);
  }
  void TearDown() override {
    stop_test_heap();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  virtual bool start_heap() { return start_test_heap(24, 400, 0); }

  std::string host(const std::string& relative) const { return root + "/" + relative; }

  // Writes a DXF given with '\n' line ends as the host file in/NAME.
  std::string put_dxf(const std::string& name, const std::string& text) const {
    std::ofstream(host("in/" + name), std::ios::binary) << text;
    return "C:\\IN\\" + name;
  }

  std::string read_host(const std::string& relative) const {
    std::ifstream in(host(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

inline std::string python3() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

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
