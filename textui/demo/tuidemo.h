// The library's demo program: "tuidemo WORD [arguments]". Each mode lives in
// a demo/*.cpp of its own and registers its word:
//   static const bool registered = tuidemo_register("base", run_base);
#pragma once

using TuidemoRun = int (*)(int argc, char** argv);   // argv[0] is the mode word
bool tuidemo_register(const char* word, TuidemoRun run);
