// PALDUMP from its command line.
#include <gtest/gtest.h>

#include <filesystem>

#include "painting/tests/painting_fixture.h"

namespace {

// Runs the dump program on small paintings in a directory of the test's own and compares exit
// codes and printed text. A test writes files through Session, runs the program with bare file
// names, and has listing() render the colour bytes it stored, so the output is checked to the
// character.
const std::string PALDUMP = PALDUMP_PATH;

struct Session {
  std::string dir = fresh_directory(::testing::UnitTest::GetInstance()->current_test_info()->name());
  ~Session() { std::filesystem::remove_all(dir); }
  void painting(const std::string& name, std::vector<uint8_t> cmap, int planes = 4) const {
    FixturePainting p = fixture_painting(4, 2, planes, false, 0);
    p.cmap = std::move(cmap);
    fixture_write(dir + "/" + name, fixture_dpi_bytes(p));
  }
  ProgramResult run(const std::vector<std::string>& args) const { return run_program(PALDUMP, args, dir); }
};

std::string listing(const std::vector<uint8_t>& cmap, size_t entries) {
  std::string out;
  char line[64];
  for (size_t i = 0; i < entries; ++i) {
    std::snprintf(line, sizeof line, "index %3d: R %3d  G %3d  B %3d\n", int(i), cmap[3 * i], cmap[3 * i + 1],
                  cmap[3 * i + 2]);
    out += line;
  }
  return out;
}

// The i / 256 term sets later blocks of 256 bytes apart, since i * 7 alone would repeat: byte 0 is
// 0, byte 256 is 1.
std::vector<uint8_t> ramp(size_t bytes) {
  std::vector<uint8_t> b(bytes);
  for (size_t i = 0; i < bytes; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return b;
}

TEST(Paldump, ListsEveryWholeEntryOfTheTable) {
  Session s;
  s.painting("a.dpi", ramp(48), 1);  // 16 entries whatever the depth
  // 50 bytes make 16 entries of three with two bytes left over; the 900 below make 300 entries, of
  // which the first 256 are listed.
  s.painting("b.dpi", ramp(50));     // whole entries only
  s.painting("c.dpi", ramp(900), 8); // the table holds 256
  ProgramResult r = s.run({"a", "-x", "b.dpi", "c"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, listing(ramp(48), 16) + listing(ramp(50), 16) + listing(ramp(900), 256));
}

TEST(Paldump, UsageAndTheDpiNameFirst) {
  Session s;
  ProgramResult r = s.run({});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "USAGE: paldump file[.dpi] [file[.dpi]] ...\n");
  // The lengths tell which file was opened: two entries for pic.dpi, three for pic.
  s.painting("pic.dpi", ramp(6));
  s.painting("pic", ramp(9));
  r = s.run({"pic"});
  EXPECT_EQ(r.output, listing(ramp(6), 2));
  r = s.run({"-only", "-switches"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "");
}

TEST(Paldump, AMissingPaintingIsReportedAndTheRunGoesOn) {
  Session s;
  s.painting("pic.dpi", ramp(6));
  ProgramResult r = s.run({"none", "pic"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "Error reading input file: none\n" + listing(ramp(6), 2));
}

TEST(Paldump, ABadHeaderEndsTheRun) {
  Session s;
  s.painting("pic.dpi", ramp(6));
  auto bytes = fixture_dpi_bytes(fixture_painting(4, 2, 9, false, 3));  // depth and compression unchecked
  bytes[40] = 'X';
  fixture_write(s.dir + "/bad.dpi", bytes);
  // pic could be listed, but the header error stops the run before it, whereas a missing file lets
  // the run go on.
  ProgramResult r = s.run({"bad", "pic"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "File format does not conform to .DPI spec.\nno CMAP\n");
  bytes[40] = 'C';
  fixture_write(s.dir + "/odd.dpi", bytes);
  r = s.run({"odd"});
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
