// Run under an X server by the window test: ZB_MENU's sample main menu
// drawn by the menu library on the driver's window back end, then xwd
// takes the window into argv[1]. argv[2] is a directory holding the
// sample menu file; it becomes drive C:.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/console/console.h"
#include "host/dos/dos.h"
#include "host/dravix/dravix.h"
#include "menu/menu.h"
#include "menu/tests/menu_reference.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  dos_map_drive(2, argv[2]);
  if (!dos_set_drive(2)) return 3;
  console_open(CONSOLE_HEADLESS);
  DravixEmuSettings settings;
  settings.window = true;
  std::string error;
  if (!dravix_emu_load(settings, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 4;
  }
  menu_configure(MENU_CONFIG_ZB_MENU);
  menu_init_screen();
  if (!menu_load_file("C:\\zb_menu.dat") || !draw_whole_menu(MENU_MAIN)) return 5;
  for (int waited = 0; waited < 700; waited += 20) {
    dravix_emu_wait_hook();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::string command = std::string("xwd -silent -name 'DRAVIX display' -out '") + argv[1] + "'";
  int status = std::system(command.c_str());
  dravix_emu_unload();
  return status == 0 ? 0 : 6;
}
