// Installs an add-on package from its diskette: the drive, then a package
// from the diskette's description files, then the target directory, into
// which the package's archive is unpacked.
#pragma once
#include <string>

#include "install/install_directory_dialog.h"
#include "install/install_driver_catalogue.h"
#include "install/install_source_drive_dialog.h"
#include "textui/textui_window.h"

class AddOnInstaller : public Window {
 public:
  SourceDriveDialog drive_dialog;
  DriverCatalogue package_catalogue;
  DirectoryDialog directory_dialog;

  AddOnInstaller();
  ~AddOnInstaller() override;

  // The name up to its first '.'; a name without one is taken whole.
  // Lives in a buffer of the class until the next call.
  static const char* packageBaseName(const char* file_name);
  void handleEvent() override;
};
