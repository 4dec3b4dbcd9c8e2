// Start-up time: ZB_MENU and DXFXLAT in text mode (no driver setting, a
// missing menu file, so they end at once) against RASTEPS printing its
// usage. Medians of many runs, and the ratio to RASTEPS.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the program to its end `runs` times, one after another, and sorts the wall times. The
// median is the element at size / 2: of 300 runs that is index 150, the upper of the two middle
// ones. `runs` must be at least 1. The exit status is not looked at, so a program that ends with
// an error code still counts; -1 means that it could not be started.
double median_ms(const std::vector<std::string>& argv, int runs) {
  std::vector<char*> args;
  // The pointers borrow the strings of `argv`, which outlive the loop; the null after them ends
  // the list for posix_spawn.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  posix_spawn_file_actions_destroy(&actions);
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  // Children get their environment through `environ`, so both settings must be made before the
  // first run.
  setenv("ZB_CONSOLE", "headless", 1);
  unsetenv("ZB_DRAVIX");
  const int runs = 300;
  const double rasteps = median_ms({RASTEPS_BIN}, runs);
  std::printf("rasteps (usage)             %6.2f ms\n", rasteps);
  const double menu = median_ms({ZB_MENU_BIN, "-M", "no-such.dat"}, runs);
  std::printf("zb_menu (text mode, no file) %6.2f ms  %.2f x rasteps\n", menu, menu / rasteps);
#ifdef DXFXLAT_BIN
  const double xlat = median_ms({DXFXLAT_BIN, "-M", "no-such.dat"}, runs);
  std::printf("dxfxlat (text mode, no file) %6.2f ms  %.2f x rasteps\n", xlat, xlat / rasteps);
#endif
  return 0;
}
