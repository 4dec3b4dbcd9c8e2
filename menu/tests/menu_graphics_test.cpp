// The menu library on the emulated DRAVIX driver: the binding's calls as
// the driver logs them, and the pixels of its frame buffer.
#include <gtest/gtest.h>

#include <string>

#include "host/console/console.h"
#include "host/dravix/dravix.h"
#include "menu/menu.h"
#include "menu/menu_dravix.h"
#include "menu/menu_graphics.h"
#include "menu/tests/menu_world.h"

using namespace menu_dravix;

namespace {

// The driver is loaded once for the whole program, as a batch file would.
struct DriverLoaded : ::testing::Environment {
  void SetUp() override {
    DravixEmuSettings settings;
    settings.log_path = "-";
    std::string error;
    ASSERT_TRUE(dravix_emu_load(settings, &error)) << error;
  }
};
const auto* const driver = ::testing::AddGlobalTestEnvironment(new DriverLoaded);

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Graphics : MenuWorld {
  void SetUp() override {
    MenuWorld::SetUp();
    dravix_emu_end_pointer_script();
    dravix_emu_set_pointer(0, 0, 0);
    menu_init_screen();
    load("G.DAT",
         "B 1 (K G) 603 700 802 10 10 20 12 15 1 9 8 101 101 2 0\n"
         "B 2 (K T) 617 700 807 30 10 40 10 14 4 9 8 102 0 6 0\n"
         "M 100 [1 2]\nM 101 [1]\n"
         "S 101 Go\nS 102 Toggle\n"
         "C 1 0 0 170\nC 4 170 0 0\nC 8 85 85 85\nC 9 200 200 200\n");
    dravix_emu_clear_log();
  }
  // Pixels of one colour in a cell rectangle.
  static int pixels(int colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1 * menu_cell_height; y < (y2 + 1) * menu_cell_height; ++y)
      for (int x = x1 * menu_cell_width; x < (x2 + 1) * menu_cell_width; ++x)
        n += dravix_emu_pixel(x, y) == colour;
    return n;
  }
};

TEST_F(Graphics, OpensQueriesAndSendsThePalette) {
  EXPECT_TRUE(dravix_display_present);
  EXPECT_TRUE(dravix_pointer_present);
  EXPECT_EQ(menu_cell_width, dravix_emu_width() / 80);
  EXPECT_EQ(menu_cell_height, dravix_emu_height() / 25);
  uint8_t rgb[3];
  dravix_emu_palette_entry(4, rgb);
  EXPECT_EQ(rgb[0], 170);
  EXPECT_EQ(rgb[2], 0);
  dravix_emu_palette_entry(9, rgb);
  EXPECT_EQ(rgb[1], 200);
}

TEST_F(Graphics, LinesAreClippedToTheDrawableArea) {
  int w = dravix_emu_width(), h = dravix_emu_height();
  dravix_draw_line(-10, 5, w + 60, 5);
  dravix_draw_line(-5, -5, -1, h + 5);   // wholly outside on the left: nothing
  dravix_draw_line(w / 2, -100, w / 2, h + 100);
  const std::string& log = dravix_emu_log();
  EXPECT_EQ(count(log, "DRAW_LINE"), 2) << log;
  EXPECT_NE(log.find("p0=0 p1=5 p2=" + std::to_string(w - 1) + " p3=5"), std::string::npos) << log;
  EXPECT_NE(log.find("p0=" + std::to_string(w / 2) + " p1=0 p2=" + std::to_string(w / 2) + " p3=" +
                     std::to_string(h - 1)),
            std::string::npos)
      << log;
}

TEST_F(Graphics, ButtonsFillTheirBoxAndDrawTheirLabels) {
  menu_draw_button(0, 0, menu_buttons[0]);
  // the box in its back colour, the bevel in light and shadow, the label in the text colour
  EXPECT_GT(pixels(1, 10, 10, 20, 12), 0);
  EXPECT_EQ(dravix_emu_pixel(10 * menu_cell_width + 5, 10 * menu_cell_height), 8);
  EXPECT_EQ(dravix_emu_pixel(10 * menu_cell_width + 5, 13 * menu_cell_height - 1), 9);
  EXPECT_GT(pixels(15, 14, 11, 16, 11), 10);
  EXPECT_EQ(pixels(15, 10, 10, 12, 10), 0);
  // a toggle line button: its marker cell in the dim text colour, the label after it
  menu_draw_button(0, 0, menu_buttons[1]);
  EXPECT_GT(pixels(6, 30, 10, 30, 10), 0);
  EXPECT_GT(pixels(14, 31, 10, 40, 10), 0);
}

TEST_F(Graphics, StrokeTextShowsTheTailOfAWideLabel) {
  dravix_emu_clear_log();
  menu_draw_stroke_text("ABCDEFGH", 0, 0, 3 * 8 - 1, 18, 8, 19, 0);
  std::string wide = dravix_emu_log();
  dravix_emu_clear_log();
  menu_draw_stroke_text("FGH", 0, 0, 3 * 8 - 1, 18, 8, 19, 0);
  EXPECT_EQ(wide, dravix_emu_log());
  dravix_emu_clear_log();
  EXPECT_EQ(menu_draw_stroke_text("|FGH", 0, 0, 100, 18, 8, 19, 0), 4);
  std::string barred = dravix_emu_log();
  EXPECT_EQ(count(barred, "DRAW_LINE"), count(wide, "DRAW_LINE"));   // the bar is not drawn
  dravix_emu_clear_log();
  menu_draw_stroke_text("\x7F", 0, 0, 100, 18, 8, 19, 0);             // the substitute box
  EXPECT_EQ(count(dravix_emu_log(), "DRAW_LINE"), 4);
}

