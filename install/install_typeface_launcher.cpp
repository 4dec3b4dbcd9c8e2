/*
 * Builds a command line for FACEDESK.EXE and runs it. Each menu action makes a fresh launcher,
 * sets its mode and calls handleEvent, which gets the line from command and runs it unless it is
 * empty.
 */
#include "install/install_typeface_launcher.h"

#include <memory>
#include <new>

#include "install/install_config_file.h"
#include "install/install_menu_command.h"
#include "install/install_texts.h"
#include "textui/textui_dos.h"
#include "textui/textui_status_line.h"

TypefaceLauncher::TypefaceLauncher() : Window(0, 0, 1), drive_dialog(main_text(370)) {}

TypefaceLauncher::~TypefaceLauncher() = default;

std::string TypefaceLauncher::programPath() { return the_config.entries[ENTRY_UTILS].path + "\\FACEDESK.EXE"; }

std::string TypefaceLauncher::command() {
  const std::string program = programPath();
  // Tested before the drive dialog, so that no drive is asked for when the program is missing.
  if (!the_file_service.exists(program)) return {};
  if (mode == ADD_TYPEFACES) {
    StatusLine::show(main_text(371));
    drive_dialog.handleEvent();
    if (drive_dialog.cancelled) return {};
    // With UTILS in C:\ZB\UTILS and drive B this gives "C:\ZB\UTILS\FACEDESK.EXE /L B:".
    return program + " /L " + drive_dialog.drive + ":";
  }
  if (mode == DELETE_TYPEFACES) return program + " /D";
  return {};
}

void TypefaceLauncher::handleEvent() {
  const std::string line = command();
  // FACEDESK reports its own failures
  if (!line.empty()) the_system_service.runCommand(line);
}

namespace {

void launch(uint8_t mode) {
  std::unique_ptr<TypefaceLauncher> launcher(new (std::nothrow) TypefaceLauncher);
  if (!launcher) return;
  launcher->mode = mode;
  launcher->handleEvent();
}

}  // namespace

void add_typefaces_action() { launch(TypefaceLauncher::ADD_TYPEFACES); }
void delete_typefaces_action() { launch(TypefaceLauncher::DELETE_TYPEFACES); }
