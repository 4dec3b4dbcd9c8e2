/*
 * Makes test paintings, codes them as painting files, and runs the programs under test as child
 * processes. A FixturePainting holds plain pixel indices and a colour map; fixture_dpi_bytes turns
 * it into file bytes and fixture_decode turns file bytes back into indices, both with coders
 * written here, so that the library is not checked against itself. PrinterSession joins the parts:
 * it writes paintings into a directory of its own, runs a driver there and reads back what was
 * sent to the printer file.
 */
#include "painting/tests/painting_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// Numbers are stored low byte first, and bits above the sixteenth are dropped.
void put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_id(std::vector<uint8_t>& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}
unsigned get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to unsigned before the shift, as a value of 128 or more would
  // otherwise move into the sign bit of an int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// A packed byte holds whole pixels only: 4 planes give 2 and 3 planes also give 2, with two bits
// left over. Unpacked, each plane has one bit a pixel, hence 8.
int pixels_per_byte(int planes, bool packed) { return packed ? 8 / planes : 8; }

}  // namespace

// The same arguments give the same painting, since the generator is seeded here. Pixels draw from
// it before the colours do, so the colour map changes with the size as well as with the seed.
// Indices are stored in bytes, which limits planes to 8.
FixturePainting fixture_painting(int width, int height, int planes, bool packed, int compression,
                                 uint32_t seed) {
  FixturePainting p;
  p.width = width;
  p.height = height;
  p.planes = planes;
  p.packed = packed;
  p.compression = compression;
  std::mt19937 random(seed);
  const int colours = 1 << planes;
  p.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Blocks of equal pixels beside noise, so every coder sees both runs.
      const int v = (x / 3 + y) % 5 == 0 ? static_cast<int>(random() % colours) : (x / 4 + 2 * y);
      p.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v % colours);
    }
  for (int i = 0; i < colours; ++i) {
    p.cmap.push_back(static_cast<uint8_t>(random()));
    p.cmap.push_back(static_cast<uint8_t>(random()));
    p.cmap.push_back(static_cast<uint8_t>(random()));
  }
  return p;
}

// A repeat of 2 to 128 bytes is coded as 1 minus its length and the byte, so five 7s become FC 07.
// Literals are coded as their length minus 1 and then the bytes.
std::vector<uint8_t> fixture_byterun1(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < raw.size()) {
    size_t run = 1;
    while (i + run < raw.size() && run < 128 && raw[i + run] == raw[i]) ++run;
    if (run >= 2) {
      out.push_back(static_cast<uint8_t>(1 - static_cast<int>(run)));
      out.push_back(raw[i]);
      i += run;
      continue;
    }
    size_t literal = 1;
    // The literal stops in front of the next equal pair, so that the pair starts a repeat. For 1 2
    // 3 3 it takes two bytes, giving 01 01 02, and the rest becomes FF 03.
    while (i + literal < raw.size() && literal < 128 &&
           !(i + literal + 1 < raw.size() && raw[i + literal] == raw[i + literal + 1]))
      ++literal;
    out.push_back(static_cast<uint8_t>(literal - 1));
    out.insert(out.end(), raw.begin() + i, raw.begin() + i + literal);
    i += literal;
  }
  return out;
}

std::vector<uint8_t> fixture_counted(const std::vector<uint8_t>& raw) {
  // Deliberately another coding than the library's: repeats only from 3.
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < raw.size()) {
    size_t run = 1;
    while (i + run < raw.size() && run < 100 && raw[i + run] == raw[i]) ++run;
    if (run >= 3) {
      out.push_back(static_cast<uint8_t>(run));
      out.push_back(raw[i]);
      i += run;
      continue;
    }
    // Here run is 1 or 2, so a literal never holds more than two bytes. 5 5 9 becomes FE 05 05 FF
    // 09, while four 7s take the branch above and become 04 07.
    const size_t literal = std::min<size_t>(std::min<size_t>(run, 120), raw.size() - i);
    out.push_back(static_cast<uint8_t>(-static_cast<int>(literal)));
    out.insert(out.end(), raw.begin() + i, raw.begin() + i + literal);
    i += literal;
  }
  return out;
}

