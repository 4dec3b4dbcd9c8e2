// A DOS world for the DXF tests: C: on a temporary directory with the
// fixture and output directories, the translator settings at their defaults
// and a drawing database on a heap in memory.
#pragma once
#include <fstream>
#include <string>

#include "dxf/tests/drive_world.h"

class DxfWorld : public DriveWorld {
 protected:
  DxfWorld() : DriveWorld("dxf_io", "in", "out") {}
  void set_up_settings() override { is_2d_form = 0; }

  // Writes a DXF given with '\n' line ends as the host file in/NAME.
  std::string put_dxf(const std::string& name, const std::string& text) const {
    std::ofstream(host("in/" + name), std::ios::binary) << text;
    return "C:\\IN\\" + name;
  }
};

inline std::string python3() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

