// Bytes the views send to an 80 x 25 pseudo terminal inside a dialog:
// a toggle flipped with Space (one cell; goal: under 32 bytes), and Tab
// from one button to the next (goal: only the cells of the two buttons and
// of the status line change).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/textui/bench_pty.h"
#include "host/dos/dos_process.h"
#include "textui/textui.h"
#include "textui/textui_views.h"
#include "textui/textui_window.h"

namespace {


std::vector<uint8_t> page() {
  const uint8_t* p = the_screen.videoMemory();
  return std::vector<uint8_t>(p, p + 4000);
}

bool inside(const View& v, int column, int row) {
  return row >= v.row && row < v.row + v.height && column >= v.column && column < v.column + v.width;
}

class Dialog : public Window {
 public:
  Panel background{48, 10, ' ', 2, 0, 0};
  Frame frame{50, 12, 0, 0, 0, 2};
  Toggle toggle{"[#] Copy the typefaces", 'X', ' ', 0, 13};
  PushButton ok{"[ #OK ]", nullptr, 0, 0, 6};
  PushButton cancel{"[ #Cancel ]", nullptr, 0, 0, 6};
  Dialog() : Window(50, 12, 1) {
    toggle.help_text = "Copy the typefaces to the hard disk";
    ok.help_text = "Accept these options";
    cancel.help_text = "Leave the options as they were";
    add(background, 1, 1);
    add(frame, 0, 0);
    add(toggle, 4, 3);
    add(ok, 10, 9);
    add(cancel, 28, 9);
    moveTo(column, row);
  }
};

}  // namespace

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  if (!open_console_on_pty()) return 1;
  textui_init();
  the_screen.fillRect(0, 0, 79, 24, 0xB1, 0x17);
  Dialog dialog;
  dialog.open();
  dialog.setCurrent(&dialog.toggle);
  console_present();
  drain();

  // Space on the toggle: fetched as the dialogs fetch, then handled and drawn.
  if (write(master_fd, " ", 1) != 1) return 1;
  dialog.toggle.getEvent();
  uint64_t before = console_bytes_written();
  dialog.toggle.handleEvent();
  dialog.update();
  // The next wait shows the pointer again (endWait hid it) and presents.
  dialog.toggle.beginWait();
  console_present();
  const unsigned long long flip = console_bytes_written() - before;
  drain();

  // Tab from OK to Cancel.
  dialog.setCurrent(&dialog.ok);
  dialog.ok.beginWait();
  console_present();
  drain();
  const std::vector<uint8_t> cells_before = page();
  before = console_bytes_written();
  dialog.setCurrent(dialog.focusNext());
  dialog.current()->beginWait();
  console_present();
  const unsigned long long tab = console_bytes_written() - before;
  const std::vector<uint8_t> cells_after = page();
  int changed = 0, elsewhere = 0;
  for (int i = 0; i < 2000; ++i) {
    if (cells_before[2 * i] == cells_after[2 * i] && cells_before[2 * i + 1] == cells_after[2 * i + 1]) continue;
    ++changed;
    const int column = i % 80, row = i / 80;
    if (!inside(dialog.ok, column, row) && !inside(dialog.cancel, column, row) && row != 24) ++elsewhere;
  }

  std::printf("toggle flipped with Space:  %4llu bytes (goal: under 32)\n", flip);
  std::printf("Tab from OK to Cancel:      %4llu bytes, %d cells changed, %d outside the two buttons and the status line (goal: 0)\n",
              tab, changed, elsewhere);
  dialog.close();
  textui_exit();
  console_close();
  return 0;
}
