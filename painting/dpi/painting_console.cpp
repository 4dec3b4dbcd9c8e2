/*
 * Opens standard output as a stream once and shares it afterwards.
 */
#include "painting_console.h"

#include "dos_stream.h"

DosStream* painting_console() {
  static DosStream* console = dos_fdopen(1, "w");
  return console;
}
