// Times each printer driver printing a 640 x 480 and a 3000 x 2000 painting
// to a file in portrait, beside Ghostscript's devices for the same printers
// (on the image as PostScript) and netpbm's converters (on it as PPM).
// Run: bench_printers [work directory]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_images.h"

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "zb_bench_printers").string();
  std::filesystem::create_directories(dir);
  const std::string bin = PRINTER_BIN_DIR;
  std::printf("best wall time of several runs, in milliseconds\n");
  for (auto [w, h] : {std::pair{640, 480}, std::pair{3000, 2000}}) {
    char name_text[16];
    std::snprintf(name_text, sizeof name_text, "p%d", w);
    const std::string name = name_text, ppm = name + ".ppm", ps = dir + "/" + name + ".ps";
    write_images(w, h, dir + "/" + name + ".dpi", dir + "/" + ppm);
    best_of(1, {"pnmtops", "-quiet", "-noturn", ppm}, dir, ps, ps);
    const int runs = w < 1000 ? 5 : 2;
    const std::string out = dir + "/out.prn";
    std::printf("%d x %d\n", w, h);
    auto driver = [&](const char* program) {
      const double ms = best_of(runs, {bin + "/" + program, name}, dir, "", out, {"ZB_LPT1=" + out});
      std::printf("  %-8s %10.1f\n", program, ms);
      return ms;
    };
    auto ghostscript = [&](const char* device) {
      const double ms = best_of(runs,
                                {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", std::string("-sDEVICE=") + device,
                                 "-sOutputFile=" + out, ps},
                                dir, "", out);
      std::printf("    gs %-10s %8.1f\n", device, ms);
      return ms;
    };
    auto netpbm = [&](const char* program) {
      const double ms = best_of(runs, {program, ppm}, dir, out, out);
      std::printf("    %-13s %8.1f\n", program, ms);
      return ms;
    };
    const double dj = driver("rdj500");
    const double gs_dj = ghostscript("djet500c");
    const double pj = driver("rpjet");
    const double gs_pj = ghostscript("paintjet");
    const double pjnet = netpbm("ppmtopj");
    const double xl = driver("rpjxl");
    const double gs_xl = std::min(ghostscript("pjxl"), ghostscript("pjetxl"));
    const double xlnet = netpbm("ppmtopjxl");
    const double quad = driver("rquad");
    std::printf("  speed-up over gs: rdj500 %.1fx, rpjet %.1fx, rpjxl %.1fx; over netpbm: rpjet %.1fx, rpjxl %.1fx"
                " (rquad %.1f ms, no peer)\n",
                gs_dj / dj, gs_pj / pj, gs_xl / xl, pjnet / pj, xlnet / xl, quad);
  }
  return 0;
}
