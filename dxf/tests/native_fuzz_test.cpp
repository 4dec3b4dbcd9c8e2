// A bounded mutation fuzz of the native reader under the sanitizers: damaged
// detail files and drawing sets must load or fail, never crash or hang, and
// what loads must also write as DXF and as native files again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "dxf/io/dxf_reader.h"
#include "dxf/io/dxf_writer.h"
#include "dxf/tests/native_builder.h"
#include "dxf/native/native_reader.h"
#include "dxf/tests/native_world.h"
#include "dxf/native/native_writer.h"

namespace {

using namespace native_test;

// One case may take this long before it counts as stuck: a guard against
// hangs under any load, never a speed check (the alarm ends a real hang).
constexpr double HANG_GUARD_SECONDS = 15.0;

// A quarter of an inch in file units, so 4 * Q is one inch.
constexpr int32_t Q = 26214400 / 4;

// Only four pages of 4 KB stay resident out of 64, so larger drawings also send pages through the
// swap device in memory.
class NativeFuzz : public NativeWorld {
 protected:
  bool start_heap() override { return start_test_heap(4, 64, 4); }
};

// Two intact files, one with flat records and one with 3D records. The order matters: the test
// stores the first as .DTD and the second as .DSD.
std::vector<std::string> seed_files() {
  DetailBuilder flat;
  flat.add(line_record(Q, 2 * Q, 3 * Q, 4 * Q, 3, 2)).add(circle_record(4 * Q, 4 * Q, Q));
  flat.add(arc_record(4 * Q, 0, 0, 4 * Q, 0, 0, -900000, 4 * Q)).add(group_record());
  flat.add(sized_text_record(0, 0, 8 * Q, 0, 2, 4, "SIZED[]~"));
  int32_t s[3] = {Q, Q, 0}, e[3] = {5 * Q, Q, 0};
  flat.add(text_record(s, e, 400, 300, 4500, "TEXT~[]", false));
  flat.add(slots_record(170, {{0, 0, 0, VERTEX_ARC}, {Q, 0, 0, VERTEX_ARC}, {0, 0, 0, VERTEX_ARC},
                              {NATIVE_FULL_CIRCLE, Q, 0, VERTEX_ARC | VERTEX_ANGLE},
                              {4 * Q, 4 * Q, 0, VERTEX_LAST}}));
  flat.add(dimension_record(line_record(0, 0, Q, Q)));
  DetailBuilder solid;
  std::vector<Slot> grid;
  // A 4 by 4 mesh whose third value climbs by Q / 8 from slot to slot; slot 5 is (Q, Q, 5 * Q /
  // 8).
  for (int i = 0; i < 16; ++i) grid.push_back({(i % 4) * Q, (i / 4) * Q, i * Q / 8, 0});
  solid.add(slots_record(165, grid)).add(group_record());
  solid.add(slots_record(164, {{0, 0, 0, 0}, {Q, 0, 0, 0}, {Q, Q, Q, 1}}));
  solid.add(slots_record(163, {{0, 0, 0, 0x7F}, {Q, Q, 0, 0x7F}}));
  solid.add(text_record(s, e, 400, 300, 0, "3D", true, 9));
  return {flat.bytes(), solid.bytes()};
}

std::string mutate(const std::string& original, std::mt19937& random) {
  std::string s = original;
  int edits = 1 + static_cast<int>(random() % 4);
  // An earlier edit may have cut the string to almost nothing. Below 4 bytes s.size() / 4 is 0 and
  // the remainder in the next line would divide by zero, so the loop stops.
  for (int n = 0; n < edits && s.size() >= 4; ++n) {
    size_t word = (random() % (s.size() / 4)) * 4;
    switch (random() % 6) {
      case 0: s[random() % s.size()] = static_cast<char>(random()); break;
      case 1: s.resize(random() % s.size()); break;
      case 2:  // a record length of 0 or of many words
        // Byte 2 of a word is where a short head keeps its length.
        s[word + 2] = static_cast<char>(random() % 2 ? 0 : 0xFF);
        break;
      case 3:  // a count or length in a long head
        s[word] = static_cast<char>(random());
        s[word + 1] = static_cast<char>(random() % 0x80);
        break;
      // Copies one to eight words from a word boundary to a word boundary, so that the records
      // behind them stay aligned and readable. This repeats or nests whole records.
      case 4: s.insert(word, s.substr(random() % s.size() / 4 * 4, 4 * (1 + random() % 8))); break;
      default:
        for (int k = 0; k < 4; ++k) s[word + k] = static_cast<char>(random());
        break;
    }
  }
  return s;
}

// The fixed seed gives the same sequence of damaged files on every run. Results of the exports are
// ignored, as only a crash, a sanitizer report or a hang counts.
TEST_F(NativeFuzz, DamagedDetailFilesNeverCrashOrHang) {
  std::mt19937 random(20261227);
  int loaded = 0, failed = 0;
  const char* names[] = {"C:\\IN\\F.DTD", "C:\\IN\\F.DSD"};
  std::vector<std::string> seeds = seed_files();
  for (size_t s = 0; s < seeds.size(); ++s)
    for (int i = 0; i < 1500; ++i) {
      write_host(s == 0 ? "IN/F.DTD" : "IN/F.DSD", mutate(seeds[s], random));
      // Two guards work together: the alarm kills the process if a call never returns, and the
      // measured time catches a case that ends but takes too long.
      auto begin = std::chrono::steady_clock::now();
      ::alarm(20);
      if (load_detail_file(names[s])) {
        ++loaded;
        export_dxf(names[s]);
        // Native writing is tried on every tenth index only, in the same form as the seed.
        if (i % 10 == 0) (s == 0 ? export_dtd : export_dsd)(names[s]);
      } else {
        ++failed;
      }
      ::alarm(0);
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      EXPECT_LT(seconds, HANG_GUARD_SECONDS) << "seed " << s << " case " << i;
    }
  // Both counters have to move: if every file failed, the writers would never run, and if every
  // file loaded, the damage would not reach the error paths.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(failed, 0);
}

// DXF values at the edges of doubles must end in bounded time through both
// native forms.
TEST_F(NativeFuzz, ExtremeDxfValuesConvertInBoundedTime) {
  const char* values[] = {"1e300", "-1e300", "1e-300", "nan", "inf", "0", "-0.0000001", "2147483647", "1e18"};
  std::mt19937 random(11);
  for (int i = 0; i < 150; ++i) {
    // Each call draws one of the nine values. The compiler may order the calls within the long sum
    // as it likes, so a failure prints the complete text instead of relying on the seed.
    auto v = [&] { return std::string(values[random() % 9]); };
    std::string dxf = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n" + v() + "\n20\n0\n0\nARC\n10\n0\n20\n0\n40\n" +
                      v() + "\n50\n" + v() + "\n51\n" + v() + "\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" +
                      "0\nINSERT\n2\nB\n10\n" + v() + "\n20\n1\n41\n" + v() + "\n42\n" + v() + "\n50\n" + v() +
                      "\n0\nCIRCLE\n10\n" + v() + "\n20\n0\n40\n" + v() + "\n0\nTEXT\n10\n0\n20\n0\n40\n" + v() +
                      "\n1\nT\n0\nPOLYLINE\n66\n1\n70\n1\n0\nVERTEX\n10\n0\n20\n0\n42\n" + v() +
                      "\n0\nVERTEX\n10\n" + v() + "\n20\n1\n42\n" + v() + "\n0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
    write_host("IN/E.DXF", dxf);
    auto begin = std::chrono::steady_clock::now();
    ::alarm(20);
    // The reader may refuse a file; the exports then have nothing to convert and are skipped.
    if (load_dxf_file("C:\\IN\\E.DXF")) {
      export_dtd("C:\\IN\\E.DXF");
      export_dsd("C:\\IN\\E.DXF");
    }
    ::alarm(0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), HANG_GUARD_SECONDS)
        << dxf;
  }
}

