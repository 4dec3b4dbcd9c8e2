// The command processor: word splitting, redirection, internal commands,
// batch files and program start by DOS name. No host shell is involved:
// words go to execve() as they are.
#include "dos_command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos_file.h"
#include "dos_find.h"
#include "dos_internal.h"
#include "dos_path.h"
#include "dos_printer.h"
#include "dos_process.h"
#include "dos_stream.h"

namespace {

constexpr const char* BAD_COMMAND = "Bad command or file name";
constexpr size_t COPY_BUFFER = 32768;
constexpr int BATCH_DEPTH_LIMIT = 16;

void (*hook_before)() = nullptr;
void (*hook_after)() = nullptr;
int command_depth = 0;
bool terminal_handed_over = false;
bool echo_on = true;
int last_errorlevel = 0;
int batch_depth = 0;

struct Token {
  std::string text;
  bool op = false;  // '<', '>' or ">>"
};

// Splits into words; double quotes group blanks and are dropped (kept with
// `keep_quotes`, for IF's string compare). With `ops`, '<', '>' and ">>"
// outside quotes are separate operator tokens.
std::vector<Token> tokenize(const std::string& line, bool ops, bool keep_quotes = false) {
  std::vector<Token> out;
  std::string cur;
  bool in_word = false, quoted = false;
  auto end_word = [&] {
    if (in_word) out.push_back({cur, false});
    cur.clear();
    in_word = false;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
      if (keep_quotes) cur += c;
      continue;
    }
    if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      end_word();
      continue;
    }
    if (!quoted && ops && (c == '<' || c == '>')) {
      end_word();
      if (c == '>' && i + 1 < line.size() && line[i + 1] == '>') {
        out.push_back({">>", true});
        ++i;
      } else {
        out.push_back({std::string(1, c), true});
      }
      continue;
    }
    cur += c;
    in_word = true;
  }
  end_word();
  return out;
}

// Where one command reads and writes.
struct Io {
  int in = 0;        // DOS handle
  int out = 1;       // DOS handle
  bool out_console = true;
};

struct Command {
  std::vector<std::string> words;
  std::vector<std::string> quoted_words;  // quotes kept: a batch file's %1 .. %9
  std::string tail;  // text after the command word, redirections removed
  std::string in_target, out_target;
  bool append = false;
  bool bad_redirect = false;
};

Command parse_command(const std::string& line) {
  Command cmd;
  std::vector<Token> tokens = tokenize(line, true);
  // The tail keeps the spacing of the line (for ECHO): cut the command word
  // off the raw text, then drop the redirections.
  std::string raw = line;
  size_t start = raw.find_first_not_of(" \t");
  if (start == std::string::npos) return cmd;
  raw = raw.substr(start);
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!tokens[i].op) {
      cmd.words.push_back(tokens[i].text);
      continue;
    }
    if (i + 1 >= tokens.size() || tokens[i + 1].op) {
      cmd.bad_redirect = true;
      break;
    }
    const std::string& target = tokens[++i].text;
    if (tokens[i - 1].text == "<") {
      cmd.in_target = target;
    } else {
      cmd.out_target = target;
      cmd.append = tokens[i - 1].text == ">>";
    }
  }
  std::vector<Token> kept = tokenize(line, true, true);
  for (size_t i = 0; i < kept.size(); ++i) {
    if (kept[i].op) ++i;
    else cmd.quoted_words.push_back(kept[i].text);
  }
  std::string cleaned;
  bool quoted = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '<' || c == '>')) {
      while (i + 1 < raw.size() && (raw[i + 1] == '>' || raw[i + 1] == ' ' || raw[i + 1] == '\t')) ++i;
      while (i + 1 < raw.size() && raw[i + 1] != ' ' && raw[i + 1] != '\t' && raw[i + 1] != '<' &&
             raw[i + 1] != '>')
        ++i;
      continue;
    }
    cleaned += c;
  }
  size_t word_end = 0;
  while (word_end < cleaned.size() && cleaned[word_end] != ' ' && cleaned[word_end] != '\t') ++word_end;
  cmd.tail = word_end < cleaned.size() ? cleaned.substr(word_end + 1) : "";
  while (!cmd.tail.empty() && (cmd.tail.back() == ' ' || cmd.tail.back() == '\t')) cmd.tail.pop_back();
  return cmd;
}

