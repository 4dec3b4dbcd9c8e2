// The demo's menus in a real terminal, driven through tmux with keys and SGR
// mouse reports: the menu bar and its pull-downs, a list window of 10,000
// items and a radio group. The screens are compared cell by cell and the
// commands' record is checked.
#include <string>

#include "textui/tests/views_tmux.h"

namespace {

using namespace views_tmux;

class MenuTmux : public DemoSession {
 protected:
  void SetUp() override { start("menu", " File  Edit  Help"); }
  // A quick press, release and press on a text: a double click.
  void double_click_text(const std::string& text) const {
    auto [column, from_bottom] = tmux.cell_of(text);
    ASSERT_GE(column, 0) << text << "\n" << tmux.screen();
    const int c = column + 2, r = 24 - from_bottom;
    char report[192];
    std::snprintf(report, sizeof report, "\x1b[<0;%d;%dM\x1b[<0;%d;%dm\x1b[<0;%d;%dM\x1b[<0;%d;%dm", c, r + 1, c,
                  r + 1, c, r + 1, c, r + 1);
    send_report(report);
  }
  bool wait_for_pen(const std::string& text, std::pair<int, int> pen) const {
    for (int waited = 0; waited < tmux.wait_ms; waited += 50) {
      if (pen_at(text) == pen) return true;
      tmux_driver::pause_ms(50);
    }
    return false;
  }
};

// The About item in its pull-down (the word alone is also in help texts).
const char* const ABOUT_ITEM = "\u2502  About";

// Palette 12, active and focused (71h): the selected item of the list.
constexpr std::pair<int, int> SELECTED{34, 47};

}  // namespace

TEST_F(MenuTmux, MenusListAndRadioGroup) {
  park_pointer();
  ASSERT_TRUE(wait_for_status("Lists, choices and the way out")) << status_line();
  const auto base = cells_of(coloured_screen());
  ASSERT_EQ(base.size(), 25u);

  // The list window of 10,000 items, from File.
  tmux.send("M-f");
  ASSERT_TRUE(tmux.wait_for("List 10,000 items")) << tmux.screen();
  ASSERT_TRUE(wait_for_status("A list window of ten thousand items")) << status_line();
  tmux.send("Enter");
  ASSERT_TRUE(tmux.wait_for("Alpha 00001")) << tmux.screen();
  ASSERT_TRUE(wait_for_status("Enter or a double click chooses")) << status_line();
  EXPECT_EQ(tmux.screen().find("List 10,000 items"), std::string::npos) << "the pull-down closes first";
  tmux.send("Down", 2);
  EXPECT_TRUE(wait_for_pen("Charlie 00003", SELECTED)) << coloured_screen();
  tmux.send("PgDn");
  EXPECT_TRUE(wait_for_pen("Mike 00013", SELECTED)) << coloured_screen();
  tmux.send("C-PgDn");
  ASSERT_TRUE(tmux.wait_for("Papa 10000")) << tmux.screen();
  EXPECT_TRUE(wait_for_pen("Papa 10000", SELECTED)) << coloured_screen();
  tmux.send("d");   // the next item that begins with d, round from the end
  ASSERT_TRUE(tmux.wait_for("Delta 00004")) << tmux.screen();
  EXPECT_TRUE(wait_for_pen("Delta 00004", SELECTED)) << coloured_screen();
  double_click_text("Golf 00007");
  ASSERT_TRUE(wait_gone("Delta 00004")) << tmux.screen();
  ASSERT_TRUE(wait_for_status("Lists, choices and the way out")) << status_line();
  park_pointer();
  EXPECT_TRUE(wait_for_cells(base)) << coloured_screen();

  // The radio group: Down, Space, a click, Enter.
  tmux.send("M-f");
  ASSERT_TRUE(tmux.wait_for("Radio choice")) << tmux.screen();
  tmux.send("r");
  ASSERT_TRUE(tmux.wait_for("(\u2022) Colour screen")) << tmux.screen();
  ASSERT_TRUE(wait_for_status("Sixteen colours")) << status_line();
  {
    auto [column, from_bottom] = tmux.cell_of("Colour screen");
    EXPECT_EQ(tmux.cursor(), std::make_pair(column - 3, from_bottom)) << "the cursor on the current mark";
  }
  tmux.send("Down");
  ASSERT_TRUE(wait_for_status("Black and white")) << status_line();
  tmux.send("Space");
  ASSERT_TRUE(tmux.wait_for("(\u2022) Monochrome screen")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("( ) Colour screen"), std::string::npos);
  click_text("Laptop screen");
  ASSERT_TRUE(tmux.wait_for("(\u2022) Laptop screen")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("( ) Monochrome screen"), std::string::npos);
  tmux.send("Space");   // keep-one: the only choice stays
  ASSERT_TRUE(wait_for_status("Shades of grey")) << status_line();
  tmux.send("Enter");
  ASSERT_TRUE(wait_gone("Laptop screen")) << tmux.screen();
  ASSERT_TRUE(wait_for_status("Lists, choices and the way out")) << status_line();
  park_pointer();
  EXPECT_TRUE(wait_for_cells(base)) << coloured_screen();

  // The mouse on the bar: Edit, then a press on Help while Edit is open,
  // then About.
  click_text("Edit");
  ASSERT_TRUE(tmux.wait_for("Paste")) << tmux.screen();
  click_text("Help");
  ASSERT_TRUE(tmux.wait_for(ABOUT_ITEM)) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("Paste"), std::string::npos) << tmux.screen();
  click_text(ABOUT_ITEM, 3);
  ASSERT_TRUE(wait_gone(ABOUT_ITEM)) << tmux.screen();

  // Right moves along the open pull-downs and wraps; Esc closes the level.
  tmux.send("M-e");
  ASSERT_TRUE(tmux.wait_for("Paste")) << tmux.screen();
  tmux.send("Right");
  ASSERT_TRUE(tmux.wait_for(ABOUT_ITEM)) << tmux.screen();
  tmux.send("Right");
  ASSERT_TRUE(tmux.wait_for("List 10,000 items")) << tmux.screen();
  tmux.send("Escape");
  ASSERT_TRUE(wait_gone("List 10,000 items")) << tmux.screen();
  park_pointer();
  EXPECT_TRUE(wait_for_cells(base)) << coloured_screen();

  tmux.send("M-f");
  ASSERT_TRUE(tmux.wait_for("Exit")) << tmux.screen();
  tmux.send("x");
  EXPECT_EQ(tmux.exit_code_in(directory + "/rc"), 0);
  EXPECT_EQ(results(), "command=list chosen=Golf 00007\r\ncommand=radio chosen=3\r\ncommand=about\r\ncommand=exit\r\n");
}

TEST_F(MenuTmux, WaitingOnTheBarTakesNoCpu) {
  const std::string p = pid();
  ASSERT_FALSE(p.empty());
  tmux.send("M-e");
  ASSERT_TRUE(tmux.wait_for("Paste")) << tmux.screen();
  tmux_driver::pause_ms(300);
  const long before = cpu_ticks_of(p);
  ASSERT_GE(before, 0);
  tmux_driver::pause_ms(5000);
  EXPECT_EQ(cpu_ticks_of(p), before) << "CPU ticks while the bar waits";
  tmux.send("Escape");
  ASSERT_TRUE(wait_gone("Paste")) << tmux.screen();
  tmux.send("M-f");
  ASSERT_TRUE(tmux.wait_for("Exit")) << tmux.screen();
  tmux.send("x");
  EXPECT_EQ(tmux.exit_code_in(directory + "/rc"), 0);
}
