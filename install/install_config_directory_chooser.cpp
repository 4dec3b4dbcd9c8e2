/*
 * Points the_config at another installation and starts the driver configuration if the file there
 * can be read. The new directory must be in config_dir before the read, because ConfigFile::read
 * takes its path from there. The member cancelled stays 1 until a read succeeds, and
 * configure_other_action goes on only then.
 */
#include "install/install_config_directory_chooser.h"

#include <memory>
#include <new>
#include <string>

#include "install/install_config_file.h"
#include "install/install_configure_drivers.h"
#include "install/install_notice_box.h"
#include "install/install_state.h"
#include "install/install_texts.h"

ConfigDirectoryChooser::ConfigDirectoryChooser() : Window(0, 0, 1), directory_dialog("", "", "") {}

void ConfigDirectoryChooser::handleEvent() {
  // a text of its own: 350 titles the installation notes
  NoticeBox notice(main_text(387), "");
  cancelled = 1;
  const std::string kept = the_config.config_dir;
  if (!the_install_state.first_install) {
    directory_dialog.field.setText(the_config.base_dir.c_str());
    directory_dialog.setCaption(main_text(385));
    directory_dialog.field.help_text = text_or_empty(main_text(386));
    directory_dialog.handleEvent();
    if (directory_dialog.cancelled) return;
    the_config.config_dir = directory_dialog.field.text ? directory_dialog.field.text : "";
  }
  if (the_config.read()) {
    cancelled = 0;
    return;
  }
  // A failed read leaves the_config unchanged, with the new directory still in it, so the old one
  // is put back before its file is read again.
  the_config.config_dir = kept;
  the_config.read();
  notice.handleEvent();
}

void configure_other_action() {
  std::unique_ptr<ConfigDirectoryChooser> chooser(new (std::nothrow) ConfigDirectoryChooser);
  if (!chooser) return;
  chooser->handleEvent();
  if (chooser->cancelled == 1) return;
  // Frees this window and its dialog before the configuration opens its own.
  chooser.reset();
  configure_action();
}