void hand_over_terminal() {
  if (terminal_handed_over) return;
  terminal_handed_over = true;
  dos_fflush(dos_stdout());
  if (hook_before) hook_before();
}

void say(const Io& io, const std::string& text) {
  if (io.out_console) hand_over_terminal();
  std::string bytes;
  for (char c : text) {
    if (c == '\n' && !io.out_console) bytes += '\r';
    bytes += c;
  }
  dos_write(io.out, bytes.data(), bytes.size());
}

std::string current_prompt() {
  int d = dos_get_drive();
  return std::string(1, static_cast<char>('A' + d)) + ":\\" + dos_get_cwd(d) + ">";
}

bool has_wildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::string dir_part(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

bool is_directory(const std::string& dos_path) {
  int attr = dos_get_attributes(dos_path);
  return attr >= 0 && (attr & DOS_ATTR_DIRECTORY);
}

// Plain files matching a name or pattern; a directory stands for its files.
std::vector<std::string> matching_files(std::string spec) {
  std::vector<std::string> out;
  if (!has_wildcards(spec) && is_directory(spec)) spec = dos_join_path(spec, "*.*");
  DosFindData f;
  std::string dir = dir_part(spec);
  for (bool ok = dos_find_first(spec, 0, f); ok; ok = dos_find_next(f)) out.push_back(dir + f.name);
  return out;
}

void keep_file_time(const std::string& from, const std::string& to) {
  auto src = dos_host_path(from), dst = dos_host_path(to);
  struct stat st;
  if (!src || !dst || ::stat(src->c_str(), &st) != 0) return;
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::utimensat(AT_FDCWD, dst->c_str(), times, 0);
}

constexpr const char* PRINTER_ERROR = "Error writing to the printer\n";

// Copies one file's bytes onto an open handle; false with a message.
bool copy_bytes(const Io& io, const std::string& from, int to, DosDevice device) {
  int in = dos_open(from, DOS_O_READ);
  if (in < 0) {
    say(io, "File not found - " + from + "\n");
    return false;
  }
  std::vector<char> buffer(COPY_BUFFER);
  bool ok = true;
  for (;;) {
    long n = dos_read(in, buffer.data(), buffer.size());
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (dos_write(to, buffer.data(), static_cast<size_t>(n)) != n) {
      say(io, device == DOSDEV_PRN ? PRINTER_ERROR : "Insufficient disk space\n");
      ok = false;
      break;
    }
  }
  dos_close(in);
  return ok;
}

int copied(const Io& io, int count, bool ok) {
  say(io, "        " + std::to_string(count) + " file(s) copied\n");
  return ok ? 0 : 1;
}

// Where COPY writes: a device, or a companion put in place when whole, so
// that a failed copy leaves the old target and a link is replaced, never
// written through.
struct CopyTarget {
  std::string name, companion;
  DosDevice device = DOSDEV_NONE;
  int handle = -1;
};

bool open_target(const Io& io, CopyTarget& t) {
  t.handle = t.device != DOSDEV_NONE ? dos_open(t.name, DOS_O_WRITE) : dos_create_companion(t.name, t.companion);
  if (t.handle >= 0) return true;
  say(io, dos_last_error_code() == DOSERR_PATH_NOT_FOUND ? "Invalid directory\n" : "Access denied - " + t.name + "\n");
  return false;
}

// Closes the target; a whole copy is put in place. False with a message.
bool close_target(const Io& io, CopyTarget& t, bool whole) {
  bool closed = dos_close(t.handle);
  t.handle = -1;
  if (t.device == DOSDEV_PRN && whole && !closed) {
    say(io, PRINTER_ERROR);
    return false;
  }
  if (t.device != DOSDEV_NONE) return whole;
  if (!whole || !closed) {
    if (whole) say(io, "Insufficient disk space\n");
    dos_discard_companion(t.companion);
    return false;
  }
  if (!dos_put_in_place(t.companion, t.name)) {
    say(io, "Access denied - " + t.name + "\n");
    return false;
  }
  return true;
}

int internal_copy(const Command& cmd, const Io& io) {
  std::vector<std::string> names;
  for (size_t i = 1; i < cmd.words.size(); ++i) {
    const std::string& w = cmd.words[i];
    if (w.size() >= 2 && w[0] == '/') continue;  // /A /B /V /Y: binary copies only
    names.push_back(w);
  }
  if (names.empty() || names.size() > 2) {
    say(io, names.empty() ? "Required parameter missing\n" : "Too many parameters\n");
    return 1;
  }
  std::string source = names[0];
  std::string target = names.size() > 1 ? names[1] : std::string(".");
  std::vector<std::string> sources = matching_files(source);
  if (sources.empty()) {
    say(io, "File not found - " + source + "\n");
    return copied(io, 0, false);
  }
  bool list_names = sources.size() > 1 || has_wildcards(source);
  DosDevice device = dos_device_of(target);
  bool to_dir = device == DOSDEV_NONE &&
                (target.back() == '\\' || target.back() == '/' || target.back() == ':' || is_directory(target));
  // Several files into one name are joined, as DOS does.
  bool join = !to_dir && device == DOSDEV_NONE && sources.size() > 1;
  int count = 0;
  bool ok = true;
  CopyTarget joined;
  for (const std::string& from : sources) {
    std::string file_name = from.substr(dir_part(from).size());
    std::string to = to_dir ? dos_join_path(target, file_name) : target;
    if (list_names) say(io, from + "\n");
    if (device == DOSDEV_NONE && dos_exists(to) &&
        (dos_same_file(from, to) || dos_full_path(from) == dos_full_path(to))) {
      say(io, "File cannot be copied onto itself\n");
      ok = false;
      break;
    }
    CopyTarget single;
    CopyTarget& t = join ? joined : single;
    if (t.handle < 0) {
      t.name = to;
      t.device = device;
      if (!open_target(io, t)) {
        ok = false;
        break;
      }
    }
    bool done = copy_bytes(io, from, t.handle, device);
    if (!join) {
      done = close_target(io, t, done);
      if (done && device == DOSDEV_NONE) keep_file_time(from, to);
    }
    if (!done) {
      ok = false;
      break;
    }
    if (!join || count == 0) ++count;
  }
  if (joined.handle >= 0 && !close_target(io, joined, ok)) ok = false;
  if (device == DOSDEV_PRN) printer_flush();
  return copied(io, count, ok);
}

int internal_del(const Command& cmd, const Io& io) {
  if (cmd.words.size() < 2) {
    say(io, "Required parameter missing\n");
    return 1;
  }
  int status = 0;
  for (size_t i = 1; i < cmd.words.size(); ++i) {
    if (cmd.words[i][0] == '/') continue;
    std::vector<std::string> files = matching_files(cmd.words[i]);
    if (files.empty()) {
      say(io, "File not found\n");
      status = 1;
    }
    for (const std::string& f : files) {
      if (!dos_delete(f)) {
        say(io, "Access denied - " + f + "\n");
        status = 1;
      }
    }
  }
  return status;
}

int internal_cd(const Command& cmd, const Io& io) {
  std::string arg = cmd.words.size() > 1 ? cmd.words[1] : "";
  if (arg.empty() || (arg.size() == 2 && arg[1] == ':')) {
    int d = arg.empty() ? dos_get_drive() : std::toupper(static_cast<unsigned char>(arg[0])) - 'A';
    if (!dos_drive_mapped(d)) {
      say(io, "Invalid drive\n");
      return 1;
    }
    say(io, std::string(1, static_cast<char>('A' + d)) + ":\\" + dos_get_cwd(d) + "\n");
    return 0;
  }
  if (!dos_chdir(arg)) {
    say(io, "Invalid directory\n");
    return 1;
  }
  return 0;
}

int internal_echo(const Command& cmd, const Io& io, bool dot) {
  if (dot) {
    say(io, cmd.tail + "\n");
    return 0;
  }
  std::string t = dos_upper(cmd.tail);
  if (cmd.tail.empty()) {
    say(io, echo_on ? "ECHO is on\n" : "ECHO is off\n");
  } else if (t == "ON" || t == "OFF") {
    echo_on = t == "ON";
  } else {
    say(io, cmd.tail + "\n");
  }
  return 0;
}

int internal_pause(const Io& io) {
  say(io, "Press any key to continue . . .");
  int fd = dos_handle_host_fd(io.in);
  if (fd >= 0) {
    unsigned char key = 0;
    if (::isatty(fd)) {
      hand_over_terminal();
      struct termios saved, raw;
      bool have = ::tcgetattr(fd, &saved) == 0;
      raw = saved;
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      if (have) ::tcsetattr(fd, TCSANOW, &raw);
      (void)!::read(fd, &key, 1);
      if (have) ::tcsetattr(fd, TCSANOW, &saved);
    } else {
      // Without a terminal nothing may hang: take a key only if one is there.
      struct pollfd p = {fd, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) (void)!::read(fd, &key, 1);
    }
  }
  say(io, "\n");
  return 0;
}

int internal_type(const Command& cmd, const Io& io) {
  if (cmd.words.size() < 2) {
    say(io, "Required parameter missing\n");
    return 1;
  }
  DosStream* s = dos_fopen(cmd.words[1], "r");
  if (!s) {
    say(io, "File not found - " + cmd.words[1] + "\n");
    return 1;
  }
  std::string line;
  while (dos_getline(s, line)) say(io, line + "\n");
  dos_fclose(s);
  return 0;
}

std::string dir_line(const DosFindData& f) {
  DosPathParts parts = dos_split_path(f.name == "." || f.name == ".." ? "" : f.name);
  std::string base = f.name == "." || f.name == ".." ? f.name : parts.name;
  std::string ext = parts.ext.empty() ? "" : parts.ext.substr(1);
  char line[80];
  int hour = f.time >> 11, minute = (f.time >> 5) & 63;
  char size[16];
  if (f.attributes & DOS_ATTR_DIRECTORY) std::snprintf(size, sizeof size, "%-9s", "<DIR>");
  else std::snprintf(size, sizeof size, "%9u", f.size);
  std::snprintf(line, sizeof line, "%-8s %-3s %s %02d-%02d-%02d  %2d:%02d%c\n", dos_upper(base).c_str(),
                dos_upper(ext).c_str(), size, (f.date >> 5) & 15, f.date & 31, ((f.date >> 9) + 80) % 100,
                hour % 12 == 0 ? 12 : hour % 12, minute, hour < 12 ? 'a' : 'p');
  return line;
}

int internal_dir(const Command& cmd, const Io& io) {
  std::string spec = "*.*";
  for (size_t i = 1; i < cmd.words.size(); ++i)
    if (cmd.words[i][0] != '/') spec = cmd.words[i];
  if (!has_wildcards(spec) && is_directory(spec)) spec = dos_join_path(spec, "*.*");
  else if (!spec.empty() && (spec.back() == ':' || spec.back() == '\\')) spec += "*.*";
  std::string dir = dir_part(spec);
  if (!dir.empty() && dir.back() != ':') dir += '.';
  auto full = dos_full_path(dir.empty() ? "." : dir);
  if (!full) {
    say(io, "Invalid directory\n");
    return 1;
  }
  const std::string& where = *full;
  say(io, std::string(" Volume in drive ") + where[0] + " has no label\n Directory of " + where + "\n\n");
  DosFindData f;
  int files = 0;
  unsigned long long bytes = 0;
  for (bool ok = dos_find_first(spec, DOS_ATTR_DIRECTORY, f); ok; ok = dos_find_next(f)) {
    say(io, dir_line(f));
    ++files;
    bytes += f.size;
  }
  if (files == 0) say(io, "File not found\n");
  say(io, "       " + std::to_string(files) + " file(s) " + std::to_string(bytes) + " bytes\n");
  say(io, "                " + std::to_string(dos_free_space((*full)[0] - 'A' + 1)) + " bytes free\n");
  return files == 0 ? 1 : 0;
}

int internal_set(const Command& cmd, const Io& io) {
  size_t eq = cmd.tail.find('=');
  if (eq == std::string::npos) {
    say(io, "PATH=" + dos_getenv("PATH") + "\nCOMSPEC=" + dos_getenv("COMSPEC") + "\n");
    return 0;
  }
  dos_setenv(dos_upper(cmd.tail.substr(0, eq)), cmd.tail.substr(eq + 1));
  return 0;
}

// A program file in the DOS view, found through the current directory and PATH.
enum ProgramKind { PROGRAM_NONE, PROGRAM_BATCH, PROGRAM_HOST, PROGRAM_OURS, PROGRAM_FOREIGN };
struct Program {
  ProgramKind kind = PROGRAM_NONE;
  std::string host;  // what execve() runs (or the batch file)
  std::string dos;   // full DOS name: the child's argv[0]
};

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
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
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

int run_line(const std::string& line, const Io& io, bool in_batch);

bool is_internal(const std::string& verb) {
  static const char* const NAMES[] = {"REM", "ECHO", "CD", "CHDIR", "COPY", "DEL", "ERASE", "CLS",
                                      "PAUSE", "TYPE", "SET", "VER", "MD", "MKDIR", "RD", "RMDIR",
                                      "REN", "RENAME", "EXIT", "DIR"};
  for (const char* n : NAMES)
    if (verb == n) return true;
  return verb.size() == 2 && verb[1] == ':';
}

struct Batch {
  std::vector<std::string> lines;
  std::vector<std::string> args;  // %0 .. %n
  size_t shift = 0;
};

std::string expand(const std::string& line, const Batch& b) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c != '%' || i + 1 >= line.size()) {
      out += c;
      continue;
    }
    char n = line[i + 1];
    if (n == '%') {
      out += '%';
      ++i;
    } else if (n >= '0' && n <= '9') {
      size_t k = b.shift + static_cast<size_t>(n - '0');
      if (k < b.args.size()) out += b.args[k];
      ++i;
    } else {
      size_t end = line.find('%', i + 1);
      if (end == std::string::npos) {
        out += c;
        continue;
      }
      out += dos_getenv(dos_upper(line.substr(i + 1, end - i - 1)));
      i = end;
    }
  }
  return out;
}

