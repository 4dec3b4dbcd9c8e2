// Shows the first lock report (LOCK*.TXT) that 2D MAKO or 3D/KUBO left in
// its directory.
#pragma once
#include <string>

#include "install/install_file_viewer.h"
#include "install/install_notice_box.h"
#include "textui/textui_window.h"

class LockFileViewer : public Window {
 public:
  FileViewer viewer;
  NoticeBox notice;

  LockFileViewer();
  ~LockFileViewer() override;

  // The first LOCK*.TXT of the 2D directory, else of the 3D directory;
  // "" when neither has one.
  static std::string findReport();
  void handleEvent() override;
};
