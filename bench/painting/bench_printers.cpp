// Times each printer driver printing a 640 x 480 and a 3000 x 2000 painting
// to a file, beside Ghostscript's devices for the same printers (on the
// image as PostScript) and netpbm's converters (on it as PPM), in
// interleaved runs; RDJ500 also in landscape beside its portrait.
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
  std::printf("best wall time of interleaved runs in ms; ratio = anchor / driver (none when a run failed)\n");
  for (auto [w, h] : {std::pair{640, 480}, std::pair{3000, 2000}}) {
    char name_text[16];
    std::snprintf(name_text, sizeof name_text, "p%d", w);
    const std::string name = name_text, ppm = name + ".ppm", ps = dir + "/" + name + ".ps";
    write_images(w, h, dir + "/" + name + ".dpi", dir + "/" + ppm);
    interleaved(1, {Command{{"pnmtops", "-quiet", "-noturn", ppm}, dir, ps, ps, {}, false}});
    const int runs = w < 1000 ? 7 : 3;
    const std::string out = dir + "/out.prn";
    std::printf("%d x %d\n", w, h);
    auto driver = [&](const std::string& program, std::vector<std::string> switches = {}) {
      std::vector<std::string> args = {program_path(bin + "/" + program)};
      args.insert(args.end(), switches.begin(), switches.end());
      args.push_back(name);
      return Command{args, dir, "", out, {"ZB_LPT1=" + out}, false};
    };
    auto ghostscript = [&](const std::string& device) {
      return Command{{"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=" + device, "-sOutputFile=" + out, ps},
                     dir, "", out, {}, false};
    };
    auto netpbm = [&](const std::string& program) { return Command{{program, ppm}, dir, out, out, {}, false}; };
    // Each driver with its anchors, the driver's row first.
    struct Group {
      std::string driver;
      std::vector<std::string> switches;
      std::vector<std::string> anchors;  // "gs:device" or a netpbm program
    };
    const std::vector<Group> groups = {
        {"rdj500", {}, {"gs:djet500c"}},
        {"rdj500", {"-L"}, {}},
        {"rpjet", {}, {"gs:paintjet", "ppmtopj"}},
        {"rpjxl", {}, {"gs:pjxl", "gs:pjetxl", "ppmtopjxl"}},
        {"rquad", {}, {}},
    };
    double portrait_ms = 0;
    bool portrait_ok = false;
    for (const Group& g : groups) {
      std::vector<Command> commands = {driver(g.driver, g.switches)};
      for (const std::string& a : g.anchors)
        commands.push_back(a.rfind("gs:", 0) == 0 ? ghostscript(a.substr(3)) : netpbm(a));
      const std::vector<Timing> t = interleaved(runs, commands);
      const std::string label = g.driver + (g.switches.empty() ? "" : " " + g.switches[0]);
      std::printf("  %-12s %10s", label.c_str(), figure(t[0], g.driver).c_str());
      if (g.driver == "rdj500" && g.switches.empty()) {
        portrait_ms = t[0].ms;
        portrait_ok = t[0].ok;
      } else if (g.driver == "rdj500") {
        if (t[0].ok && portrait_ok) std::printf("   %.2f x portrait (goal: at most 2)", t[0].ms / portrait_ms);
      }
      if (g.anchors.empty() && g.driver == "rquad") std::printf("   (no peer)");
      std::printf("\n");
      for (size_t k = 0; k < g.anchors.size(); ++k) {
        const std::string& a = g.anchors[k];
        const std::string program = a.rfind("gs:", 0) == 0 ? "gs" : a;
        const std::string anchor_label = a.rfind("gs:", 0) == 0 ? "gs " + a.substr(3) : a;
        std::printf("    %-14s %8s   ratio %s\n", anchor_label.c_str(), figure(t[k + 1], program).c_str(),
                    ratio(t[k + 1], t[0]).c_str());
      }
    }
  }
  return 0;
}
