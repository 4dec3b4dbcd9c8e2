/*
 * Writes synthetic R12 DXF text straight to a file until a requested size is reached.
 * generate_drawing opens the file and picks a generator, which writes tables and blocks, then adds
 * entities while ftell is below the target. The generator leaves the ENTITIES section open, and
 * generate_drawing closes it. The tiny kind derives its figures from a loop counter. The mixed
 * kind draws them from one Random passed by reference, so adding, dropping or reordering a draw
 * changes what is written after it.
 */
#include "bench/dxf-native/dxf_drawings.h"

#include <cstdint>
#include <cstdio>

namespace {

// The first kind: what the benchmark always made.
long generate_tiny(std::FILE* f, long target) {
  std::fputs("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n10\n", f);
  // Ten layers, to match the 10 under group 70 above: L0 has colour 1, L9 colour 10. The entities
  // pick theirs with i % 10, so the two must change together.
  for (int l = 0; l < 10; ++l) std::fprintf(f, "0\nLAYER\n2\nL%d\n70\n0\n62\n%d\n6\nCONTINUOUS\n", l, l + 1);
  std::fputs("0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n", f);
  for (int b = 0; b < 3; ++b)
    std::fprintf(f, "0\nBLOCK\n8\n0\n2\nB%d\n70\n0\n10\n0\n20\n0\n30\n0\n"
                    "0\nLINE\n8\nL%d\n10\n0\n20\n0\n11\n%d\n21\n1\n"
                    "0\nARC\n8\nL%d\n10\n0\n20\n0\n40\n0.5\n50\n0\n51\n120\n0\nENDBLK\n",
                 b, b, b + 1, b);
  std::fputs("0\nENDSEC\n0\nSECTION\n2\nENTITIES\n", f);
  // The size is tested before an entity, not within one, so the last is whole and the file may
  // pass the target by its length.
  for (long i = 0; std::ftell(f) < target; ++i) {
    int layer = static_cast<int>(i % 10);
    // A grid 1000 wide, filled row by row: i = 1234 gives x = 234 * 0.37 = 86.58 and y = 1 * 0.29.
    // Positions repeat after a million entities.
    double x = (i % 1000) * 0.37, y = (i / 1000 % 1000) * 0.29;
    switch (i % 8) {
      case 0: case 1: case 2:
        std::fprintf(f, "0\nLINE\n8\nL%d\n10\n%.4f\n20\n%.4f\n11\n%.4f\n21\n%.4f\n", layer, x, y, x + 1.5, y + 0.75);
        break;
      case 3: std::fprintf(f, "0\nCIRCLE\n8\nL%d\n10\n%.4f\n20\n%.4f\n40\n0.6\n", layer, x, y); break;
      case 4:
        std::fprintf(f, "0\nARC\n8\nL%d\n10\n%.4f\n20\n%.4f\n40\n0.8\n50\n30\n51\n200\n", layer, x, y);
        break;
      case 5: std::fprintf(f, "0\nTEXT\n8\nL%d\n10\n%.4f\n20\n%.4f\n40\n0.2\n1\nPART %ld\n", layer, x, y, i); break;
      case 6:
        std::fprintf(f, "0\nPOLYLINE\n8\nL%d\n66\n1\n70\n1\n"
                        "0\nVERTEX\n8\nL%d\n10\n%.4f\n20\n%.4f\n42\n0.5\n"
                        "0\nVERTEX\n8\nL%d\n10\n%.4f\n20\n%.4f\n"
                        "0\nVERTEX\n8\nL%d\n10\n%.4f\n20\n%.4f\n42\n-0.3\n0\nSEQEND\n8\nL%d\n",
                     layer, layer, x, y, layer, x + 1, y, layer, x + 1, y + 1, layer);
        break;
      default:
        // i % 3 stays within the blocks B0 to B2 defined above; i = 367 inserts B1 turned by 7
        // degrees.
        std::fprintf(f, "0\nINSERT\n8\nL%d\n2\nB%ld\n10\n%.4f\n20\n%.4f\n41\n1\n42\n1\n50\n%ld\n", layer, i % 3, x,
                     y, i % 360);
        break;
    }
  }
  return std::ftell(f);
}

// A fixed pseudo-random sequence, so that every run reads the same file.
struct Random {
  uint64_t state = 0x2545F4914F6CDD1DULL;
  uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the upper 31 bits, since the low bits of such a generator repeat with short
    // periods. The result is below 2^31, which unit() relies on.
    return static_cast<uint32_t>(state >> 33);
  }
  // From 0 to n - 1; n must be positive, as zero would divide by zero.
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
  // Divides by 2^31, so the result can be 0 but never reaches 1.
  double unit() { return next() / 2147483648.0; }
};

