// DXFXLAT, the DXF translator.
#include "dxf/xlat/xlat_shell.h"
#include "host/dos/dos.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  dxfxlat_main(argc, argv);
}
