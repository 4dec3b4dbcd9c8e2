// The benchmarks' terminal: the console opened on the slave side of an
// 80 x 25 pseudo-terminal whose master the benchmark reads, so every byte
// the console writes can be counted and thrown away.
#pragma once
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/console/console.h"

inline int master_fd = -1;

// Reads and drops whatever the console has written so far.
inline void drain() {
  char buffer[65536];
  while (read(master_fd, buffer, sizeof buffer) > 0) {
  }
}

// Opens the console on a new pty; false (with a line on stdout) if it cannot.
inline bool open_console_on_pty() {
  master_fd = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_fd < 0 || grantpt(master_fd) != 0 || unlockpt(master_fd) != 0) {
    std::printf("no pseudo-terminal\n");
    return false;
  }
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  ioctl(master_fd, TIOCSWINSZ, &size);
  fcntl(master_fd, F_SETFL, O_NONBLOCK);
  const int slave = open(ptsname(master_fd), O_RDWR | O_NOCTTY);
  if (console_open_fds(slave, slave) != CONSOLE_OK) {
    std::printf("console did not open on the pty\n");
    return false;
  }
  return true;
}
