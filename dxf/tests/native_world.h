// A DOS world for the native tests: C: on a temporary directory (IN, OUT),
// default settings and a drawing database on a heap in memory.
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

#include "dos.h"
#include "drawing_db.h"
#include "memory_swap.h"
#include "settings.h"

class NativeWorld : public ::testing::Test {
 protected:
  std::string root;

  void SetUp() override {
    char tmpl[] = "/tmp/dxf_native_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    std::filesystem::create_directories(root + "/IN");
    std::filesystem::create_directories(root + "/OUT");
    dos_map_drive(2, root);
    ASSERT_TRUE(dos_set_drive(2));
    init_settings();
    std::strcpy(translator_settings.work_dir, "C:\\");
    std::strcpy(translator_settings.dxf_dir, "C:\\OUT\\");
    std::strcpy(translator_settings.native_dir, "C:\\OUT\\");
    ASSERT_TRUE(start_heap());
    ASSERT_EQ(db_reset(), 1);
  }
  void TearDown() override {
    stop_test_heap();
    dos_unmap_drive(3);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  virtual bool start_heap() { return start_test_heap(24, 400, 0); }

  std::string host(const std::string& relative) const { return root + "/" + relative; }
  std::string read_host(const std::string& relative) const {
    std::ifstream in(host(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write_host(const std::string& relative, const std::string& bytes) const {
    std::ofstream(host(relative), std::ios::binary) << bytes;
  }
};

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

// The ezdxf judge: "errors 0" first when the file loads and audits clean.
inline std::string ezdxf_report(const std::string& host_path) {
  return run_capture(std::string(std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3 " : "python3 ") + NATIVE_CHECK_SCRIPT + " " + host_path + " 2>&1");
}
