// Loader core on a full 1000-character typeface, and the index files of a
// 100-typeface library.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "typeface/tests/diskette_fixture.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "typeface/library.h"
#include "typeface/typeface.h"

namespace fs = std::filesystem;

namespace {

// Each benchmark gets its own temporary tree, mapped as drives A: and C:, and the destructor
// deletes it. The directories are made before the drives are mapped to them, and mkdtemp needs the
// writable array because it fills in the X's in place.
struct World {
  fs::path root, disk, lib;
  World() {
    char pattern[] = "/tmp/typeface_bench_XXXXXX";
    root = ::mkdtemp(pattern);
    disk = root / "a";
    lib = root / "c";
    fs::create_directories(disk);
    fs::create_directories(lib / "TYPE");
    dos_map_drive(0, disk.string());
    dos_map_drive(2, lib.string());
    dos_set_drive(2);
    dos_chdir("C:\\");
  }
  ~World() { fs::remove_all(root); }
};

FixtureFont full_font(uint32_t typeface) {
  FixtureFont f = fixture_font(typeface);
  f.chars.clear();
  // 7919 and 1000 share no factor, so the 1000 codes are all different and cover 0 to 999 out of
  // order: 0, 919, 838 and so on.
  for (int i = 0; i < 1000; ++i) f.chars.push_back({static_cast<int16_t>((i * 7919) % 1000), 200});
  f.threshold = true;
  f.threshold_x = 5;
  return f;
}

void BM_LoadFullTypeface(benchmark::State& state) {
  World world;
  write_diskette(world.disk, {full_font(5130)});
  int handle = dos_create("C:\\MSG.TXT");
  std::string h = std::to_string(handle);
  const char* argv[] = {"loader", "C:\\LIB.TYP", "5130", "1", "/D=A:\\", h.c_str()};
  for (auto _ : state) {
    // Deleting the library inside the timed loop makes each pass start without one; the cost of
    // the delete is part of the measured time.
    dos_delete("C:\\LIB.TYP");
    if (load_typeface(6, argv) != 0) state.SkipWithError("load failed");
  }
  dos_close(handle);
  // The size is read from the library left by the last pass, so it has to come after the loop.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(world.lib / "LIB.TYP")));
}
BENCHMARK(BM_LoadFullTypeface)->Unit(benchmark::kMillisecond);

void BM_ReplaceInHundredTypefaceLibrary(benchmark::State& state) {
  World world;
  for (uint32_t n = 1; n <= 100; ++n) {
    FixtureFont f = fixture_font(n);
    f.typeface_name = "Face " + std::to_string(n);
    write_diskette(world.disk, {f});
    TypefaceRecord r;
    r.typeface = n;
    r.complement = 1;
    std::snprintf(r.name, sizeof r.name, "Face %u", n);
    std::strcpy(r.path, "A:");
    add_typeface(r, "C:\\TYPE", "C:\\TYPE");
  }
  TypefaceRecord r;
  r.typeface = 100;
  r.complement = 1;
  std::strcpy(r.name, "Face 100");
  std::strcpy(r.path, "A:");
  // The setup loop has already added typeface 100, so each timed call passes a number that was
  // added before.
  for (auto _ : state)
    if (add_typeface(r, "C:\\TYPE", "C:\\TYPE") != 0) state.SkipWithError("add failed");
}
BENCHMARK(BM_ReplaceInHundredTypefaceLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
