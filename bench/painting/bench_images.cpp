#include "bench_images.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>


static void put16(std::vector<uint8_t>& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
static void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
static void put_text(std::vector<uint8_t>& b, const char* s) {
  for (; *s; ++s) b.push_back(static_cast<uint8_t>(*s));
}

static uint8_t pixel(int x, int y) { return static_cast<uint8_t>(((x / 7) ^ (y / 5)) * 37 + (x * y) % 11); }

void write_images(int w, int h, const std::string& dpi, const std::string& ppm) {
  std::vector<uint8_t> cmap;
  for (int i = 0; i < 256; ++i) {
    cmap.push_back(static_cast<uint8_t>(i));
    cmap.push_back(static_cast<uint8_t>(255 - i));
    cmap.push_back(static_cast<uint8_t>(i * 3));
  }
  std::vector<uint8_t> body;
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) row[x] = pixel(x, y);
    // Literal records of at most 127 bytes: valid counted runs, simply made.
    std::vector<uint8_t> coded;
    for (int x = 0; x < w; x += 127) {
      const int n = std::min(127, w - x);
      coded.push_back(static_cast<uint8_t>(-n));
      coded.insert(coded.end(), row.begin() + x, row.begin() + x + n);
    }
    put16(body, static_cast<unsigned>(coded.size()));
    body.insert(body.end(), coded.begin(), coded.end());
  }
  std::vector<uint8_t> f;
  put_text(f, "FORM");
  put32(f, static_cast<uint32_t>(56 + cmap.size() + body.size()));
  put_text(f, "ZBBMBMHD");
  put32(f, 20);
  put16(f, static_cast<unsigned>(w));
  put16(f, static_cast<unsigned>(h));
  put32(f, 0);
  f.insert(f.end(), {8, 0, 2, 1});
  put16(f, 0);
  f.insert(f.end(), {1, 1});
  put16(f, static_cast<unsigned>(w));
  put16(f, static_cast<unsigned>(h));
  put_text(f, "CMAP");
  put32(f, static_cast<uint32_t>(cmap.size()));
  f.insert(f.end(), cmap.begin(), cmap.end());
  put_text(f, "BODY");
  put32(f, static_cast<uint32_t>(body.size()));
  f.insert(f.end(), body.begin(), body.end());
  std::ofstream(dpi, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<long>(f.size()));

  std::ofstream out(ppm, std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.write(reinterpret_cast<const char*>(&cmap[3 * pixel(x, y)]), 3);
}

// Wall time of one run in milliseconds, its stdout to `output` (or /dev/null).
// Each tool writes a new file: the file it made last time is removed first.
static double timed(const std::vector<std::string>& argv, const std::string& dir, const std::string& output,
                    const std::string& made, const std::vector<std::string>& environment) {
  std::filesystem::remove(made);
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    FILE* sink = std::freopen(output.empty() ? "/dev/null" : output.c_str(), "wb", stdout);
    if (sink == nullptr) _exit(126);
    setenv("ENTER", "YES", 1);
    for (const auto& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("  (%s failed)\n", argv[0].c_str());
  return ms;
}

double best_of(int runs, const std::vector<std::string>& argv, const std::string& dir, const std::string& output,
               const std::string& made, const std::vector<std::string>& environment) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) best = std::min(best, timed(argv, dir, output, made, environment));
  return best;
}

