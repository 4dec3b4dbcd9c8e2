// The whole first installation from the distribution disks: the notes,
// the base directory and its directories, the parts, the drivers and the
// configuration files, INSTALL.CFG, then the configuration notes and
// C:\CONFIG.SYS. Stops at the first cancel or failure.
#pragma once
#include <cstdint>

class FirstInstallation {
 public:
  int16_t cancelled = 1;

  virtual ~FirstInstallation() = default;
  virtual void run();
  // The base directory and the DRIVERS, UTILS, 2D, 3D and PAINT paths, each
  // made when missing; false, after a notice naming it, for one that could
  // not be made.
  bool makeDirectories();
};

// Runs one first installation (the program's first-installation mode).
void run_first_installation();
