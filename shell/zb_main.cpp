// zb: the suite's start loop. Its arguments go to ZB_MENU.
#include <string>
#include <vector>

#include "host/dos/dos.h"
#include "shell/zb_loop.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  dos_exit(zb_run(arguments));
}
