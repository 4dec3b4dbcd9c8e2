// Button drawing in BIOS text mode, read back cell by cell from video memory.
#include <gtest/gtest.h>

#include <string>

#include "host/console/console.h"
#include "menu/menu.h"
#include "menu/menu_text.h"
#include "menu/tests/menu_world.h"

namespace {

// Draws single buttons on a text screen and checks the characters and attributes they leave there.
// SetUp starts the screen and loads three labels; the tests then build a button with button(),
// draw it and read it back through cell() and text(), which take the same bottom-up rows as the
// button. Buttons start as colour 7 on 1, so 0x17 is the plain attribute, 0x1F the bright one and
// 0x71 the reversed one.
struct Draw : MenuWorld {
  void SetUp() override {
    MenuWorld::SetUp();
    menu_init_screen();
    load("D.DAT", "S 1 Label^!!!!!!\nS 2 |Bar\nS 3 abcdef^!!!!\n");
  }
  static MenuButton button(int16_t style, int x1, int y1, int x2, int y2, int label, uint8_t flags) {
    // Zeroed first, so fields not set below, such as caret and select_end, start at 0.
    MenuButton b{};
    b.style = style;
    b.x1 = static_cast<int16_t>(x1);
    b.y1 = static_cast<int16_t>(y1);
    b.x2 = static_cast<int16_t>(x2);
    b.y2 = static_cast<int16_t>(y2);
    b.text_colour = 7;
    b.back_colour = 1;
    b.label = label;
    b.flags = flags;
    return b;
  }
  // A cell by menu coordinates (rows from the bottom).
  static VideoCell cell(int x, int y) { return video_read_cell(x, 24 - y); }
  static std::string text(int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(cell(x + i, y).character);
    return s;
  }
};

TEST_F(Draw, PushButtonsAreFramedOnlyWhenTallerThanOneRow) {
  menu_draw_button(0, 0, button(BTN_STYLE_PUSH, 10, 10, 20, 10, 1, BTN_ENABLED));
  // Five letters centred in 11 cells leave (11 - 5) / 2 = 3 blanks on each side.
  EXPECT_EQ(text(10, 10, 11), "   Label   ");
  menu_draw_button(0, 0, button(BTN_STYLE_PUSH, 10, 5, 20, 6, 1, BTN_ENABLED));
  EXPECT_EQ(cell(10, 6).character, 0xDA);   // top-left on the upper row
  EXPECT_EQ(cell(20, 5).character, 0xD9);   // bottom-right on the lower row
  menu_draw_button(0, 0, button(BTN_STYLE_PUSH, 30, 2, 40, 4, 1, BTN_ENABLED | BTN_TOGGLE));
  // Marker, blank and label take 7 of the 11 cells, so they start at 30 + (11 - 7) / 2 = 32.
  EXPECT_EQ(text(32, 3, 7), "\xB0 Label");  // an unselected toggle: marker 1
  menu_draw_button(0, 0, button(BTN_STYLE_PUSH, 30, 2, 40, 4, 1, BTN_ENABLED | BTN_TOGGLE | BTN_SELECTED));
  EXPECT_EQ(text(32, 3, 7), "\xDB Label");
  EXPECT_EQ(cell(34, 3).attribute, 0x1F);   // bright
}

TEST_F(Draw, DisabledLabelsByProgram) {
  menu_draw_button(0, 0, button(BTN_STYLE_LINE, 2, 2, 20, 2, 1, BTN_TOGGLE));
  EXPECT_EQ(text(2, 2, 5), "Label");
  // 1 + 1 * 16 = 0x11.
  EXPECT_EQ(cell(2, 2).attribute, 0x11);    // ZB_MENU: colour 1 on the background
  menu_configure(MENU_CONFIG_DXFXLAT);
  menu_draw_button(0, 0, button(BTN_STYLE_LINE, 2, 2, 20, 2, 1, BTN_TOGGLE));
  EXPECT_EQ(text(2, 2, 7), "\x0A Label");   // DXFXLAT: its own marker, colours kept
  // The label starts at column 4, after the marker and its blank.
  EXPECT_EQ(cell(4, 2).attribute, 0x17);
}

TEST_F(Draw, LineLabelsWithABarAreBrightWithoutIt) {
  menu_draw_button(0, 0, button(BTN_STYLE_LINE, 2, 2, 20, 2, 2, BTN_ENABLED | BTN_TOGGLE));
  EXPECT_EQ(text(2, 2, 4), "Bar ");
  // The brightness comes from the bar alone, as the button is not selected.
  EXPECT_EQ(cell(2, 2).attribute, 0x1F);
  menu_draw_button(0, 0, button(BTN_STYLE_LINE, 2, 3, 20, 3, 1, BTN_ENABLED));
  EXPECT_EQ(cell(2, 3).attribute, 0x17);    // dim: bits 0..2 of the text colour
}

TEST_F(Draw, EditFieldShowsItsSelectionOnlyWhenSelected) {
  MenuButton b = button(BTN_STYLE_EDIT, 5, 8, 15, 8, 3, BTN_ENABLED);
  b.caret = 2;
  b.select_end = 4;
  menu_draw_button(0, 0, b);
  EXPECT_EQ(text(5, 8, 7), "abcdef ");
  for (int x = 5; x < 12; ++x) EXPECT_EQ(cell(x, 8).attribute, 0x17) << x;
  b.flags |= BTN_SELECTED;
  menu_draw_button(0, 0, b);
  EXPECT_EQ(cell(6, 8).attribute, 0x17);
  // Both ends count: columns 5 + 2 = 7 to 5 + 4 = 9. 0xF1 is colour 1 on 15.
  for (int x = 7; x <= 9; ++x) EXPECT_EQ(cell(x, 8).attribute, 0xF1) << x;   // caret .. select_end
  EXPECT_EQ(cell(10, 8).attribute, 0x17);
  // The hardware cursor stands on the caret, 5 + 2.
  EXPECT_EQ(video_get_cursor(0).column, 7);
}

TEST_F(Draw, ScrollBarThumbByRowsOrColumns) {
  MenuButton tall = button(BTN_STYLE_SCROLL, 50, 2, 52, 12, 0, BTN_ENABLED);
  // A scroll bar's label holds the thumb position, not a string number: here row 2 + 3 + 1 = 6.
  tall.label = 3;
  menu_draw_button(0, 0, tall);
  EXPECT_EQ(cell(51, 6).character, 0xB1);   // row y1 + label + 1
  EXPECT_EQ(cell(51, 6).attribute, 0x71);   // reversed
  MenuButton wide = button(BTN_STYLE_SCROLL, 30, 15, 45, 17, 0, BTN_ENABLED);
  wide.label = 3;
  menu_draw_button(0, 0, wide);
  // Wider than tall, so the thumb moves by columns: 30 + 3 + 1 = 34.
  EXPECT_EQ(cell(34, 16).character, 0xB1);  // column x1 + label + 1
}

TEST_F(Draw, ArrowsFramesAndBoxes) {
  menu_draw_button(0, 0, button(BTN_STYLE_UP, 10, 20, 14, 20, 0, BTN_ENABLED));
  EXPECT_EQ(text(10, 20, 5), "  \x1E  ");
  // An enabled arrow is bright; the one below has no flags and stays plain.
  EXPECT_EQ(cell(12, 20).attribute, 0x1F);
  menu_draw_button(0, 0, button(BTN_STYLE_LEFT, 20, 20, 24, 20, 0, 0));
  EXPECT_EQ(cell(22, 20).character, 0x11);
  EXPECT_EQ(cell(22, 20).attribute, 0x17);
  const uint8_t corners[3][4] = {{0xC0, 0xD9, 0xDA, 0xBF}, {0xC8, 0xBC, 0xC9, 0xBB}, {0xD4, 0xBE, 0xD5, 0xB8}};
  for (int style = 1; style <= 3; ++style) {
    // For a frame the label argument carries the frame style.
    menu_draw_button(0, 0, button(BTN_STYLE_FRAME, 60, 2, 70, 6, style, BTN_ENABLED));
    EXPECT_EQ(cell(60, 2).character, corners[style - 1][0]) << style;
    EXPECT_EQ(cell(70, 2).character, corners[style - 1][1]) << style;
    EXPECT_EQ(cell(60, 6).character, corners[style - 1][2]) << style;
    EXPECT_EQ(cell(70, 6).character, corners[style - 1][3]) << style;
  }
  // one row: cleared, no frame
  text_put_string(40, 22, "xxxxx", 7, 0, TEXT_MARKER_NONE);
  // The x's put there first prove that the box clears its row; 7 + 4 * 16 = 0x47.
  text_draw_box(40, 22, 44, 22, 7, 4, 1);
  EXPECT_EQ(text(40, 22, 5), "     ");
  EXPECT_EQ(cell(40, 22).attribute, 0x47);
}

}  // namespace