TEST_F(NativeFuzz, DamagedDrawingSetsNeverCrashOrHang) {
  DetailBuilder b;
  b.add(line_record(0, 0, Q, Q));
  // The set below names this file twice, once by its bare name and once by its full path, so an
  // undamaged entry finds a real drawing.
  b.save(host("IN/A.DTD"));
  std::string set = "Block : 12 : 1 : Drawing Files\r\n 2 : # Files\r\n 1 : Work\r\n"
                    "A\r\n.DTD : Ext\r\n 0 : Pen\r\nM : S\r\nTRUE  : V\r\n"
                    "C:\\IN\\A\r\n.DTD : Ext\r\n 9 : Pen\r\nT : S\r\nFALSE  : V\r\n";
  std::mt19937 random(7);
  int loaded = 0, refused = 0;
  for (int i = 0; i < 800; ++i) {
    std::string damaged = set;
    // Cutting at position 0 empties the text, and the next remainder by its size would divide by
    // zero, so the loop checks for that.
    for (int n = 0; n < 3 && !damaged.empty(); ++n) {
      size_t at = random() % damaged.size();
      switch (random() % 4) {
        case 0: damaged[at] = static_cast<char>(random()); break;
        case 1: damaged.erase(at, 1 + random() % 12); break;
        // Inserts a run of 1 to 120 copies of one character, which makes overlong names and
        // numbers, extra separators or blank lines.
        case 2: damaged.insert(at, std::string(1 + random() % 120, "A9 \\:.\n"[random() % 7])); break;
        default: damaged.resize(at); break;
      }
    }
    write_host("IN/S.DRW", damaged);
    ::alarm(20);
    if (load_drawing_set("C:\\IN\\S.DRW")) {
      ++loaded;
      export_dxf("C:\\IN\\S.DRW");
    } else {
      ++refused;
    }
    ::alarm(0);
  }
  // The damage must reach both ways: sets still read and sets turned away.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
