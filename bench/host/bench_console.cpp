// Measures the console on a pseudo terminal of 80 x 25:
//  - bytes for a first dialog-like screen, for one keystroke that changes one
//    cell, and for a full repaint;
//  - CPU ticks used over 5 s while waiting for a key, while polling the BIOS
//    keyboard in a loop, and while waiting out a timeout by reading the ticks.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "host/console/console.h"

namespace {

// The master side stays open for the whole program and is shared by the functions below: they read
// the console's output from it and write keys to it. Each measurement opens the slave side by its
// name.
int master_fd = -1;
std::string slave_name;

// The slave can be opened only after grantpt and unlockpt. The size is set here, before a console
// is opened on it.
bool open_pty() {
  master_fd = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_fd < 0 || grantpt(master_fd) != 0 || unlockpt(master_fd) != 0) return false;
  slave_name = ptsname(master_fd);
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  ioctl(master_fd, TIOCSWINSZ, &size);
  // Without this, the read in drain() would wait for more output instead of ending once the
  // terminal is empty.
  fcntl(master_fd, F_SETFL, O_NONBLOCK);
  return true;
}

// Throws away what the console has sent. A terminal nobody reads fills up, and the next write to
// it would block.
void drain() {
  char buffer[8192];
  while (read(master_fd, buffer, sizeof buffer) > 0) {
  }
}

void draw_dialog() {
  video_fill(0, 0, 79, 24, ' ', 0x17);
  const char title[] = "Installation";
  video_put_text(1, 0, title, sizeof title - 1, 0x1F);
  video_fill(15, 6, 64, 17, ' ', 0x70);
  // The edges leave out the four corner cells (columns 15 and 64, rows 6 and 17), which the
  // one-cell fills below put in.
  video_fill(16, 6, 63, 6, 0xC4, 0x70);
  video_fill(16, 17, 63, 17, 0xC4, 0x70);
  video_fill(15, 7, 15, 16, 0xB3, 0x70);
  video_fill(64, 7, 64, 16, 0xB3, 0x70);
  video_fill(15, 6, 15, 6, 0xDA, 0x70);
  video_fill(64, 6, 64, 6, 0xBF, 0x70);
  video_fill(15, 17, 15, 17, 0xC0, 0x70);
  video_fill(64, 17, 64, 17, 0xD9, 0x70);
  video_fill(65, 7, 65, 18, ' ', 0x07);
  const char* lines[] = {"Copy the suite from the diskettes in drive A:", "to the directory C:\\ZB on the hard disk.",
                         "", "Press Enter to go on, Esc to stop."};
  for (int i = 0; i < 4; ++i) video_put_text(17, 8 + i, lines[i], std::strlen(lines[i]), 0x70);
  video_put_text(28, 15, "<  OK  >", 8, 0x1F);
  video_put_text(44, 15, "<Cancel>", 8, 0x70);
  video_set_cursor(0, 13, 17);
}

// Each figure is the growth of console_bytes_written() around one console_present(), with the
// terminal drained between steps. The console runs in this process and is closed at the end, so
// that measure_idle() can open its own on the same terminal.
void measure_bytes() {
  const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  if (console_open_fds(slave, slave) != CONSOLE_OK) {
    std::printf("console did not open on the pty\n");
    return;
  }
  drain();
  draw_dialog();
  // Taken after the console was opened, so what opening it sent is not in the figure.
  uint64_t before = console_bytes_written();
  console_present();
  std::printf("first dialog screen:        %6llu bytes (goal: about 3.2 kB as dialog/whiptail)\n",
              static_cast<unsigned long long>(console_bytes_written() - before));
  drain();
  // One keystroke: the key comes in, the program echoes it into one cell.
  if (write(master_fd, "x", 1) != 1) return;
  before = console_bytes_written();
  const uint16_t key = bios_read_key();
  video_set_cursor(0, 13, 17);
  video_write_char_attr(0, static_cast<uint8_t>(key & 0xFF), 0x70, 1);
  video_set_cursor(0, 13, 18);
  console_present();
  std::printf("one keystroke, one cell:    %6llu bytes (goal: under 32)\n",
              static_cast<unsigned long long>(console_bytes_written() - before));
  drain();
  // Read before the invalidate, so anything that call might send counts as part of the repaint.
  before = console_bytes_written();
  console_invalidate();
  console_present();
  std::printf("full repaint of the dialog: %6llu bytes\n",
              static_cast<unsigned long long>(console_bytes_written() - before));
  drain();
  // A cell is two bytes, the character and then its attribute. The letters repeat after 26 cells
  // and the attributes after 7, so neighbours differ in both: cell 0 is 'A' with 0x10, cell 26 is
  // 'A' again but with 0x15.
  for (size_t i = 0; i < VIDEO_SCREEN_BYTES; i += 2) {
    video_memory()[i] = static_cast<uint8_t>('A' + (i / 2) % 26);
    video_memory()[i + 1] = static_cast<uint8_t>(0x10 + (i / 2) % 7);
  }
  before = console_bytes_written();
  console_present();
  std::printf("every cell changed:         %6llu bytes\n",
              static_cast<unsigned long long>(console_bytes_written() - before));
  drain();
  console_close();
  close(slave);
}

