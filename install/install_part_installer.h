// The choice and the copy of the suite's parts: the part selection, the
// questions about the user's data, the source drive, then one copier per
// part-table row in row order.
#pragma once
#include <cstdint>

#include "install/install_part_copier.h"
#include "install/install_part_table.h"
#include "install/install_source_drive_dialog.h"
#include "textui/textui_window.h"

class PartInstaller : public Window {
 public:
  PartCopier* copiers[PART_COUNT] = {};
  SourceDriveDialog drive_dialog;
  int16_t cancelled = 1;

  PartInstaller();
  ~PartInstaller() override;

  void handleEvent() override;
  void askKeepUserData();
  void askUseUsData();
  // Every DRIVERS\*.DOC.
  void deleteDriverCatalogues();

  // Tests: the yes/no answer of a question, in place of the box (text 310
  // or 313); null asks the user.
  static int (*answer_hook)(uint16_t question);

 private:
  int ask(uint16_t question, uint16_t yes_help, uint16_t no_help);
};

// The menu's Install parts command.
void install_parts_action();
