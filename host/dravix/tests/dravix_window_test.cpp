// The window back end under Xvfb: xwd's picture of the window must be the
// framebuffer, and the mouse over the window must be the DRAVIX pointer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// An XWD file read with nothing but its published layout: a header of
// 25 big-endian 32-bit fields, the window name, the colour map, the pixels.
struct XwdImage {
  uint32_t width = 0, height = 0, bits_per_pixel = 0, bytes_per_line = 0, byte_order = 0;
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
  std::vector<uint8_t> pixels;

  bool load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    if (data.size() < 100) return false;
    auto field = [&](int i) {
      const uint8_t* p = &data[4 * i];
      return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    };
    uint32_t header_size = field(0), ncolours = field(19);
    width = field(4);
    height = field(5);
    byte_order = field(7);
    bits_per_pixel = field(11);
    bytes_per_line = field(12);
    red_mask = field(14);
    green_mask = field(15);
    blue_mask = field(16);
    size_t start = header_size + 12 * static_cast<size_t>(ncolours);
    if (field(1) != 7 || data.size() < start + static_cast<size_t>(bytes_per_line) * height)
      return false;
    pixels.assign(data.begin() + static_cast<long>(start), data.end());
    return bits_per_pixel == 32 || bits_per_pixel == 24;
  }

  static uint8_t channel(uint32_t value, uint32_t mask) {
    if (mask == 0) return 0;
    while ((mask & 1) == 0) {
      mask >>= 1;
      value >>= 1;
    }
    return static_cast<uint8_t>((value & mask) * 255 / mask);
  }

  uint32_t rgb(uint32_t x, uint32_t y) const {
    const uint8_t* p = &pixels[y * bytes_per_line + x * bits_per_pixel / 8];
    int n = static_cast<int>(bits_per_pixel / 8);
    uint32_t value = 0;
    for (int i = 0; i < n; ++i)
      value |= static_cast<uint32_t>(p[byte_order == 0 ? i : n - 1 - i]) << (8 * i);
    return static_cast<uint32_t>(channel(value, red_mask)) << 16 |
           channel(value, green_mask) << 8 | channel(value, blue_mask);
  }
};

bool have(const char* program) {
  std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST(DravixWindow, XvfbScreenshotShowsTheFramebufferAndTheMouseIsThePointer) {
  if (!have("xvfb-run") || !have("xwd")) GTEST_SKIP() << "xvfb-run or xwd missing";
  std::string dir = ::testing::TempDir() + "dravix_window_" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string shot = dir + "/window.xwd", pointer = dir + "/pointer.txt", child = dir + "/child.txt";
  // X libraries keep memory to the end: no leak report from the probe.
  std::string command = "cd '" + dir + "' && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 xvfb-run -a -s "
                        "'-screen 0 800x600x24' '" DRAVIX_WINDOW_PROBE "' '" +
                        shot + "' '" + pointer + "' '" + child + "' > '" + dir + "/probe.out' 2>&1";
  int status = std::system(command.c_str());
  std::ifstream log(dir + "/probe.out");
  std::string output((std::istreambuf_iterator<char>(log)), {});
  ASSERT_EQ(status, 0) << output;

  XwdImage image;
  ASSERT_TRUE(image.load(shot));
  ASSERT_EQ(image.width, 640u);
  ASSERT_EQ(image.height, 480u);
  // Window rows run downward, driver rows upward.
  struct { uint32_t x, y, rgb; } probes[] = {
      {5, 5, 0x0000FF},     {315, 235, 0x0000FF},   // top left: colour 3
      {325, 5, 0xFFFF00},   {634, 235, 0xFFFF00},   // top right: colour 4
      {5, 245, 0xFF0000},   {315, 474, 0xFF0000},   // bottom left: colour 1
      {325, 245, 0x00FF00}, {634, 474, 0x00FF00},   // bottom right: colour 2
      {400, 379, 0xFFFFFF}, {401, 379, 0x00FF00}, {400, 378, 0x00FF00},
  };
  for (const auto& p : probes)
    EXPECT_EQ(image.rgb(p.x, p.y), p.rgb) << p.x << "," << p.y;

  std::ifstream in(pointer);
  unsigned x = 0, y = 0, buttons = 1;
  ASSERT_TRUE(in >> x >> y >> buttons);
  EXPECT_EQ(x, 100u);
  EXPECT_EQ(y, 479u - 50);
  EXPECT_EQ(buttons, 0u);
  std::vector<std::string> keys;
  for (std::string key; in >> key;) keys.push_back(key);
  // Alt+X and Alt+1 come with Alt in the shift flags, as the terminal's do;
  // a quick Alt+click is read once as pressed, then released.
  EXPECT_EQ(keys, (std::vector<std::string>{"1E41", "3B00", "2D00+alt", "7800+alt", "3062", "click", "1", "0", "alt"}));
  EXPECT_TRUE(std::filesystem::exists(dir + "/screen-0001.png"));   // Print Screen
  // Hidden while a child has the screen, back after it; a child whose
  // output is redirected leaves it as it is.
  std::ifstream child_in(child);
  std::string child_line;
  std::getline(child_in, child_line);
  EXPECT_EQ(child_line, "hidden shown visible");
  std::filesystem::remove_all(dir);
}

}  // namespace
