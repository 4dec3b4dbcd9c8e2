// The demos' record of what a run did: lines appended to a file named on
// the command line (nothing without one).
#pragma once
#include <cstring>

#include "host/dos/dos_file.h"

inline void tuidemo_record(const char* path, const char* line) {
  if (!path) return;
  int handle = dos_open(path, 1);
  if (handle < 0) handle = dos_create(path);
  if (handle < 0) return;
  dos_seek(handle, 0, 2);
  dos_write(handle, line, std::strlen(line));
  dos_write(handle, "\r\n", 2);
  dos_close(handle);
}
