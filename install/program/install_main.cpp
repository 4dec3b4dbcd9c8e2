// INSTALL.EXE: reads no arguments (ZB_MENU's " -I[7A]" is ignored).
#include "host/dos/dos.h"
#include "install/install_program.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  return install_main();
}
