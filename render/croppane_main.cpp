// CROPPANE scenefile columns rows panel
#include "render/croppane.h"
#include "host/dos/dos_process.h"
#include "host/dos/dos_stream.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  int status = croppane_run(argc - 1, argv + 1, dos_stdout());
  dos_exit(status);
}
