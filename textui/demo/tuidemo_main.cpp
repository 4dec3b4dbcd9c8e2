// Picks the demo mode named by the first argument.
#include <cstring>
#include <string>

#include "host/dos/dos_file.h"
#include "host/dos/dos_process.h"
#include "textui/demo/tuidemo.h"

namespace {

// Collects the modes that the demo files register and runs the one whose word matches the first
// argument, or "base" without one. An unknown word prints the registered words and returns 2.
struct Mode {
  const char* word;
  TuidemoRun run;
};
Mode modes[32];
// Like the table, this is set up before any run-time initialiser, so registrations from other
// files can come in any order before main.
int mode_count = 0;

}  // namespace

bool tuidemo_register(const char* word, TuidemoRun run) {
  if (mode_count == 32) return false;
  modes[mode_count++] = Mode{word, run};
  return true;
}

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  const char* word = argc > 1 ? argv[1] : "base";
  // The mode sees its own word as argv[0]: "tuidemo edit A.TXT" arrives as argc 2 with "edit" and
  // "A.TXT".
  for (int i = 0; i < mode_count; ++i)
    if (strcmp(modes[i].word, word) == 0) return modes[i].run(argc > 1 ? argc - 1 : 1, argc > 1 ? argv + 1 : argv);
  std::string usage = "usage: tuidemo MODE, one of:";
  for (int i = 0; i < mode_count; ++i) usage += std::string(" ") + modes[i].word;
  usage += "\r\n";
  dos_write(2, usage.data(), usage.size());
  return 2;
}
