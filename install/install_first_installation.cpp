/*
 * Carries a first installation through in a fixed order, later stages using what earlier ones left
 * in the_config and on disk. run starts out marked as cancelled and pending and clears both marks
 * after the last stage, so an early return needs no extra bookkeeping. Showing the notes and
 * editing C:\CONFIG.SYS are optional, and their outcome does not stop it.
 */
#include "install/install_first_installation.h"

#include <memory>
#include <new>
#include <string>

#include "host/dos/dos.h"
#include "install/install_config_file.h"
#include "install/install_configure_drivers.h"
#include "install/install_directory_dialog.h"
#include "install/install_file_editor.h"
#include "install/install_file_viewer.h"
#include "install/install_init_file_chooser.h"
#include "install/install_part_installer.h"
#include "install/install_save_configuration.h"
#include "install/install_state.h"
#include "install/install_texts.h"
#include "textui/textui_dos.h"
#include "textui/textui_status_line.h"

namespace {

constexpr uint16_t TEXT_NO_DIRECTORY = 358, TEXT_NOT_WRITTEN = 359;

// Neither too little memory nor a file that will not load stops the installation: nothing is
// reported back to run.
void show_file(const std::string& path, uint16_t title) {
  std::unique_ptr<FileViewer> viewer(new (std::nothrow) FileViewer);
  if (!viewer) return;
  viewer->setTitle(main_text(title));
  viewer->showFile(path);
}

}  // namespace

bool FirstInstallation::makeDirectories() {
  // The base comes first because a DOS mkdir creates one level, and a path below it needs its
  // parent to exist.
  const std::string paths[] = {the_config.base_dir, the_config.entries[ENTRY_DRIVERS].path,
                               the_config.entries[ENTRY_UTILS].path, the_config.entries[ENTRY_2D].path,
                               the_config.entries[ENTRY_3D].path, the_config.entries[ENTRY_PAINT].path};
  // a plain file of the name is no directory to copy into
  auto is_directory = [](const std::string& dir) {
    // A negative value counts as no directory; it is tested first because its bits could match the
    // mask.
    const int attributes = dos_get_attributes(dir);
    return attributes >= 0 && (attributes & DOS_ATTR_DIRECTORY);
  };
  for (const std::string& dir : paths) {
    if (is_directory(dir)) continue;
    // A failed mkdir is accepted if the directory turns out to exist after all.
    if (!dos_mkdir(dir) && !is_directory(dir)) {
      show_named_notice(TEXT_NO_DIRECTORY, dir);
      return false;
    }
  }
  return true;
}

void FirstInstallation::run() {
  cancelled = 1;
  the_install_state.install_pending = 1;
  if (!the_install_state.first_install) return;

  const std::string notes = the_install_state.findSourceFile("ZBINST.DAT");
  if (!notes.empty()) show_file(notes, 350);

  {
    // The dialogs live in blocks of their own, so the memory of one is released before the next is
    // allocated.
    std::unique_ptr<DirectoryDialog> dialog(new (std::nothrow) DirectoryDialog(main_text(351), "C:\\ZB", main_text(352)));
    if (!dialog) return;
    dialog->create_missing = 1;
    dialog->handleEvent();
    if (dialog->cancelled) return;
    the_config.setBaseDirectory(dialog->field.text ? dialog->field.text : "");
  }

  StatusLine::show(main_text(353));
  if (!makeDirectories()) return;

  {
    std::unique_ptr<PartInstaller> parts(new (std::nothrow) PartInstaller);
    if (!parts) return;
    parts->handleEvent();
    if (parts->cancelled == 1) return;
  }
  {
    std::unique_ptr<ConfigureDrivers> configure(new (std::nothrow) ConfigureDrivers);
    if (!configure) return;
    configure->handleEvent();
    if (configure->cancelled == 1) return;
  }

  StatusLine::show(main_text(354));
  // without INSTALL.CFG the next start would be a first installation again
  if (!the_install_state.writeConfig()) {
    show_named_notice(TEXT_NOT_WRITTEN, the_install_state.configFilePath());
    return;
  }

  // From here nothing can fail the installation: absent files are skipped and the editor's result
  // is ignored.
  const std::string config_notes = join_dos_path(the_config.entries[ENTRY_UTILS].path, "CONFIG.DAT");
  if (the_file_service.exists(config_notes)) show_file(config_notes, 357);
  if (the_file_service.exists("C:\\CONFIG.SYS")) {
    std::unique_ptr<FileEditor> editor(new (std::nothrow) FileEditor);
    if (editor) {
      editor->setTitle("C:\\CONFIG.SYS");
      editor->editFile("C:\\CONFIG.SYS");
    }
  }

  const std::string& base = the_config.base_dir;
  if (!base.empty()) {
    // Drives count from 0 for A, so C:\ZB gives 2; the letter has to be upper case. DOS keeps a
    // current directory for each drive, so chdir alone would not switch drives.
    dos_set_drive(base[0] - 'A');
    dos_chdir(base);
  }
  cancelled = 0;
  the_install_state.install_pending = 0;
}

void run_first_installation() {
  std::unique_ptr<FirstInstallation> installation(new (std::nothrow) FirstInstallation);
  if (installation) installation->run();
}