constexpr int LAYERS = 64;
constexpr int BLOCKS = 24;
const char* const LINETYPES[] = {"CONTINUOUS", "DASHED", "CENTER", "HIDDEN", "PHANTOM"};
const char* const DISCIPLINES[] = {"A-WALL", "A-DOOR", "A-GLAZ", "A-FURN", "S-COLS", "S-BEAM", "E-LITE", "E-POWR",
                                   "M-HVAC", "P-SANR", "C-TOPO", "C-ROAD", "G-ANNO", "G-DIMS", "L-PLNT", "X-REFS"};
const char* const WORDS[] = {"KITCHEN", "LIVING ROOM", "BED", "BATH", "STAIR", "CORRIDOR", "STORE", "PLANT",
                             "SEE DETAIL", "FFL", "+12.450", "DN", "UP", "EXISTING WALL", "NEW OPENING", "RISER",
                             "DUCT 400x200", "GRID A", "BEAM B12", "CONTOUR 35.0"};

// Group codes right-aligned in three columns, as CAD programs write them.
void text(std::FILE* f, int group, const char* value) { std::fprintf(f, "%3d\n%s\n", group, value); }
void integer(std::FILE* f, int group, long value) { std::fprintf(f, "%3d\n%6ld\n", group, value); }
void real(std::FILE* f, int group, double value) { std::fprintf(f, "%3d\n%.6f\n", group, value); }
// Sixteen names times four suffixes give the 64 layers distinct names: 0 is A-WALL-01, 17 is
// A-DOOR-02, 63 is X-REFS-04. `out` must hold 32 bytes.
void layer_name(char* out, int layer) { std::snprintf(out, 32, "%s-%02d", DISCIPLINES[layer % 16], layer / 16 + 1); }

void common(std::FILE* f, const char* type, int layer, Random& r) {
  char name[32];
  layer_name(name, layer);
  text(f, 0, type);
  text(f, 8, name);
  // About one entity in six has a colour of its own, 1 to 255; without group 62 it takes its
  // layer's.
  if (r.below(6) == 0) integer(f, 62, 1 + r.below(255));
}

void polyline(std::FILE* f, int layer, double x, double y, int vertices, bool bulges, Random& r) {
  common(f, "POLYLINE", layer, r);
  integer(f, 66, 1);
  real(f, 10, 0);
  real(f, 20, 0);
  real(f, 30, 0);
  integer(f, 70, r.below(3) == 0 ? 1 : 0);
  char name[32];
  layer_name(name, layer);
  for (int v = 0; v < vertices; ++v) {
    // A step runs from -1.5 to just under 2.5, half a unit forward on average, so long polylines
    // drift up and right instead of circling their start.
    x += r.unit() * 4 - 1.5;
    y += r.unit() * 4 - 1.5;
    text(f, 0, "VERTEX");
    text(f, 8, name);
    real(f, 10, x);
    real(f, 20, y);
    real(f, 30, 0);
    // A bulge is the tangent of a quarter of the arc's angle, negative for clockwise. With
    // `bulges` false the test stops early and uses up no random number.
    if (bulges && r.below(4) == 0) real(f, 42, r.unit() - 0.5);
  }
  text(f, 0, "SEQEND");
  text(f, 8, name);
}

