// consdemo: shows the console emulation at work (glyphs, colours, cursor,
// keys and mouse events). Usage: consdemo [-mono] [-nomouse] [-headless]
#include <cstdio>
#include <cstring>

#include "host/console/console_demo.h"
#include "host/dos/dos_process.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  ConsoleDemoOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-mono") == 0) options.monochrome = true;
    else if (std::strcmp(argv[i], "-nomouse") == 0) options.no_mouse = true;
    else if (std::strcmp(argv[i], "-headless") == 0) options.headless = true;
    else {
      std::fprintf(stderr, "usage: consdemo [-mono] [-nomouse] [-headless]\n");
      return 2;
    }
  }
  return console_demo_run(options);
}
