/*
 * Writes one computed test picture in up to three formats and times programs that work on such
 * pictures. The picture is never held whole: each writer asks for its pixels again and looks them
 * up in one colour table, so the files agree. For timing, each command runs in a forked child with
 * its own directory, output and environment, while the parent measures from before the fork until
 * the child has ended. The rounds keep the best time and remember any failure, and the text
 * helpers then print a figure or ratio only for commands that never failed.
 */
#include "bench/painting/bench_images.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>


// High byte first is not what this gives: 0x0102 is stored as 02 01, and anything above 16 bits is
// dropped.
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

// Depends on nothing but the position, cut to 8 bits: (14, 0) gives (2 ^ 0) * 37 + 0 = 74.
static uint8_t pixel(int x, int y) { return static_cast<uint8_t>(((x / 7) ^ (y / 5)) * 37 + (x * y) % 11); }

void write_images(int w, int h, const std::string& dpi, const std::string& ppm, const std::string& pgm) {
  std::vector<uint8_t> cmap;
  for (int i = 0; i < 256; ++i) {
    // Three bytes a colour, each cut to 8 bits: entry 100 is 100, 155, 44 (300 - 256).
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
    // A record is the negated count and then its bytes. A row of 640 gives five records of 127 and
    // one of 5, so 646 bytes; that length goes before the row as 16 bits. No record crosses into
    // the next row.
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
  // The fields from here to the second width and height must add up to these 20 bytes.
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
  // The grey copy is optional; its mean is rounded down, so entry 100 gives 299 / 3 = 99.
  if (pgm.empty()) return;
  std::ofstream grey(pgm, std::ios::binary);
  grey << "P5\n" << w << " " << h << "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* rgb = &cmap[3 * pixel(x, y)];
      grey.put(static_cast<char>((rgb[0] + rgb[1] + rgb[2]) / 3));
    }
}

// Wall time of one run in milliseconds; false when it did not end with 0.
static bool timed(const Command& c, double& ms) {
  // Removed by the parent, before the child changes directory, so a relative `made` would be
  // looked up in the caller's directory and not in `dir`.
  if (!c.made.empty()) std::filesystem::remove(c.made);
  // Text still buffered would be copied into the child by fork and written out a second time by
  // its freopen.
  std::fflush(stdout);
  const bool on_pty = c.output == "pty";
  int master = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = on_pty ? forkpty(&master, nullptr, nullptr, nullptr) : fork();
  if (pid == 0) {
    // Comes first, so that relative output and error paths are taken from `dir`.
    if (chdir(c.dir.c_str()) != 0) _exit(126);
    if (!on_pty && std::freopen(c.output.empty() ? "/dev/null" : c.output.c_str(), "wb", stdout) == nullptr)
      _exit(126);
    if (std::freopen(c.errors.empty() ? "/dev/null" : c.errors.c_str(), "wb", stderr) == nullptr) _exit(126);
    if (c.quiet) setenv("ENTER", "YES", 1);
    else unsetenv("ENTER");
    // putenv keeps the pointer itself; the strings belong to the command and last until execvp
    // replaces the process.
    for (const auto& setting : c.environment) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> args;
    for (const auto& a : c.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp failed; the nonzero code makes the parent count the run as failed.
    _exit(127);
  }
  if (pid < 0) return false;
  if (on_pty) {
    // The terminal's side: everything the program shows is read.
    char buffer[65536];
    // Must come before waitpid: a program blocked on a full terminal would never end. The loop
    // stops once the child's side is closed.
    while (read(master, buffer, sizeof buffer) > 0) {
    }
    close(master);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  // A run that made nothing did not do the work being timed.
  std::error_code ec;
  return c.made.empty() || std::filesystem::file_size(c.made, ec) > 0;
}

std::vector<Timing> interleaved(int runs, const std::vector<Command>& commands) {
  std::vector<Timing> best(commands.size(), Timing{1e30, true});
  // Each round starts one command further on, so that none always follows
  // the same other one (whose writing the system may still be busy with).
  for (int i = 0; i < runs; ++i)
    for (size_t j = 0; j < commands.size(); ++j) {
      const size_t k = (j + static_cast<size_t>(i)) % commands.size();
      double ms = 0;
      // One failure marks the command for good. Its time may then be 0, but figure() and ratio()
      // look at `ok` first.
      if (!timed(commands[k], ms)) best[k].ok = false;
      best[k].ms = std::min(best[k].ms, ms);
    }
  return best;
}

std::string figure(const Timing& t, const std::string& program) {
  if (!t.ok) return program + " refused";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", t.ms);
  return text;
}

std::string ratio(const Timing& anchor, const Timing& ours) {
  if (!anchor.ok || !ours.ok) return "-";
  char text[32];
  // Above 1 means ours is faster: 30 ms against 12 ms gives "2.5x".
  std::snprintf(text, sizeof text, "%.1fx", anchor.ms / ours.ms);
  return text;
}

std::string program_path(const std::string& built) {
  const char* other = std::getenv("ZB_BENCH_BIN");
  // An empty setting counts as none. Otherwise only the file name is kept: /build/rpjet with /old
  // set becomes /old/rpjet.
  if (other == nullptr || *other == '\0') return built;
  return std::string(other) + "/" + std::filesystem::path(built).filename().string();
}
