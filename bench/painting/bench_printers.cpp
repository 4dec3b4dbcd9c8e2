// Times each printer driver printing a painting to a file, beside
// Ghostscript's devices for the same printers (on the image as PostScript)
// and netpbm's converters (on it as PPM), in interleaved runs; RDJ500 also
// in landscape beside its portrait. Only runs that put the same picture on
// the page are compared: the driver's factor is given, the PostScript image
// is made the size the driver prints, and a driver that cuts the painting
// or an anchor that warns about its size gives "not comparable", no ratio.
// Run: bench_printers [work directory] [WxH ...]
//   (default sizes 640x480, 1440x960 and 2400x1600)
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/painting/bench_images.h"

namespace {

struct Size {
  int w, h;
};

// One driver row and the anchors timed beside it.
struct Group {
  std::string driver;
  bool scaled;     // the printer scales the painting to the paper
  int dpi;         // dots an inch (for the PostScript image's size)
  int carriage;    // dots a row at most
  int page_rows;   // dot rows a page at most
  bool landscape;  // the painting turned: its height runs across
  bool one_to_one; // factor 1, for anchors that print a pixel a dot
  std::vector<std::string> anchors;  // "gs:device" or a netpbm program
};

// What a driver puts on the page: dots across and rows down, or for a
// printer that scales, the image's size in decipoints.
struct Printed {
  int factor = 1;
  int across = 0, down = 0;
  bool whole = true;
  std::string note;  // "1920 x 1440 dots at 300 dpi" or why it is cut
};

// The paper box RPJXL fits the painting into (letter, decipoints).
constexpr int BOX_WIDTH = 5760, BOX_HEIGHT = 7380;

Printed printed(const Group& g, Size s, int forced_factor) {
  Printed p;
  char text[128];
  if (g.scaled) {
    p.across = BOX_WIDTH, p.down = BOX_HEIGHT;
    if (BOX_HEIGHT * s.w > BOX_WIDTH * s.h) p.down = BOX_WIDTH * s.h / s.w;
    else p.across = BOX_HEIGHT * s.w / s.h;
    std::snprintf(text, sizeof text, "scaled to %.2f x %.2f in", p.across / 720.0, p.down / 720.0);
    p.note = text;
    return p;
  }
  const int across = g.landscape ? s.h : s.w, down = g.landscape ? s.w : s.h;
  p.factor = forced_factor > 0 ? forced_factor
             : g.one_to_one    ? 1
                               : std::clamp(std::min(g.carriage / across, g.page_rows / down), 1, 9);
  p.across = p.factor * across, p.down = p.factor * down;
  p.whole = p.across <= g.carriage && p.down <= g.page_rows;
  if (p.whole)
    std::snprintf(text, sizeof text, "factor %d, %d x %d dots", p.factor, p.across, p.down);
  else if (p.across > g.carriage)
    std::snprintf(text, sizeof text, "cuts the painting to %d of %d dots a row", g.carriage, p.across);
  else
    std::snprintf(text, sizeof text, "cuts the painting to %d of %d rows", g.page_rows, p.down);
  p.note = text;
  return p;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first line of a program's messages that says it did not print the
// image as asked (too large for the page, clipped, scaled down), or "".
std::string size_warning(const std::string& messages) {
  size_t start = 0;
  while (start < messages.size()) {
    size_t end = messages.find('\n', start);
    if (end == std::string::npos) end = messages.size();
    std::string line = messages.substr(start, end - start), lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* sign : {"too large", "too big", "warning", "clip", "reduce", "does not fit"})
      if (lower.find(sign) != std::string::npos) return line;
    start = end + 1;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = (std::filesystem::temp_directory_path() / "zb_bench_printers").string();
  std::vector<Size> sizes;
  for (int i = 1; i < argc; ++i) {
    Size s{};
    char rest = 0;
    if (std::sscanf(argv[i], "%dx%d%c", &s.w, &s.h, &rest) == 2 && s.w > 0 && s.h > 0) sizes.push_back(s);
    else dir = argv[i];
  }
  if (sizes.empty()) sizes = {{640, 480}, {1440, 960}, {2400, 1600}};
  std::filesystem::create_directories(dir);
  const std::string bin = PRINTER_BIN_DIR, out = dir + "/out.prn", errors = dir + "/errors.txt";
  const std::vector<Group> groups = {
      {"rdj500", false, 300, 2400, 3100, false, false, {"gs:djet500c"}},
      {"rdj500", false, 300, 2400, 3100, true, false, {}},
      {"rpjet", false, 180, 1440, INT_MAX, false, false, {"gs:paintjet"}},
      {"rpjet", false, 180, 1440, INT_MAX, false, true, {"ppmtopj"}},
      {"rpjxl", true, 0, 0, 0, false, false, {"gs:pjxl", "gs:pjetxl", "ppmtopjxl"}},
      {"rquad", false, 0, 640, INT_MAX, false, false, {}},
  };
  std::printf("best wall time of interleaved runs in ms; ratio = anchor / driver, given only when both printed\n"
              "the same whole picture every run\n");
  for (Size s : sizes) {
    const std::string name = "p" + std::to_string(s.w) + "x" + std::to_string(s.h), ppm = name + ".ppm";
    // DOS names for the driver: 8.3.
    const std::string dpi_name = "p" + std::to_string(s.w);
    write_images(s.w, s.h, dir + "/" + dpi_name + ".dpi", dir + "/" + ppm);
    const int runs = s.w * s.h < 1000000 ? 7 : 3;
    std::printf("%d x %d\n", s.w, s.h);
    int portrait_factor = 0;
    Timing portrait{0, false};
    for (size_t gi = 0; gi < groups.size(); ++gi) {
      Group g = groups[gi];
      const Printed p = printed(g, s, g.landscape ? portrait_factor : 0);
      // Where the next row's driver run is this one (both at factor 1), one
      // row times it beside the anchors of both.
      while (gi + 1 < groups.size() && groups[gi + 1].driver == g.driver && groups[gi + 1].landscape == g.landscape &&
             printed(groups[gi + 1], s, 0).factor == p.factor) {
        g.anchors.insert(g.anchors.end(), groups[gi + 1].anchors.begin(), groups[gi + 1].anchors.end());
        ++gi;
      }
      std::string label = g.driver + (g.landscape ? " -L" : "");
      if (!g.scaled) label += " -" + std::to_string(p.factor);
      if (!p.whole) {
        // Nothing is timed: the picture on the page is not the painting.
        const bool compared = !g.anchors.empty() || g.landscape;
        std::printf("  %-12s %10s   %s%s\n", label.c_str(), "-", compared ? "not comparable: " : "not timed: ",
                    p.note.c_str());
        continue;
      }
      std::vector<std::string> args = {program_path(bin + "/" + g.driver)};
      if (g.landscape) args.push_back("-L");
      if (!g.scaled) args.push_back("-" + std::to_string(p.factor));
      args.push_back(dpi_name);
      std::vector<Command> commands = {Command{args, dir, "", out, {"ZB_LPT1=" + out}, false, ""}};
      // Each anchor is run once first: one that fails or warns about the
      // picture's size is not timed.
      std::vector<std::string> verdict(g.anchors.size());
      std::vector<int> timed_as(g.anchors.size(), -1);
      for (size_t k = 0; k < g.anchors.size(); ++k) {
        const std::string& a = g.anchors[k];
        Command c;
        if (a.rfind("gs:", 0) == 0) {
          // The image the size the driver prints, at the page's lower left.
          const double inches_across = g.scaled ? p.across / 720.0 : double(p.across) / g.dpi;
          const double inches_down = g.scaled ? p.down / 720.0 : double(p.down) / g.dpi;
          char width[32], height[32];
          std::snprintf(width, sizeof width, "%.4f", inches_across);
          std::snprintf(height, sizeof height, "%.4f", inches_down);
          const std::string ps = dir + "/" + name + "_" + std::to_string(gi) + "_" + std::to_string(k) + ".ps";
          const Command make{{"pnmtops", "-noturn", "-nocenter", "-imagewidth", width, "-imageheight", height, ppm},
                             dir, ps, ps, {}, false, errors};
          if (!interleaved(1, {make})[0].ok) {
            verdict[k] = "not comparable: pnmtops refused the image";
            continue;
          }
          if (const std::string w = size_warning(read_text(errors)); !w.empty()) {
            verdict[k] = "not comparable: " + w;
            continue;
          }
          c = Command{{"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sPAPERSIZE=letter", "-sDEVICE=" + a.substr(3),
                       "-sOutputFile=" + out, ps},
                      dir, "", out, {}, false, errors};
        } else {
          std::vector<std::string> netpbm = {a};
          if (a == "ppmtopjxl") {
            netpbm.insert(netpbm.end(), {"-xsize", std::to_string(p.across) + "dp", "-ysize",
                                         std::to_string(p.down) + "dp"});
          }
          netpbm.push_back(ppm);
          c = Command{netpbm, dir, out, out, {}, false, errors};
        }
        const bool ran = interleaved(1, {c})[0].ok;
        const std::string w = size_warning(read_text(errors));
        if (!w.empty()) verdict[k] = "not comparable: " + w;
        else if (!ran) verdict[k] = "refused";
        else {
          timed_as[k] = static_cast<int>(commands.size());
          c.errors.clear();
          commands.push_back(c);
        }
      }
      const std::vector<Timing> t = interleaved(runs, commands);
      std::printf("  %-12s %10s   %s", label.c_str(), figure(t[0], g.driver).c_str(), p.note.c_str());
      if (g.driver == "rdj500" && !g.landscape) {
        portrait_factor = p.factor;
        portrait = t[0];
      } else if (g.landscape) {
        std::printf("; landscape / portrait %s (goal: at most 2)", ratio(t[0], portrait).c_str());
      }
      if (g.anchors.empty() && !g.landscape) std::printf("   (no peer)");
      std::printf("\n");
      for (size_t k = 0; k < g.anchors.size(); ++k) {
        const std::string& a = g.anchors[k];
        const std::string anchor_label = a.rfind("gs:", 0) == 0 ? "gs " + a.substr(3) : a;
        if (timed_as[k] < 0) {
          std::printf("    %-14s %8s   %s\n", anchor_label.c_str(), "-", verdict[k].c_str());
          continue;
        }
        const Timing& at = t[static_cast<size_t>(timed_as[k])];
        std::printf("    %-14s %8s   ratio %s\n", anchor_label.c_str(),
                    figure(at, a.rfind("gs:", 0) == 0 ? "gs" : a).c_str(), ratio(at, t[0]).c_str());
      }
    }
  }
  return 0;
}
