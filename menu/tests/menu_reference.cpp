/*
 * Turns a picture into a pass or fail verdict for the tests. A PNG given by path is first decoded
 * to packed RGB, then takes the same comparison as a picture already in memory. That comparison
 * either overwrites the stored reference or loads it, checks the size and then every pixel, and
 * explains a failure through the message string. Drawing a menu is separate and leaves its result
 * on the emulated screen.
 */
#include "menu/tests/menu_reference.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "menu/menu.h"
#include "menu/menu_dravix.h"

using namespace menu_dravix;

namespace {

std::string reference_path(const std::string& name) {
  return std::string(REFERENCE_DIR) + "/" + name + ".png";
}

// Only the exact value "1" switches to writing; unset, empty or "0" still compares.
bool updating() {
  const char* v = std::getenv("ZB_UPDATE_REFERENCE");
  return v != nullptr && std::string(v) == "1";
}

}  // namespace

bool rgb_read_png(const std::string& path, RgbImage* image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  // Set between the two read calls: libpng converts the file's own format to this one, and
  // PNG_IMAGE_SIZE below depends on it.
  png.format = PNG_FORMAT_RGB;
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->rgb.assign(PNG_IMAGE_SIZE(png), 0);
  bool ok = png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

bool rgb_write_png(const std::string& path, const RgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr) != 0;
}

bool reference_matches(const RgbImage& image, const std::string& name, std::string* message) {
  std::string reference = reference_path(name);
  // In this mode nothing is compared, so a successful write counts as a match.
  if (updating()) {
    if (rgb_write_png(reference, image)) return true;
    *message = "could not write " + reference;
    return false;
  }
  RgbImage expected;
  if (!rgb_read_png(reference, &expected)) {
    *message = "no reference " + reference + " (ZB_UPDATE_REFERENCE=1 writes it)";
    return false;
  }
  // Must precede the pixel loop, which uses one index for both buffers.
  if (expected.width != image.width || expected.height != image.height) {
    *message = name + ": size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
               ", reference " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
    return false;
  }
  long differ = 0, first = -1;
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    if (image.rgb[i] == expected.rgb[i] && image.rgb[i + 1] == expected.rgb[i + 1] &&
        image.rgb[i + 2] == expected.rgb[i + 2])
      continue;
    // Byte offset to pixel number: at width 640, i = 1926 gives pixel 642, reported as x 2, y 1.
    if (first < 0) first = static_cast<long>(i / 3);
    ++differ;
  }
  if (differ == 0) return true;
  std::string kept = std::filesystem::temp_directory_path().string() + "/" + name + ".actual.png";
  rgb_write_png(kept, image);
  *message = name + ": " + std::to_string(differ) + " pixels differ, the first at x " +
             std::to_string(first % image.width) + " y " + std::to_string(first / image.width) +
             " from the top; the picture is in " + kept;
  return false;
}

bool reference_matches(const std::string& png_path, const std::string& name, std::string* message) {
  RgbImage image;
  if (!rgb_read_png(png_path, &image)) {
    *message = "cannot read " + png_path;
    return false;
  }
  return reference_matches(image, name, message);
}

bool draw_whole_menu(int16_t id) {
  // Cleared before the lookup, so an unknown id still leaves a blank screen.
  dravix_clear_screen(0);
  int index = menu_find_menu(id);
  if (index < 0) return false;
  const MenuRecord& m = menu_menus[index];
  for (int k = 0; k < m.count; ++k)
    menu_draw_button(0, 0, menu_buttons[menu_find_button(menu_refs[m.first + k])]);
  return true;
}
