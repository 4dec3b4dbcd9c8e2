// Times RASTEPS on a 640 x 480 and a 3000 x 2000 painting (8 bits packed,
// counted runs) in colour and grey, and pnmtops on the same image as PPM.
// Run: bench_rasteps [work directory]
#include "bench_images.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "zb_bench_rasteps").string();
  std::filesystem::create_directories(dir);
  std::printf("best wall time of several runs; speed-up = pnmtops / rasteps -c (both colour)\n");
  std::printf("%-12s %12s %12s %12s %9s\n", "image", "rasteps -c", "rasteps", "pnmtops", "speed-up");
  for (auto [w, h] : {std::pair{640, 480}, std::pair{3000, 2000}}) {
    char name_text[16];
    std::snprintf(name_text, sizeof name_text, "p%d", w);
    const std::string name = name_text;
    write_images(w, h, dir + "/" + name + ".dpi", dir + "/" + name + ".ppm");
    const int runs = w < 1000 ? 9 : 3;
    const std::string eps = dir + "/" + name + ".eps", ps = dir + "/" + name + ".ps";
    const double colour = best_of(runs, {RASTEPS_PATH, "-c", name}, dir, "", eps);
    const double grey = best_of(runs, {RASTEPS_PATH, name}, dir, "", eps);
    const double netpbm = best_of(runs, {"pnmtops", "-quiet", name + ".ppm"}, dir, ps, ps);
    std::printf("%4d x %-5d %10.1fms %10.1fms %10.1fms %8.1fx\n", w, h, colour, grey, netpbm, netpbm / colour);
  }
  return 0;
}
