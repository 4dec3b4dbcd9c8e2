// Drawing database speed: filling and walking a drawing with the whole heap
// resident and with four page buffers (swap traffic on every walk).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dos.h"
#include "drawing_db.h"
#include "settings.h"

namespace {

std::string work_root() {
  static std::string root;
  if (root.empty()) {
    char tmpl[] = "/tmp/dxf_bench_XXXXXX";
    root = ::mkdtemp(tmpl);
    dos_map_drive(2, root);
    dos_set_drive(2);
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

void fill(int lines) {
  HeapHandle list = drawing_db.entity_list;
  for (int i = 0; i < lines; ++i) {
    int16_t layer = db_layer_number(i % 2 ? "WALLS" : "DOORS");
    db_add_line(Point3{double(i), 0, 0}, Point3{0, double(i), 0}, 1, 0, layer, list);
  }
}

void BM_FillDrawing(benchmark::State& state) {
  start(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    db_clear();
    fill(static_cast<int>(state.range(0)));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  vh_shutdown();
}

void BM_Extents(benchmark::State& state) {
  start(static_cast<int>(state.range(1)));
  fill(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    db_compute_extents();
    benchmark::DoNotOptimize(drawing_db.extents_max);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["swap_reads"] = static_cast<double>(vh_stats().swap_reads);
  vh_shutdown();
}

}  // namespace

// Args: lines, resident page buffers (0 = all).
BENCHMARK(BM_FillDrawing)->Args({100000, 0})->Args({100000, 4})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extents)->Args({100000, 0})->Args({100000, 4})->Unit(benchmark::kMillisecond);
