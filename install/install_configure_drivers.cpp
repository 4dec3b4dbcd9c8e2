/*
 * Runs the configuration steps in order: pointer and ports, graphics, driver files, saving. The
 * two dialogs work on their own values, which reach the_config only once both are confirmed and
 * before the driver files are installed. The member cancelled is set to 1 ahead of each stage, so
 * an early return, even for lack of memory, counts as cancelled.
 */
#include "install/install_configure_drivers.h"

#include <memory>
#include <new>

#include "install/install_config_file.h"
#include "install/install_driver_file_installer.h"
#include "install/install_graphics_dialog.h"
#include "install/install_notice_box.h"
#include "install/install_pointer_ports_dialog.h"
#include "install/install_save_configuration.h"
#include "install/install_state.h"
#include "install/install_texts.h"
#include "textui/textui_dos.h"

void ConfigureDrivers::readExistingConfig() {
  std::unique_ptr<NoticeBox> notice(new (std::nothrow) NoticeBox(main_text(388), ""));
  // A missing file is no error: the current settings stay and no notice appears. The notice is for
  // a file that exists but cannot be read.
  if (!the_file_service.exists(the_config.filePath())) return;
  ConfigFile read = the_config;
  if (read.read()) {
    the_config = read;
  } else if (notice) {
    notice->handleEvent();
  }
}

void ConfigureDrivers::handleEvent() {
  cancelled = 1;
  if (the_install_state.first_install) readExistingConfig();
  {
    std::unique_ptr<PointerPortsDialog> pointer(new (std::nothrow) PointerPortsDialog);
    if (!pointer) return;
    std::unique_ptr<GraphicsDialog> graphics(new (std::nothrow) GraphicsDialog);
    if (!graphics) return;
    // Loaded once, before the loop, so going back from the graphics dialog does not fetch the old
    // settings from the_config again.
    pointer->loadFromConfig();
    graphics->loadFromConfig();
    do {
      pointer->handleEvent();
      cancelled = pointer->confirmed == 0;
      if (!cancelled) {
        graphics->handleEvent();
        // With back set, cancelled stays 0, so the loop returns to the pointer dialog as long as
        // graphics is not confirmed.
        if (graphics->back != 1) cancelled = graphics->confirmed == 0;
      }
    } while (graphics->confirmed != 1 && !cancelled);
    if (!cancelled) {
      pointer->storeToConfig();
      graphics->storeToConfig();
    }
    graphics.reset();
  }
  if (cancelled) return;
  {
    std::unique_ptr<DriverFileInstaller> files(new (std::nothrow) DriverFileInstaller);
    cancelled = 1;
    if (!files) return;
    files->handleEvent();
    cancelled = files->cancelled == 1;
    if (cancelled) return;
  }
  std::unique_ptr<SaveConfiguration> save(new (std::nothrow) SaveConfiguration);
  cancelled = 1;
  if (!save) return;
  save->handleEvent();
  cancelled = save->cancelled == 1;
}

void configure_action() {
  std::unique_ptr<ConfigureDrivers> step(new (std::nothrow) ConfigureDrivers);
  if (step) step->handleEvent();
}
