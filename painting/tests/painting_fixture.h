// Test side of DPI paintings: a writer of fixture files and a reader, both
// written from the file layout, not from the library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FixturePainting {
  int width = 0;
  int height = 0;
  int planes = 8;
  bool packed = false;
  int compression = 0;
  std::vector<uint8_t> pixels;  // colour index of each pixel, row-major
  std::vector<uint8_t> cmap;    // R, G, B bytes as stored
  bool pad_with_ones = false;   // row bits past the width set, not cleared
};

// Pixels from a function of (x, y), masked to the depth.
FixturePainting fixture_painting(int width, int height, int planes, bool packed, int compression,
                                 uint32_t seed = 1);
std::vector<uint8_t> fixture_dpi_bytes(const FixturePainting& painting);
void fixture_write(const std::string& path, const std::vector<uint8_t>& bytes);

// Decoded rows of a DPI file: the padded width and every pixel's index.
struct FixtureDecoded {
  bool ok = false;
  int padded_width = 0;
  int height = 0;
  std::vector<uint8_t> cmap;
  std::vector<uint8_t> indices;  // padded_width x height
};
FixtureDecoded fixture_decode(const std::vector<uint8_t>& file);

// The test's own coders of one record.
std::vector<uint8_t> fixture_byterun1(const std::vector<uint8_t>& raw);
std::vector<uint8_t> fixture_counted(const std::vector<uint8_t>& raw);
// Decodes counted-runs codes by the file format's rules (no bounds needed
// by the callers: well-formed input only).
std::vector<uint8_t> fixture_uncount(const std::vector<uint8_t>& coded);

// Runs a program with arguments in a directory; stdout with CR removed.
struct ProgramResult {
  int exit_code = -1;
  std::string output;
};
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory,
                          const std::vector<std::string>& environment = {});
std::string read_file(const std::string& path);
std::string fresh_directory(const std::string& name);

// A painting of one colour: every pixel index 1.
FixturePainting fixture_uniform(int width, int height, uint8_t r, uint8_t g, uint8_t b);

// A fresh directory named after the running test, whose printer sink is
// lpt1.prn there; drivers run from `bin_dir`.
struct PrinterSession {
  explicit PrinterSession(std::string bin_dir);
  ~PrinterSession();
  std::string bin;
  std::string dir;
  std::string sink() const { return dir + "/lpt1.prn"; }
  ProgramResult run(const std::string& driver, const std::vector<std::string>& args) const;
  std::string sent() const;  // what the drivers sent, "" when nothing
  void painting(const std::string& name, const FixturePainting& p) const;
};

// Starts a program and, the moment it creates a file in `directory` other
// than `final_name`, stops it, sends `signal` and lets it go on. `caught`
// is false when the program ended, or had its new file gone, before it was
// stopped: it then ran to its end, and the caller sets up and tries again.
struct SignalledRun {
  bool caught = false;
  bool final_existed_when_caught = false;
  int status = 0;  // as waitpid gives it
};
SignalledRun signal_on_first_create(const std::string& program, const std::vector<std::string>& args,
                                    const std::string& directory, const std::string& final_name, int signal,
                                    const std::vector<std::string>& environment = {});
// The names in a directory, sorted.
std::vector<std::string> directory_names(const std::string& directory);