void some_entity(std::FILE* f, int layer, double x, double y, Random& r, bool in_block) {
  // In a block the pick stays below 80, which shuts out the long polylines and the INSERT branch,
  // so blocks never nest or refer to themselves.
  const int pick = r.below(in_block ? 80 : 100);
  if (pick < 30) {
    common(f, "LINE", layer, r);
    real(f, 10, x);
    real(f, 20, y);
    real(f, 30, 0);
    real(f, 11, x + r.unit() * 40 - 20);
    real(f, 21, y + r.unit() * 40 - 20);
    real(f, 31, 0);
  } else if (pick < 38) {
    common(f, "CIRCLE", layer, r);
    real(f, 10, x);
    real(f, 20, y);
    real(f, 30, 0);
    real(f, 40, 0.2 + r.unit() * 6);
  } else if (pick < 46) {
    common(f, "ARC", layer, r);
    real(f, 10, x);
    real(f, 20, y);
    real(f, 30, 0);
    real(f, 40, 0.5 + r.unit() * 9);
    // The angles are drawn independently, so the start may exceed the end: 300 to 40 runs
    // counter-clockwise through 0 and spans 100 degrees.
    real(f, 50, r.below(360));
    real(f, 51, r.below(360));
  } else if (pick < 62) {
    common(f, "TEXT", layer, r);
    real(f, 10, x);
    real(f, 20, y);
    real(f, 30, 0);
    real(f, 40, 0.18 + r.below(4) * 0.07);
    char words[96];
    std::snprintf(words, sizeof words, "%s %s %d", WORDS[r.below(20)], WORDS[r.below(20)], r.below(500));
    text(f, 1, words);
    if (r.below(3) == 0) real(f, 50, r.below(4) * 90);
    if (r.below(4) == 0) text(f, 7, "ROMANS");
  } else if (pick < 66) {
    common(f, "SOLID", layer, r);
    for (int k = 0; k < 4; ++k) {
      // Corners go left, right, left, right, bottom pair first. SOLID expects this zigzag; walking
      // around the square would give a bow tie.
      real(f, 10 + k, x + (k & 1) * 0.5);
      real(f, 20 + k, y + (k >> 1) * 0.5);
      real(f, 30 + k, 0);
    }
  } else if (pick < 80) {
    polyline(f, layer, x, y, 8 + r.below(in_block ? 12 : 40), true, r);
  } else if (pick < 88) {
    // The long ones: outlines, contours, survey lines.
    polyline(f, layer, x, y, 60 + r.below(400), r.below(2) == 0, r);
  } else {
    common(f, "INSERT", layer, r);
    char block[16];
    // Must be spelled as generate_mixed names its blocks, or the insert would refer to nothing.
    std::snprintf(block, sizeof block, "BLK%02d", r.below(BLOCKS));
    text(f, 2, block);
    real(f, 10, x);
    real(f, 20, y);
    real(f, 30, 0);
    const double scale = 0.5 + r.below(4) * 0.5;
    real(f, 41, scale);
    real(f, 42, scale);
    real(f, 43, scale);
    real(f, 50, r.below(8) * 45);
  }
}

