// Stand-ins while the DOS layer cannot be linked: no swap file can be made.
#include "settings.h"
#include "vheap.h"

namespace {
int no_create(const char*) { return -1; }
int no_exists(const char*) { return 0; }
long no_read(int, uint32_t, void*, size_t) { return -1; }
long no_write(int, uint32_t, const void*, size_t) { return -1; }
void no_close(int, const char*) {}
const SwapDevice no_device = {no_create, no_exists, no_read, no_write, no_close, nullptr};
}  // namespace

const SwapDevice* vh_dos_swap_device() { return &no_device; }

void init_settings() {
  translator_settings = TranslatorSettings{};
  translator_settings.work_dir[0] = 'C';
  translator_settings.work_dir[1] = ':';
  translator_settings.work_dir[2] = '\\';
}
