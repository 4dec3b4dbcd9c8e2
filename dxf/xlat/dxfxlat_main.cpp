// DXFXLAT, the DXF translator.
#include "host/dos.h"
#include "dxf/xlat/xlat_shell.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  dxfxlat_main(argc, argv);
}
