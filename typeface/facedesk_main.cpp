// FACEDESK: the suite's typeface manager (FACEDESK [/L d: | /D | /I d:]).
#include <string>
#include <vector>

#include "typeface/facedesk.h"
#include "host/console/console.h"
#include "host/dos/dos_process.h"
#include "host/dos/dos_stream.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  ConsoleStatus status = console_open();
  // Without a console the reason goes to handle 2, standard error, and the program ends with 1.
  if (status != CONSOLE_OK) {
    DosStream* err = dos_fdopen(2, "w");
    dos_fprintf(err, "FACEDESK: %s\n", console_status_text(status));
    dos_fflush(err);
    return 1;
  }
  // The arguments are copied so that the first can be replaced by the program's DOS path, from
  // which find_directories derives its directories.
  std::vector<const char*> args(argv, argv + argc);
  std::string program = dos_program_path();
  if (!args.empty()) args[0] = program.c_str();
  int result = facedesk_main(static_cast<int>(args.size()), args.data());
  console_close();
  return result;
}
