// The first parallel port: one buffered sink, a file or a program's stdin.
#include "host/dos/dos_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/dos/dos_command.h"
#include "host/dos/internal/dos_internal.h"
#include "host/dos/dos_path.h"

namespace {

constexpr size_t SINK_BUFFER = 4096;
constexpr uint8_t STATUS_READY = PRN_SELECTED | PRN_NOT_BUSY;
constexpr uint8_t STATUS_FAILED = PRN_TIMEOUT | PRN_IO_ERROR;
constexpr const char* DEFAULT_SINK = "LPT1.PRN";

struct PrinterSink {
  bool opened = false;
  bool failed = false;
  int fd = -1;
  pid_t child = -1;
  std::string target;  // empty: from ZB_LPT1 at first use
  std::string buffer;
};

PrinterSink sink;

std::string resolved_target() {
  std::string t = sink.target;
  if (t.empty()) {
    const char* env = std::getenv("ZB_LPT1");
    t = env && *env ? env : DEFAULT_SINK;
  }
  if (t[0] != '|') {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(t, ec);
    if (!ec) t = p.string();
  }
  return t;
}

// A sink file inside a mapped drive is held to the drive's rule: no
// writing through a link that leads out of it.
bool link_out_of_its_drive(const std::string& host) {
  std::string dir = std::filesystem::path(host).parent_path().string();
  auto dos = dos_from_host_path(dir);
  if (!dos || dos->size() < 2 || (*dos)[1] != ':') return false;
  int drive = std::toupper(static_cast<unsigned char>((*dos)[0])) - 'A';
  return dos_link_leaves_drive(host, drive);
}

bool open_program(const std::string& command) {
  std::vector<std::string> words = dos_split_command_line(command);
  if (words.empty()) return false;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (pid == 0) {
    ::dup2(fds[0], 0);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[0]);
  // A printer program that dies must not kill us with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  sink.fd = fds[1];
  sink.child = pid;
  return true;
}

bool open_sink() {
  DosSignalGuard guard;
  if (sink.opened) return !sink.failed;
  sink.opened = true;
  dos_register_exit_path();
  std::string t = resolved_target();
  if (t[0] == '|') {
    sink.failed = !open_program(t.substr(1));
  } else if (link_out_of_its_drive(t)) {
    sink.failed = true;
  } else {
    sink.fd = ::open(t.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    sink.failed = sink.fd < 0;
  }
  return !sink.failed;
}

bool write_out() {
  DosSignalGuard guard;
  if (sink.buffer.empty()) return true;
  if (!open_sink()) {
    sink.buffer.clear();
    return false;
  }
  size_t done = 0;
  while (done < sink.buffer.size()) {
    ssize_t n = ::write(sink.fd, sink.buffer.data() + done, sink.buffer.size() - done);
    // Bytes handed over reach the printer, a signal or not: its way out
    // comes as the guard is left.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sink.failed = true;
      sink.buffer.clear();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  sink.buffer.clear();
  return true;
}

}  // namespace

bool printer_sink_write(const void* data, size_t count) {
  DosSignalGuard guard;
  // Opened at the first byte, so that a sink that cannot open is reported
  // by the write that meets it.
  if (!open_sink()) return false;
  sink.buffer.append(static_cast<const char*>(data), count);
  if (sink.buffer.size() >= SINK_BUFFER) return write_out();
  return true;
}

bool printer_write(const void* data, size_t count) { return printer_sink_write(data, count); }

bool printer_flush() { return write_out(); }

bool printer_close() {
  DosSignalGuard guard;
  bool ok = write_out() && !(sink.opened && sink.failed);
  if (sink.fd >= 0 && ::close(sink.fd) != 0) ok = false;
  if (sink.child > 0) {
    // A printer program that fails or dies did not print what it was sent.
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(sink.child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (got != sink.child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  std::string target = sink.target;
  sink = PrinterSink{};
  sink.target = target;
  return ok;
}

void printer_write_out_now() {
  if (sink.fd < 0) return;
  if (!sink.failed) {
    const char* p = sink.buffer.data();
    size_t left = sink.buffer.size();
    while (left > 0) {
      ssize_t n = ::write(sink.fd, p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  ::close(sink.fd);
  sink.fd = -1;
  if (sink.child > 0) {
    int status = 0;
    while (::waitpid(sink.child, &status, 0) < 0 && errno == EINTR) {
    }
    sink.child = -1;
  }
}

bool printer_holds_bytes() { return sink.fd >= 0 || !sink.buffer.empty(); }

void printer_set_target(const std::string& target) {
  printer_close();
  DosSignalGuard guard;
  sink.target = target;
}

std::string printer_target() { return resolved_target(); }

uint8_t bios_printer_init(int port) {
  if (port != 0) return STATUS_FAILED;
  return (sink.opened && sink.failed) ? STATUS_FAILED : STATUS_READY;
}

uint8_t bios_printer_status(int port) { return bios_printer_init(port); }

uint8_t bios_printer_write(int port, uint8_t byte) {
  if (port != 0) return STATUS_FAILED;
  return printer_sink_write(&byte, 1) ? STATUS_READY : STATUS_FAILED;
}