// Reverses the counted coding: a positive count repeats the next byte, a negative one copies that
// many bytes. A zero count adds nothing and moves on by one byte, so the loop still ends. The
// input must finish on a complete group.
std::vector<uint8_t> fixture_uncount(const std::vector<uint8_t>& coded) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < coded.size();) {
    const int c = static_cast<int8_t>(coded[i]);
    if (c > 0) {
      out.insert(out.end(), static_cast<size_t>(c), coded[i + 1]);
      i += 2;
    } else {
      out.insert(out.end(), coded.begin() + i + 1, coded.begin() + i + 1 - c);
      i += 1 - c;
    }
  }
  return out;
}

// The body is coded first because its length goes into the headers written ahead of it.
std::vector<uint8_t> fixture_dpi_bytes(const FixturePainting& p) {
  const int ppb = pixels_per_byte(p.planes, p.packed);
  // Rows are rounded up to whole bytes: 10 pixels in one plane take 2 bytes, which leaves 6
  // padding pixels.
  const size_t row_bytes = static_cast<size_t>((p.width + ppb - 1) / ppb);
  std::vector<uint8_t> body;
  for (int y = 0; y < p.height; ++y) {
    const int records = p.packed ? 1 : p.planes;
    for (int r = 0; r < records; ++r) {
      std::vector<uint8_t> raw(row_bytes, 0);
      const int padded = static_cast<int>(row_bytes) * ppb;
      // Sets the bits of each byte that belong to no pixel. With 3 planes, two pixels use 6 bits
      // and FF << 6 leaves C0.
      if (p.pad_with_ones && p.packed && ppb * p.planes < 8)
        for (uint8_t& byte : raw) byte = static_cast<uint8_t>(0xFF << (ppb * p.planes));
      for (int x = 0; x < padded; ++x) {
        if (x >= p.width && !p.pad_with_ones) break;
        // Padding pixels get the highest index, so a reader that fails to ignore them shows it.
        const unsigned index = x < p.width ? p.pixels[static_cast<size_t>(y) * p.width + x]
                                           : (1u << p.planes) - 1;
        // The left pixel takes the low bits: with 4 planes, indices 5 and 3 give the byte 35 in
        // hexadecimal. Unpacked, record r collects bit r of each index in the same order.
        if (p.packed)
          raw[x / ppb] |= static_cast<uint8_t>(index << ((x % ppb) * p.planes));
        else if (index >> r & 1)
          raw[x / 8] |= static_cast<uint8_t>(1 << (x % 8));
      }
      if (p.compression == 0) {
        body.insert(body.end(), raw.begin(), raw.end());
      } else if (p.compression == 1) {
        const auto coded = fixture_byterun1(raw);
        body.insert(body.end(), coded.begin(), coded.end());
      } else {
        const auto coded = fixture_counted(raw);
        // Each record carries its own coded length, which tells a reader where the next record
        // begins.
        put16(body, static_cast<unsigned>(coded.size()));
        body.insert(body.end(), coded.begin(), coded.end());
      }
    }
  }
  std::vector<uint8_t> out;
  put_id(out, "FORM");
  put32(out, static_cast<uint32_t>(56 + p.cmap.size() + body.size()));
  put_id(out, "ZBBM");
  put_id(out, "BMHD");
  // The twenty bytes run up to the CMAP id. fixture_decode reads these fields at fixed offsets, so
  // the two must be changed together.
  put32(out, 20);
  put16(out, static_cast<unsigned>(p.width));
  put16(out, static_cast<unsigned>(p.height));
  put16(out, 0);
  put16(out, 0);
  out.push_back(static_cast<uint8_t>(p.planes));
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(p.compression));
  out.push_back(p.packed ? 1 : 0);
  put16(out, 0);
  out.push_back(1);
  out.push_back(1);
  put16(out, 640);
  put16(out, 480);
  put_id(out, "CMAP");
  put32(out, static_cast<uint32_t>(p.cmap.size()));
  out.insert(out.end(), p.cmap.begin(), p.cmap.end());
  put_id(out, "BODY");
  put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Expects the chunks in the order fixture_dpi_bytes writes them. The ok flag is set only at the
