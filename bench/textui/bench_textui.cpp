// Bytes the library sends to an 80 x 25 pseudo terminal when an event
// changes one cell: a key echoed into a cell, and a mouse click that marks
// the clicked cell. Goal: under 32 bytes each.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "bench/textui/bench_pty.h"
#include "host/dos/dos_process.h"
#include "textui/textui.h"

namespace {


void draw_screen() {
  the_screen.fillRect(0, 0, 79, 24, ' ', 0x17);
  the_screen.drawBox(10, 4, 69, 18, 0x70, 1);
  the_screen.fillRect(11, 5, 68, 17, ' ', 0x70);
  the_screen.putString(12, 6, 0x70, "Copy the suite from the diskettes in drive A:", 0);
  the_screen.putString(12, 8, 0x1F, "Directory: C:\\ZB", 30);
}

// Bytes for one event, fed as terminal input, then `react` draws.
unsigned long long one_event(const char* input, size_t length, void (*react)()) {
  drain();
  if (write(master_fd, input, length) != static_cast<ssize_t>(length)) return 0;
  fetch_event();
  const uint64_t before = console_bytes_written();
  react();
  console_present();
  return static_cast<unsigned long long>(console_bytes_written() - before);
}

void echo_key() { the_screen.putCells(30, 8, static_cast<uint8_t>(current_event.code), 0x1F, 1); }
void mark_cell() { the_screen.putCells(current_event.column, current_event.row, '*', 0x4F, 1); }

}  // namespace

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  if (!open_console_on_pty()) return 1;
  textui_init();
  draw_screen();
  console_present();
  drain();
  const unsigned long long key = one_event("x", 1, echo_key);
  const unsigned long long mouse = one_event("\x1b[<0;41;13M", 11, mark_cell);
  std::printf("key echoed into one cell:   %4llu bytes (goal: under 32)\n", key);
  std::printf("click marking its cell:     %4llu bytes (goal: under 32)\n", mouse);
  textui_exit();
  console_close();
  return 0;
}
