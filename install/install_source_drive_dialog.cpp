/*
 * Asks for a floppy drive through a message box whose buttons follow the number of drives counted
 * at construction. The constructor fills and sizes the box; handleEvent runs it and turns the
 * chosen button's position into a drive letter, so the two must agree on the order of the buttons.
 * A cancel leaves `drive` at its earlier value, so `cancelled` has to be read first.
 */
#include "install/install_source_drive_dialog.h"

#include "install/install_texts.h"
#include "textui/textui_dos.h"

SourceDriveDialog::SourceDriveDialog(const char* title)
    : Window(0, 0, 1),
      box(nullptr, "", 12, 3),
      drive_a_button(main_text(113), nullptr, 0, 0, BUTTON_TEXT_PALETTE),
      drive_b_button(main_text(114), nullptr, 0, 0, BUTTON_TEXT_PALETTE),
      cancel_button(main_text(101), nullptr, 0, 0, BUTTON_TEXT_PALETTE) {
  const int count = the_drive_service.floppyCount();
  // The count is kept in a byte: unclamped, 256 would wrap to 0 and -1 to 255.
  floppy_count = static_cast<uint8_t>(count < 0 ? 0 : count > 255 ? 255 : count);
  const char* question = title && *title ? title : main_text(480);
  const char* lines[] = {" ", question, " ", "", nullptr};
  box.setLines(lines);
  box.setPalette(3);
  drive_a_button.help_text = main_text(481);
  drive_b_button.help_text = main_text(482);
  cancel_button.help_text = main_text(483);
  for (PushButton* b : {&drive_a_button, &drive_b_button, &cancel_button}) b->hot_palette = BUTTON_LETTER_PALETTE;
  if (floppy_count == 1) {
    single_ = the_drive_service.isSingleFloppy() ? &drive_b_button : &drive_a_button;
    box.addButton(single_);
  } else if (floppy_count == 2) {
    box.addButton(&drive_a_button);
    box.addButton(&drive_b_button);
  }
  box.addButton(&cancel_button);
  box.cancel_button = &cancel_button;
  add(box, 0, 0);
  resize(box.width, box.height);
  moveTo(column, row);
}

SourceDriveDialog::~SourceDriveDialog() { box.close(); }

void SourceDriveDialog::handleEvent() {
  cancelled = 0;
  // the button of the drive chosen before, where there is one
  box.default_button = static_cast<uint8_t>(floppy_count == 2 && drive == 'B' ? 2 : 1);
  box.handleEvent();
  // Positions count from 1 in the order of addButton: with two drives 1 is A: and 2 is B:, with
  // one drive 1 is `single_`.
  const int chosen = box.chosen_button;
  if (floppy_count == 1) {
    if (chosen == 1) drive = single_ == &drive_b_button ? 'B' : 'A';
    else cancelled = 1;
  } else if (floppy_count == 2) {
    if (chosen == 1) drive = 'A';
    else if (chosen == 2) drive = 'B';
    else cancelled = 1;
  } else {
    cancelled = 1;  // no drive to offer: cancel is the only answer
  }
}
