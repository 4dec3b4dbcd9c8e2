// dravdemo: draws a test picture on the emulated DRAVIX display and follows
// its pointer. Usage: dravdemo [-I[7A]] [-once] [-headless]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/dos/dos_process.h"
#include "host/dravix/dravix_demo.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  DravixDemoOptions options;
  for (int i = 1; i < argc; ++i) {
    unsigned vector = 0;
    char close = 0;
    if (std::strcmp(argv[i], "-once") == 0) {
      options.once = true;
    } else if (std::strcmp(argv[i], "-headless") == 0) {
      options.headless = true;
    } else if (std::sscanf(argv[i], "-I[%2x%c", &vector, &close) == 2 && close == ']' &&
               std::strlen(argv[i]) == 6) {
      options.vector = static_cast<uint8_t>(vector);
    } else {
      std::fprintf(stderr, "usage: dravdemo [-I[7A]] [-once] [-headless]\n");
      return 2;
    }
  }
  return dravix_demo_run(options);
}
