// The window library's file copy against cp (judged by cmp), and the load
// of a catalogue of 1,000 entries.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/dos/dos.h"
#include "textui/textui_catalogue.h"
#include "textui/textui_file_service.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program by argv (no shell); its exit status.
int run(std::vector<std::string> words) {
  // The pointers lead into `words`, which is this function's own copy and outlives the spawn; the
  // list must end with a null.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, the same as one that could not be started, so neither
  // passes for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/bench_textui_dos_XXXXXX";
  // mkdtemp replaces the X's in place, hence a writable array and not a literal.
  if (!mkdtemp(pattern)) return 1;
  const std::string root = pattern;
  // Drive 2 is C:, so C:\BIG.BIN below and root + "/BIG.BIN" name the same file.
  dos_map_drive(2, root);
  dos_set_drive(2);

  // 50 MB of bytes that do not compress
  const size_t size = 50u << 20;
  {
    std::vector<char> block(1 << 20);
    // The fixed seed gives the same bytes on every run.
    std::mt19937_64 random(7);
    std::ofstream out(root + "/BIG.BIN", std::ios::binary);
    for (size_t done = 0; done < size; done += block.size()) {
      for (size_t i = 0; i < block.size(); i += 8) {
        uint64_t r = random();
        std::copy_n(reinterpret_cast<const char*>(&r), 8, block.data() + i);
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  double best_copy = 1e9, best_cp = 1e9;
  bool copied = true;
  for (int round = 0; round < 3; ++round) {
    // Both targets are removed outside the timed parts, so each round creates its files anew.
    std::filesystem::remove(root + "/COPY.BIN");
    std::filesystem::remove(root + "/CP.BIN");
    auto start = Clock::now();
    // The call stands left of && so that it still runs after a failed round, and one failure keeps
    // `copied` false.
    copied = the_file_service.copyFile("C:\\BIG.BIN", "C:\\COPY.BIN", 16384) && copied;
    best_copy = std::min(best_copy, seconds_since(start));
    start = Clock::now();
    // The time for cp includes starting the process and waiting for it.
    run({"cp", root + "/BIG.BIN", root + "/CP.BIN"});
    best_cp = std::min(best_cp, seconds_since(start));
  }
  // Compares the copy left by the last round; a cmp that cannot run counts as different.
  const bool same = copied && run({"cmp", "-s", root + "/BIG.BIN", root + "/COPY.BIN"}) == 0;
  std::printf("copyFile 50 MB, 16 KB buffer: %.3f s (%.0f MB/s); cp: %.3f s; ratio %.2f (goal <= 2); cmp %s\n",
              best_copy, 50 / best_copy, best_cp, best_copy / best_cp, same ? "same" : "DIFFERENT");

  // 1,000 entries: numbers ascending, each with a text of 40 to 120 characters
  {
    std::ofstream out(root + "/INSTALL.DAT", std::ios::binary);
    out << "; file INSTALL.DAT\r\n; description benchmark\r\n; last update 2026.12.27\r\n";
    for (int i = 0; i < 1000; ++i) {
      char number[8];
      // Numbers run from 001 to 999 and the thousandth entry repeats 999, which keeps them at
      // three digits.
      std::snprintf(number, sizeof number, "%03d", i < 999 ? i + 1 : 999);
      out << number << std::string(40 + i % 81, static_cast<char>('a' + i % 26)) << ".\r\n";
    }
  }
  // Comes before the first load; the matching exit waits until the last lookup is done.
  init_message_catalogues();
  const int loads = 200;
  uint16_t count = 0;
  auto start = Clock::now();
  for (int i = 0; i < loads; ++i) count = main_texts.load("C:\\INSTALL.DAT");
  double per_load = seconds_since(start) / loads;
  start = Clock::now();
  size_t found = 0;
  const int lookups = 100000;
  // Cycles through numbers 1 to 999. Counting the hits uses each result, and the total shows
  // whether lookups failed.
  for (int i = 0; i < lookups; ++i) found += main_texts.text(1 + i % 999) != nullptr;
  double per_lookup = seconds_since(start) / lookups;
  std::printf("catalogue of %u entries: load %.1f us, lookup %.2f us (%zu found)\n", count, per_load * 1e6,
              per_lookup * 1e6, found);
  exit_message_catalogues();
  std::filesystem::remove_all(root);
  // Only the copy decides the exit status: identical bytes and at most twice cp's best time. The
  // catalogue figures are just printed.
  return same && best_copy <= 2 * best_cp ? 0 : 1;
}
