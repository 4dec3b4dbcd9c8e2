// The file step of a configuration: the files of every configured driver
// not yet in DRIVERS are extracted from the DRIVERS archive, named to the
// archiver in the response file ZBDRIVER.@@@.
#pragma once
#include <cstdint>
#include <string>

#include "install/install_config_file.h"
#include "install/install_source_drive_dialog.h"
#include "textui/textui_window.h"

// The response file's name in DRIVERS.
extern const char* const DRIVER_RESPONSE_FILE;

// The names to extract for a configuration: the pointer as "NAME.*", each
// program's graphics and projection as " NAME*.*" (the init and projection
// programs come along), its animation as " NAME.*"; each entry once,
// compared whole, and none for a driver `present` reports.
std::string driver_response_list(const ConfigFile& config, bool (*present)(const std::string& name));

class DriverFileInstaller : public Window {
 public:
  SourceDriveDialog source_dialog;
  int16_t cancelled = 0;

  DriverFileInstaller();

  // 0 on a first installation; else whether DRIVERS holds NAME.EXE or NAME.COM.
  static bool driverPresent(const std::string& name);
  void handleEvent() override;

  // Extracts the DRIVERS part with the archiver's name mask ("@" and the
  // response file's path); false when the user aborted or it failed.
  using Extractor = bool (*)(const std::string& mask);
  static Extractor extractor;
};
