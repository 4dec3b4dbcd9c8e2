/*
 * Takes the user from a source drive to an unpacked add-on package. Each step in handleEvent needs
 * the result of the one before: the drive gives the root that is searched for *.DOC files, the
 * chosen file gives the archive name, and the directory dialog gives the target. Leaving a step
 * without a choice ends the run there. The drive is passed on through the_install_state, the
 * target and archive name directly to the PartCopier.
 */
#include "install/install_add_on_installer.h"

#include <cstring>
#include <memory>
#include <new>

#include "install/install_config_file.h"
#include "install/install_menu_command.h"
#include "install/install_part_copier.h"
#include "install/install_state.h"
#include "install/install_texts.h"
#include "textui/textui_status_line.h"

namespace {

// Result buffer of packageBaseName: up to 12 characters and the closing zero.
char base_name[13];

}  // namespace

AddOnInstaller::AddOnInstaller()
    : Window(0, 0, 1),
      drive_dialog(main_text(367)),
      package_catalogue(main_text(362), main_text(363)),
      directory_dialog("", "", "") {
  package_catalogue.with_none = 0;
  package_catalogue.with_init = 0;
}

AddOnInstaller::~AddOnInstaller() = default;

const char* AddOnInstaller::packageBaseName(const char* file_name) {
  const char* name = text_or_empty(file_name);
  // SAMPLE.DOC gives 6 and so "SAMPLE"; a name that begins with '.' gives an empty base.
  size_t length = std::strcspn(name, ".");
  // the catalogue lists DOS names: a base is at most eight characters
  if (length > sizeof base_name - 1) length = sizeof base_name - 1;
  std::memcpy(base_name, name, length);
  base_name[length] = 0;
  return base_name;
}

void AddOnInstaller::handleEvent() {
  StatusLine::show(main_text(364));
  drive_dialog.handleEvent();
  if (drive_dialog.cancelled) return;
  const char drive = drive_dialog.drive;
  const std::string root = std::string(1, drive) + ":\\";
  StatusLine::show(main_text(365));
  if (!package_catalogue.loadMask("*.DOC", root)) return;
  the_install_state.keep_user_data = 0;
  package_catalogue.handleEvent();
  const char* chosen = package_catalogue.chosenName();
  if (!chosen) return;
  // An own copy, so the name no longer depends on the catalogue's storage while the later dialogs
  // run.
  const std::string file_name = chosen;
  the_install_state.source_drive = drive;
  directory_dialog.create_missing = 1;
  directory_dialog.field.setText(the_config.base_dir.c_str());
  directory_dialog.setCaption(main_text(360));
  directory_dialog.field.help_text = main_text(361);
  directory_dialog.handleEvent();
  if (directory_dialog.cancelled) return;
  // the full path the dialog accepted (and made): the archive goes there
  const std::string target = text_or_empty(directory_dialog.field.text);
  StatusLine::show((std::string(main_text(366)) + file_name + " ...").c_str());
  // The list ends with a null pointer. Its entry points into base_name, so packageBaseName must
  // not be called again while the copier uses the list.
  const char* archives[] = {packageBaseName(file_name.c_str()), nullptr};
  std::unique_ptr<PartCopier> copier(
      new (std::nothrow) PartCopier(main_text(54), target.c_str(), main_text(54), nullptr, archives));
  if (!copier) return;
  copier->selected = 1;
  copier->handleEvent();
}

void add_on_action() {
  std::unique_ptr<AddOnInstaller> installer(new (std::nothrow) AddOnInstaller);
  if (installer) installer->handleEvent();
}