// IF [NOT] ERRORLEVEL n | EXIST file | a==b  command
bool batch_condition(std::vector<std::string>& words, size_t& used) {
  size_t i = 1;
  bool negate = i < words.size() && dos_upper(words[i]) == "NOT";
  if (negate) ++i;
  bool result = false;
  if (i + 1 < words.size() && dos_upper(words[i]) == "ERRORLEVEL") {
    result = last_errorlevel >= std::atoi(words[i + 1].c_str());
    i += 2;
  } else if (i + 1 < words.size() && dos_upper(words[i]) == "EXIST") {
    result = !matching_files(words[i + 1]).empty();
    i += 2;
  } else if (i < words.size()) {
    const std::string& w = words[i];
    size_t eq = w.find("==");
    if (eq != std::string::npos) {
      result = w.substr(0, eq) == w.substr(eq + 2);
      i += 1;
    } else if (i + 2 < words.size() && words[i + 1] == "==") {
      result = words[i] == words[i + 2];
      i += 3;
    }
  }
  used = i;
  return negate ? !result : result;
}

int run_batch(const Program& p, const std::vector<std::string>& args, const std::string& typed,
              const Io& io) {
  if (batch_depth >= BATCH_DEPTH_LIMIT) {
    say(io, "Batch files nested too deeply\n");
    return 1;
  }
  DosStream* s = dos_fopen(p.dos, "r");
  if (!s) {
    say(io, "Batch file missing\n");
    return 1;
  }
  Batch b;
  std::string line;
  while (dos_getline(s, line)) b.lines.push_back(line);
  dos_fclose(s);
  b.args.push_back(typed);
  for (const std::string& a : args) b.args.push_back(a);
  ++batch_depth;
  bool saved_echo = echo_on;
  int result = 0;
  for (size_t pc = 0; pc < b.lines.size(); ++pc) {
    std::string text = expand(b.lines[pc], b);
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == ':') continue;
    text = text.substr(start);
    bool quiet = text[0] == '@';
    if (quiet) text = text.substr(1);
    if (echo_on && !quiet) say(io, current_prompt() + text + "\n");
    // IF runs the rest of its line when the condition holds.
    bool skip = false;
    while (!skip && dos_upper(text.substr(0, 3)) == "IF " ) {
      std::vector<std::string> words;
      for (const Token& t : tokenize(text, false, true)) words.push_back(t.text);
      size_t used = 0;
      if (!batch_condition(words, used) || used >= words.size()) {
        skip = true;
        break;
      }
      size_t pos = 0;
      for (size_t k = 0; k < used; ++k) {
        pos = text.find(words[k], pos);
        pos = pos == std::string::npos ? text.size() : pos + words[k].size();
      }
      text = text.substr(pos);
      text = text.substr(std::min(text.size(), text.find_first_not_of(" \t")));
    }
    std::vector<Token> tokens = tokenize(text, false);
    if (skip || tokens.empty()) continue;
    std::string verb = dos_upper(tokens[0].text);
    if (verb == "GOTO" && tokens.size() > 1) {
      std::string label = dos_upper(tokens[1].text);
      if (!label.empty() && label[0] == ':') label = label.substr(1);
      size_t target = b.lines.size();
      for (size_t k = 0; k < b.lines.size() && target == b.lines.size(); ++k) {
        const std::string& l = b.lines[k];
        size_t st = l.find_first_not_of(" \t");
        if (st == std::string::npos || l[st] != ':') continue;
        std::vector<Token> name = tokenize(l.substr(st + 1), false);
        if (!name.empty() && dos_upper(name[0].text) == label) target = k;
      }
      if (target == b.lines.size()) say(io, "Label not found\n");
      pc = target;
      continue;
    }
    if (verb == "SHIFT") {
      ++b.shift;
      continue;
    }
    if (verb == "CALL") {
      size_t cut = text.find_first_of(" \t");
      result = run_line(cut == std::string::npos ? "" : text.substr(cut), io, true);
      continue;
    }
    if (!is_internal(verb) && find_program(tokens[0].text).kind == PROGRAM_BATCH) {
      // A batch file started from a batch file takes its place.
      result = run_line(text, io, true);
      break;
    }
    result = run_line(text, io, true);
  }
  if (batch_depth == 1) echo_on = saved_echo;
  --batch_depth;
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

