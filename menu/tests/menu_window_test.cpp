// The window back end under Xvfb: the window that xwd takes while the
// library shows ZB_MENU's sample main menu is the reviewed reference image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "menu/tests/menu_reference.h"

namespace fs = std::filesystem;

namespace {

// Reads four bytes, most significant first. The casts keep a top byte of 0x80 or more from being
// shifted into the sign of an int. The caller must make sure that at + 3 is inside the data.
uint32_t big_endian(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint32_t>(d[at]) << 24 | static_cast<uint32_t>(d[at + 1]) << 16 |
         static_cast<uint32_t>(d[at + 2]) << 8 | d[at + 3];
}

// A true-colour XWD dump (X11 window dump, format version 7) as RGB.
bool read_xwd(const std::string& path, RgbImage* image, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), {});
  // The highest header field read below ends at byte 80, so 100 bytes cover them all.
  if (d.size() < 100 || big_endian(d, 4) != 7) return *why = "not an XWD file", false;
  uint32_t header = big_endian(d, 0), width = big_endian(d, 16), height = big_endian(d, 20);
  uint32_t order = big_endian(d, 28), bits = big_endian(d, 44), line = big_endian(d, 48);
  uint32_t masks[3] = {big_endian(d, 56), big_endian(d, 60), big_endian(d, 64)};
  // The pixels follow the header and a colour table of 12 bytes an entry: a 100-byte header with
  // 256 entries would put them at 100 + 3072 = 3172.
  size_t pixels = header + 12 * static_cast<size_t>(big_endian(d, 76));
  if (bits != 32 && bits != 24) return *why = "depth " + std::to_string(bits), false;
  if (d.size() < pixels + static_cast<size_t>(line) * height) return *why = "short file", false;
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->rgb.clear();
  size_t bytes = bits / 8;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = &d[pixels + y * line + x * bytes];
      uint32_t v = 0;
      // Order 0 means the least significant byte comes first: bytes 11 22 33 give 0x332211, and
      // 0x112233 otherwise.
      for (size_t i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[order == 0 ? i : bytes - 1 - i]) << (8 * i);
      for (uint32_t mask : masks) {
        // Moves each channel down to bit 0 and scales it to 0..255. Mask 0xF800 has shift 11 and
        // top 31, so a value of 16 becomes 131. An empty mask yields 0, which keeps three bytes to
        // a pixel.
        int shift = 0;
        while (mask != 0 && !((mask >> shift) & 1)) ++shift;
        uint32_t top = mask >> shift;
        image->rgb.push_back(top == 0 ? 0 : static_cast<uint8_t>(((v & mask) >> shift) * 255 / top));
      }
    }
  }
  return true;
}

bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The probe's output goes to a log that is printed if the command fails. The dump is compared with
// the same "zb_main" reference as the snapshot test. A failed ASSERT returns before the final
// clean-up and leaves the directory for inspection.
TEST(MenuWindow, XvfbScreenshotOfTheSampleMainMenuIsTheReference) {
  if (!have("xvfb-run") || !have("xwd")) GTEST_SKIP() << "xvfb-run or xwd missing";
  std::string dir = ::testing::TempDir() + "menu_window_" + std::to_string(getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(SAMPLE_DIR) / "zb_menu.dat", dir + "/zb_menu.dat");
  std::string shot = dir + "/window.xwd";
  // X libraries keep memory to the end: no leak report from the probe.
  std::string command = "cd '" + dir + "' && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 xvfb-run -a -s "
                        "'-screen 0 800x600x24' '" MENU_WINDOW_PROBE "' '" + shot + "' '" + dir +
                        "' > '" + dir + "/probe.out' 2>&1";
  int status = std::system(command.c_str());
  std::ifstream log(dir + "/probe.out");
  std::string output((std::istreambuf_iterator<char>(log)), {});
  ASSERT_EQ(status, 0) << output;
  RgbImage image;
  std::string why;
  ASSERT_TRUE(read_xwd(shot, &image, &why)) << why;
  EXPECT_TRUE(reference_matches(image, "zb_main", &why)) << why;
  fs::remove_all(dir);
}

}  // namespace
