// The swap file on the DOS file layer.
#include "dxf/core/vheap.h"
#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_process.h"

namespace {

int swap_create_private(const char* dos_path) {
  int handle = dos_create_private(dos_path);
  if (handle >= 0) return handle;
  // a drive that takes no file takes no other name either
  uint16_t code = dos_last_error_code();
  // A refusing drive ends the name search in swap_create; -1 lets it go on to the next name.
  return code == DOSERR_WRITE_PROTECT || code == DOSERR_DRIVE_NOT_READY ? SWAP_DRIVE_REFUSES : -1;
}
int swap_exists(const char* dos_path) {
  // Without this, an error code left by an earlier call could pass for a refusing drive when the
  // file is merely absent.
  dos_clear_error();
  if (dos_exists(dos_path)) return 1;
  uint16_t code = dos_last_error_code();
  return code == DOSERR_WRITE_PROTECT || code == DOSERR_DRIVE_NOT_READY ? SWAP_DRIVE_REFUSES : 0;
}

long swap_read_at(int handle, uint32_t offset, void* buffer, size_t count) {
  // A seek that lands elsewhere gives -1, which never equals the page size the heap expects, so
  // the heap takes it as a failed read.
  if (dos_seek(handle, static_cast<long>(offset), DOS_SEEK_SET) != static_cast<long>(offset)) return -1;
  return dos_read(handle, buffer, count);
}

long swap_write_at(int handle, uint32_t offset, const void* buffer, size_t count) {
  if (dos_seek(handle, static_cast<long>(offset), DOS_SEEK_SET) != static_cast<long>(offset)) return -1;
  return dos_write(handle, buffer, count);
}

// Closes first, so that the file is no longer open when its name is deleted.
void swap_close_and_delete(int handle, const char* dos_path) {
  dos_close(handle);
  dos_delete(dos_path);
}

const SwapDevice dos_swap_device = {swap_create_private, swap_exists, swap_read_at,
                                    swap_write_at, swap_close_and_delete, dos_at_exit};

}  // namespace

const SwapDevice* vh_dos_swap_device() { return &dos_swap_device; }
