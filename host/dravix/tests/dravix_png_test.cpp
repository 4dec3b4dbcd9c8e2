// PNG snapshots, decoded back with libpng and compared with the screen.
#include <gtest/gtest.h>
#include <unistd.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/console/console.h"
#include "host/dravix/tests/dravix_caller.h"

namespace {

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;   // top row first
};

// Expanded to 8-bit RGB whatever the file's form, so the check does not
// depend on how the snapshot was stored.
bool decode(const std::string& path, Decoded* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

void expect_matches_screen(const Decoded& d) {
  ASSERT_EQ(d.width, dravix_emu_width());
  ASSERT_EQ(d.height, dravix_emu_height());
  int mismatches = 0;
  for (int row = 0; row < d.height; ++row) {
    for (int x = 0; x < d.width; ++x) {
      uint8_t expected[3];
      dravix_emu_palette_entry(dravix_emu_pixel(x, d.height - 1 - row), expected);
      const uint8_t* got = &d.rgb[(static_cast<size_t>(row) * d.width + x) * 3];
      mismatches += got[0] != expected[0] || got[1] != expected[1] || got[2] != expected[2];
    }
  }
  EXPECT_EQ(mismatches, 0);
}

class DravixPngTest : public DravixTest {
 protected:
  std::string dir;
  void SetUp() override {
    // Tests run side by side under CTest: each has its own directory.
    // A parameterised test's name holds a '/': one directory, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir = ::testing::TempDir() + "dravix_png_" + std::to_string(getpid()) + "_" + name;
    std::filesystem::remove_all(dir);
  }
  void TearDown() override {
    DravixTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  void draw_picture() {
    caller.call(T_PALETTE, {1, 2, 0xFF00, 0x8000, 0x0000, 0x1000, 0x2000, 0xF000});
    caller.call(T_CLEAR, {0});
    caller.call(T_COLOUR, {1});
    caller.call(T_FILL_RECT, {0, 0, 99, 49});   // bottom left
    caller.call(T_COLOUR, {2});
    caller.call(T_LINE, {0, 479, 639, 479});    // the top row
    caller.call(T_COLOUR, {14});
    caller.call(T_POINT, {320, 240});
  }
};

TEST_F(DravixPngTest, SnapshotOnRequestShowsTheFramebufferTopRowFirst) {
  DravixEmuSettings s;
  s.width = 320;
  s.height = 480;
  load(s);
  ASSERT_TRUE(caller.attach_display());
  draw_picture();
  std::filesystem::create_directories(dir);
  std::string path = dir + "/shot.png";
  ASSERT_TRUE(dravix_emu_snapshot(path));
  Decoded d;
  ASSERT_TRUE(decode(path, &d));
  expect_matches_screen(d);
  // Spot checks against the palette that was sent, not the driver's.
  const uint8_t* top_left = &d.rgb[0];
  EXPECT_EQ(top_left[0], 0x10);
  EXPECT_EQ(top_left[1], 0x20);
  EXPECT_EQ(top_left[2], 0xF0);
  const uint8_t* bottom_left = &d.rgb[(static_cast<size_t>(479) * 320) * 3];
  EXPECT_EQ(bottom_left[0], 0xFF);
  EXPECT_EQ(bottom_left[1], 0x80);
  EXPECT_EQ(bottom_left[2], 0x00);
}

TEST_F(DravixPngTest, SnapshotsAtWaitsOnlyWhenThePictureChanged) {
  // A file of an earlier run: the sequence goes on after it.
  std::filesystem::create_directories(dir);
  std::fclose(std::fopen((dir + "/screen-0007.png").c_str(), "wb"));
  DravixEmuSettings s;
  s.png_dir = dir;
  s.bits_per_pixel = 4;
  load(s);
  ASSERT_TRUE(caller.attach_display());
  ASSERT_TRUE(caller.attach_pointer());
  dravix_emu_wait_hook();
  EXPECT_FALSE(std::filesystem::exists(dir + "/screen-0008.png"));   // nothing drawn yet
  draw_picture();
  caller.call_pointer(2);   // a pointer read is a wait for input
  ASSERT_TRUE(std::filesystem::exists(dir + "/screen-0008.png"));
  Decoded d;
  ASSERT_TRUE(decode(dir + "/screen-0008.png", &d));
  expect_matches_screen(d);
  caller.call_pointer(2);
  dravix_emu_wait_hook();
  EXPECT_FALSE(std::filesystem::exists(dir + "/screen-0009.png"));
  caller.call(T_COLOUR, {3});
  caller.call(T_POINT, {1, 1});
  dravix_emu_unload();   // the last picture is kept at the end
  EXPECT_TRUE(std::filesystem::exists(dir + "/screen-0009.png"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/screen-0010.png"));
}

// Whatever the program waits in, the console's pump takes the picture: no
// call of dravix_emu_wait_hook is needed.
struct WaitCase {
  const char* name;
  void (*wait)();
};

class DravixPngWaitTest : public DravixPngTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(DravixPngWaitTest, EveryWaitOfTheConsoleTakesAChangedPicture) {
  DravixEmuSettings s;
  s.png_dir = dir;
  load(s);
  ASSERT_TRUE(caller.attach_display());
  bios_flush_keys();   // a waiting key would end a peek before its pump
  draw_picture();
  GetParam().wait();
  ASSERT_TRUE(std::filesystem::exists(dir + "/screen-0001.png"));
  Decoded d;
  ASSERT_TRUE(decode(dir + "/screen-0001.png", &d));
  expect_matches_screen(d);
  GetParam().wait();
  EXPECT_FALSE(std::filesystem::exists(dir + "/screen-0002.png"));   // nothing changed
  caller.call(T_POINT, {7, 7});
  dravix_emu_wait_hook();   // still there for programs that call it
  EXPECT_TRUE(std::filesystem::exists(dir + "/screen-0002.png"));
  dravix_emu_unload();
  caller.call(T_POINT, {8, 8});
  GetParam().wait();   // the hook went with the driver
  EXPECT_FALSE(std::filesystem::exists(dir + "/screen-0003.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Waits, DravixPngWaitTest,
    ::testing::Values(WaitCase{"pump", [] { console_pump(0); }},
                      WaitCase{"timed", [] { console_wait(2); }},
                      WaitCase{"peek", [] { bios_peek_key(nullptr); }},
                      WaitCase{"mouse", [] { mouse_get_state(); }}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST_F(DravixPngTest, SnapshotsOfAProgramRunMeanwhileAreNotOverwritten) {
  DravixEmuSettings s;
  s.png_dir = dir;
  load(s);
  ASSERT_TRUE(caller.attach_display());
  draw_picture();
  console_pump(0);
  ASSERT_TRUE(std::filesystem::exists(dir + "/screen-0001.png"));
  // A child with its own driver goes on with the sequence.
  for (const char* name : {"/screen-0002.png", "/screen-0003.png"}) {
    std::FILE* f = std::fopen((dir + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("child", f);
    std::fclose(f);
  }
  caller.call(T_POINT, {3, 3});
  console_pump(0);
  EXPECT_EQ(std::filesystem::file_size(dir + "/screen-0002.png"), 5u);
  EXPECT_EQ(std::filesystem::file_size(dir + "/screen-0003.png"), 5u);
  Decoded d;
  ASSERT_TRUE(decode(dir + "/screen-0004.png", &d));
  expect_matches_screen(d);
}

TEST_F(DravixPngTest, SnapshotIntoAMissingDirectoryFails) {
  load();
  EXPECT_FALSE(dravix_emu_snapshot(dir + "/no/such/dir/x.png"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/no/such/dir/x.png"));
}

}  // namespace
