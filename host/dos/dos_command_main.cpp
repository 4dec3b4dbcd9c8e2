// COMMAND: our command processor as a program.
//   command /c LINE...     runs one command line and ends with its result
//   command FILE.BAT ARGS  runs a batch file
//   command                reads command lines from standard input
#include <cstring>
#include <string>

#include "host/dos/dos.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  if (argc > 1 && (std::strcmp(argv[1], "/c") == 0 || std::strcmp(argv[1], "/C") == 0)) {
    // Everything after /c as one argument is the line itself.
    if (argc == 3) return dos_command(argv[2]);
    std::string line;
    for (int i = 2; i < argc; ++i) {
      if (i > 2) line += ' ';
      // A word with blanks came quoted from the host shell: keep it one word.
      bool blank = std::strpbrk(argv[i], " \t") != nullptr;
      line += blank ? std::string("\"") + argv[i] + "\"" : std::string(argv[i]);
    }
    return dos_command(line);
  }
  if (argc > 1) {
    std::vector<std::string> args(argv + 2, argv + argc);
    int r = dos_exec(argv[1], args);
    if (r < 0) dos_fputs("Bad command or file name\n", dos_stdout());
    return r < 0 ? 1 : r;
  }
  return dos_command_session(dos_stdin());
}
