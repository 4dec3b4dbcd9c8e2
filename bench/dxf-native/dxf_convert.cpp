// One conversion in a process of its own, for the check that a change keeps
// every output byte (scripts/bench-identity.sh), and the benchmark's
// drawings on demand.
//
//   dxf_convert make tiny|mixed MB out.dxf
//   dxf_convert native|native3d ROOT NAME.DXF [setting=value ...]
//   dxf_convert dxf ROOT NATIVE\NAME.DRW [setting=value ...]
//
// ROOT is the directory mapped as C:; native files go to C:\NATIVE\, DXF to
// C:\BACK\. Settings: resident (heap page buffers), polylines, per_set,
// fill, fit, origin, pens, shared, sheet, in_unit, out_unit, precision,
// entities_only. Prints "ok" or "failed M E" (the message numbers).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/dxf-native/dxf_drawings.h"
#include "dxf/core/drawing_db.h"
#include "dxf/core/settings.h"
#include "dxf/core/vheap.h"
#include "dxf/io/dxf_reader.h"
#include "dxf/io/dxf_writer.h"
#include "dxf/native/native_reader.h"
#include "dxf/native/native_writer.h"
#include "host/dos/dos.h"

namespace {

bool apply(const char* setting) {
  const char* eq = std::strchr(setting, '=');
  if (eq == nullptr) return false;
  const std::string key(setting, eq);
  const int value = std::atoi(eq + 1);
  TranslatorSettings& s = translator_settings;
  const auto v = static_cast<int16_t>(value);
  if (key == "resident") vh_set_resident_pages(value);
  else if (key == "polylines") s.write_polylines = v;
  else if (key == "per_set") s.files_per_set = v;
  else if (key == "fill") s.file_fill_percent = v;
  else if (key == "fit") s.fit_to_sheet = v;
  else if (key == "origin") s.origin_at_zero = v;
  else if (key == "pens") s.use_set_pens = v;
  else if (key == "shared") s.shared_layer_files = v;
  else if (key == "sheet") s.sheet_code = v;
  else if (key == "in_unit") s.input_unit = v;
  else if (key == "out_unit") s.output_unit = v;
  else if (key == "precision") s.dxf_precision = v;
  else if (key == "entities_only") s.dxf_entities_only = v;
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "make") == 0) {
    const DrawingKind kind = std::strcmp(argv[2], "tiny") == 0 ? DrawingKind::TINY : DrawingKind::MIXED;
    return generate_drawing(argv[4], kind, std::atof(argv[3])) > 0 ? 0 : 1;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: see the head of dxf_convert.cpp\n");
    return 2;
  }
  const std::string mode = argv[1];
  dos_map_drive(2, argv[2]);
  dos_set_drive(2);
  init_settings();
  std::strcpy(translator_settings.work_dir, "C:\\");
  std::strcpy(translator_settings.native_dir, "C:\\NATIVE\\");
  std::strcpy(translator_settings.dxf_dir, "C:\\BACK\\");
  for (int i = 4; i < argc; ++i)
    if (!apply(argv[i])) {
      std::fprintf(stderr, "unknown setting %s\n", argv[i]);
      return 2;
    }
  db_start();
  const std::string source = std::string("C:\\") + argv[3];
  int ok = 0;
  if (mode == "native" || mode == "native3d") {
    ok = load_dxf_file(source.c_str());
    ok = ok && (mode == "native" ? export_dtd(source.c_str()) : export_dsd(source.c_str()));
  } else if (mode == "dxf") {
    ok = load_drawing_set(source.c_str());
    ok = ok && export_dxf(source.c_str());
  } else {
    return 2;
  }
  if (ok) std::printf("ok\n");
  else std::printf("failed %d %d\n", failure_status.message_id, failure_status.extra_message_id);
  vh_shutdown();  // the swap file goes
  return 0;
}
