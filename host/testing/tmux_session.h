// Test driver for programs run in a real terminal: a tmux server on a
// private socket with one session "t"; keys go in through send-keys, the
// screen comes back through capture-pane. Header only.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tmux_driver {

// Runs `args` (argv[0] found on PATH) without a shell; its exit code, or -1.
inline int run_argv(std::vector<std::string> args) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Everything a shell command writes on its standard output.
inline std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// The text as one word for sh, in single quotes.
inline std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

inline bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

inline void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The lines of a captured screen, without their newlines.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The CPU time, in clock ticks, that process `pid` has used so far: user
// and system (fields 14 and 15 of /proc/PID/stat); -1 if it is gone.
inline long cpu_ticks_of(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return -1;
  std::istringstream fields(text.substr(name_end + 2));
  std::string field;
  long ticks = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k)
    if (k == 14 || k == 15) ticks += std::atol(field.c_str());
  return ticks;
}

// One character of a line of capture-pane -e: its UTF-8 glyph and the SGR
// pen in force there (39 and 49 are the terminal's own colours).
struct ShownCell {
  std::string glyph;
  int fg = 39, bg = 49;
  bool blink = false;
  bool operator==(const ShownCell&) const = default;
};
inline std::vector<ShownCell> shown_cells(const std::string& line) {
  std::vector<ShownCell> cells;
  ShownCell pen;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t j = i + 2;
      std::vector<int> codes(1, 0);
      for (; j < line.size() && line[j] != 'm'; ++j) {
        if (line[j] == ';') codes.push_back(0);
        else codes.back() = codes.back() * 10 + (line[j] - '0');
      }
      for (int code : codes) {
        if (code == 0) pen = ShownCell{};
        else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97) || code == 39) pen.fg = code;
        else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107) || code == 49) pen.bg = code;
        else if (code == 5) pen.blink = true;
        else if (code == 25) pen.blink = false;
      }
      i = j + 1;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(line[i]);
    const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    pen.glyph = line.substr(i, n);
    cells.push_back(pen);
    i += n;
  }
  return cells;
}

// An 80 by 25 session "t" on the server of socket name `socket` (tmux -L),
// read with the configuration file `config`. Cells are counted as the menus
// count them: columns from the left, rows from the bottom.
struct TmuxSession {
  std::string socket, config;
  std::string socket_base;  // each new session gets a server of its own, named from this
  int servers = 0;
  int wait_ms = 8000;    // what wait_for and wait_for_file wait by default
  int move_rounds = 30;  // how many arrow-key rounds move_to tries

  // A server named `name` and the process id, its configuration file (no
  // status line) written in `directory`.
  void set_up_server(const std::string& name, const std::string& directory) {
    socket_base = socket = name + std::to_string(getpid());
    config = directory + "/tmux.conf";
    std::ofstream(config) << "set -g status off\n";
  }

  // Ends the server and removes `directory`, if there is one.
  void tear_down_server(const std::string& directory) const {
    if (directory.empty()) return;
    tmux("kill-server >/dev/null 2>&1");
    std::error_code ec;
    std::filesystem::remove_all(directory, ec);
  }

  int tmux(const std::string& args) const {
    return std::system(("tmux -L " + socket + " -f " + config + " " + args).c_str());
  }

  // A detached session running `command` in sh. A second session ends the
  // first one's server and starts on a fresh socket: a server keeps answering
  // for a moment after kill-server, and a client that reaches it then fails
  // with "server exited unexpectedly".
  int new_session(const std::string& command) {
    if (servers++ > 0) {
      tmux("kill-server >/dev/null 2>&1");
      socket = socket_base + "-" + std::to_string(servers);
    }
    // a UTF-8 locale, whatever the caller's: the programs send CP437 glyphs
    // as UTF-8 only then (a command may set another in front of itself)
    return tmux("new-session -e LC_ALL=C.UTF-8 -d -s t -x 80 -y 25 '" + command + "'");
  }

  // The command `before` then a shell that notes its pid in directory/pid
  // and becomes `program`; its exit code goes to directory/rc.
  static std::string noting_command(const std::string& before, const std::string& directory,
                                    const std::string& program) {
    return before + " sh -c \"echo \\$\\$ > " + directory + "/pid; exec " + program + "\"; echo $? > " + directory +
           "/rc; sleep 60";
  }

  std::string screen() const { return output_of("tmux -L " + socket + " capture-pane -p -t t 2>/dev/null"); }

  bool wait_for(const std::string& text, int timeout_ms = -1) const {
    if (timeout_ms < 0) timeout_ms = wait_ms;
    for (int waited = 0; waited < timeout_ms; waited += 50) {
      if (screen().find(text) != std::string::npos) return true;
      pause_ms(50);
    }
    return false;
  }

  bool wait_for_file(const std::string& path, int timeout_ms = -1) const {
    if (timeout_ms < 0) timeout_ms = wait_ms;
    for (int waited = 0; waited < timeout_ms; waited += 50) {
      if (std::filesystem::exists(path)) return true;
      pause_ms(50);
    }
    return false;
  }

  // The number a shell wrote into `path` once it is there, -1000 if it never is.
  int exit_code_in(const std::string& path, int timeout_ms = -1) const {
    if (timeout_ms < 0) timeout_ms = wait_ms;
    for (int waited = 0; waited < timeout_ms; waited += 50) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      std::string rc = s.str();
      if (!rc.empty()) return std::atoi(rc.c_str());
      pause_ms(50);
    }
    return -1000;
  }

  // One key at a time, as a person types: the BIOS buffer holds 15 keys.
  void send(const std::string& key, int times = 1) const {
    for (int i = 0; i < times; ++i) {
      tmux("send-keys -t t " + key);
      pause_ms(25);
    }
  }

  // The cell of a text on the screen.
  std::pair<int, int> cell_of(const std::string& text) const {
    std::istringstream lines(screen());
    std::string line;
    for (int row = 0; std::getline(lines, line); ++row) {
      size_t at = line.find(text);
      if (at == std::string::npos) continue;
      // columns count characters, not the bytes of the frame's UTF-8
      int column = 0;
      for (size_t i = 0; i < at; ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
      return {column, 24 - row};
    }
    return {-1, -1};
  }

  // The terminal's cursor as a cell.
  std::pair<int, int> cursor() const {
    std::string at = output_of("tmux -L " + socket + " display -p -t t '#{cursor_x} #{cursor_y}'");
    int x = -1, row = -1;
    std::sscanf(at.c_str(), "%d %d", &x, &row);
    return {x, 24 - row};
  }

  // Moves the cursor cell with the arrow keys, at most ten keys before
  // each check, so that a slow start never overruns the 15-key buffer.
  bool move_to(int x, int y) const {
    for (int rounds = 0; rounds < move_rounds; ++rounds) {
      auto [cx, cy] = cursor();
      if (cx == x && cy == y) return true;
      if (cx != x) send(cx < x ? "Right" : "Left", std::min(10, std::abs(x - cx)));
      else send(cy < y ? "Up" : "Down", std::min(10, std::abs(y - cy)));
      for (int waited = 0; waited < 2000 && cursor() == std::make_pair(cx, cy); waited += 20) pause_ms(20);
    }
    return false;
  }

  // Moves onto the text and presses Enter.
  bool click_text(const std::string& text) const {
    auto [x, y] = cell_of(text);
    if (x < 0) return false;
    if (!move_to(x, y)) return false;
    send("Enter");
    return true;
  }
};

}  // namespace tmux_driver
