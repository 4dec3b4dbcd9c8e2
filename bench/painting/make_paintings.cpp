// Writes the paintings the output check runs the programs on: every layout
// (packed and planar, depths 1 to 8), every coding, odd widths, a tall and a
// wide one, and two broken ones (cut short, a bad count).
// Run: make_paintings directory
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/painting/bench_images.h"

namespace {

// Low byte first, as put32 does too; whatever lies above bit 15 is dropped, so 641 (0x0281) is
// stored as 81 02.
void put16(std::vector<uint8_t>& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Writes the characters without the closing zero, so tags can follow each other with no gap.
void put_text(std::vector<uint8_t>& b, const char* s) {
  for (; *s; ++s) b.push_back(static_cast<uint8_t>(*s));
}

struct Sample {
  const char* name;
  int w, h, planes;
  bool packed;
  // 0 raw rows, 1 counts biased as in 257 - run, 2 signed counts behind a 16-bit record length.
  int compression;
  int damage;  // 0 none, 1 cut short, 2 a count that passes the row
};

// A record coded as the painting's compression codes it; runs where the
// bytes repeat, literals elsewhere.
std::vector<uint8_t> code(const std::vector<uint8_t>& raw, int compression) {
  std::vector<uint8_t> out;
  if (compression == 0) return raw;
  size_t x = 0;
  const size_t n = raw.size();
  // Kept apart from `out` because the length that goes in front under compression 2 is known only
  // once the whole record is coded.
  std::vector<uint8_t> coded;
  while (x < n) {
    size_t run = 1;
    while (x + run < n && raw[x + run] == raw[x] && run < 127) ++run;
    // A pair stays among the literals; only three or more equal bytes become a count and a value.
    // Five equal bytes give 252 under compression 1 and 5 under compression 2. The cap of 127
    // keeps the compression 2 count positive as a signed byte.
    if (run >= 3) {
      if (compression == 1) coded.push_back(static_cast<uint8_t>(257 - run));
      else coded.push_back(static_cast<uint8_t>(run));
      coded.push_back(raw[x]);
      x += run;
      continue;
    }
    // Ends where three equal bytes begin, so the next round can code them as a run. It takes at
    // least one byte, since three equal bytes at x itself would have gone the other way; without
    // that, literal - 1 would wrap and x would not advance.
    size_t literal = 0;
    while (x + literal < n && literal < 127) {
      if (x + literal + 2 < n && raw[x + literal] == raw[x + literal + 1] && raw[x + literal] == raw[x + literal + 2])
        break;
      ++literal;
    }
    // Three literals are announced by 2 under compression 1 and by 0xFD (-3) under compression 2.
    if (compression == 1) coded.push_back(static_cast<uint8_t>(literal - 1));
    else coded.push_back(static_cast<uint8_t>(-static_cast<int>(literal)));
    coded.insert(coded.end(), raw.begin() + static_cast<long>(x), raw.begin() + static_cast<long>(x + literal));
    x += literal;
  }
  // The length covers the coded bytes only, not its own two.
  if (compression == 2) put16(out, static_cast<unsigned>(coded.size()));
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

// Blocks of 9 x 4 pixels, a fine pattern inside them and a step at the diagonal, cut to the depth.
// Pixel (10, 0) is 29 + 5 + 1 = 35 at 8 planes and 35 & 15 = 3 at 4.
uint8_t pixel(int x, int y, int planes) {
  const unsigned v = ((x / 9) ^ (y / 4)) * 29u + (x * 7 + y * 3) % 13u + (x > y ? 1u : 0u);
  return static_cast<uint8_t>(v & ((1u << planes) - 1));
}

void write(const std::string& dir, const Sample& s) {
  // Pixels per byte of a record: 8 / depth when packed, 8 when planar, where each record holds one
  // bit per pixel. Rows round up to whole bytes, so 1023 pixels at depth 4 take 512.
  const int ppb = s.packed ? (8 / s.planes > 0 ? 8 / s.planes : 1) : 8;
  const size_t row_bytes = static_cast<size_t>((s.w + ppb - 1) / ppb);
  std::vector<uint8_t> cmap;
  for (int i = 0; i < 256; ++i) {
    cmap.push_back(static_cast<uint8_t>(i * 53));
    cmap.push_back(static_cast<uint8_t>(255 - i * 7));
    cmap.push_back(static_cast<uint8_t>(i < 8 ? i * 36 : i));
  }
  cmap[3] = cmap[4] = cmap[5] = 255;  // index 1 white
  std::vector<uint8_t> body;
  for (int y = 0; y < s.h; ++y) {
    // A planar row is one record per plane, plane 0 first, each coded on its own.
    const int records = s.packed ? 1 : s.planes;
    for (int p = 0; p < records; ++p) {
      std::vector<uint8_t> raw(row_bytes, 0);
      for (int x = 0; x < s.w; ++x) {
        const uint8_t v = pixel(x, y, s.planes);
        // The leftmost pixel goes into the lowest bits in both layouts. The bits are ORed in, so
        // `raw` has to start as zeros.
        if (s.packed) raw[static_cast<size_t>(x / ppb)] |= static_cast<uint8_t>(v << ((x % ppb) * s.planes));
        else if (v & (1u << p)) raw[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(1u << (x % 8));
      }
      std::vector<uint8_t> coded = code(raw, s.compression);
      if (s.damage == 2 && y == s.h / 2 && s.compression == 1) coded = {0x7F, 1, 2};  // 128 bytes promised
      body.insert(body.end(), coded.begin(), coded.end());
    }
  }
  // Cut before the lengths are written: they agree with the shortened body, while the header still
  // gives the full height.
  if (s.damage == 1) body.resize(body.size() / 2);
  std::vector<uint8_t> f;
  put_text(f, "FORM");
  // 56 is everything except colour map and body: 8 for FORM and this length, 4 for ZBBM, 28 for
  // BMHD with its header, and 8 each for the CMAP and BODY headers. The value is thus the size of
  // the whole file.
  put32(f, static_cast<uint32_t>(56 + cmap.size() + body.size()));
  put_text(f, "ZBBMBMHD");
  // The fields from here to the second width and height must add up to these 20 bytes.
  put32(f, 20);
  put16(f, static_cast<unsigned>(s.w));
  put16(f, static_cast<unsigned>(s.h));
  put32(f, 0);
  f.push_back(static_cast<uint8_t>(s.planes));
  f.push_back(0);
  f.push_back(static_cast<uint8_t>(s.compression));
  f.push_back(s.packed ? 1 : 0);
  put16(f, 0);
  f.insert(f.end(), {1, 1});
  put16(f, static_cast<unsigned>(s.w));
  put16(f, static_cast<unsigned>(s.h));
  put_text(f, "CMAP");
  put32(f, static_cast<uint32_t>(cmap.size()));
  f.insert(f.end(), cmap.begin(), cmap.end());
  put_text(f, "BODY");
  put32(f, static_cast<uint32_t>(body.size()));
  f.insert(f.end(), body.begin(), body.end());
  std::ofstream(dir + "/" + s.name + ".dpi", std::ios::binary)
      .write(reinterpret_cast<const char*>(f.data()), static_cast<long>(f.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_paintings directory\n");
    return 2;
  }
  const std::string dir = argv[1];
  write_images(640, 480, dir + "/b640.dpi", dir + "/b640.ppm");
  write_images(3000, 2000, dir + "/b3000.dpi", dir + "/b3000.ppm");
  // Several widths leave the last byte of a row partly filled: 77 pixels at depth 2 end with one
  // pixel out of four, 805 at depth 1 with five out of eight.
  const Sample samples[] = {
      {"k8c", 641, 480, 8, true, 2, 0},   {"k8n", 333, 211, 8, true, 0, 0},   {"k8r", 1200, 90, 8, true, 1, 0},
      {"k4c", 1023, 300, 4, true, 2, 0},  {"k2n", 77, 33, 2, true, 0, 0},     {"k1r", 805, 64, 1, true, 1, 0},
      {"p8n", 641, 120, 8, false, 0, 0},  {"p4c", 640, 480, 4, false, 2, 0},  {"p1r", 99, 250, 1, false, 1, 0},
      {"p3c", 517, 301, 3, false, 2, 0},  {"tall", 40, 2600, 8, true, 2, 0},  {"wide", 2100, 30, 8, true, 2, 0},
      {"big4", 2049, 700, 4, false, 2, 0}, {"tiny", 1, 1, 8, true, 0, 0},   {"square", 500, 500, 8, true, 2, 0},
      {"cut", 300, 200, 8, true, 2, 1},   {"badrun", 300, 200, 8, true, 1, 2},
  };
  for (const Sample& s : samples) write(dir, s);
  return 0;
}
