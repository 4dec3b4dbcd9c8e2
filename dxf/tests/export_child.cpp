// Writes one drawing as DXF into C:\OUT\ again and again, the output
// removed before each pass, until a signal ends it; the test looks at
// what the signal leaves.
#include <cstdio>
#include <cstring>

#include "dxf/core/drawing_db.h"
#include "dxf/core/settings.h"
#include "dxf/io/dxf_writer.h"
#include "host/dos/dos.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  dos_startup(argc, argv);
  dos_map_drive(2, argv[1]);
  dos_set_drive(2);
  init_settings();
  std::strcpy(translator_settings.work_dir, "C:\\");
  std::strcpy(translator_settings.dxf_dir, "C:\\OUT\\");
  if (!db_start()) return 90;
  for (int i = 0; i < 20000; ++i) {
    double y = i * 0.01;
    if (!db_add_line(Point3{0, y, 0}, Point3{10, y, 0}, 7, 0, 1, drawing_db.entity_list)) return 91;
  }
  for (long pass = 0;; ++pass) {
    dos_delete("C:\\OUT\\LINES.DXF");
    if (!export_dxf("C:\\IN\\LINES.DRW")) return 92;
    if (pass == 0) std::fclose(std::fopen((std::string(argv[1]) + "/first").c_str(), "w"));
  }
}
