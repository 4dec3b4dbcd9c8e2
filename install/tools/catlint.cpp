// catlint FILE...: the problems the catalogue reader would meet in each
// file, one a line; exit code 1 when there is any.
#include <string>

#include "host/dos/dos.h"
#include "textui/textui_catalogue_lint.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  if (argc < 2) {
    dos_fputs("usage: catlint FILE...\n", dos_stderr());
    return 2;
  }
  int result = 0;
  for (int i = 1; i < argc; ++i) {
    std::string report = format_catalogue_problems(argv[i], lint_catalogue_file(dos_command_line_name(argv[i])));
    if (!report.empty()) result = 1;
    dos_fputs(report.c_str(), dos_stdout());
  }
  return result;
}
