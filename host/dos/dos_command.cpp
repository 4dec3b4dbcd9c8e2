// The command processor: word splitting, redirection and the entry points.
// Internal commands are in dos_command_builtin.cpp and dos_command_files.cpp,
// batch files in dos_command_batch.cpp, program start in dos_command_run.cpp.
// No host shell is involved: words go to execve() as they are.
#include "host/dos/dos_command.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_stream.h"
#include "host/dos/internal/dos_command_internal.h"
#include "host/dos/internal/dos_internal.h"

namespace command_processor {

// Turns a DOS command line into a command with its redirections and gives it to run_command, or
// starts a named program directly. dos_command and dos_command_session reach run_line, which
// parses the line, opens the redirected handles, runs the command and closes them again; dos_exec
// skips the parsing and picks run_batch or spawn itself. dos_command and dos_exec hold a
// DepthGuard, which together with hand_over_terminal makes the child hooks bracket the outermost
// command once, however deeply commands nest.
void (*hook_before)() = nullptr;
void (*hook_after)() = nullptr;
bool echo_on = true;
int last_errorlevel = 0;

namespace {

// Counts the dos_command and dos_exec calls in progress; a batch line goes straight to run_line
// and adds nothing.
int command_depth = 0;
bool terminal_handed_over = false;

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
    // The increment leaves i on the target, so tokens[i - 1] is the operator and the loop goes on
    // after the pair. A repeated output redirection overwrites the earlier one.
    const std::string& target = tokens[++i].text;
    if (tokens[i - 1].text == "<") {
      cmd.in_target = target;
    } else {
      cmd.out_target = target;
      cmd.append = tokens[i - 1].text == ">>";
    }
  }
  // The second pass differs just in keeping quotes, so dropping the same operator and target pairs
  // leaves quoted_words in step with words.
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
    // Cuts the operator, blanks and target from the raw text: "ECHO hi >out.txt there" becomes
    // "ECHO hi  there", with the blanks on both sides kept.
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
  // One separator goes with the command word; further leading blanks stay in the tail.
  cmd.tail = word_end < cleaned.size() ? cleaned.substr(word_end + 1) : "";
  while (!cmd.tail.empty() && (cmd.tail.back() == ' ' || cmd.tail.back() == '\t')) cmd.tail.pop_back();
  return cmd;
}

// Opens the redirection targets; false with a message when one fails.
bool open_redirects(const Command& cmd, const Io& base, Io& io, std::vector<int>& opened) {
  // Messages go to base, since io may already point at a redirected file. Handles are added to
  // opened at once, so run_line can close the input even when the output fails.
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
    // Appending opens the existing file and seeks to its end; a file that cannot be opened, or a
    // device, goes to dos_create instead.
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

// A quote toggles quoting anywhere in a word and counts as starting one, so a"b c"d gives the
// single word ab cd and "" gives an empty word. An unclosed quote runs to the end of the line.
std::vector<Token> tokenize(const std::string& line, bool ops, bool keep_quotes) {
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

void hand_over_terminal() {
  if (terminal_handed_over) return;
  terminal_handed_over = true;
  // Buffered output has to go out before the hook gives the terminal away, or it could appear
  // after the child's.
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
  // Drive 2 with the current directory DIR gives C:\DIR>.
  int d = dos_get_drive();
  return std::string(1, static_cast<char>('A' + d)) + ":\\" + dos_get_cwd(d) + ">";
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

}  // namespace command_processor

using namespace command_processor;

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
    // Without an extension the order decides: with both FOO.COM and FOO.EXE present, FOO.COM runs.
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
      // Keeps a DOS name for the program: the full path, with .EXE added if no extension was
      // given, or the name as passed when no full path can be formed.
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
    // A line from a CR LF file would otherwise carry its CR into the echoed text and the command's
    // tail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!typed) {
      dos_fputs(line.c_str(), out);
      dos_fputs("\n", out);
    }
    std::vector<Token> words = tokenize(line, false);
    if (words.empty()) continue;
    // EXIT ends the session with the result of the command before it, or 0 if none ran.
    if (dos_upper(words[0].text) == "EXIT") break;
    result = dos_command(line);
    // A blank line parts a command's output from the next prompt.
    dos_fputs("\n", out);
  }
  dos_fflush(out);
  return result;
}

void dos_set_child_hooks(void (*before)(), void (*after)()) {
  // Null is a valid hook: both are tested before the call.
  hook_before = before;
  hook_after = after;
}

int dos_errorlevel() { return last_errorlevel; }
