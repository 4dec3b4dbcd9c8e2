// A list window of 10,000 items (and one of 100 beside it) on an 80 x 25
// pseudo terminal: the time and the terminal bytes of Down, PgDn,
// Ctrl-PgDn and a letter search; the bytes of Down inside a page against a
// repaint of the two rows that changed; and the bytes of a check box
// flipped in a toggle group.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/textui/bench_pty.h"
#include "host/dos/dos_process.h"
#include "textui/textui.h"
#include "textui/textui_toggles.h"

namespace {


std::vector<std::string> texts;

std::vector<const char*> items(int n) {
  static const char* const words[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf"};
  texts.clear();
  texts.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) texts.push_back(std::string(words[i % 7]) + " " + std::to_string(i + 1));
  std::vector<const char*> out;
  for (auto& t : texts) out.push_back(t.c_str());
  out.push_back(nullptr);
  return out;
}

// One key through the window as its owner's loop takes it, then presented;
// the time of that, the terminal's reading of the bytes left out.
unsigned long long press(ListWindow& w, uint16_t key, double& microseconds) {
  current_event = InputEvent{EVENT_KEY, key, 0, 0, 0};
  const uint64_t before = console_bytes_written();
  const auto start = std::chrono::steady_clock::now();
  w.handleEvent();
  w.update();
  console_present();
  microseconds += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  const unsigned long long bytes = console_bytes_written() - before;
  drain();
  return bytes;
}

struct Figures {
  double microseconds;
  unsigned long long bytes;   // of the last press
};

// `rounds` presses of `key`, each followed by `back` (0: none).
Figures measure(ListWindow& w, uint16_t key, uint16_t back, int rounds) {
  unsigned long long bytes = 0;
  double us = 0, ignored = 0;
  for (int i = 0; i < rounds; ++i) {
    bytes = press(w, key, us);
    if (back) press(w, back, ignored);
  }
  return {us / rounds, bytes};
}

}  // namespace

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  if (!open_console_on_pty()) return 1;
  textui_init();
  the_screen.fillRect(0, 0, 79, 24, 0xB1, 0x17);

  struct Key {
    const char* name;
    uint16_t key, back;
  } keys[] = {
      {"Down", KEYCODE_DOWN, KEYCODE_UP},
      {"PgDn", KEYCODE_PGDN, KEYCODE_PGUP},
      {"Ctrl-PgDn", KEYCODE_CTRL_PGDN, KEYCODE_CTRL_PGUP},
      {"letter d", 'd', 0},
  };
  Figures small[4], large[4];
  for (int n : {100, 10000}) {
    std::vector<const char*> list = items(n);
    ListWindow w(list.data(), "Items", 1);
    w.update();
    console_present();
    drain();
    for (int k = 0; k < 4; ++k) {
      w.first();
      w.update();
      console_present();
      drain();
      (n == 100 ? small : large)[k] = measure(w, keys[k].key, keys[k].back, 2000);
    }
  }
  std::printf("list window, per key (100 items | 10,000 items), with the terminal bytes of one press:\n");
  for (int k = 0; k < 4; ++k)
    std::printf("  %-10s %8.2f us | %8.2f us  (ratio %.2f)   %4llu bytes\n", keys[k].name, small[k].microseconds,
                large[k].microseconds, large[k].microseconds / small[k].microseconds, large[k].bytes);

  // Down inside a page against a repaint of the two rows it changes: the
  // rows of the old and the new selection, as a full paint of them sends.
  {
    std::vector<const char*> list = items(10000);
    ListWindow w(list.data(), "Items", 1);
    w.update();
    console_present();
    drain();
    double ignored = 0;
    const unsigned long long down = press(w, KEYCODE_DOWN, ignored);
    drain();
    // The two rows painted afresh: forget what the terminal shows, then
    // present a screen that differs from blank only on those rows.
    const uint8_t* cells = the_screen.videoMemory();
    std::vector<uint8_t> saved(cells, cells + 4000);
    const int r1 = w.list.row, r2 = w.list.row + 1;
    the_screen.fillRect(0, 0, 79, 24, ' ', 0x07);
    console_present();
    drain();
    for (int r : {r1, r2})
      for (int c = w.list.column; c < w.list.column + w.list.width; ++c)
        the_screen.putCells(c, r, saved[2 * (r * 80 + c)], saved[2 * (r * 80 + c) + 1], 1);
    const uint64_t before = console_bytes_written();
    console_present();
    const unsigned long long repaint = console_bytes_written() - before;
    drain();
    std::printf("Down inside a page:         %4llu bytes; a repaint of the two rows: %llu bytes (goal: no more)\n", down,
                repaint);
  }

  // A check box flipped with Space in a group of three.
  {
    ToggleGroup group(0, 0);
    Toggle a("[#] Copy the typefaces", 'X', ' ', 0, 13), b("[#] Write the batch file", 'X', ' ', 0, 13),
        c("[#] Keep the old drivers", 'X', ' ', 1, 13);
    group.add(a, 0, 0);
    group.add(b, 0, 1);
    group.add(c, 0, 2);
    group.moveTo(20, 8);
    group.children.seek(1);
    a.focusOn();
    group.update();
    console_present();
    drain();
    current_event = InputEvent{EVENT_KEY, KEYCODE_SPACE, 0, 0, 0};
    const uint64_t before = console_bytes_written();
    group.handleEvent();
    group.update();
    console_present();
    std::printf("check box flipped:          %4llu bytes (goal: under 32)\n",
                static_cast<unsigned long long>(console_bytes_written() - before));
    drain();
  }
  textui_exit();
  console_close();
  return 0;
}
