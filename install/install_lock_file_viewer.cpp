/*
 * Looks for a lock report in two configured directories and either shows it or puts up a notice.
 * The directories come from the_config, which has to be filled before handleEvent runs.
 */
#include "install/install_lock_file_viewer.h"

#include <memory>
#include <new>

#include "host/dos/dos.h"
#include "install/install_config_file.h"
#include "install/install_menu_command.h"
#include "install/install_texts.h"

LockFileViewer::LockFileViewer() : Window(0, 0, 1), notice(main_text(295), "") {}

LockFileViewer::~LockFileViewer() = default;

std::string LockFileViewer::findReport() {
  // The order decides: a report in the 2D directory hides one in the 3D directory.
  for (int entry : {ENTRY_2D, ENTRY_3D}) {
    const std::string& dir = the_config.entries[entry].path;
    if (dir.empty()) continue;
    DosFindData found;
    // The search yields a bare file name, so the directory is put in front again.
    if (dos_find_first(dir + "\\LOCK*.TXT", DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE, found)) return dir + "\\" + found.name;
  }
  return {};
}

void LockFileViewer::handleEvent() {
  const std::string path = findReport();
  if (path.empty()) {
    notice.handleEvent();
    return;
  }
  viewer.setTitle(path.c_str());
  viewer.showFile(path);
}

void lock_file_action() {
  std::unique_ptr<LockFileViewer> viewer(new (std::nothrow) LockFileViewer);
  if (viewer) viewer->handleEvent();
}
