// Shader-object library speed: reading a large compiled shader, and file
// names passed through a long name map (first use and cached).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/dos/dos_path.h"
#include "host/dos/dos_stream.h"
#include "render/slo.h"
#include "render/slo_env.h"
#include "render/slo_read.h"

namespace {

std::string work_root() {
  static std::string root;
  if (root.empty()) {
    char tmpl[] = "/tmp/render_bench_XXXXXX";
    root = ::mkdtemp(tmpl);
    dos_map_drive(2, root);
    dos_set_drive(2);
    dos_chdir("C:\\");
  }
  return root;
}

// `n` scalar parameters, each set by one "_assign" of its own constant.
void write_big_shader(int n) {
  std::ofstream out(work_root() + "/big.slo", std::ios::binary);
  out << "shader_obj 3.0 1 0\nbig 0 0 0 0 " << n << " 0 0 0 0 0 13\n0 0\n" << n << "\n";
  for (int i = 0; i < n; ++i) out << i * 0.25 << "\n";
  out << "0\n" << 2 * n << "\n";
  for (int i = 0; i < n; ++i) out << "p" << i << " 4 5 0 0 3 1 0 " << i + 1 << " 0 0 0\n";
  for (int i = 0; i < n; ++i) out << "c" << i << " 4 2 0 " << i << " 3 0 0 0 0 0 0\n";
  out << 2 * n << "\n";
  for (int i = 0; i < n; ++i) out << i << " " << n + i << (i % 16 == 15 ? "\n" : " ");
  out << "\n";
  for (int i = 0; i < n; ++i) out << "_assign\t2 " << 2 * i << "\n";
}

void BM_ReadShader(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  write_big_shader(n);
  for (auto _ : state) {
    DosStream* file = dos_fopen("C:\\big.slo", "rb");
    if (file == nullptr) {
      state.SkipWithError("big.slo did not open");
      break;
    }
    SloShader* shader = slo_read_shader("big", file);
    dos_fclose(file);
    benchmark::DoNotOptimize(shader);
    // A shader refused or read only in part times something else.
    const bool whole = shader != nullptr && shader->param_count == n;
    slo_free_shader(shader);
    if (!whole) {
      state.SkipWithError("the shader was not read whole");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadShader)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_AllDefaults(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  write_big_shader(n);
  Slo_SetSearchPath(".");
  if (Slo_LoadShader("big") != 0 || Slo_ParamCount() != n) {
    state.SkipWithError("the shader did not load whole");
    for (auto _ : state) {
    }
    Slo_ReleaseShader();
    return;
  }
  for (auto _ : state)
    for (int i = 1; i <= n; ++i) benchmark::DoNotOptimize(Slo_ParamByIndex(i)->has_default);
  Slo_ReleaseShader();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AllDefaults)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_NameMap(benchmark::State& state) {
  const int entries = 1000;
  {
    std::ofstream map(work_root() + "/rendfile.map", std::ios::binary);
    for (int i = 0; i < entries; ++i) map << "long_shader_name_" << i << ".slo S" << i << ".SLO\n";
  }
  bool cached = state.range(0) != 0;
  // A shader loaded before may have looked for the map when there was none;
  // a name the map does not give is made up, which is not the lookup timed.
  name_map_reset();
  for (int i = 0; i < entries; i += 50) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "S%d.SLO", i);
    if (name_map_lookup("long_shader_name_" + std::to_string(i) + ".slo") != expected) {
      state.SkipWithError("the name map was not read");
      break;
    }
  }
  for (auto _ : state) {
    if (state.error_occurred()) break;
    if (!cached) name_map_reset();
    for (int i = 0; i < entries; i += 50)
      benchmark::DoNotOptimize(name_map_lookup("long_shader_name_" + std::to_string(i) + ".slo"));
  }
  name_map_reset();
  state.SetItemsProcessed(state.iterations() * (entries / 50));
}
BENCHMARK(BM_NameMap)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
