// FNTBUILD: builds CFNTDATA.DBN and CFNTINDX.DBN from chars.txt.
#include "typeface/fntbuild.h"
#include "host/dos/dos_process.h"
#include "host/dos/dos_stream.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  DosStream* out = dos_fdopen(1, "w");
  DosStream* in = dos_fdopen(0, "r");
  int status = build_stroke_font(out, in);
  dos_fflush(out);
  return status;
}