// Opens the redirection targets; false with a message when one fails.
bool open_redirects(const Command& cmd, const Io& base, Io& io, std::vector<int>& opened) {
  io = base;
  if (!cmd.in_target.empty()) {
    int h = dos_open(cmd.in_target, DOS_O_READ);
    if (h < 0) {
      say(base, "File not found\n");
      return false;
    }
    opened.push_back(h);
    io.in = h;
  }
  if (!cmd.out_target.empty()) {
    int h = -1;
    if (cmd.append && dos_device_of(cmd.out_target) == DOSDEV_NONE) {
      h = dos_open(cmd.out_target, DOS_O_WRITE);
      if (h >= 0) dos_seek(h, 0, DOS_SEEK_END);
    }
    if (h < 0) h = dos_create(cmd.out_target);
    if (h < 0) {
      say(base, "File creation error\n");
      return false;
    }
    opened.push_back(h);
    io.out = h;
    io.out_console = dos_handle_device(h) == DOSDEV_CON;
  }
  return true;
}

// "CD.." and "ECHO." as DOS reads them: the command word ends at a '.', '\' or '/'.
void split_glued(Command& cmd, bool& echo_dot) {
  echo_dot = false;
  std::string w = dos_upper(cmd.words[0]);
  for (const char* verb : {"CD", "CHDIR", "ECHO", "MD", "RD"}) {
    size_t n = std::strlen(verb);
    if (w.size() > n && w.compare(0, n, verb) == 0 && std::strchr(".\\/", w[n])) {
      if (std::strcmp(verb, "ECHO") == 0 && w[n] == '.') {
        echo_dot = true;
        cmd.tail = cmd.words[0].substr(n + 1) + (cmd.tail.empty() ? "" : " " + cmd.tail);
        cmd.words[0] = verb;
        return;
      }
      std::string rest = cmd.words[0].substr(n);
      cmd.words[0] = verb;
      cmd.words.insert(cmd.words.begin() + 1, rest);
      return;
    }
  }
}

