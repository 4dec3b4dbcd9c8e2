// Shared by the painting benchmarks: the test images and a timer of runs.
#pragma once
#include <string>
#include <vector>

// One image as a painting (8 bits packed, counted runs), as a PPM and as a
// PGM of the grey RASTEPS makes of it ((R + G + B) / 3).
void write_images(int w, int h, const std::string& dpi, const std::string& ppm, const std::string& pgm = "");

// One program run: argv in `dir`, stdout to `output` (or /dev/null; "pty"
// puts it on a pseudo-terminal the timer reads, as a user's terminal would),
// extra environment settings, `made` removed before each run. ENTER=YES is
// set only when `quiet`.
struct Command {
  std::vector<std::string> argv;
  std::string dir;
  std::string output;
  std::string made;
  std::vector<std::string> environment;
  bool quiet = false;
};

// Best wall time in milliseconds of a command's runs, and whether every run
// ended with exit code 0 (a failed run gives no figure to compare).
struct Timing {
  double ms = 0;
  bool ok = true;
};

// Runs each command `runs` times, taking turns (A B C, B C A, C A B ...),
// so that a change of load on the machine falls on all of them alike.
std::vector<Timing> interleaved(int runs, const std::vector<Command>& commands);

// "12.3" or the program's name and "refused".
std::string figure(const Timing& t, const std::string& program);
// "2.5x" of anchor / ours, or "-" when either failed.
std::string ratio(const Timing& anchor, const Timing& ours);

// A built program's path, or the same name in $ZB_BENCH_BIN when that is set
// (to time another build's programs, e.g. before and after a change).
std::string program_path(const std::string& built);
