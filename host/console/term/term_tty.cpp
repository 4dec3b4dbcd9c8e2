// The terminal device: modes, size, raw reads and writes.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "host/console/term/internal/term_internal.h"

namespace {

// Alternate screen, autowrap off, cursor hidden.
constexpr char ENTER_SEQUENCE[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
// Mouse: buttons, drag and all motion, reported in SGR form. Only while a
// program reads the mouse: otherwise the terminal keeps its own selection.
constexpr char MOUSE_ON_SEQUENCE[] = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr char MOUSE_OFF_SEQUENCE[] = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr char LEAVE_SEQUENCE[] =
    "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

struct TtyState {
  int input_fd = -1;
  int output_fd = -1;
  bool own_fd = false;
  bool have_saved = false;
  termios saved{};
  volatile bool entered = false;
  uint64_t bytes_written = 0;
};

TtyState the_tty;
// Kept over a close: a program that reset its mouse before the terminal
// was opened still gets the reports.
bool mouse_wanted = false;

bool write_all(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t done = ::write(fd, bytes, length);
    if (done < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        usleep(1000);
        continue;
      }
      return false;
    }
    bytes += done;
    length -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

bool term_tty_open(int input_fd, int output_fd) {
  term_tty_close();
  if (input_fd < 0 || output_fd < 0) {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    input_fd = output_fd = fd;
    the_tty.own_fd = true;
  }
  if (!isatty(input_fd) || tcgetattr(input_fd, &the_tty.saved) != 0) {
    if (the_tty.own_fd) ::close(input_fd);
    the_tty.own_fd = false;
    return false;
  }
  the_tty.have_saved = true;
  the_tty.input_fd = input_fd;
  the_tty.output_fd = output_fd;
  the_tty.bytes_written = 0;
  return true;
}

void term_tty_close() {
  term_tty_leave();
  if (the_tty.own_fd && the_tty.input_fd >= 0) ::close(the_tty.input_fd);
  the_tty = TtyState{};
}

bool term_tty_enter() {
  if (the_tty.input_fd < 0 || the_tty.entered) return the_tty.entered;
  termios raw = the_tty.saved;
  // Raw bytes in: no line editing, no echo, no signals from keys (Ctrl-C is
  // a key), no CR translation, no flow control.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(the_tty.input_fd, TCSAFLUSH, &raw) != 0) return false;
  the_tty.entered = true;
  term_tty_write(ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1);
  if (mouse_wanted) term_tty_write(MOUSE_ON_SEQUENCE, sizeof MOUSE_ON_SEQUENCE - 1);
  return true;
}

void term_tty_leave() {
  if (!the_tty.entered) return;
  term_tty_write(LEAVE_SEQUENCE, sizeof LEAVE_SEQUENCE - 1);
  if (the_tty.have_saved) tcsetattr(the_tty.input_fd, TCSAFLUSH, &the_tty.saved);
  the_tty.entered = false;
}

bool term_tty_entered() { return the_tty.entered; }

void term_tty_set_mouse(bool on) {
  if (mouse_wanted == on) return;
  mouse_wanted = on;
  if (!the_tty.entered) return;
  if (on) term_tty_write(MOUSE_ON_SEQUENCE, sizeof MOUSE_ON_SEQUENCE - 1);
  else term_tty_write(MOUSE_OFF_SEQUENCE, sizeof MOUSE_OFF_SEQUENCE - 1);
}

bool term_tty_mouse() { return mouse_wanted; }

void term_tty_emergency_restore() {
  if (!the_tty.entered) return;
  the_tty.entered = false;
  // CAN first: a frame cut off in mid-sequence must not swallow the restore.
  write_all(the_tty.output_fd, "\x18", 1);
  write_all(the_tty.output_fd, LEAVE_SEQUENCE, sizeof LEAVE_SEQUENCE - 1);
  if (the_tty.have_saved) tcsetattr(the_tty.input_fd, TCSANOW, &the_tty.saved);
}

bool term_tty_size(int* columns, int* rows) {
  winsize size{};
  if (the_tty.output_fd < 0 || ioctl(the_tty.output_fd, TIOCGWINSZ, &size) != 0) {
    if (the_tty.input_fd < 0 || ioctl(the_tty.input_fd, TIOCGWINSZ, &size) != 0) return false;
  }
  *columns = size.ws_col;
  *rows = size.ws_row;
  return true;
}

bool term_tty_write(const char* bytes, size_t length) {
  if (the_tty.output_fd < 0) return false;
  the_tty.bytes_written += length;
  return write_all(the_tty.output_fd, bytes, length);
}

long term_tty_read(uint8_t* buffer, size_t size) {
  if (the_tty.input_fd < 0) return -1;
  for (;;) {
    const ssize_t got = ::read(the_tty.input_fd, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return 0;
    return got <= 0 ? -1 : static_cast<long>(got);
  }
}

int term_tty_input_fd() { return the_tty.input_fd; }
uint64_t term_tty_bytes_written() { return the_tty.bytes_written; }
