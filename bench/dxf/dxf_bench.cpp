// Drawing database speed: filling and walking a drawing with the whole heap
// resident and with four page buffers (swap traffic on every walk).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dxf/core/drawing_db.h"
#include "dxf/core/settings.h"
#include "dxf/io/dxf_reader.h"
#include "dxf/io/dxf_writer.h"
#include "host/dos/dos.h"

namespace {

std::string work_root() {
  static std::string root;
  if (root.empty()) {
    char tmpl[] = "/tmp/dxf_bench_XXXXXX";
    root = ::mkdtemp(tmpl);
    dos_map_drive(2, root);
    dos_set_drive(2);
    init_settings();
    std::strcpy(translator_settings.work_dir, "C:\\");
  }
  return root;
}

void start(int resident) {
  work_root();
  vh_shutdown();
  vh_set_resident_pages(resident);
  db_start();
}

// False when a line was not stored (the heap failed).
bool fill(int lines) {
  HeapHandle list = drawing_db.entity_list;
  for (int i = 0; i < lines; ++i) {
    int16_t layer = db_layer_number(i % 2 ? "WALLS" : "DOORS");
    if (!db_add_line(Point3{double(i), 0, 0}, Point3{0, double(i), 0}, 1, 0, layer, list)) return false;
  }
  return true;
}

void BM_FillDrawing(benchmark::State& state) {
  start(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    db_clear();
    if (!fill(static_cast<int>(state.range(0)))) {
      state.SkipWithError("a line was not stored");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  vh_shutdown();
}

void BM_Extents(benchmark::State& state) {
  start(static_cast<int>(state.range(1)));
  const bool filled = fill(static_cast<int>(state.range(0)));
  if (!filled) state.SkipWithError("a line was not stored");
  for (auto _ : state) {
    if (!db_compute_extents()) {
      state.SkipWithError("the extents were not computed");
      break;
    }
    benchmark::DoNotOptimize(drawing_db.extents_max);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["swap_reads"] = static_cast<double>(vh_stats().swap_reads);
  vh_shutdown();
}

// A DXF of `lines` lines and as many circles, read and written back.
void write_source(int lines) {
  std::FILE* f = std::fopen((work_root() + "/BIG.DXF").c_str(), "w");
  std::fputs("0\nSECTION\n2\nENTITIES\n", f);
  for (int i = 0; i < lines; ++i)
    std::fprintf(f, "0\nLINE\n8\nL%d\n10\n%d.5\n20\n0\n11\n0\n21\n%d.25\n"
                    "0\nCIRCLE\n8\nL%d\n10\n%d\n20\n%d\n40\n1.5\n", i % 8, i, i, i % 8, i, i);
  std::fputs("0\nENDSEC\n0\nEOF\n", f);
  std::fclose(f);
}

// Whether the drawing holds the whole source: its extents reach the last
// circle's edge, lines + 0.5 across and a little less up (the outline is a
// polygon); a source one line and circle short stops a whole unit before.
bool whole_source(int lines) {
  if (!db_compute_extents()) return false;
  const Point3& far = drawing_db.extents_max;
  return far.x > lines && far.y > lines - 0.5 && far.x < lines + 1 && far.y < lines + 1;
}

void BM_ReadDxf(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  start(static_cast<int>(state.range(1)));
  write_source(lines);
  for (auto _ : state) {
    if (!load_dxf_file("C:\\BIG.DXF")) {
      state.SkipWithError("the DXF did not load");
      break;
    }
  }
  if (!state.error_occurred() && !whole_source(lines)) state.SkipWithError("the DXF loaded only in part");
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
  vh_shutdown();
}

void BM_WriteDxf(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  start(static_cast<int>(state.range(1)));
  write_source(lines);
  if (!load_dxf_file("C:\\BIG.DXF") || !whole_source(lines)) {
    state.SkipWithError("the DXF to write back did not load whole");
    for (auto _ : state) {
    }
    vh_shutdown();
    return;
  }
  std::strcpy(translator_settings.dxf_dir, "C:\\");
  for (auto _ : state) {
    if (!export_dxf("C:\\OUT.DRW")) {
      state.SkipWithError("the DXF was not written");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
  vh_shutdown();
}

}  // namespace

// Args: lines, resident page buffers (0 = all).
BENCHMARK(BM_FillDrawing)->Args({100000, 0})->Args({100000, 4})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extents)->Args({100000, 0})->Args({100000, 4})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDxf)->Args({50000, 0})->Args({50000, 4})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDxf)->Args({50000, 0})->Args({50000, 4})->Unit(benchmark::kMillisecond);
