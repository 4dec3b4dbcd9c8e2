// MENUPTCH, which rewrites a string record of ZB_MENU's menu file.
#include "host/dos/dos.h"
#include "shell/menuptch.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  dos_exit(menuptch_main(argc, argv));
}