int run_command(Command& cmd, const Io& io) {
  bool echo_dot = false;
  split_glued(cmd, echo_dot);
  std::string verb = dos_upper(cmd.words[0]);
  if (verb.size() == 2 && verb[1] == ':' && std::isalpha(static_cast<unsigned char>(verb[0]))) {
    if (!dos_set_drive(verb[0] - 'A')) {
      say(io, "Invalid drive\n");
      return 1;
    }
    return 0;
  }
  if (verb == "REM") return 0;
  if (verb == "ECHO") return internal_echo(cmd, io, echo_dot);
  if (verb == "CD" || verb == "CHDIR") return internal_cd(cmd, io);
  if (verb == "COPY") return internal_copy(cmd, io);
  if (verb == "DEL" || verb == "ERASE") return internal_del(cmd, io);
  if (verb == "CLS") {
    if (io.out_console) say(io, "\x1b[H\x1b[2J");
    return 0;
  }
  if (verb == "PAUSE") return internal_pause(io);
  if (verb == "TYPE") return internal_type(cmd, io);
  if (verb == "DIR") return internal_dir(cmd, io);
  if (verb == "SET") return internal_set(cmd, io);
  if (verb == "VER") {
    DosVersion v = dos_version();
    say(io, "\nMS-DOS Version " + std::to_string(v.major) + "." + (v.minor < 10 ? "0" : "") +
                std::to_string(v.minor) + "\n\n");
    return 0;
  }
  if ((verb == "MD" || verb == "MKDIR" || verb == "RD" || verb == "RMDIR") && cmd.words.size() > 1) {
    bool make = verb[0] == 'M';
    if (make && dos_device_of(cmd.words[1]) != DOSDEV_NONE) {
      say(io, "Access denied\n");
      return 1;
    }
    if (make ? dos_mkdir(cmd.words[1]) : dos_rmdir(cmd.words[1])) return 0;
    say(io, make ? "Unable to create directory\n"
                 : "Invalid path, not directory,\nor directory not empty\n");
    return 1;
  }
  if ((verb == "REN" || verb == "RENAME") && cmd.words.size() > 2) {
    std::string to = cmd.words[2];
    if (to.find_first_of("\\/:") == std::string::npos) to = dir_part(cmd.words[1]) + to;
    if (dos_device_of(to) != DOSDEV_NONE) {
      // The DOS view could never reach a file of a device's name.
      say(io, "Access denied\n");
      return 1;
    }
    if (dos_rename(cmd.words[1], to)) return 0;
    say(io, dos_last_error_code() == DOSERR_ACCESS_DENIED ? "Duplicate file name or file not found\n"
                                                          : "File not found\n");
    return 1;
  }
  if (verb == "EXIT") return 0;
  return run_program(cmd, io);
}

