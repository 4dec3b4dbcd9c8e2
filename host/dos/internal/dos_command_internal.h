// The command processor's parts (parsing and redirection, internal
// commands, batch files, starting programs) share these; nothing outside
// host/dos/dos_command*.cpp includes them.
#pragma once
#ifndef ZB_HOST_INTERNAL
#error "host/dos/internal/dos_command_internal.h is inside the host layer; programs use host/dos/dos_command.h"
#endif
#include <string>
#include <vector>

namespace command_processor {

// The processor's state, kept between command lines.
extern void (*hook_before)();
extern void (*hook_after)();
extern bool echo_on;
extern int last_errorlevel;

struct Token {
  std::string text;
  bool op = false;  // '<', '>' or ">>"
};


// Splits into words; double quotes group blanks and are dropped (kept with
// `keep_quotes`, for IF's string compare). With `ops`, '<', '>' and ">>"
// outside quotes are separate operator tokens.
std::vector<Token> tokenize(const std::string& line, bool ops, bool keep_quotes = false);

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

// Hands the terminal to what runs next (once per top-level command).
void hand_over_terminal();
// Writes to the command's output, CR LF when it is not the console.
void say(const Io& io, const std::string& text);
// "C:\DIR>"
std::string current_prompt();
int run_line(const std::string& line, const Io& io, bool in_batch);

// Internal commands
bool is_internal(const std::string& verb);
int run_command(Command& cmd, const Io& io);
bool has_wildcards(const std::string& s);
bool is_directory(const std::string& dos_path);
// Plain files matching a name or pattern; a directory stands for its files.
std::vector<std::string> matching_files(std::string spec);
int internal_copy(const Command& cmd, const Io& io);
int internal_del(const Command& cmd, const Io& io);
int internal_type(const Command& cmd, const Io& io);
int internal_dir(const Command& cmd, const Io& io);
// REN's target takes the source's directory.
std::string dir_part(const std::string& path);

// Starting programs
// A program file in the DOS view, found through the current directory and PATH.
enum ProgramKind { PROGRAM_NONE, PROGRAM_BATCH, PROGRAM_HOST, PROGRAM_OURS, PROGRAM_FOREIGN };
struct Program {
  ProgramKind kind = PROGRAM_NONE;
  std::string host;  // what execve() runs (or the batch file)
  std::string dos;   // full DOS name: the child's argv[0]
};

// Our built program of that DOS base name ("RPJET" -> <bin>/rpjet).
std::string our_program(const std::string& base);
Program classify(const std::string& dos_file);
Program find_program(const std::string& name);
// Runs a host executable with a DOS argv[0]; the exit code, or -1 with the
// error code set when it could not be started.
int spawn(const Program& p, const std::vector<std::string>& args, const Io& io);
int run_program(const Command& cmd, const Io& io);

// Batch files
int run_batch(const Program& p, const std::vector<std::string>& args, const std::string& typed,
              const Io& io);

}  // namespace command_processor
