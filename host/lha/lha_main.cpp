// LHA: our archiver stand-in as a program ("LHA x ARCHIVE TARGET\ MASK...").
#include <string>
#include <vector>

#include "host/dos/dos.h"
#include "host/lha/lha.h"

int main(int argc, char** argv) {
  dos_startup(argc, argv);
  std::vector<std::string> words(argv + 1, argv + argc);
  return lha_run(words);
}
