/*
 * Starts the DOS layer, runs the RQUAD driver and exits with its result.
 */
#include "host/dos/dos_process.h"
#include "painting/printer/printer_frame.h"

extern const PrinterDriver RQUAD_DRIVER;

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  dos_exit(printer_driver_main(RQUAD_DRIVER, argc, argv));
}
