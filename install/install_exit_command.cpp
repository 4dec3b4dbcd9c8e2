/*
 * Confirms leaving and raises the menu bar's close_requested flag, closing nothing itself.
 */
#include "install/install_exit_command.h"

#include "install/install_confirm_cancel_box.h"
#include "install/install_main_menu.h"

void ExitCommand::handleEvent() {
  ConfirmCancelBox box;
  if (box.run()) the_menu_bar.close_requested = 1;
}