struct LookCase {
  const char* name;
  int16_t style;
  int y2;
  uint8_t flags;
  int16_t label;          // string 101 "Go", 103 "|Bar"
  bool bevel, dotted, xor_box;
};

// Shadow colour 13 is drawn only by a bevel or by the caret's XOR box.
const LookCase LOOK_CASES[] = {
    {"push, one row", BTN_STYLE_PUSH, 10, BTN_ENABLED, 101, false, false, false},
    {"push, two rows", BTN_STYLE_PUSH, 11, BTN_ENABLED, 101, true, false, false},
    {"push, disabled", BTN_STYLE_PUSH, 10, 0, 101, false, true, false},
    {"line, disabled", BTN_STYLE_LINE, 10, 0, 101, false, true, false},
    {"line, disabled toggle", BTN_STYLE_LINE, 10, BTN_TOGGLE, 101, true, false, false},
    {"line, disabled bar", BTN_STYLE_LINE, 10, 0, 103, false, false, false},
    {"edit, not selected", BTN_STYLE_EDIT, 10, BTN_ENABLED, 101, false, false, false},
    {"edit, selected", BTN_STYLE_EDIT, 10, BTN_ENABLED | BTN_SELECTED, 101, true, false, true},
    {"arrow, disabled", BTN_STYLE_UP, 10, 0, 0, true, true, false},
};

TEST_F(Graphics, BevelsDimmingAndCaretByStyleAndFlags) {
  load("L.DAT", "S 101 Go\nS 103 |Bar\n");
  for (const LookCase& c : LOOK_CASES) {
    MenuButton b{};
    b.style = c.style;
    b.x1 = 10, b.y1 = 10, b.x2 = 20, b.y2 = static_cast<int16_t>(c.y2);
    b.text_colour = 15, b.back_colour = 1, b.light_colour = 9, b.shadow_colour = 13;
    b.label = c.label;
    b.flags = c.flags;
    dravix_emu_clear_log();
    menu_draw_button(0, 0, b);
    const std::string& log = dravix_emu_log();
    EXPECT_EQ(log.find("SET_COLOUR p0=13") != std::string::npos, c.bevel) << c.name << "\n" << log;
    EXPECT_EQ(log.find("SET_LINE_PATTERN p0=21845") != std::string::npos, c.dotted) << c.name;
    EXPECT_EQ(log.find("SET_DRAW_MODE p0=1\n") != std::string::npos, c.xor_box) << c.name;
    // always left in normal mode with solid lines
    auto last = [&](const std::string& op) {
      size_t at = log.rfind(op);
      return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    };
    EXPECT_EQ(last("SET_DRAW_MODE"), "SET_DRAW_MODE p0=4") << c.name;
    EXPECT_EQ(last("SET_LINE_PATTERN"), "SET_LINE_PATTERN p0=65535") << c.name;
  }
}

TEST_F(Graphics, CaretBoxOfAFullFieldStaysInsideIt) {
  load("E.DAT", "S 101 abcd\n");
  MenuButton b{};
  b.style = BTN_STYLE_EDIT;
  b.x1 = 10, b.y1 = 10, b.x2 = 14, b.y2 = 10;
  b.text_colour = 15, b.back_colour = 1, b.light_colour = 9, b.shadow_colour = 13;
  b.label = 101;
  b.flags = BTN_ENABLED | BTN_SELECTED;
  b.caret = 4;
  b.select_end = 4;   // the caret behind a text as long as the field
  dravix_clear_screen(0);
  menu_draw_button(0, 0, b);
  int right = 15 * menu_cell_width - 1, y = 10 * menu_cell_height + menu_cell_height / 2;
  for (int x = right + 1; x <= right + 4; ++x) EXPECT_EQ(dravix_emu_pixel(x, y), 0) << x;
  EXPECT_EQ(dravix_emu_pixel(right - 1, y), 1 ^ 13);   // the box reaches the field's inside
}

int click_x, click_y;

TEST_F(Graphics, PointerClicksAndTheCursorCellIsErased) {
  click_x = 12 * menu_cell_width + menu_cell_width / 2;
  click_y = 11 * menu_cell_height + menu_cell_height / 2;
  // the button goes down when the key arrives, after the menu is drawn
  bios_set_key_hook([](uint16_t) { dravix_emu_set_pointer(click_x, click_y, 1); });
  console_script_pause(100);
  test_key('x');
  EXPECT_EQ(menu_run(100), 101);
  bios_set_key_hook(nullptr);
  dravix_emu_set_pointer(click_x, click_y, 0);
  EXPECT_EQ(menu_cursor_x, 12);
  EXPECT_EQ(menu_cursor_y, 11);
  int left = dravix_emu_pixel(click_x, click_y);
  menu_draw_button(0, 0, menu_buttons[0]);
  EXPECT_EQ(dravix_emu_pixel(click_x, click_y), left);   // no cursor cell left on the button
}

TEST_F(Graphics, ArrowsMoveAnXorCursorCellWithoutAPointer) {
  dravix_open_pointer(1);                         // an empty slot: no pointer
  ASSERT_FALSE(dravix_pointer_present);
  test_key(KEY_RIGHT);
  test_key(KEY_UP);
  test_key('q');
  EXPECT_EQ(menu_wait_input(0), 2);
  EXPECT_EQ(menu_cursor_x, 1);
  EXPECT_EQ(menu_cursor_y, 1);
  EXPECT_EQ(pixels(menu_cursor_colour, 1, 1, 1, 1), 0);   // erased on return
  dravix_open_pointer(0);
}

}  // namespace
