// Conversion throughput and peak memory: synthetic R12 drawings of 1, 5 and
// 20 MB (ten layers; lines, arcs, circles, texts, bulged polylines, blocks
// with inserts) through DXF to native and native to DXF, each run in a
// child process of its own, beside ezdxf reading and writing the same file
// and dxflib parsing it.
//
// Usage: dxf_native_bench [-n] [MB ...]   (default 1 5 7.5 10 20: past about 7 MB
// the records outgrow the heap and the conversion fails cleanly)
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
#include <string>
#include <vector>

#include "dos.h"
#include "drawing_db.h"
#include "dxf_reader.h"
#include "dxf_writer.h"
#include "native_reader.h"
#include "native_writer.h"
#include "settings.h"

namespace {

std::string root;

// An R12 drawing of about `megabytes` MB.
long generate(const std::string& path, double megabytes) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n10\n", f);
  for (int l = 0; l < 10; ++l) std::fprintf(f, "0\nLAYER\n2\nL%d\n70\n0\n62\n%d\n6\nCONTINUOUS\n", l, l + 1);
  std::fputs("0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n", f);
  for (int b = 0; b < 3; ++b)
    std::fprintf(f, "0\nBLOCK\n8\n0\n2\nB%d\n70\n0\n10\n0\n20\n0\n30\n0\n"
                    "0\nLINE\n8\nL%d\n10\n0\n20\n0\n11\n%d\n21\n1\n"
                    "0\nARC\n8\nL%d\n10\n0\n20\n0\n40\n0.5\n50\n0\n51\n120\n0\nENDBLK\n",
                 b, b, b + 1, b);
  std::fputs("0\nENDSEC\n0\nSECTION\n2\nENTITIES\n", f);
  long target = static_cast<long>(megabytes * 1024 * 1024);
  for (long i = 0; std::ftell(f) < target; ++i) {
    int layer = static_cast<int>(i % 10);
    double x = (i % 1000) * 0.37, y = (i / 1000 % 1000) * 0.29;
    switch (i % 8) {
      case 0: case 1: case 2:
        std::fprintf(f, "0\nLINE\n8\nL%d\n10\n%.4f\n20\n%.4f\n11\n%.4f\n21\n%.4f\n", layer, x, y, x + 1.5, y + 0.75);
        break;
      case 3: std::fprintf(f, "0\nCIRCLE\n8\nL%d\n10\n%.4f\n20\n%.4f\n40\n0.6\n", layer, x, y); break;
      case 4:
        std::fprintf(f, "0\nARC\n8\nL%d\n10\n%.4f\n20\n%.4f\n40\n0.8\n50\n30\n51\n200\n", layer, x, y);
        break;
      case 5: std::fprintf(f, "0\nTEXT\n8\nL%d\n10\n%.4f\n20\n%.4f\n40\n0.2\n1\nPART %ld\n", layer, x, y, i); break;
      case 6:
        std::fprintf(f, "0\nPOLYLINE\n8\nL%d\n66\n1\n70\n1\n"
                        "0\nVERTEX\n8\nL%d\n10\n%.4f\n20\n%.4f\n42\n0.5\n"
                        "0\nVERTEX\n8\nL%d\n10\n%.4f\n20\n%.4f\n"
                        "0\nVERTEX\n8\nL%d\n10\n%.4f\n20\n%.4f\n42\n-0.3\n0\nSEQEND\n8\nL%d\n",
                     layer, layer, x, y, layer, x + 1, y, layer, x + 1, y + 1, layer);
        break;
      default:
        std::fprintf(f, "0\nINSERT\n8\nL%d\n2\nB%ld\n10\n%.4f\n20\n%.4f\n41\n1\n42\n1\n50\n%ld\n", layer, i % 3, x,
                     y, i % 360);
        break;
    }
  }
  std::fputs("0\nENDSEC\n0\nEOF\n", f);
  long size = std::ftell(f);
  std::fclose(f);
  return size;
}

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

Result dxflib_parse(const std::string& host_path) {
  CountingAdapter adapter;
  DL_Dxf dxf;
  auto begin = std::chrono::steady_clock::now();
  bool ok = dxf.in(host_path, &adapter);
  double seconds = seconds_since(begin);
  return Result{ok && adapter.entities > 0, seconds, seconds, 0, 0,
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> sizes;
  bool ours_only = false;  // -n: without ezdxf and dxflib
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-n") == 0) ours_only = true;
    else sizes.push_back(std::atof(argv[i]));
  }
  if (sizes.empty()) sizes = {1, 5, 7.5, 10, 20};
  char tmpl[] = "/tmp/dxf_native_bench_XXXXXX";
  root = ::mkdtemp(tmpl);
  std::filesystem::create_directories(root + "/NATIVE");
  std::filesystem::create_directories(root + "/BACK");
  for (double size : sizes) {
    char name[16];
    std::snprintf(name, sizeof name, "D%d.DXF", static_cast<int>(size));
    std::string host_path = root + "/" + name;
    long bytes = generate(host_path, size);
    std::printf("%s: %.2f MB of R12 DXF\n", name, mb(bytes));
    Result to_native = in_child([&] { return convert(load_dxf_file, export_dtd, std::string("C:\\") + name, host_path); });
    row("DXF to native", to_native);
    std::string base = std::string(name).substr(0, std::string(name).find('.'));
    Result to_dxf = in_child([&] {
      return convert(load_drawing_set, export_dxf, "C:\\NATIVE\\" + base + "0.DRW", root + "/BACK/" + base + "0.DXF");
    });
    row("native to DXF", to_dxf);
    if (ours_only) continue;
    Result parse = in_child([&] { return dxflib_parse(host_path); });
    row("dxflib parse", parse);
    std::string command = std::string(std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3 " : "python3 ") +
                          EZDXF_SCRIPT + " " + host_path + " " + root + "/ezdxf_out.dxf";
    double read_s = 0, write_s = 0;
    long ez_kb = 0;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      if (std::fscanf(p, "%lf %lf %ld", &read_s, &write_s, &ez_kb) != 3) read_s = 0;
      ::pclose(p);
    }
    if (read_s > 0) {
      std::printf("  %-22s %8.3f s %9.2f MB/s  peak %7.1f MB\n", "ezdxf read", read_s, mb(bytes) / read_s,
                  ez_kb / 1024.0);
      std::printf("  %-22s %8.3f s %9.2f MB/s\n", "ezdxf write", write_s, mb(bytes) / write_s);
      if (to_native.ok)
        std::printf("  DXF to native: %.0f x ezdxf's read, %.1f x dxflib's parse\n",
                    read_s / to_native.seconds, parse.seconds / to_native.seconds);
    }
  }
  std::filesystem::remove_all(root);
  return 0;
}
