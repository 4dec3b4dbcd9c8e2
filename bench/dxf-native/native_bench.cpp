// Conversion throughput and peak memory on R12 drawings of two kinds: many
// tiny entities on ten layers, and a mix as drawings usually are (long
// polylines, texts, blocks with inserts, 64 layers). DXF to native (into an
// empty directory, and again over its own outputs, where the file system
// pays for the files replaced) and native to DXF, each run in a child
// process of its own, beside ezdxf reading (and once writing) the same
// file and dxflib parsing it, the programs taking turns run after run.
//
// Usage: dxf_native_bench [-n] [-r runs] [-k tiny|mixed] [MB ...]
//   default: both kinds at 1 3 5 7 MB, 3 runs; -n leaves out ezdxf and
//   dxflib. Past about 7 MB of tiny entities the records outgrow the heap
//   and the conversion fails cleanly.
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/dxf-native/dxf_drawings.h"
#include "dxf/core/drawing_db.h"
#include "dxf/core/settings.h"
#include "dxf/io/dxf_reader.h"
#include "dxf/io/dxf_writer.h"
#include "dxf/native/native_reader.h"
#include "dxf/native/native_writer.h"
#include "host/dos/dos.h"

namespace {

std::string root;

double seconds_since(std::chrono::steady_clock::time_point begin) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

long peak_kb() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Result {
  int ok;
  double seconds;
  double read_seconds;     // of that, the reader's
  double extents_seconds;  // and the drawing extents'
  long peak_kb;
  long bytes;  // of DXF read or written
  int16_t message;
};

// Runs `job` in a child process and hands back what it measured.
template <class Job>
Result in_child(Job job) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return Result{0, 0, 0, 0, 0, 0, 0};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    Result r = job();
    r.peak_kb = peak_kb();
    if (::write(pipe_ends[1], &r, sizeof r) != sizeof r) _exit(2);
    _exit(0);
  }
  ::close(pipe_ends[1]);
  Result r{0, 0, 0, 0, 0, 0, 0};
  if (::read(pipe_ends[0], &r, sizeof r) != sizeof r) r.ok = 0;
  ::close(pipe_ends[0]);
  int status;
  ::waitpid(child, &status, 0);
  return r;
}

// The outputs of earlier runs go before a conversion into an empty directory.
void remove_outputs() {
  std::error_code ec;
  for (const char* dir : {"/NATIVE", "/BACK"})
    for (const auto& entry : std::filesystem::directory_iterator(root + dir, ec))
      std::filesystem::remove(entry.path(), ec);
}

void start_translator() {
  dos_map_drive(2, root);
  dos_set_drive(2);
  init_settings();
  std::strcpy(translator_settings.work_dir, "C:\\");
  std::strcpy(translator_settings.native_dir, "C:\\NATIVE\\");
  std::strcpy(translator_settings.dxf_dir, "C:\\BACK\\");
  db_start();
}

// One conversion as the batch driver runs it; `dxf_host` is the DXF file
// whose size counts (the one read or the one written).
Result convert(int16_t (*reader)(const char*), int16_t (*writer)(const char*), const std::string& path,
               const std::string& dxf_host) {
  start_translator();
  auto begin = std::chrono::steady_clock::now();
  int ok = reader(path.c_str());
  double read = seconds_since(begin);
  Point3 lo, hi;
  ok = ok && db_extents(lo, hi);  // cached for the writer
  double extents = seconds_since(begin) - read;
  ok = ok && writer(path.c_str());
  double seconds = seconds_since(begin);
  std::error_code ec;
  long bytes = static_cast<long>(std::filesystem::file_size(dxf_host, ec));
  return Result{ok, seconds, read, extents, 0, ok ? bytes : 0, failure_status.message_id};
}

struct CountingAdapter : DL_CreationAdapter {
  long entities = 0;
  void addLine(const DL_LineData&) override { ++entities; }
  void addArc(const DL_ArcData&) override { ++entities; }
  void addCircle(const DL_CircleData&) override { ++entities; }
  void addText(const DL_TextData&) override { ++entities; }
  void addVertex(const DL_VertexData&) override { ++entities; }
  void addInsert(const DL_InsertData&) override { ++entities; }
};

