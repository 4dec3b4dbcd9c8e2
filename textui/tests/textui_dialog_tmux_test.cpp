// The demo's dialog in a real terminal, driven through tmux: Tab and
// Shift-Tab, Space, hot keys, Alt letters and mouse clicks; the focus marks,
// the colours of the current control and the status line; and the screen
// after the dialog closes, compared cell by cell with the screen before.
#include <string>

#include "textui/tests/views_tmux.h"

namespace {

using namespace views_tmux;

class DialogTmux : public DemoSession {
 protected:
  void SetUp() override { start("dialog", "Enter opens the dialog"); }
};

// Palette 13: 30h when active, 3Fh when also focused (black or bright white
// on cyan).
constexpr std::pair<int, int> CONTROL{30, 46}, CONTROL_FOCUSED{97, 46};

}  // namespace

TEST_F(DialogTmux, WalkTheDialogAndCloseItWithoutATrace) {
  park_pointer();
  const std::string before_text = tmux.screen();
  const auto before_cells = cells_of(coloured_screen());
  ASSERT_EQ(before_cells.size(), 25u);

  tmux.send("Enter");
  ASSERT_TRUE(tmux.wait_for("Setup options")) << tmux.screen();
  ASSERT_TRUE(wait_for_status("Copy the typefaces to the hard disk")) << status_line();
  EXPECT_NE(tmux.screen().find("[ OK ]     [ Cancel ]     [ About ]"), std::string::npos);
  EXPECT_EQ(pen_at("Copy the typefaces"), CONTROL_FOCUSED);
  EXPECT_EQ(pen_at("Write the start"), CONTROL);

  // Tab and Space flip the second toggle; Shift-Tab and Space the first.
  tmux.send("Tab");
  ASSERT_TRUE(wait_for_status("Write ZB.BAT from its template")) << status_line();
  EXPECT_EQ(pen_at("Write the start"), CONTROL_FOCUSED);
  EXPECT_EQ(pen_at("Copy the typefaces"), CONTROL);
  tmux.send("Space");
  ASSERT_TRUE(tmux.wait_for("[X] Write the start batch file")) << tmux.screen();
  tmux.send("BTab");
  ASSERT_TRUE(wait_for_status("Copy the typefaces to the hard disk")) << status_line();
  tmux.send("Space");
  ASSERT_TRUE(tmux.wait_for("[ ] Copy the typefaces")) << tmux.screen();

  // Shift-Tab from the first control wraps to the last button, Tab back.
  tmux.send("BTab");
  ASSERT_TRUE(tmux.wait_for("\u25BA About \u25C4")) << tmux.screen();
  ASSERT_TRUE(wait_for_status("What this dialog is")) << status_line();
  tmux.send("Tab");
  ASSERT_TRUE(wait_for_status("Copy the typefaces to the hard disk")) << status_line();
  EXPECT_NE(tmux.screen().find("[ About ]"), std::string::npos);

  // A click on the third toggle makes it current and flips it.
  click_text("Keep the old drivers");
  ASSERT_TRUE(tmux.wait_for("[X] Keep the old drivers")) << tmux.screen();
  ASSERT_TRUE(wait_for_status("Keep the drivers that are installed now")) << status_line();
  EXPECT_EQ(pen_at("the old drivers"), CONTROL_FOCUSED);   // the pointer rests on "Keep"

  // The thumb: Right moves it a cell at a time, a click on the track to the cell.
  tmux.send("Tab");
  ASSERT_TRUE(wait_for_status("Left and Right, or the mouse, set the speed")) << status_line();
  tmux.send("Right", 4);
  ASSERT_TRUE(tmux.wait_for(" 20%")) << tmux.screen();
  click_text("Speed", 8 + 10);
  ASSERT_TRUE(tmux.wait_for(" 50%")) << tmux.screen();

  // Alt-A chooses About from a control: the message box opens over the dialog.
  tmux.send("M-a");
  ASSERT_TRUE(tmux.wait_for("A dialog of the text-window library:")) << tmux.screen();
  ASSERT_TRUE(tmux.wait_for("\u25BA Close \u25C4")) << tmux.screen();
  ASSERT_TRUE(wait_for_status("Close this box")) << status_line();
  // Its only button is current; Enter chooses it.
  tmux.send("Enter");
  ASSERT_TRUE(wait_gone("A dialog of the text-window library:")) << tmux.screen();
  ASSERT_TRUE(wait_for_status("What this dialog is")) << status_line();
  EXPECT_NE(tmux.screen().find("\u25BA About \u25C4"), std::string::npos) << tmux.screen();
  EXPECT_NE(tmux.screen().find(" 50%"), std::string::npos) << tmux.screen();

  // A click on About opens the box again, a click on Close closes it.
  click_text("About \u25C4");
  ASSERT_TRUE(tmux.wait_for("A dialog of the text-window library:")) << tmux.screen();
  click_text("Close");
  ASSERT_TRUE(wait_gone("A dialog of the text-window library:")) << tmux.screen();

  // With a button current a plain letter is a hot key: o chooses OK.
  tmux.send("o");
  ASSERT_TRUE(wait_gone("Setup options")) << tmux.screen();
  ASSERT_TRUE(wait_for_status("Enter opens the dialog")) << status_line();
  EXPECT_EQ(tmux.screen(), before_text);
  // The pointer goes back to the cell it started on, then every cell's
  // colours are as before.
  move_pointer(0, 0);
  EXPECT_TRUE(wait_for_cells(before_cells)) << coloured_screen();
  for (int waited = 0; waited < tmux.wait_ms && results().empty(); waited += 50) tmux_driver::pause_ms(50);
  EXPECT_EQ(results(), "button=OK toggles=011 thumb=10\r\n");

  // Again: Esc moves the focus to Cancel without choosing it; Enter does.
  tmux.send("Enter");
  ASSERT_TRUE(tmux.wait_for("Setup options")) << tmux.screen();
  tmux.send("Escape");
  ASSERT_TRUE(tmux.wait_for("\u25BA Cancel \u25C4")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("Setup options"), std::string::npos);
  tmux.send("Enter");
  ASSERT_TRUE(wait_gone("Setup options")) << tmux.screen();
  EXPECT_TRUE(wait_for_cells(before_cells)) << coloured_screen();
  for (int waited = 0; waited < tmux.wait_ms && results().find("Cancel") == std::string::npos; waited += 50)
    tmux_driver::pause_ms(50);
  EXPECT_EQ(results(), "button=OK toggles=011 thumb=10\r\nbutton=Cancel toggles=011 thumb=10\r\n");

  tmux.send("Escape");
  EXPECT_EQ(tmux.exit_code_in(directory + "/rc"), 0);
}

TEST_F(DialogTmux, WaitingInTheDialogTakesNoCpu) {
  const std::string p = pid();
  ASSERT_FALSE(p.empty());
  tmux.send("Enter");
  ASSERT_TRUE(tmux.wait_for("Setup options")) << tmux.screen();
  tmux.send("Tab");
  ASSERT_TRUE(wait_for_status("Write ZB.BAT from its template")) << status_line();
  tmux_driver::pause_ms(300);
  const long before = cpu_ticks_of(p);
  ASSERT_GE(before, 0);
  tmux_driver::pause_ms(5000);
  EXPECT_EQ(cpu_ticks_of(p), before) << "CPU ticks while the dialog waits";
  tmux.send("Escape");
  ASSERT_TRUE(tmux.wait_for("\u25BA Cancel \u25C4")) << tmux.screen();
  tmux.send("Enter");
  ASSERT_TRUE(wait_gone("Setup options")) << tmux.screen();
  tmux.send("Escape");
  EXPECT_EQ(tmux.exit_code_in(directory + "/rc"), 0);
}
