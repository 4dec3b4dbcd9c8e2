// Internal commands: the dispatch by command word, and those that do not
// work on files (ECHO, CD, PAUSE, SET, VER, MD, RD, REN, drive change).
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_process.h"
#include "host/dos/internal/dos_command_internal.h"
#include "host/dos/internal/dos_internal.h"

namespace command_processor {

namespace {

// Runs one parsed command: run_command separates a word glued to its argument, compares the
// upper-cased word with the built-in ones and leaves whatever is not matched to run_program. The
// handlers read their arguments from cmd.words, or from cmd.tail for ECHO and SET, write through
// say to the command's Io and return 0 or 1 as its result. ECHO ON and OFF last beyond the command
// through the shared echo_on. is_internal keeps a word list of its own, so a new command has to be
// added there and in run_command.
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
  // "ECHO." prints its text without testing for ON or OFF, so "ECHO.ON" prints ON, and a bare
  // "ECHO." prints an empty line.
  if (dot) {
    say(io, cmd.tail + "\n");
    return 0;
  }
  // The upper-cased copy serves only the comparison; the text is printed in its own case. The
  // whole tail has to match, so "ECHO on air" is printed.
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
  // With no host descriptor behind the handle there is nothing to wait for, and the pause ends at
  // once.
  if (fd >= 0) {
    unsigned char key = 0;
    if (::isatty(fd)) {
      hand_over_terminal();
      struct termios saved, raw;
      bool have = ::tcgetattr(fd, &saved) == 0;
      raw = saved;
      // Without ICANON the read returns at the first key instead of waiting for Enter; without
      // ECHO the key does not show.
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      if (have) ::tcsetattr(fd, TCSANOW, &raw);
      (void)!::read(fd, &key, 1);
      // The settings outlive this call, so they must be put back or later input would stay
      // unechoed and unbuffered.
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


int internal_set(const Command& cmd, const Io& io) {
  // The first '=' divides name and value, so "SET A=B=C" gives A the value "B=C". The name is
  // upper-cased, the value keeps its case.
  size_t eq = cmd.tail.find('=');
  if (eq == std::string::npos) {
    say(io, "PATH=" + dos_getenv("PATH") + "\nCOMSPEC=" + dos_getenv("COMSPEC") + "\n");
    return 0;
  }
  dos_setenv(dos_upper(cmd.tail.substr(0, eq)), cmd.tail.substr(eq + 1));
  return 0;
}

// "CD.." and "ECHO." as DOS reads them: the command word ends at a '.', '\' or '/'.
void split_glued(Command& cmd, bool& echo_dot) {
  // Needs at least one word in cmd.words, as the command word is read unchecked.
  echo_dot = false;
  std::string w = dos_upper(cmd.words[0]);
  for (const char* verb : {"CD", "CHDIR", "ECHO", "MD", "RD"}) {
    size_t n = std::strlen(verb);
    // The character after the verb must be a separator, so a program called CDPLAY is left alone.
    if (w.size() > n && w.compare(0, n, verb) == 0 && std::strchr(".\\/", w[n])) {
      if (std::strcmp(verb, "ECHO") == 0 && w[n] == '.') {
        echo_dot = true;
        // The glued part goes back in front of the tail: "ECHO.a b" arrives with the tail "b" and
        // leaves with "a b".
        cmd.tail = cmd.words[0].substr(n + 1) + (cmd.tail.empty() ? "" : " " + cmd.tail);
        cmd.words[0] = verb;
        return;
      }
      // The separator stays with the argument, because it is part of the path: "CD\DOS" becomes
      // "CD" and "\DOS", "CD.." becomes "CD" and "..".
      std::string rest = cmd.words[0].substr(n);
      cmd.words[0] = verb;
      cmd.words.insert(cmd.words.begin() + 1, rest);
      return;
    }
  }
}

}  // namespace

// Expects the word in upper case, since the comparison is exact.
bool is_internal(const std::string& verb) {
  static const char* const NAMES[] = {"REM", "ECHO", "CD", "CHDIR", "COPY", "DEL", "ERASE", "CLS",
                                      "PAUSE", "TYPE", "SET", "VER", "MD", "MKDIR", "RD", "RMDIR",
                                      "REN", "RENAME", "EXIT", "DIR"};
  for (const char* n : NAMES)
    if (verb == n) return true;
  return verb.size() == 2 && verb[1] == ':';
}

int run_command(Command& cmd, const Io& io) {
  bool echo_dot = false;
  split_glued(cmd, echo_dot);
  std::string verb = dos_upper(cmd.words[0]);
  if (verb.size() == 2 && verb[1] == ':' && std::isalpha(static_cast<unsigned char>(verb[0]))) {
    // Drives count from 0, so "B:" selects 1.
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
    // The escape sequences go only to a console; redirected output would otherwise receive them as
    // data.
    if (io.out_console) say(io, "\x1b[H\x1b[2J");
    return 0;
  }
  if (verb == "PAUSE") return internal_pause(io);
  if (verb == "TYPE") return internal_type(cmd, io);
  if (verb == "DIR") return internal_dir(cmd, io);
  if (verb == "SET") return internal_set(cmd, io);
  if (verb == "VER") {
    DosVersion v = dos_version();
    // The minor number is padded to two digits: 5 and 0 print as "5.00".
    say(io, "\nMS-DOS Version " + std::to_string(v.major) + "." + (v.minor < 10 ? "0" : "") +
                std::to_string(v.minor) + "\n\n");
    return 0;
  }
  if ((verb == "MD" || verb == "MKDIR" || verb == "RD" || verb == "RMDIR") && cmd.words.size() > 1) {
    // The first letter is enough here, as only MD, MKDIR, RD and RMDIR get this far.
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
    // A bare new name belongs to the old file's directory, not the current one: "REN C:\A\X.TXT
    // Y.TXT" renames to C:\A\Y.TXT.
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
  // Answered here so that EXIT is not looked up as a program.
  if (verb == "EXIT") return 0;
  return run_program(cmd, io);
}

}  // namespace command_processor
