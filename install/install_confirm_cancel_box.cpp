/*
 * Wraps a message box with a yes and a no button in a window of the same size, and turns the
 * button picked into a 0 or 1 answer.
 */
#include "install/install_confirm_cancel_box.h"

#include "install/install_texts.h"

ConfirmCancelBox::ConfirmCancelBox()
    : Window(0, 0, 1),
      box(nullptr, "", 12, 3),
      yes_button(main_text(105), nullptr, 0, 0, BUTTON_TEXT_PALETTE),
      no_button(main_text(106), nullptr, 0, 0, BUTTON_TEXT_PALETTE) {
  const char* lines[] = {" ", main_text(470), " ", "", nullptr};
  box.setLines(lines);
  box.setPalette(3);
  yes_button.help_text = main_text(471);
  no_button.help_text = main_text(472);
  yes_button.hot_palette = no_button.hot_palette = BUTTON_LETTER_PALETTE;
  box.addButton(&yes_button);
  box.addButton(&no_button);
  box.cancel_button = &no_button;
  add(box, 0, 0);
  resize(box.width, box.height);
  moveTo(column, row);
}

ConfirmCancelBox::~ConfirmCancelBox() { box.close(); }

void ConfirmCancelBox::handleEvent() {
  box.default_button = 1;  // yes first, at every run
  box.handleEvent();
  // Buttons count from 1 in the order they were added, so 1 is yes; every other outcome, no
  // included, gives 0.
  confirmed = box.chosen_button == 1 ? 1 : 0;
}

int ConfirmCancelBox::run() {
  handleEvent();
  return confirmed;
}
