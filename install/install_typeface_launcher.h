// Starts the typeface manager FACEDESK from UTILS: adding typefaces from a
// diskette (a drive is asked for) or deleting them.
#pragma once
#include <cstdint>
#include <string>

#include "install/install_source_drive_dialog.h"
#include "textui/textui_window.h"

class TypefaceLauncher : public Window {
 public:
  enum : uint8_t { ADD_TYPEFACES = 0, DELETE_TYPEFACES = 1 };

  SourceDriveDialog drive_dialog;
  uint8_t mode = ADD_TYPEFACES;

  TypefaceLauncher();
  ~TypefaceLauncher() override;

  static std::string programPath();
  // The command for the mode, or "" when nothing is to run (no FACEDESK,
  // the drive cancelled, an unknown mode).
  std::string command();
  void handleEvent() override;
};
