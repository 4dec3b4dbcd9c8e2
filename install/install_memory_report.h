// The memory listing of the computer: one of the outside memory tools
// writes MEMINFO.TMP in UTILS, which is shown and deleted again.
#pragma once
#include <string>

#include "install/install_file_viewer.h"
#include "install/install_notice_box.h"
#include "textui/textui_window.h"

class MemoryReport : public Window {
 public:
  FileViewer viewer;
  NoticeBox notice;

  MemoryReport();
  ~MemoryReport() override;

  // "UTILS\MEMINFO.TMP" of the installation.
  static std::string reportPath();
  // The first tool that returns 0 and leaves the report; 1 when one did.
  // An earlier report is removed before each tool runs, so only a file the
  // tool wrote counts.
  static int writeReport(const std::string& report_path);
  // The full path of a file of exactly that name in the current directory
  // or a directory of PATH; "" when there is none.
  static std::string findOnSearchPath(const std::string& name);
  void handleEvent() override;
};
