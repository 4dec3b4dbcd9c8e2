// Opens one driver dialog on the drive map of ZB_DRIVES (a test tool, not a
// deliverable):
//   drvprobe pointer|graphics BASE_DIR CATALOGUE [first]
// BASE_DIR is the suite's directory (its ZB.CFG is read when there is one),
// CATALOGUE the INSTALL.DAT to take the texts from; "first" runs it as on a
// first installation. OK stores the dialog's choices into BASE_DIR\ZB.CFG
// (exit code 0); cancel and back write nothing (exit code 1; 2 for usage).
#include <cstdio>
#include <cstring>
#include <string>

#include "host/dos/dos.h"
#include "install/install_config_file.h"
#include "install/install_graphics_dialog.h"
#include "install/install_pointer_ports_dialog.h"
#include "install/install_state.h"
#include "textui/textui.h"

namespace {

std::string base_dir, catalogue;
bool first = false;

void init_probe() {
  init_message_catalogues();
  main_texts.load(catalogue);
  init_the_config();
  the_config.setBaseDirectory(base_dir);
  the_config.read();
  init_the_install_state();
  the_install_state.first_install = first ? 1 : 0;
}

void exit_probe() {
  exit_the_install_state();
  exit_message_catalogues();
}

template <class Dialog>
int run() {
  Dialog dialog;
  dialog.loadFromConfig();
  dialog.handleEvent();
  if (!dialog.confirmed) return 1;
  dialog.storeToConfig();
  return the_config.write() ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  if (argc < 4 || (std::strcmp(argv[1], "pointer") != 0 && std::strcmp(argv[1], "graphics") != 0)) {
    std::fprintf(stderr, "usage: drvprobe pointer|graphics BASE_DIR CATALOGUE [first]\n");
    return 2;
  }
  base_dir = argv[2];
  catalogue = argv[3];
  first = argc > 4 && std::strcmp(argv[4], "first") == 0;
  textui_add_entries(init_probe, exit_probe);
  textui_init();
  the_screen.fillRect(0, 0, the_screen.last_column, the_screen.last_row, 0xB1, 0x17);
  const int rc = std::strcmp(argv[1], "pointer") == 0 ? run<PointerPortsDialog>() : run<GraphicsDialog>();
  textui_exit();
  return rc;
}