// The entities of the kinds the adapter counts, read from the file's
// group pairs (blocks' included), to tell a whole parse from a cut one.
long entities_in_file(const std::string& host_path) {
  std::ifstream in(host_path);
  std::string code, value;
  long count = 0;
  auto trim = [](std::string& t) {
    t.erase(0, t.find_first_not_of(" \t\r"));
    t.erase(t.find_last_not_of(" \t\r") + 1);
  };
  while (std::getline(in, code) && std::getline(in, value)) {
    trim(code);
    trim(value);
    if (code != "0") continue;
    for (const char* kind : {"LINE", "ARC", "CIRCLE", "TEXT", "VERTEX", "INSERT"})
      if (value == kind) ++count;
  }
  return count;
}

// dxflib's `in` succeeds on any file it opens; the parse counts only when
// it handed over every entity of the file.
Result dxflib_parse(const std::string& host_path, long expected) {
  CountingAdapter adapter;
  DL_Dxf dxf;
  auto begin = std::chrono::steady_clock::now();
  bool ok = dxf.in(host_path, &adapter);
  double seconds = seconds_since(begin);
  return Result{ok && adapter.entities > 0 && adapter.entities == expected, seconds, seconds, 0, 0,
                static_cast<long>(std::filesystem::file_size(host_path)), 0};
}

double mb(long bytes) { return bytes / (1024.0 * 1024.0); }

void row(const char* what, const Result& r) {
  if (r.ok)
    std::printf("  %-22s %8.3f s %9.2f MB/s  peak %7.1f MB  (reading %.3f s, extents %.3f s)\n", what,
                r.seconds, mb(r.bytes) / r.seconds, r.peak_kb / 1024.0, r.read_seconds, r.extents_seconds);
  else
    std::printf("  %-22s failed (message %d) after %.3f s, peak %.1f MB\n", what, r.message, r.seconds,
                r.peak_kb / 1024.0);
}

// Keeps the best time of a figure over runs, and whether any run failed.
void keep_best(Result& best, const Result& r, bool first) {
  if (first || !r.ok) {
    if (first || best.ok) best = r;
    return;
  }
  if (!best.ok) return;
  const long peak = std::max(best.peak_kb, r.peak_kb);
  if (r.seconds < best.seconds) best = r;
  best.peak_kb = peak;
}

