// SHADFORM [-v] shader ...
#include "host/dos/dos_process.h"
#include "host/dos/dos_stream.h"
#include "render/shadform.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  // The program name is dropped because shadform_run reads options and shaders from index 0.
  int status = shadform_run(argc - 1, argv + 1, dos_stdout());
  dos_exit(status);
}
