// RASTEPS: paintings to Encapsulated PostScript.
#pragma once
#include <cstdint>

struct SwitchEntry {
  const char* name;
  int case_sensitive;  // 0: compared without case
  int found_at;        // argument index, -1 until found
};

struct PaperSize {
  const char* name;
  uint16_t width;   // points
  uint16_t height;  // points
};

// Margins and printable extents in points: a from each end of the long
// side, b from each end of the short side, L and S the extents.
struct PaperLayout {
  float a, b, long_extent, short_extent;
};

constexpr int RASTEPS_SWITCH_COUNT = 8;
constexpr int RASTEPS_PAPER_COUNT = 14;

// Image size in points: along the painting's width, and along its height.
struct EpsImageSize {
  double along_width;
  double along_height;
};

int find_paper_size(uint16_t& width, uint16_t& height, const char* name);
int get_paper_layout(int index, float& a, float& b, float& long_extent, float& short_extent);
// Keeps the painting's proportions and fits both printable extents.
EpsImageSize eps_image_size(int width, int height, double long_extent, double short_extent);
bool quiet_mode();

// The whole program; returns its exit code.
int rasteps_main(int argc, char** argv);
