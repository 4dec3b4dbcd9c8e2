// DXFXLAT, the DXF translator.
#include "host/dos/dos.h"
#include "xlat_shell.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  dxfxlat_main(argc, argv);
}