// User plus system time of a process in clock ticks, from its /proc stat line; -1 when there is no
// such line to read.
long cpu_ticks_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold spaces or a ')', so fields are
  // counted from the last one. Two characters on is field 3.
  const size_t close_paren = text.rfind(')');
  if (close_paren == std::string::npos) return -1;
  // Fields after the command: state is field 3; utime 14, stime 15.
  const char* p = text.c_str() + close_paren + 2;
  long utime = 0, stime = 0;
  for (int field = 3; field <= 15; ++field) {
    if (field == 14) utime = std::strtol(p, nullptr, 10);
    if (field == 15) stime = std::strtol(p, nullptr, 10);
    p = std::strchr(p, ' ');
    if (!p) break;
    ++p;
  }
  return utime + stime;
}

enum IdleKind { WAIT_FOR_KEY, POLL_KEYBOARD, POLL_TICKS };

// The waiting is done in a forked child, so that its ticks are counted apart from those of this
// process, which drains and sleeps. The count is read twice, 5 s apart, after the first painting
// is over.
void measure_idle(IdleKind kind, const char* label) {
  const pid_t child = fork();
  if (child == 0) {
    const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    if (console_open_fds(slave, slave) != CONSOLE_OK) _exit(1);
    draw_dialog();
    if (kind == WAIT_FOR_KEY) {
      bios_read_key();
    } else if (kind == POLL_KEYBOARD) {
      while (!bios_peek_key(nullptr)) {
      }
    } else {
      // A 5.5 s timeout waited out as the window library does: read the ticks until past the target.
      bool midnight = false;
      // The 100 ticks (5.5 s) must outlast the 0.3 s start and the 5 s sample, or the child would
      // end while it is being measured.
      const uint32_t target = bios_ticks_read(&midnight) + 100;
      while (bios_ticks_read(&midnight) <= target) {
      }
    }
    console_close();
    // _exit leaves alone the stdio buffers copied by fork; a plain exit could print the parent's
    // pending lines a second time.
    _exit(0);
  }
  usleep(300000);   // let it start and paint
  drain();
  const long start = cpu_ticks_of(child);
  sleep(5);
  const long end = cpu_ticks_of(child);
  drain();
  // Ends the two kinds that wait for a key; the tick loop ends by itself.
  if (write(master_fd, "\x1b", 1) != 1) return;
  int status = 0;
  // Looks for the child's end up to 100 times, 0.1 s apart, and drains meanwhile so that its
  // closing output cannot block it.
  for (int i = 0; i < 100 && waitpid(child, &status, WNOHANG) == 0; ++i) {
    drain();
    usleep(100000);
  }
  std::printf("%-28s %4ld CPU ticks over 5 s (%ld per second)\n", label, end - start, sysconf(_SC_CLK_TCK));
}

}  // namespace

int main() {
  if (!open_pty()) {
    std::printf("no pseudo terminal\n");
    return 1;
  }
  measure_bytes();
  measure_idle(WAIT_FOR_KEY, "waiting for a key:");
  measure_idle(POLL_KEYBOARD, "polling the keyboard:");
  measure_idle(POLL_TICKS, "timeout by reading ticks:");
  return 0;
}