int run_line(const std::string& line, const Io& base, bool in_batch) {
  (void)in_batch;
  Command cmd = parse_command(line);
  if (cmd.bad_redirect) {
    say(base, "Syntax error\n");
    return 1;
  }
  if (cmd.words.empty()) return 0;
  Io io;
  std::vector<int> opened;
  int result = 1;
  if (open_redirects(cmd, base, io, opened)) result = run_command(cmd, io);
  for (int h : opened) dos_close(h);
  return result;
}

struct DepthGuard {
  DepthGuard() { ++command_depth; }
  ~DepthGuard() {
    if (--command_depth == 0 && terminal_handed_over) {
      terminal_handed_over = false;
      if (hook_after) hook_after();
    }
  }
};

}  // namespace

std::vector<std::string> dos_split_command_line(const std::string& line) {
  std::vector<std::string> words;
  for (const Token& t : tokenize(line, false)) words.push_back(t.text);
  return words;
}

int dos_command(const std::string& line) {
  DepthGuard guard;
  Io io;
  std::string text = line;
  size_t start = text.find_first_not_of(" \t");
  if (start != std::string::npos && text[start] == '@') text = text.substr(start + 1);
  return run_line(text, io, false);
}

int dos_exec(const std::string& program, const std::vector<std::string>& args) {
  DepthGuard guard;
  Program p;
  DosPathParts parts = dos_split_path(program);
  if (!parts.ext.empty()) {
    if (dos_exists(program) && !is_directory(program)) p = classify(program);
  } else {
    for (const char* e : {".COM", ".EXE", ".BAT"}) {
      if (dos_exists(program + e) && !is_directory(program + e)) {
        p = classify(program + e);
        break;
      }
    }
  }
  if (p.kind == PROGRAM_NONE) {
    // Not in the DOS view (COMSPEC's C:\COMMAND.COM, say): ours of that name.
    std::string ours = our_program(parts.name);
    if (!ours.empty()) {
      p.kind = PROGRAM_OURS;
      p.host = ours;
      p.dos = dos_full_path(parts.ext.empty() ? program + ".EXE" : program).value_or(program);
    }
  }
  Io io;
  switch (p.kind) {
    case PROGRAM_BATCH: return run_batch(p, args, program, io);
    case PROGRAM_HOST:
    case PROGRAM_OURS: return spawn(p, args, io);
    case PROGRAM_FOREIGN: dos_set_last_error(DOSERR_ACCESS_DENIED); return -1;
    default: dos_set_last_error(DOSERR_FILE_NOT_FOUND); return -1;
  }
}

int dos_command_session(DosStream* input) {
  std::string line;
  int result = 0;
  // A terminal echoes what is typed and the Enter that ends it; lines from a
  // file or a pipe are shown after their prompt, as the terminal would.
  int fd = dos_handle_host_fd(dos_fileno(input));
  const bool typed = fd >= 0 && ::isatty(fd);
  DosStream* out = dos_stdout();
  for (;;) {
    dos_fputs(current_prompt().c_str(), out);
    dos_fflush(out);
    if (!dos_getline(input, line)) {
      dos_fputs("\n", out);
      break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!typed) {
      dos_fputs(line.c_str(), out);
      dos_fputs("\n", out);
    }
    std::vector<Token> words = tokenize(line, false);
    if (words.empty()) continue;
    if (dos_upper(words[0].text) == "EXIT") break;
    result = dos_command(line);
    // A blank line parts a command's output from the next prompt.
    dos_fputs("\n", out);
  }
  dos_fflush(out);
  return result;
}

void dos_set_child_hooks(void (*before)(), void (*after)()) {
  hook_before = before;
  hook_after = after;
}

int dos_errorlevel() { return last_errorlevel; }
