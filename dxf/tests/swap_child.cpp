// Starts the heap on the DOS layer in the directory given, pushes pages to
// the swap file and leaves the way the first argument says.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "dxf/core/settings.h"
#include "dxf/core/vheap.h"
#include "host/dos/dos.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  dos_startup(argc, argv);
  dos_map_drive(2, argv[2]);
  dos_set_drive(2);
  std::strcpy(translator_settings.work_dir, "C:\\");
  vh_set_page_size(1);
  vh_set_page_count(16);
  vh_set_resident_pages(2);
  if (!vh_init()) return 90;
  for (int i = 0; i < 6; ++i)
    if (vh_alloc(1000) == HEAP_NULL) return 91;
  bool found = false;
  for (const auto& entry : std::filesystem::directory_iterator(argv[2]))
    if (entry.path().filename().string().rfind("ZB", 0) == 0 && entry.file_size() >= 2048) found = true;
  if (!found) return 92;
  std::string mode = argv[1];
  if (mode == "exit") dos_exit(3);
  if (mode == "terminate") std::raise(SIGTERM);
  if (mode == "interrupt") std::raise(SIGINT);
  if (mode == "hangup") std::raise(SIGHUP);
  return 0;
}
