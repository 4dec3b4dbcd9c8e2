// The settings that load the driver.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "host/dravix/dravix.h"

namespace {

std::map<std::string, std::string> environment;

const char* lookup(const char* name) {
  auto it = environment.find(name);
  return it == environment.end() ? nullptr : it->second.c_str();
}

bool read(std::map<std::string, std::string> values, DravixEmuSettings* s, std::string* error) {
  environment = std::move(values);
  return dravix_emu_read_settings(s, error, lookup);
}

TEST(DravixSettings, AbsentByDefault) {
  DravixEmuSettings s;
  std::string error;
  EXPECT_FALSE(read({}, &s, &error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(read({{"ZB_DRAVIX", ""}}, &s, &error));
  EXPECT_FALSE(read({{"ZB_DRAVIX", "off"}, {"ZB_DRAVIX_SCREEN", "junk"}}, &s, &error));
  EXPECT_EQ(error, "");
}

TEST(DravixSettings, ModesAndTheirCombinations) {
  DravixEmuSettings s;
  std::string error;
  ASSERT_TRUE(read({{"ZB_DRAVIX", "window"}}, &s, &error));
  EXPECT_TRUE(s.window && s.display && s.pointer);
  EXPECT_EQ(s.vector, 0x7A);
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  EXPECT_EQ(s.bits_per_pixel, 8);
  EXPECT_FALSE(s.packed);

  ASSERT_TRUE(read({{"ZB_DRAVIX", "png:/tmp/shots,log:/tmp/c.log"}}, &s, &error));
  EXPECT_FALSE(s.window);
  EXPECT_TRUE(s.display);
  EXPECT_EQ(s.png_dir, "/tmp/shots");
  EXPECT_EQ(s.log_path, "/tmp/c.log");

  ASSERT_TRUE(read({{"ZB_DRAVIX", "pointer"}}, &s, &error));
  EXPECT_FALSE(s.display);
  EXPECT_TRUE(s.pointer);

  ASSERT_TRUE(read({{"ZB_DRAVIX", "log:calls.txt"}}, &s, &error));
  EXPECT_TRUE(s.display && s.pointer);

  ASSERT_TRUE(read({{"ZB_DRAVIX", "headless,nopointer"}}, &s, &error));
  EXPECT_TRUE(s.display);
  EXPECT_FALSE(s.pointer);
}

TEST(DravixSettings, VectorScreenScaleAndUnit) {
  DravixEmuSettings s;
  std::string error;
  ASSERT_TRUE(read({{"ZB_DRAVIX", "headless"},
                    {"ZB_DRAVIX_VECTOR", "7B"},
                    {"ZB_DRAVIX_SCREEN", "800x600x4,packed"},
                    {"ZB_DRAVIX_SCALE", "2"},
                    {"ZB_DRAVIX_POINTER_UNIT", "250"}},
                   &s, &error))
      << error;
  EXPECT_EQ(s.vector, 0x7B);
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.height, 600);
  EXPECT_EQ(s.bits_per_pixel, 4);
  EXPECT_TRUE(s.packed);
  EXPECT_EQ(s.window_scale, 2);
  EXPECT_EQ(s.pointer_unit, 250);

  ASSERT_TRUE(read({{"ZB_DRAVIX", "headless"}, {"ZB_DRAVIX_VECTOR", "0x7f"},
                    {"ZB_DRAVIX_SCREEN", "320x200"}},
                   &s, &error));
  EXPECT_EQ(s.vector, 0x7F);
  EXPECT_EQ(s.bits_per_pixel, 8);
}

TEST(DravixSettings, BadValuesAreNamedAndLoadNothing) {
  const std::pair<const char*, const char*> bad[] = {
      {"ZB_DRAVIX", "windwo"},
      {"ZB_DRAVIX", "png:"},
      {"ZB_DRAVIX", "headless,,"},
      {"ZB_DRAVIX_VECTOR", "7G"},
      {"ZB_DRAVIX_VECTOR", "17A"},
      {"ZB_DRAVIX_VECTOR", "0"},
      {"ZB_DRAVIX_SCREEN", "640x480x3"},
      {"ZB_DRAVIX_SCREEN", "640"},
      {"ZB_DRAVIX_SCREEN", "8x8"},
      {"ZB_DRAVIX_SCREEN", "640x480x8x1"},
      {"ZB_DRAVIX_SCREEN", "640x480,chunky"},
      {"ZB_DRAVIX_SCREEN", "99999x480"},
      {"ZB_DRAVIX_SCALE", "5"},
      {"ZB_DRAVIX_POINTER_UNIT", "-1"},
  };
  for (const auto& [name, value] : bad) {
    std::map<std::string, std::string> values{{"ZB_DRAVIX", "headless"}};
    values[name] = value;
    DravixEmuSettings s;
    std::string error;
    EXPECT_FALSE(read(values, &s, &error)) << name << "=" << value;
    EXPECT_FALSE(error.empty()) << name << "=" << value;
  }
}

}  // namespace
