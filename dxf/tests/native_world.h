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

#include "dxf/tests/drive_world.h"

class NativeWorld : public DriveWorld {
 protected:
  NativeWorld() : DriveWorld("dxf_native", "IN", "OUT") {}
  void set_up_settings() override { std::strcpy(translator_settings.native_dir, "C:\\OUT\\"); }
  void release_drives() override { dos_unmap_drive(3); }

  void write_host(const std::string& relative, const std::string& bytes) const {
    std::ofstream(host(relative), std::ios::binary) << bytes;
  }
};

// The ezdxf judge: "errors 0" first when the file loads and audits clean.
inline std::string ezdxf_report(const std::string& host_path) {
  return run_capture(std::string(std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3 " : "python3 ") + NATIVE_CHECK_SCRIPT + " " + host_path + " 2>&1");
}
