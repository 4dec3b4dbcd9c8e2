// A bounded mutation fuzz of the reader: damaged fixtures must fail or load,
// never crash or hang; what loads must also measure and write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "dxf/io/dxf_reader.h"
#include "dxf/tests/dxf_world.h"
#include "dxf/io/dxf_writer.h"

namespace {

class DxfFuzz : public DxfWorld {
 protected:
  // A small heap, so that huge arrays and long files run out of room fast.
  bool start_heap() override { return start_test_heap(4, 64, 4); }
};

std::string mutate(const std::string& original, std::mt19937& random) {
  std::string s = original;
  int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && !s.empty(); ++e) {
    size_t at = random() % s.size();
    switch (random() % 6) {
      case 0: s[at] = static_cast<char>(random()); break;                       // a byte
      case 1: s.erase(at, 1 + random() % 16); break;                            // a cut
      case 2: s.insert(at, s.substr(random() % s.size(), 1 + random() % 64)); break;  // a copy
      case 3: s.resize(at); break;                                              // truncated
      case 4: {                                                                 // a digit run
        static const char* numbers[] = {"32767", "-1", "1e308", "nan", "999999", "255", "0"};
        s.insert(at, numbers[random() % 7]);
        break;
      }
      default: s[at] = "\n\r\x00 0123"[random() % 8]; break;
    }
  }
  return s;
}

TEST_F(DxfFuzz, DamagedFilesNeverCrashOrHang) {
  std::string fixtures = host("fx");
  std::filesystem::create_directories(fixtures);
  ASSERT_EQ(std::system((python3() + " " FIXTURE_SCRIPT " " + fixtures).c_str()), 0);
  std::vector<std::string> seeds = {read_host("fx/drawing.dxf"), read_host("fx/drawingb.dxf")};
  seeds.push_back(
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n10\n0\n20\n0\n0\nINSERT\n2\nA\n10\n1\n20\n1\n"
      "0\nARC\n10\n0\n20\n0\n40\n1\n50\n1e300\n51\n-1e300\n0\nENDBLK\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA\n10\n0\n20\n0\n70\n40\n71\n40\n44\n1\n45\n1\n"
      "0\nTEXT\n10\n0\n20\n0\n40\n1\n1\n%%%%%%%%<><>^J^\n0\nENDSEC\n0\nEOF\n");
  std::mt19937 random(20261227);
  int loaded = 0;
  for (size_t s = 0; s < seeds.size(); ++s)
    for (int i = 0; i < 150; ++i) {
      std::string damaged = mutate(seeds[s], random);
      std::ofstream(host("in/F.DXF"), std::ios::binary) << damaged;
      ::alarm(20);  // the limit of one case: a hang ends the test run
      if (load_dxf_file("C:\\IN\\F.DXF")) {
        ++loaded;
        Point3 lo, hi;
        db_extents(lo, hi);
        export_dxf("C:\\IN\\F.DXF");
      }
      ::alarm(0);
    }
  EXPECT_GT(loaded, 0);
}

}  // namespace
