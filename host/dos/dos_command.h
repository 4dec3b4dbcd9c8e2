// The command processor (COMSPEC /c ...) and program execution. Our own:
// it splits a DOS command line into words itself, handles redirection and
// the internal commands the suite uses, runs .BAT files, and starts programs
// by DOS name. Nothing is ever handed to a host shell.
#pragma once
#include <string>
#include <vector>

struct DosStream;

// Runs one command line as "command /c LINE" would. Returns the program's
// exit code, or -1 when it could not be run (error code set). "Bad command
// or file name" is printed for an unknown program and the result is nonzero.
int dos_command(const std::string& line);

// Runs a program directly (int 21h 4B00h): `program` is a DOS path to a
// .COM/.EXE (one of ours or a host executable), `args` its command tail words.
int dos_exec(const std::string& program, const std::vector<std::string>& args);

// Splits a command line into words as our processor does (for tests and for
// callers that build argument vectors).
std::vector<std::string> dos_split_command_line(const std::string& line);

// Called around a child so the console can hand the terminal over and
// repaint afterwards.
void dos_set_child_hooks(void (*before)(), void (*after)());

// Reads command lines from a stream with a "C:\DIR>" prompt until its end
// or EXIT; the result of the last command.
int dos_command_session(DosStream* input);

// Exit code of the last program the processor ran (IF ERRORLEVEL).
int dos_errorlevel();
