// The menu library's display binding and DPXCONV's in one program: both
// link, and each reaches the driver through its own block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "painting/dpxconv/dpxconv_dravix.h"
#include "host/dravix/dravix.h"
#include "menu/menu_dravix.h"

namespace {

TEST(TwoBindings, MenuAndDpxconvBindingsDrawOnOneDriver) {
  unsetenv("ZB_DRAVIX");
  DravixEmuSettings settings;
  settings.pointer = false;
  settings.log_path = "-";
  std::string error;
  ASSERT_TRUE(dravix_emu_load(settings, &error)) << error;

  ASSERT_TRUE(menu_dravix::dravix_open(0));
  menu_dravix::dravix_query(0);
  EXPECT_EQ(menu_dravix::dravix_screen_width, 640);
  EXPECT_EQ(menu_dravix::dravix_screen_height, 480);
  menu_dravix::dravix_set_colour(5);
  menu_dravix::dravix_fill_rect(0, 0, 9, 9);
  EXPECT_EQ(dravix_emu_pixel(3, 3), 5);

  // The driver keeps the block of the last open: DPXCONV's from here on.
  ASSERT_TRUE(dpxconv_dravix::dravix_open(0));
  dpxconv_dravix::DravixDisplayFacts facts;
  dpxconv_dravix::dravix_query(facts);
  EXPECT_EQ(facts.page_width, 640);
  EXPECT_EQ(facts.page_height, 480);
  EXPECT_EQ(facts.colours, 256);
  dpxconv_dravix::dravix_set_colour(7);
  dpxconv_dravix::dravix_draw_point(20, 20);
  EXPECT_EQ(dravix_emu_pixel(20, 20), 7);
  EXPECT_EQ(dravix_emu_pixel(3, 3), 5);
  dpxconv_dravix::dravix_close();
  dravix_emu_unload();
}

}  // namespace
