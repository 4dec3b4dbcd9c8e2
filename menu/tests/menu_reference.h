// Reviewed reference images of the graphics screen (menu/tests/reference),
// read with libpng. ZB_UPDATE_REFERENCE=1 makes the comparisons write the
// picture under test as the new reference instead.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;   // top row first, three bytes a pixel
};

bool rgb_read_png(const std::string& path, RgbImage* image);
bool rgb_write_png(const std::string& path, const RgbImage& image);

// Compares with reference `name`; on a difference `message` says how many
// pixels differ, where the first one is, and where the picture was kept.
bool reference_matches(const RgbImage& image, const std::string& name, std::string* message);
bool reference_matches(const std::string& png_path, const std::string& name, std::string* message);

// Clears the graphics screen and draws every button of the menu in list
// order; false when there is no such menu.
bool draw_whole_menu(int16_t id);