// ezdxf reading the file (and writing it when `out` is given): seconds,
// and 0 when it failed.
struct EzdxfResult {
  double read_s = 0, write_s = 0;
  long peak_kb = 0;
};
EzdxfResult ezdxf_run(const std::string& dxf, const std::string& out) {
  EzdxfResult r;
  std::string command = std::string(std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3 " : "python3 ") +
                        EZDXF_SCRIPT + " " + dxf + " " + (out.empty() ? "-" : out) + " 2>/dev/null";
  if (FILE* p = ::popen(command.c_str(), "r")) {
    if (std::fscanf(p, "%lf %lf %ld", &r.read_s, &r.write_s, &r.peak_kb) != 3) r.read_s = 0;
    if (::pclose(p) != 0) r.read_s = 0;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> sizes;
  std::vector<DrawingKind> kinds = {DrawingKind::MIXED, DrawingKind::TINY};
  bool ours_only = false;  // -n: without ezdxf and dxflib
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-n") == 0) ours_only = true;
    else if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "-k") == 0 && i + 1 < argc)
      kinds = {std::strcmp(argv[++i], "tiny") == 0 ? DrawingKind::TINY : DrawingKind::MIXED};
    else sizes.push_back(std::atof(argv[i]));
  }
  if (sizes.empty()) sizes = {1, 3, 5, 7};
  char tmpl[] = "/tmp/dxf_native_bench_XXXXXX";
  root = ::mkdtemp(tmpl);
  std::filesystem::create_directories(root + "/NATIVE");
  std::filesystem::create_directories(root + "/BACK");
  std::printf("best of %d interleaved runs; MB/s of the DXF read or written; ratios only when both ran\n", runs);
  for (DrawingKind kind : kinds) {
    for (double size : sizes) {
      // An 8.3 name that shows the size asked for: M1.DXF, T7_5.DXF.
      char size_text[16];
      std::snprintf(size_text, sizeof size_text, "%g", size);
      for (char* c = size_text; *c; ++c)
        if (*c == '.') *c = '_';
      const std::string base = std::string(kind == DrawingKind::TINY ? "T" : "M") + size_text;
      const std::string name = base + ".DXF";
      std::string host_path = root + "/" + name;
      long bytes = generate_drawing(host_path, kind, size);
      std::printf("%s: %.2f MB, %s drawing\n", name.c_str(), mb(bytes), drawing_kind_name(kind));
      Result to_native{}, again{}, to_dxf{}, parse{};
      const long expected_entities = ours_only ? 0 : entities_in_file(host_path);
      EzdxfResult ez;
      bool ez_ok = true;
      for (int run = 0; run < runs; ++run) {
        const bool first = run == 0;
        keep_best(to_native, in_child([&] {
                    remove_outputs();
                    return convert(load_dxf_file, export_dtd, "C:\\" + name, host_path);
                  }), first);
        keep_best(again, in_child([&] {
                    return convert(load_dxf_file, export_dtd, "C:\\" + name, host_path);
                  }), first);
        keep_best(to_dxf, in_child([&] {
                    return convert(load_drawing_set, export_dxf, "C:\\NATIVE\\" + base + "0.DRW",
                                   root + "/BACK/" + base + "0.DXF");
                  }), first);
        if (ours_only) continue;
        keep_best(parse, in_child([&] { return dxflib_parse(host_path, expected_entities); }), first);
        EzdxfResult e = ezdxf_run(host_path, first ? root + "/ezdxf_out.dxf" : "");
        if (e.read_s <= 0) ez_ok = false;
        if (first) ez = e;
        else if (e.read_s > 0 && e.read_s < ez.read_s) ez.read_s = e.read_s;
        ez.peak_kb = std::max(ez.peak_kb, e.peak_kb);
      }
      row("DXF to native", to_native);
      row("  again, replacing", again);
      row("native to DXF", to_dxf);
      if (ours_only) continue;
      if (parse.ok) row("dxflib parse", parse);
      else std::printf("  %-22s failed (not all %ld entities of the file handed over)\n", "dxflib parse", expected_entities);
      if (ez_ok) {
        std::printf("  %-22s %8.3f s %9.2f MB/s  peak %7.1f MB\n", "ezdxf readfile", ez.read_s,
                    mb(bytes) / ez.read_s, ez.peak_kb / 1024.0);
        std::printf("  %-22s %8.3f s %9.2f MB/s\n", "ezdxf saveas", ez.write_s, mb(bytes) / ez.write_s);
      } else {
        std::printf("  %-22s refused\n", "ezdxf readfile");
      }
      // Reading beside reading: our reader filling the drawing database
      // against ezdxf's document and dxflib's parse of the same file, each
      // only when every run of both succeeded.
      if (to_native.ok) {
        char ez_text[32] = "-", dxflib_text[32] = "-";
        if (ez_ok) std::snprintf(ez_text, sizeof ez_text, "%.1f", ez.read_s / to_native.read_seconds);
        if (parse.ok) std::snprintf(dxflib_text, sizeof dxflib_text, "%.2f", parse.seconds / to_native.read_seconds);
        char again_text[32] = "-";
        if (again.ok) std::snprintf(again_text, sizeof again_text, "%.1f", mb(again.bytes) / again.seconds);
        std::printf("  DXF to native: %.1f MB/s%s, %s over its outputs; reading %.1f MB/s: %s x ezdxf's readfile, "
                    "%s x dxflib's parse\n",
                    mb(to_native.bytes) / to_native.seconds, kind == DrawingKind::MIXED ? " (goal 100)" : "",
                    again_text, mb(to_native.bytes) / to_native.read_seconds, ez_text, dxflib_text);
      }
    }
  }
  std::filesystem::remove_all(root);
  return 0;
}
