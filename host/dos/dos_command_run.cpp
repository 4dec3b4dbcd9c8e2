// Starting programs: a DOS name found through the current directory and
// PATH, then ours; a host executable run with a DOS argv[0], its standard
// handles the command's redirections.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_printer.h"
#include "host/dos/dos_process.h"
#include "host/dos/dos_stream.h"
#include "host/dos/internal/dos_command_internal.h"
#include "host/dos/internal/dos_internal.h"

namespace command_processor {

namespace {

constexpr const char* BAD_COMMAND = "Bad command or file name";

bool host_executable(const std::string& host) {
  if (::access(host.c_str(), X_OK) != 0) return false;
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char magic[4] = {};
  ssize_t n = ::read(fd, magic, 4);
  ::close(fd);
  if (n >= 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') return true;
  return n >= 2 && magic[0] == '#' && magic[1] == '!';
}


// Tries NAME, or NAME.COM, NAME.EXE, NAME.BAT, in one directory.
Program find_in(const std::string& dir, const std::string& name) {
  DosPathParts parts = dos_split_path(name);
  std::string ext = dos_upper(parts.ext);
  if (!ext.empty()) {
    if (ext != ".COM" && ext != ".EXE" && ext != ".BAT") return {};
    std::string file = dos_join_path(dir, name);
    if (dos_exists(file) && !is_directory(file)) return classify(file);
    return {};
  }
  for (const char* e : {".COM", ".EXE", ".BAT"}) {
    std::string file = dos_join_path(dir, name + e);
    if (dos_exists(file) && !is_directory(file)) return classify(file);
  }
  return {};
}

}  // namespace

// Our built program of that DOS base name ("RPJET" -> <bin>/rpjet).
std::string our_program(const std::string& base) {
  std::string lower;
  for (char c : base) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!dos_valid_name(lower) || lower.find('.') != std::string::npos) return "";
  std::string host = dos_program_bin_dir() + "/" + lower;
  return host_executable(host) ? host : "";
}

Program classify(const std::string& dos_file) {
  Program p;
  auto host = dos_host_path(dos_file);
  if (!host) return p;
  p.dos = dos_full_path(dos_file).value_or(dos_file);
  DosPathParts parts = dos_split_path(p.dos);
  std::string ext = dos_upper(parts.ext);
  if (ext == ".BAT") {
    p.kind = PROGRAM_BATCH;
    p.host = *host;
  } else if (host_executable(*host)) {
    p.kind = PROGRAM_HOST;
    p.host = *host;
  } else if (std::string ours = our_program(parts.name); !ours.empty()) {
    p.kind = PROGRAM_OURS;
    p.host = ours;
  } else {
    p.kind = PROGRAM_FOREIGN;  // a real DOS binary: we cannot run it
  }
  return p;
}



Program find_program(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) return find_in("", name);
  Program p = find_in("", name);
  if (p.kind != PROGRAM_NONE) return p;
  std::string path = dos_getenv("PATH");
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find(';', pos);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(pos, end - pos);
    if (!dir.empty()) {
      p = find_in(dir, name);
      if (p.kind != PROGRAM_NONE) return p;
    }
    pos = end + 1;
  }
  // Our programs are found last, as if their directory ended the PATH.
  DosPathParts parts = dos_split_path(name);
  std::string ext = dos_upper(parts.ext);
  if (ext.empty() || ext == ".EXE" || ext == ".COM") {
    std::string ours = our_program(parts.name);
    if (!ours.empty()) {
      p.kind = PROGRAM_OURS;
      p.host = ours;
      auto dos = dos_from_host_path(dos_program_bin_dir());
      std::string dir = dos ? dos_upper(*dos) : current_prompt().substr(0, current_prompt().size() - 1);
      p.dos = dos_join_path(dir, dos_upper(parts.name) + (ext.empty() ? ".EXE" : ext));
    }
  }
  return p;
}

// Runs a host executable with a DOS argv[0]; the exit code, or -1 with the
// error code set when it could not be started.
int spawn(const Program& p, const std::vector<std::string>& args, const Io& io) {
  // A child whose output is redirected leaves the screen as it is (a busy
  // notice stays up while "PROG > NUL" runs).
  if (io.out_console) hand_over_terminal();
  dos_flush_all_streams();
  printer_flush();
  int in_fd = dos_handle_host_fd(io.in);
  int out_fd = dos_handle_host_fd(io.out);
  int null_fd = -1, prn_fd = -1;
  if (in_fd < 0 || out_fd < 0) null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (in_fd < 0) in_fd = null_fd;
  if (out_fd < 0) {
    if (dos_handle_device(io.out) == DOSDEV_PRN) {
      // The child's printer output is collected and sent to our sink.
      char tmpl[] = "/tmp/zb_prn_XXXXXX";
      prn_fd = ::mkostemp(tmpl, O_CLOEXEC);
      if (prn_fd >= 0) ::unlink(tmpl);
      out_fd = prn_fd;
    }
    if (out_fd < 0) out_fd = null_fd;
  }
  std::vector<std::string> env = dos_child_environment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_s;
  argv_s.push_back(p.dos);
  for (const std::string& a : args) argv_s.push_back(a);
  std::vector<char*> argv;
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string workdir = dos_host_path(".").value_or(".");
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    dos_set_last_error(DOSERR_TOO_MANY_FILES);
    return -1;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(workdir.c_str()) != 0) { /* stays where it is */ }
    if (in_fd >= 0) ::dup2(in_fd, 0);
    if (out_fd >= 0) ::dup2(out_fd, 1);
    ::execve(p.host.c_str(), argv.data(), envp.data());
    int err = errno;
    (void)!::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(report[1]);
  int result = -1;
  if (pid < 0) {
    dos_fail(DOSERR_INSUFFICIENT_MEMORY);
  } else {
    int err = 0;
    bool exec_failed = ::read(report[0], &err, sizeof err) == sizeof err;
    int status = 0;
    // An ending signal meanwhile: our way out, the child left to finish.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) dos_retry_after_eintr();
    if (exec_failed) dos_fail(err == ENOENT ? DOSERR_FILE_NOT_FOUND : DOSERR_ACCESS_DENIED);
    else result = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  }
  ::close(report[0]);
  if (prn_fd >= 0) {
    char buf[4096];
    ::lseek(prn_fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(prn_fd, buf, sizeof buf)) > 0;) printer_write(buf, static_cast<size_t>(n));
    printer_flush();
    ::close(prn_fd);
  }
  if (null_fd >= 0) ::close(null_fd);
  if (result >= 0) last_errorlevel = result;
  return result;
}


int run_program(const Command& cmd, const Io& io) {
  const std::string& name = cmd.words[0];
  Program p = find_program(name);
  std::vector<std::string> args(cmd.words.begin() + 1, cmd.words.end());
  switch (p.kind) {
    case PROGRAM_BATCH: {
      std::vector<std::string> params(cmd.quoted_words.begin() + 1, cmd.quoted_words.end());
      return run_batch(p, params, cmd.quoted_words[0], io);
    }
    case PROGRAM_HOST:
    case PROGRAM_OURS: {
      int r = spawn(p, args, io);
      if (r >= 0) return r;
      break;
    }
    default: break;
  }
  say(io, std::string(BAD_COMMAND) + "\n");
  dos_set_last_error(DOSERR_FILE_NOT_FOUND);
  return 1;
}

}  // namespace command_processor
