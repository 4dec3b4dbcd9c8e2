// Times RASTEPS on a 640 x 480 and a 3000 x 2000 painting (8 bits packed,
// counted runs) in colour and grey, as a user runs it (its messages and
// progress dots on a terminal) and with ENTER=YES, beside netpbm's pnmtops
// on the same image as PPM (colour) and PGM (grey), in interleaved runs.
// Run: bench_rasteps [work directory]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/painting/bench_images.h"

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "zb_bench_rasteps").string();
  std::filesystem::create_directories(dir);
  std::printf("best wall time of interleaved runs in ms; ratio = pnmtops / rasteps on a terminal (goal 3x)\n");
  std::printf("%-12s %-6s %12s %12s %12s %8s\n", "image", "mode", "on terminal", "ENTER=YES", "pnmtops", "ratio");
  for (auto [w, h] : {std::pair{640, 480}, std::pair{3000, 2000}}) {
    char name_text[16];
    std::snprintf(name_text, sizeof name_text, "p%d", w);
    const std::string name = name_text;
    write_images(w, h, dir + "/" + name + ".dpi", dir + "/" + name + ".ppm", dir + "/" + name + ".pgm");
    const int runs = w < 1000 ? 15 : 5;
    const std::string eps = dir + "/" + name + ".eps", ps = dir + "/" + name + ".ps";
    for (bool colour : {true, false}) {
      std::vector<std::string> args = {program_path(RASTEPS_PATH)};
      if (colour) args.push_back("-c");
      args.push_back(name);
      const Command terminal{args, dir, "pty", eps, {}, false, ""};
      const Command quiet{args, dir, "", eps, {}, true, ""};
      const Command netpbm{{"pnmtops", "-quiet", name + (colour ? ".ppm" : ".pgm")}, dir, ps, ps, {}, false, ""};
      const std::vector<Timing> t = interleaved(runs, {terminal, quiet, netpbm});
      std::printf("%4d x %-5d %-6s %12s %12s %12s %8s\n", w, h, colour ? "colour" : "grey",
                  figure(t[0], "rasteps").c_str(), figure(t[1], "rasteps").c_str(), figure(t[2], "pnmtops").c_str(),
                  ratio(t[2], t[0]).c_str());
    }
  }
  return 0;
}
