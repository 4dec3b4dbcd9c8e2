// The text viewer on a 10 MB and a 10 KB text file, on an 80 x 25 pseudo
// terminal: load time and resident memory, then time and terminal bytes of
// PgDn, Ctrl-PgDn, Ctrl-PgUp and a thumb drag to the middle, against a full
// repaint of the viewer; and the bytes for typing one character at the end
// of a line. Goals: memory under three times the file, each key within a
// factor of 2 between the two files, no key above a full repaint, typing
// under 32 bytes.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/dos/dos_path.h"
#include "bench/textui/bench_pty.h"
#include "host/dos/dos_process.h"
#include "textui/textui.h"
#include "textui/textui_viewer.h"

namespace {

std::string dir_of_bench;   // the host directory behind D:, ending in '/'

long rss_kb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmRSS:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 12, '\n');
  }
  return -1;
}

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void write_text(const std::string& path, size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  size_t written = 0;
  char line[128];
  for (long i = 0; written < bytes; ++i) {
    const int n = std::snprintf(line, sizeof line, "%08ld the quick brown fox jumps over the lazy dog %ld\r\n", i, i * 7);
    out.write(line, n);
    written += static_cast<size_t>(n);
  }
}

struct Step {
  const char* name;
  const char* input;
  size_t length;
};

struct Figures {
  double ms[4];
  unsigned long long bytes[4];
  unsigned long long repaint;
};

// One input through the pty, from the viewer waiting for it (pointer and
// cursor shown) to the viewer waiting for the next one.
void one(TextViewer& viewer, const Step& step, double& ms, unsigned long long& bytes) {
  viewer.beginWait();
  console_present();
  drain();
  const uint64_t before = console_bytes_written();
  const double start = now_ms();
  if (write(master_fd, step.input, step.length) != static_cast<ssize_t>(step.length)) return;
  viewer.getEvent();
  viewer.handleEvent();
  viewer.beginWait();
  console_present();
  ms = now_ms() - start;
  bytes = console_bytes_written() - before;
  viewer.endWait();
}

Figures run_keys(const std::string& dos_path, const char* label) {
  Figures f{};
  Window window(75, 20, 1);
  TextViewer viewer(dos_path.c_str());
  const double start = now_ms();
  const long rss_before = rss_kb();
  const int loaded = viewer.editor.loadFile(dos_path, 128);
  const double load_ms = now_ms() - start;
  const long rss_after = rss_kb();
  viewer.editor.editable = 0;
  viewer.resize(75, 20);
  window.add(viewer, 0, 0);
  window.moveTo(viewer.frame.column, viewer.frame.row);
  window.open();
  console_present();
  const double file_kb = static_cast<double>(std::filesystem::file_size(dir_of_bench + dos_path.substr(3))) / 1024;
  std::printf("%s: %ld lines, load %s in %.0f ms, resident memory +%ld kB (%.2f times the file; goal: under 3)\n",
              label, viewer.editor.lineCount(), loaded ? "done" : "FAILED", load_ms, rss_after - rss_before,
              (rss_after - rss_before) / file_kb);
  // Middle of the vertical track: row 2 + 2 + 8 (0-based), 1-based in the report.
  const int thumb_column = viewer.vertical_thumb.column + 1, thumb_row = viewer.vertical_thumb.row + 1;
  char drag[64];
  const int drag_length = std::snprintf(drag, sizeof drag, "\x1b[<0;%d;%dM\x1b[<32;%d;%dM\x1b[<0;%d;%dm", thumb_column,
                                        thumb_row, thumb_column, thumb_row + 8, thumb_column, thumb_row + 8);
  const Step steps[4] = {
      {"PgDn", "\x1b[6~", 4},
      {"Ctrl-PgDn", "\x1b[6;5~", 6},
      {"Ctrl-PgUp", "\x1b[5;5~", 6},
      {"thumb to the middle", drag, static_cast<size_t>(drag_length)},
  };
  // The fastest of 20 rounds (the first pays for pages not yet touched);
  // the bytes of the first.
  constexpr int ROUNDS = 20;
  for (int round = 0; round < ROUNDS; ++round)
    for (int i = 0; i < 4; ++i) {
      double ms = 0;
      unsigned long long bytes = 0;
      one(viewer, steps[i], ms, bytes);
      if (round == 0) {
        f.ms[i] = ms;
        f.bytes[i] = bytes;
      } else if (ms < f.ms[i]) {
        f.ms[i] = ms;
      }
    }
  for (int i = 0; i < 4; ++i)
    std::printf("  %-20s %7.3f ms %6llu bytes\n", steps[i].name, f.ms[i], f.bytes[i]);
  drain();
  const uint64_t before = console_bytes_written();
  console_invalidate();
  console_present();
  f.repaint = console_bytes_written() - before;
  std::printf("  full repaint         %6llu bytes\n", f.repaint);
  // Typing at the end of a line of an editable text.
  viewer.editor.editable = 1;
  viewer.editor.top();
  viewer.editor.lineEnd();
  viewer.syncVerticalThumb();
  viewer.syncHorizontalThumb();
  viewer.update();
  console_present();
  double ms = 0;
  unsigned long long bytes = 0;
  one(viewer, Step{"typing", "x", 1}, ms, bytes);
  std::printf("  one character typed at a line end: %llu bytes (goal: under 32)\n", bytes);
  window.close();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  char dir_template[] = "/tmp/bench_editor.XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  dir_of_bench = dir + "/";
  write_text(dir + "/BIG.TXT", 10u << 20);
  write_text(dir + "/SMALL.TXT", 10u << 10);
  dos_map_drive(3, dir);

  if (!open_console_on_pty()) return 1;
  textui_init();
  std::printf("file of %zu bytes\n", static_cast<size_t>(std::filesystem::file_size(dir + "/BIG.TXT")));
  const Figures big = run_keys("D:\\BIG.TXT", "10 MB");
  const Figures small = run_keys("D:\\SMALL.TXT", "10 KB");
  const char* names[4] = {"PgDn", "Ctrl-PgDn", "Ctrl-PgUp", "thumb to the middle"};
  for (int i = 0; i < 4; ++i)
    std::printf("%-20s 10 MB / 10 KB time: %.2f; bytes %s a full repaint\n", names[i],
                small.ms[i] > 0 ? big.ms[i] / small.ms[i] : 0.0, big.bytes[i] <= big.repaint ? "within" : "ABOVE");
  textui_exit();
  console_close();
  std::filesystem::remove_all(dir);
  return 0;
}
