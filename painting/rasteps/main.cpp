/*
 * Starts the DOS layer, runs the conversion, exits with its code.
 */
#include "host/dos/dos_process.h"
#include "painting/rasteps/rasteps.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  dos_exit(rasteps_main(argc, argv));
}
