// Menus on the emulated graphics screen against reviewed reference images:
// ZB_MENU's sample menus and one menu of every button style, snapshot by
// the driver, decoded here with libpng and compared pixel by pixel.
// ZB_UPDATE_REFERENCE=1 writes the snapshots as the new references (look at
// them before they are checked in).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/dravix/dravix.h"
#include "menu/menu.h"
#include "menu/menu_dravix.h"
#include "menu/menu_graphics.h"
#include "menu/menu_selector.h"
#include "menu/tests/menu_reference.h"
#include "menu/tests/menu_world.h"

using namespace menu_dravix;

namespace fs = std::filesystem;

namespace {

struct Snapshots : MenuWorld {
  void SetUp() override {
    MenuWorld::SetUp();
    dravix_emu_end_pointer_script();
    menu_init_screen();
  }

  static void draw_menu(int16_t id) { ASSERT_TRUE(draw_whole_menu(id)) << id; }

  void expect_reference(const std::string& name) {
    std::string shot = root + "/" + name + ".png";
    ASSERT_TRUE(dravix_emu_snapshot(shot));
    std::string message;
    EXPECT_TRUE(reference_matches(shot, name, &message)) << message;
  }

  // The sample suite's menu file, with the directory field on C:\ZB\.
  void load_sample() {
    fs::create_directories(root + "/ZB/2D");
    fs::create_directories(root + "/ZB/FONTS");
    for (const char* f : {"DRAWING.DRW", "NOTES.TXT", "PLAN.DXF", "ZB_MENU.HLP", "zb_menu.dat"})
      std::ofstream(root + "/ZB/" + f) << "x";
    fs::copy_file(fs::path(SAMPLE_DIR) / "zb_menu.dat", root + "/SAMPLE.DAT");
    fs::copy_file(fs::path(SAMPLE_DIR) / "ZB_MENU.HLP", root + "/ZB_MENU.HLP");
    ASSERT_TRUE(menu_load_file("C:\\SAMPLE.DAT"));
  }
};

TEST_F(Snapshots, SampleMainMenu) {
  load_sample();
  draw_menu(MENU_MAIN);
  expect_reference("zb_main");
}

TEST_F(Snapshots, SampleOptionsMenu) {
  load_sample();
  draw_menu(101);
  expect_reference("zb_options");
}

TEST_F(Snapshots, SampleFilesMenuWithAListingAndASelectedField) {
  load_sample();
  int index = menu_find_menu(103);
  ASSERT_GE(index, 0);
  const MenuRecord& m = menu_menus[index];
  for (int k = 0; k < m.count; ++k) {
    MenuButton& b = menu_buttons[menu_find_button(menu_refs[m.first + k])];
    if (b.action == ACT_DIR_FIELD) menu_dir_field = b.id;
    if (b.action == ACT_MASK_FIELD) menu_mask_field = b.id;
    if (b.action == ACT_NAME_FIELD) {
      menu_name_field = b.id;
      b.flags |= BTN_SELECTED;   // the caret and selection of an active field
      b.caret = 2;
      b.select_end = 4;
    }
  }
  ASSERT_NE(menu_dir_field, 0);
  menu_set_string(static_cast<int16_t>(menu_buttons[menu_find_button(menu_dir_field)].label), "C:\\ZB\\");
  menu_file_selector(SELECTOR_REFRESH, 0, menu_name_field, menu_dir_field, menu_mask_field);
  menu_file_selector(SELECTOR_PICK_ROW, 6, menu_name_field, menu_dir_field, menu_mask_field);
  menu_buttons[menu_find_button(64)].flags |= BTN_SELECTED;   // row 6 marked
  draw_menu(103);
  expect_reference("zb_files");
}

TEST_F(Snapshots, SampleHelpPage) {
  load_sample();
  menu_load_help(4, "C:\\ZB_MENU.HLP");
  draw_menu(MENU_HELP);
  expect_reference("zb_help");
}

// Every style, enabled and not, selected and not.
const char* const GALLERY =
    "B 1 602 700 800 0 0 79 24 15 1 15 8 2 0 2 0\n"
    "B 2 607 700 800 1 22 78 22 14 1 15 8 10 0 2 0\n"
    "B 3 603 701 810 2 17 17 19 0 3 15 8 11 0 2 0\n"
    "B 4 603 701 810 20 17 35 19 0 3 15 8 12 0 0 0\n"
    "B 5 603 700 807 38 17 53 19 0 3 15 8 13 0 7 0\n"
    "B 6 603 700 807 56 18 71 18 0 3 15 8 14 0 6 0\n"
    "B 7 617 700 807 2 14 25 14 15 1 15 8 15 0 7 0\n"
    "B 8 617 700 807 2 13 25 13 15 1 15 8 16 0 6 0\n"
    "B 9 617 700 807 2 12 25 12 15 1 15 8 17 0 4 0\n"
    "B 10 617 700 800 2 11 25 11 15 1 15 8 18 0 0 0\n"
    "B 11 617 700 816 2 10 25 10 15 1 15 8 19 0 0 0\n"
    "B 12 617 700 800 2 8 25 9 15 1 15 8 20 0 2 0\n"
    "B 13 608 702 818 30 14 50 14 15 0 15 8 21 0 7 0\n"
    "B 14 608 702 818 30 12 50 12 15 0 15 8 22 0 6 0\n"
    "B 15 610 710 800 55 2 57 14 15 1 15 8 3 0 2 0\n"
    "B 16 610 710 800 30 9 50 10 15 1 15 8 12 0 2 0\n"
    "B 17 620 701 814 60 10 64 10 15 1 15 8 0 0 2 0\n"
    "B 18 621 701 815 66 10 70 10 15 1 15 8 0 0 0 0\n"
    "B 19 622 701 800 60 8 64 8 15 1 15 8 0 0 2 0\n"
    "B 20 623 701 800 66 8 70 8 15 1 15 8 0 0 2 0\n"
    "B 21 602 700 800 60 2 65 6 14 1 15 8 1 0 2 0\n"
    "B 22 602 700 800 67 2 72 6 14 1 15 8 2 0 2 0\n"
    "B 23 602 700 800 74 2 78 6 14 1 15 8 3 0 2 0\n"
    "B 24 607 700 800 2 5 50 5 15 1 15 8 23 0 2 0\n"
    "B 25 607 700 800 2 3 50 3 11 1 15 8 24 0 2 0\n"
    "M 100 [ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 ]\n"
    "S 10 Every button style\n"
    "S 11 Push\nS 12 Disabled\nS 13 Selected\nS 14 One row\n"
    "S 15 Selected toggle\nS 16 Toggle\nS 17 Disabled toggle\nS 18 Disabled line\n"
    "S 19 |Bright line\nS 20 Two rows\nS 21 C:\\ZB\\DRAWING.DRW\nS 22 not selected\n"
    "S 23 !\"#$%&'()*+,-./0123456789:;<=>?@[\\]_`{|}~\n"
    "S 24 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz\n"
    "C 1 0 0 160\nC 3 0 160 160\nC 8 80 80 80\nC 11 80 255 255\nC 14 255 255 80\nC 15 255 255 255\n";

TEST_F(Snapshots, EveryButtonStyle) {
  load("GALLERY.DAT", GALLERY);
  menu_buttons[menu_find_button(13)].caret = 3;
  menu_buttons[menu_find_button(13)].select_end = 7;
  draw_menu(MENU_MAIN);
  expect_reference("gallery");
}

// Glyphs that are easily confused, drawn large on the base line (the
// dotted line under them) so their strokes can be seen one by one.
TEST_F(Snapshots, GlyphsThatMustDiffer) {
  load("GALLERY.DAT", GALLERY);   // its palette
  dravix_clear_screen(0);
  dravix_set_colour(15);
  const int advance = 48, height = 90;
  const char* const rows[] = {"ij.,:;", "OD0Q", "li!|1"};
  for (int k = 0; k < 3; ++k) {
    const int y = 340 - k * 150;   // the base line is one y-unit above the box's bottom
    dravix_set_line_pattern(0x5555);
    dravix_draw_line(0, y + height / 9, 639, y + height / 9);
    dravix_set_line_pattern(0xFFFF);
    menu_draw_stroke_text(rows[k], 16, y, 639, y + height, advance, height, 0x10);
  }
  expect_reference("glyphs");
}

}  // namespace
