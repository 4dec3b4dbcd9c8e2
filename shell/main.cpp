// ZB_MENU, the suite's main menu.
#include "host/dos/dos.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  shell_main(argc, argv);
}