long generate_mixed(std::FILE* f, long target) {
  Random r;
  text(f, 0, "SECTION");
  text(f, 2, "HEADER");
  text(f, 9, "$ACADVER");
  text(f, 1, "AC1009");
  text(f, 9, "$INSBASE");
  real(f, 10, 0);
  real(f, 20, 0);
  real(f, 30, 0);
  text(f, 9, "$EXTMIN");
  real(f, 10, -50);
  real(f, 20, -50);
  real(f, 30, 0);
  text(f, 9, "$EXTMAX");
  real(f, 10, 2050);
  real(f, 20, 1450);
  real(f, 30, 0);
  text(f, 9, "$LIMMIN");
  real(f, 10, 0);
  real(f, 20, 0);
  text(f, 9, "$LIMMAX");
  real(f, 10, 2000);
  real(f, 20, 1400);
  text(f, 9, "$TEXTSIZE");
  real(f, 40, 0.25);
  text(f, 9, "$LTSCALE");
  real(f, 40, 1);
  text(f, 0, "ENDSEC");

  text(f, 0, "SECTION");
  text(f, 2, "TABLES");
  text(f, 0, "TABLE");
  text(f, 2, "LTYPE");
  integer(f, 70, 5);
  for (const char* lt : LINETYPES) {
    text(f, 0, "LTYPE");
    text(f, 2, lt);
    integer(f, 70, 0);
    text(f, 3, lt[0] == 'C' && lt[1] == 'O' ? "Solid line" : "__ __ __ __");
    integer(f, 72, 65);
    // The second letter tells CONTINUOUS from CENTER.
    const bool solid = lt[0] == 'C' && lt[1] == 'O';
    // Group 73 counts the 49 groups that follow and 40 is their total length: a 0.5 dash and a
    // 0.25 gap, written negative, make 0.75.
    integer(f, 73, solid ? 0 : 2);
    real(f, 40, solid ? 0 : 0.75);
    if (!solid) {
      real(f, 49, 0.5);
      real(f, 49, -0.25);
    }
  }
  text(f, 0, "ENDTAB");
  text(f, 0, "TABLE");
  text(f, 2, "LAYER");
  // One more than LAYERS, for layer 0, which is written ahead of the loop.
  integer(f, 70, LAYERS + 1);
  text(f, 0, "LAYER");
  text(f, 2, "0");
  integer(f, 70, 0);
  integer(f, 62, 7);
  text(f, 6, "CONTINUOUS");
  for (int l = 0; l < LAYERS; ++l) {
    char name[32];
    layer_name(name, l);
    text(f, 0, "LAYER");
    text(f, 2, name);
    integer(f, 70, 0);
    // 37 and 255 share no factor, so the 64 layers get different colours within 1 to 255: layer 1
    // gets 38, layer 7 gets 5.
    integer(f, 62, 1 + (l * 37) % 255);
    text(f, 6, LINETYPES[l % 5]);
  }
  text(f, 0, "ENDTAB");
  text(f, 0, "TABLE");
  text(f, 2, "STYLE");
  integer(f, 70, 2);
  for (const char* style : {"STANDARD", "ROMANS"}) {
    text(f, 0, "STYLE");
    text(f, 2, style);
    integer(f, 70, 0);
    // Height 0 leaves the style's height open, so a TEXT's own group 40 counts.
    real(f, 40, 0);
    real(f, 41, 1);
    real(f, 50, 0);
    integer(f, 71, 0);
    real(f, 42, 0.2);
    text(f, 3, style[0] == 'S' ? "txt" : "romans");
  }
  text(f, 0, "ENDTAB");
  text(f, 0, "ENDSEC");

  text(f, 0, "SECTION");
  text(f, 2, "BLOCKS");
  for (int b = 0; b < BLOCKS; ++b) {
    char name[16];
    std::snprintf(name, sizeof name, "BLK%02d", b);
    text(f, 0, "BLOCK");
    text(f, 8, "0");
    text(f, 2, name);
    integer(f, 70, 0);
    real(f, 10, 0);
    real(f, 20, 0);
    real(f, 30, 0);
    // 10 to 39 entities a block, whatever the target: even a target of 0 yields full tables and
    // blocks.
    const int parts = 10 + r.below(30);
    for (int k = 0; k < parts; ++k) some_entity(f, r.below(LAYERS), r.unit() * 10, r.unit() * 10, r, true);
    text(f, 0, "ENDBLK");
    text(f, 8, "0");
  }
  text(f, 0, "ENDSEC");

  text(f, 0, "SECTION");
  text(f, 2, "ENTITIES");
  while (std::ftell(f) < target) some_entity(f, r.below(LAYERS), r.unit() * 2000, r.unit() * 1400, r, false);
  return std::ftell(f);
}

}  // namespace

// Returns -1 when the file cannot be opened. The size includes the closing groups, so it ends
// somewhat above the target.
long generate_drawing(const std::string& path, DrawingKind kind, double megabytes) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return -1;
  const long target = static_cast<long>(megabytes * 1024 * 1024);
  if (kind == DrawingKind::TINY) {
    generate_tiny(f, target);
    std::fputs("0\nENDSEC\n0\nEOF\n", f);
  } else {
    generate_mixed(f, target);
    text(f, 0, "ENDSEC");
    text(f, 0, "EOF");
  }
  // Taken before fclose, while the stream is still valid; ftell also counts text still in the
  // buffer.
  const long size = std::ftell(f);
  std::fclose(f);
  return size;
}

const char* drawing_kind_name(DrawingKind kind) { return kind == DrawingKind::TINY ? "tiny" : "mixed"; }