// very end, so a short file or one without the FORM id comes back without it. Padding pixels are
// kept in the result, whose rows are padded_width long.
FixtureDecoded fixture_decode(const std::vector<uint8_t>& f) {
  FixtureDecoded d;
  if (f.size() < 48 || std::memcmp(f.data(), "FORM", 4) != 0) return d;
  const int width = static_cast<int>(get16(f, 20));
  const int height = static_cast<int>(get16(f, 22));
  const int planes = f[28];
  const int compression = f[30];
  const bool packed = f[31] != 0;
  const uint32_t cmap_length = get32(f, 44);
  d.cmap.assign(f.begin() + 48, f.begin() + 48 + cmap_length);
  // The 8 skips the id and length of the BODY chunk.
  size_t at = 48 + cmap_length + 8;
  const int ppb = pixels_per_byte(planes, packed);
  const size_t row_bytes = static_cast<size_t>((width + ppb - 1) / ppb);
  d.padded_width = static_cast<int>(row_bytes) * ppb;
  d.height = height;
  // The zeros are needed, because unpacked planes are merged into each index one bit at a time.
  d.indices.assign(static_cast<size_t>(d.padded_width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const int records = packed ? 1 : planes;
    for (int r = 0; r < records; ++r) {
      std::vector<uint8_t> raw;
      if (compression == 0) {
        raw.assign(f.begin() + at, f.begin() + at + row_bytes);
        at += row_bytes;
      } else if (compression == 1) {
        // These records have no length of their own, so decoding goes on until a full row has been
        // produced.
        while (raw.size() < row_bytes) {
          // From 0 up, n + 1 literal bytes follow; below 0, the next byte is repeated 1 - n times.
          // -128 is passed over without output.
          const int n = static_cast<int8_t>(f[at++]);
          if (n >= 0) {
            raw.insert(raw.end(), f.begin() + at, f.begin() + at + n + 1);
            at += n + 1;
          } else if (n != -128) {
            raw.insert(raw.end(), static_cast<size_t>(1 - n), f[at++]);
          }
        }
      } else {
        const unsigned count = get16(f, at);
        raw = fixture_uncount(std::vector<uint8_t>(f.begin() + at + 2, f.begin() + at + 2 + count));
        at += 2 + count;
      }
      raw.resize(row_bytes);
      for (int x = 0; x < d.padded_width; ++x) {
        uint8_t& index = d.indices[static_cast<size_t>(y) * d.padded_width + x];
        if (packed)
          index = static_cast<uint8_t>((raw[x / ppb] >> ((x % ppb) * planes)) & ((1 << planes) - 1));
        else
          index |= static_cast<uint8_t>(((raw[x / 8] >> (x % 8)) & 1) << r);
      }
    }
  }
  d.ok = true;
  return d;
}

void fixture_write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process id keeps test processes running side by side apart, and anything left under the same
// name is removed first.
std::string fresh_directory(const std::string& name) {
  const std::string dir = (std::filesystem::temp_directory_path() /
                           ("zb_painting_" + std::to_string(getpid()) + "_" + name))
                              .string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs a program in the given directory and collects standard output and standard error together,
// in the order they were written to the pipe.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory, const std::vector<std::string>& environment) {
  int pipe_fds[2];
  ProgramResult result;
  if (pipe(pipe_fds) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    dup2(pipe_fds[1], 1);
    dup2(pipe_fds[1], 2);
    // _exit ends the child without running the exit handlers or flushing the stream buffers it
    // inherited from the test process.
    if (chdir(directory.c_str()) != 0) _exit(126);
    // Keeps a value from the tester's own environment away from the program. The settings are
    // applied afterwards, so a test can still supply one.
    unsetenv("ENTER");
    // putenv keeps the pointer instead of copying the text; the strings live on until execv
    // replaces the process.
    for (const auto& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held this end open, its read loop would never see the end of the output.
  close(pipe_fds[1]);
  char buffer[65536];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  // The wait comes after all output is read, because a child blocked on a full pipe would never
  // end.
  waitpid(pid, &status, 0);
  // A program ended by a signal has no exit code and gives -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::string clean;
  for (char c : result.output)
    if (c != '\r') clean += c;
  result.output = clean;
  return result;
}

FixturePainting fixture_uniform(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  FixturePainting p = fixture_painting(width, height, 8, true, 2);
  // Each pixel uses index 1, whose colour is at bytes 3 to 5 of the map.
  std::fill(p.pixels.begin(), p.pixels.end(), 1);
  p.cmap[3] = r, p.cmap[4] = g, p.cmap[5] = b;
  return p;
}

// The directory is named after the running test, so a session has to be created inside one.
PrinterSession::PrinterSession(std::string bin_dir)
    : bin(std::move(bin_dir)),
      dir(fresh_directory(::testing::UnitTest::GetInstance()->current_test_info()->name())) {}

PrinterSession::~PrinterSession() { std::filesystem::remove_all(dir); }

ProgramResult PrinterSession::run(const std::string& driver, const std::vector<std::string>& args) const {
  // Removing the old output first means sent() returns only what this run printed, and an empty
  // string if the run made no printer file.
  std::filesystem::remove(sink());
  return run_program(bin + "/" + driver, args, dir, {"ZB_LPT1=" + sink()});
}

std::string PrinterSession::sent() const { return std::filesystem::exists(sink()) ? read_file(sink()) : ""; }

void PrinterSession::painting(const std::string& name, const FixturePainting& p) const {
  fixture_write(dir + "/" + name, fixture_dpi_bytes(p));
}

// Stops the program just after it creates its first file other than final_name, then delivers the
// signal there. The caught flag stays false when no such moment is found, and status then tells
// how the program ended by itself.
SignalledRun signal_on_first_create(const std::string& program, const std::vector<std::string>& args,
                                    const std::string& directory, const std::string& final_name, int signal,
                                    const std::vector<std::string>& environment) {
  SignalledRun result;
  // The watch is in place before the fork, so even the child's earliest file is noticed.
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, directory.c_str(), IN_CREATE) < 0) {
    ADD_FAILURE() << "inotify";
    return result;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    unsetenv("ENTER");
    for (const auto& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The child's end is seen as a hang-up of nothing: poll its status
  // between reads of the watch, which wakes at every creation.
  bool done = false;
  while (!done && !result.caught) {
    pollfd ready{watch, POLLIN, 0};
    // The wait is limited to 20 milliseconds so that a child that ends without creating a file is
    // still noticed below.
    if (poll(&ready, 1, 20) > 0) {
      alignas(inotify_event) char buffer[4096];
      const ssize_t n = read(watch, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const std::string name = event->len > 0 ? event->name : "";
        // Names starting with .nfs are passed over, as an NFS client makes them itself for deleted
        // files that are still open.
        if (!result.caught && name != final_name && name.rfind(".nfs", 0) != 0) {
          kill(pid, SIGSTOP);
          int status = 0;
          // kill returns before the child has necessarily stopped, so this waits for the stop;
          // only then does the directory hold still.
          waitpid(pid, &status, WUNTRACED);
          if (!WIFSTOPPED(status)) {  // it ended first
            result.status = status;
            close(watch);
            return result;
          }
          // Stopped with its new file still there: in the middle of the run.
          if (std::filesystem::exists(directory + "/" + name)) {
            result.caught = true;
          } else {
            // The file has already gone, so the moment has passed: the program is allowed to
            // finish and is reported as not caught.
            kill(pid, SIGCONT);
            waitpid(pid, &result.status, 0);
            close(watch);
            return result;
          }
        }
        // Events vary in length, since the name follows the fixed part.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    int status = 0;
    if (!result.caught && waitpid(pid, &status, WNOHANG) == pid) {
      result.status = status;
      done = true;
    }
  }
  close(watch);
  if (!result.caught) return result;
  // Looked up while the child is still stopped, so it shows the state before the signal has any
  // effect.
  result.final_existed_when_caught = std::filesystem::exists(directory + "/" + final_name);
  // The signal is sent first, so it is already pending when SIGCONT lets the child run again.
  kill(pid, signal);
  kill(pid, SIGCONT);
  waitpid(pid, &result.status, 0);
  return result;
}

std::vector<std::string> directory_names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified, so sorting lets tests compare lists directly.
  std::sort(names.begin(), names.end());
  return names;
}
