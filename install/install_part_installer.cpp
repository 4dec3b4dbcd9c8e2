#include "install/install_part_installer.h"

#include <memory>
#include <new>
#include <string>

#include "host/dos/dos.h"
#include "install/install_config_file.h"
#include "install/install_init_file_chooser.h"
#include "install/install_part_select_dialog.h"
#include "install/install_state.h"
#include "install/install_texts.h"
#include "textui/textui_msgbox.h"
#include "textui/textui_push_button.h"
#include "textui/textui_dos.h"
#include "textui/textui_status_line.h"
#include "textui/textui_view.h"

int (*PartInstaller::answer_hook)(uint16_t question) = nullptr;

PartInstaller::PartInstaller() : Window(0, 0, 1), drive_dialog("") {
  for (int i = 0; i < PART_COUNT; ++i) {
    const PartRow& row = part_table[i];
    copiers[i] = new (std::nothrow)
        PartCopier(main_text(row.name_msg), row.subdir, main_text(row.desc_msg), row.plain_files, row.archives);
  }
}

PartInstaller::~PartInstaller() {
  for (PartCopier*& c : copiers) {
    delete c;
    c = nullptr;
  }
}

int PartInstaller::ask(uint16_t question, uint16_t yes_help, uint16_t no_help) {
  if (answer_hook) return answer_hook(question);
  MessageBox box(nullptr, "", 12, 3);
  const char* lines[] = {" ", text_or_empty(main_text(question)), " ", "", nullptr};
  box.setLines(lines);
  PushButton yes(main_text(105), nullptr, 0, 0, BUTTON_TEXT_PALETTE);
  PushButton no(main_text(106), nullptr, 0, 0, BUTTON_TEXT_PALETTE);
  yes.help_text = main_text(yes_help);
  no.help_text = main_text(no_help);
  yes.hot_palette = no.hot_palette = BUTTON_LETTER_PALETTE;
  box.addButton(&yes);
  box.addButton(&no);
  box.setPalette(3);
  box.default_button = 1;
  box.cancel_button = &no;
  box.handleEvent();
  box.close();
  return box.chosen_button == 1;
}

void PartInstaller::askKeepUserData() { the_install_state.keep_user_data = static_cast<uint16_t>(ask(310, 311, 312)); }

void PartInstaller::askUseUsData() {
  if (the_install_state.language != "english") return;
  the_install_state.use_us_data = static_cast<uint16_t>(ask(313, 314, 315));
}

void PartInstaller::deleteDriverCatalogues() {
  const std::string drivers = the_config.entries[ENTRY_DRIVERS].path;
  DosFindData found;
  for (bool more = dos_find_first(drivers + "\\*.DOC", 0, found); more; more = dos_find_next(found))
    dos_delete(drivers + "\\" + found.name);
}

void PartInstaller::handleEvent() {
  cancelled = 1;
  for (PartCopier* c : copiers)
    if (!c) return;
  {
    std::unique_ptr<PartSelectDialog> dialog(new (std::nothrow) PartSelectDialog);
    if (!dialog) return;
    if (the_install_state.first_install) dialog->selectAll();
    dialog->handleEvent();
    if (!dialog->accepted) return;
    dialog->storeSelection();
  }
  cancelled = 0;
  bool keeps_data = false;
  for (int i = 0; i < PART_COUNT; ++i) {
    const PartRow& row = part_table[i];
    copiers[i]->optional = static_cast<int16_t>(row.optional);
    copiers[i]->selected = static_cast<int16_t>(row.selected);
    copiers[i]->keep_user_data = static_cast<int16_t>(row.keep_user_data);
    if (row.selected && row.keep_user_data) keeps_data = true;
  }
  if (keeps_data) {
    if (the_file_service.exists(join_dos_path(the_config.base_dir, "ZB.BAT"))) askKeepUserData();
    if (the_install_state.keep_user_data != 1) askUseUsData();
  }
  char drive;
  if (the_install_state.first_install) {
    drive = the_install_state.program_dir.empty() ? 'A' : the_install_state.program_dir[0];
  } else {
    drive_dialog.handleEvent();
    if (drive_dialog.cancelled) {
      cancelled = 1;
      return;
    }
    drive = drive_dialog.drive;
  }
  the_install_state.source_drive = drive;
  for (int i = 0; i < PART_COUNT; ++i) {
    // the old catalogues go only when the row that brings them back is copied
    if (i == PART_DRIVER_INIT && the_install_state.first_install && copiers[i]->selected) {
      StatusLine::show(main_text(317));
      deleteDriverCatalogues();
    }
    StatusLine::show(main_text(320));
    copiers[i]->handleEvent();
    if (i == PART_RENDER_1 && copiers[i]->selected && copiers[i]->skipped) copiers[PART_RENDER_2]->selected = 0;
    cancelled = copiers[i]->aborted;
    if (cancelled) return;
  }
}

void install_parts_action() {
  std::unique_ptr<PartInstaller> installer(new (std::nothrow) PartInstaller);
  if (installer) installer->handleEvent();
}
