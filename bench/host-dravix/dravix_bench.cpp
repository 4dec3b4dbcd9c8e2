// What a menu draw, a DPXCONV conversion and a snapshot at every wait for
// input cost through the far-call path.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/dravix/dravix.h"

namespace {

uint16_t block[770];

struct Loaded {
  FarPointer display;
  explicit Loaded(bool packed = false) {
    DravixEmuSettings settings;
    settings.packed = packed;
    dravix_emu_load(settings);
    FarPointer target = far_get_vector(DRAVIX_EMU_DEFAULT_VECTOR);
    display = far_peek_pointer(far_add(target, DRAVIX_EMU_DISPLAY_TABLE));
    FarPointer at = far_register(block, sizeof block);
    far_call(display, 0, at.offset, at.segment);
  }
  ~Loaded() { dravix_emu_unload(); }
  void call(uint16_t code, std::initializer_list<int> words) {
    int i = 0;
    for (int w : words) block[i++] = static_cast<uint16_t>(w);
    far_call(display, code, 0, 0);
  }
};

// A full menu of 60 buttons: fill, bevel lines and a label of 12 strokes each.
void BM_MenuScreen(benchmark::State& state) {
  Loaded driver;
  for (auto _ : state) {
    driver.call(2, {0});
    for (int b = 0; b < 60; ++b) {
      int x = b % 6 * 106, y = b / 6 * 48;
      driver.call(10, {b & 15});
      driver.call(5, {x, y, x + 100, y + 40});
      for (int l = 0; l < 4; ++l) driver.call(13, {x + l, y + l, x + 100 - l, y + l});
      for (int s = 0; s < 12; ++s) driver.call(13, {x + 10 + s * 6, y + 10, x + 14 + s * 6, y + 30});
    }
  }
}
BENCHMARK(BM_MenuScreen)->Unit(benchmark::kMillisecond);

// DPXCONV: 8 planes of 480 rows written, then read back.
void BM_DpxconvRows(benchmark::State& state) {
  Loaded driver;
  static uint8_t row[80];
  FarPointer at = far_register(row, sizeof row);
  for (auto _ : state) {
    for (int p = 0; p < 8; ++p)
      for (int y = 0; y < 480; ++y) driver.call(21, {0, y, 639, y, at.offset, at.segment, p});
    for (int y = 0; y < 480; ++y)
      for (int p = 0; p < 8; ++p) driver.call(20, {0, y, 639, y, at.offset, at.segment, p});
  }
  far_release(row);
}
BENCHMARK(BM_DpxconvRows)->Unit(benchmark::kMillisecond);

// One snapshot of a busy 640 x 480 screen.
void BM_Snapshot(benchmark::State& state) {
  Loaded driver;
  for (int y = 0; y < 480; y += 3) driver.call(13, {0, y, 639, 479 - y});
  std::string path = "/tmp/dravix_bench_" + std::to_string(::getpid()) + ".png";
  for (auto _ : state) dravix_emu_snapshot(path);
  std::remove(path.c_str());
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

}  // namespace
