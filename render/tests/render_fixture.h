// A scratch DOS world for the render tests: a fresh directory mapped as
// drive C:, made current, with an empty RenderMan environment.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_process.h"
#include "host/dos/dos_stream.h"
#include "render/slo_read.h"

struct LibraryMember {
  std::string name, body;
};

// A shader library: "SLOB" with the directory's offset, the members, then
// the directory (after `extra_directory` lines) and "SLOE"; its own lines
// end in `eol`.
inline std::string make_library(const std::vector<LibraryMember>& members, const char* tag = "SLOB",
                                const std::string& extra_directory = "", const std::string& eol = "\n") {
  auto hex8 = [](size_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08zX", value);
    return std::string(text);
  };
  const size_t header_size = 12 + eol.size();  // "SLOBxxxxxxxx" and the line end
  std::string body;
  std::string directory = extra_directory;
  for (const LibraryMember& m : members) {
    directory += ".slo" + hex8(header_size + body.size()) + m.name + eol;
    body += m.body;
  }
  return std::string(tag) + hex8(header_size + body.size()) + eol + body + directory + "SLOE" + eol;
}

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

  // Runs a program's library entry with its report written to a file;
  // the report's bytes.
  std::string run_program(int (*entry)(int, char**, DosStream*), std::vector<std::string> args, int* status) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    DosStream* out = dos_fopen("C:\\REPORT.TXT", "wb");
    *status = entry(static_cast<int>(argv.size()), argv.data(), out);
    dos_fclose(out);
    return read_file("REPORT.TXT");
  }

  // The same on a drive C: that takes only `budget` more bytes of writes
  // while the entry runs (the report is written after it).
  std::string run_on_full_disk(int (*entry)(int, char**, DosStream*), std::vector<std::string> args, int* status,
                               long long budget) {
    full_entry() = entry;
    full_budget() = budget;
    return run_program(
        [](int argc, char** argv, DosStream* out) {
          dos_set_full_after(2, full_budget());
          const int result = full_entry()(argc, argv, out);
          dos_set_full_after(2, -1);
          return result;
        },
        std::move(args), status);
  }
  static int (*&full_entry())(int, char**, DosStream*) {
    static int (*entry)(int, char**, DosStream*) = nullptr;
    return entry;
  }
  static long long& full_budget() {
    static long long budget = -1;
    return budget;
  }

  // The names in the drive's root, sorted.
  std::vector<std::string> root_names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string read_file(const std::string& relative) {
    std::ifstream in(root / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};
