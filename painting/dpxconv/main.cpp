/*
 * Starts the DOS layer, runs the converter, exits with its code.
 */
#include "host/dos/dos_process.h"
#include "painting/dpxconv/dpxconv.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  dos_exit(dpxconv_main(argc, argv));
}
