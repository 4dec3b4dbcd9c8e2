/*
 * Starts the DOS layer, runs the lister, exits with its code.
 */
#include "host/dos/dos_process.h"
#include "painting/paldump/paldump.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  dos_exit(paldump_main(argc, argv));
}
