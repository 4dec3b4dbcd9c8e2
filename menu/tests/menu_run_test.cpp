// The run loop from scripted keys on the headless console: what menu comes
// next, what the buttons hold afterwards, what the screen shows.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/console/console.h"
#include "host/dos/dos.h"
#include "menu/menu.h"
#include "menu/tests/menu_world.h"

namespace {

// Button layout: B id (hot) style click action x1 y1 x2 y2 fg bg light
// shadow label value flags group. Flags: 2 enabled, 6 toggle, 14 radio.
const char* const RUN_MENU =
    "; menu 100\n"
    "B 10 (K G) 603 700 802  2 20 20 22 7 1 9 8 110  101  2 0\n"
    "B 11 (K T) 617 700 807  2 18 20 18 7 0 9 8 111    4  6 0\n"
    "B 12 (K 1) 617 700 807  2 16 20 16 7 0 9 8 112    1 15 1\n"
    "B 13 (K 2) 617 700 807  2 15 20 15 7 0 9 8 113    2 14 1\n"
    "B 14 (K E) 608 702 807  2 10 12 10 7 1 9 8 114    0  6 0\n"
    "B 15       610 710 807 30 10 40 10 7 1 9 8   0    0  2 0\n"
    "B 16 (K S) 603 700 812 30 20 40 20 7 1 9 8 116 1630  2 0\n"
    "B 17 (K Q) 603 700 801 30 18 40 18 7 1 9 8 117    0  2 0\n"
    "B 18 (K \xE9) 603 700 810 30 16 40 16 7 1 9 8 117 1700  2 0\n"
    "B 19 (K D) 603 701 810 30 14 40 14 7 1 9 8 119 1800  0 0\n"
    "B 20 (K O) 603 700 810 50  5 60  5 7 1 9 8 117 1901  2 0\n"
    "B 21 (K O) 603 700 810 50  5 60  5 7 1 9 8 117 1902  2 0\n"
    "B 22 (K P) 603 701 810 50  2 60  4 7 1 9 8 122 1950  2 0\n"
    "B 23 (K L) 603 700 804 50  8 60  8 7 1 9 8 117  130  2 0\n"
    "M 100 [10 11 12 13 14 15 16 17 18 19 20 21 22 23]\n"
    "; menu 101\n"
    "B 30 (K C) 603 700 810 2 2 20 2 7 1 9 8 117 1234 2 0\n"
    "B 31 (K B) 603 700 802 2 4 20 4 7 1 9 8 117  100 2 0\n"
    "M 101 [30 31]\n"
    "; question and notice\n"
    "B 40 (K Y) 603 700 810 10 10 20 10 7 1 9 8 50 902 2 0\n"
    "B 41 (K N) 603 700 810 30 10 40 10 7 1 9 8 51 903 2 0\n"
    "B 42 (K K) 603 700 810 10 12 70 12 7 1 9 8 50 902 2 0\n"
    "M 97 [40 41]\n"
    "M 98 [42]\n"
    "M 99 [42]\n"
    "S 50 ^!!!!!!!!!\n"
    "S 51 ^!!!!!!!!!\n"
    "S 77 HELP.TXT\n"
    "S 78 ^!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n"
    "S 99 No help^!!!!!!!!\n"
    "S 110 Go\n"
    "S 111 Toggle\n"
    "S 112 One\n"
    "S 113 Two\n"
    "S 114 abc^!!!!\n"
    "S 116 Stay\n"
    "S 117 X\n"
    "S 119 Off\n"
    "S 122 Push\n"
    "S 130 C:\\OTHER.DAT\n"
    "S 140 A message longer than ten\n";

struct MenuRun : MenuWorld {
  void SetUp() override {
    MenuWorld::SetUp();
    menu_init_screen();
    load("RUN.DAT", RUN_MENU);
  }
  static void key(uint16_t word) { test_key(word); }
  static void keys(const std::string& text) { test_keys(text); }
  static MenuButton& button(int id) { return menu_buttons[menu_find_button(static_cast<int16_t>(id))]; }
  // Moves the cursor cell from (0, 0) to (x, y) with the arrow keys.
  static void move_to(int x, int y) {
    for (int i = 0; i < x; ++i) key(KEY_RIGHT);
    for (int i = 0; i < y; ++i) key(KEY_UP);
  }
  // One screen row, counted upward from the bottom as the menus count.
  static std::string screen_row(int y) {
    std::string text = console_dump_text();
    size_t at = 0;
    for (int r = 0; r < 24 - y; ++r) at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
  }
  static std::string attribute_row(int y) {
    return console_dump_attributes().substr(static_cast<size_t>(24 - y) * 161, 160);
  }
};

TEST_F(MenuRun, MenuChangesAndEsc) {
  keys("G");
  EXPECT_EQ(menu_run(100), 101);
  EXPECT_EQ(menu_last_shown, 100);
  key(KEY_ESC);
  EXPECT_EQ(menu_run(101), 100);          // back where it came from
  EXPECT_EQ(menu_last_shown, -1);         // which is drawn in full
  key(KEY_ESC);
  int16_t first = menu_run(100);
  EXPECT_LT(first, 0);                    // nothing before it: a negative id
  keys("G");
  EXPECT_EQ(menu_run(first), 101);        // and menu 100 again
}

TEST_F(MenuRun, EscInTheFirstMenuOfTheProgram) {
  key(KEY_ESC);
  EXPECT_EQ(menu_run(100), -2);
  EXPECT_EQ(menu_last_shown, -1);
}

TEST_F(MenuRun, TogglesRadioGroupsAndTheOptionMask) {
  keys("T2");
  key(KEY_ESC);
  menu_run(100);
  EXPECT_TRUE(button(11).flags & BTN_SELECTED);
  EXPECT_FALSE(button(12).flags & BTN_SELECTED);
  EXPECT_TRUE(button(13).flags & BTN_SELECTED);
  EXPECT_EQ(menu_option_mask, 4u | 2u);
  // the screen shows the new states: marker 2 for selected, 1 for not
  EXPECT_EQ(screen_row(18).substr(2, 10), "\u2588 Toggle");
  EXPECT_EQ(screen_row(16).substr(2, 7), "\u2591 One");
  keys("T1");
  key(KEY_ESC);
  menu_run(100);
  EXPECT_FALSE(button(11).flags & BTN_SELECTED);
  EXPECT_EQ(menu_option_mask, 1u);
}

TEST_F(MenuRun, CursorCellAndEnterClick) {
  move_to(3, 21);
  key(KEY_ENTER);
  EXPECT_EQ(menu_run(100), 101);
  // a click outside every button goes back to the menu before
  move_to(5, 0);
  key(KEY_ENTER);
  EXPECT_EQ(menu_run(101), 100);
  EXPECT_EQ(menu_last_shown, -2);
}

TEST_F(MenuRun, SliderTakesTheClickOffset) {
  move_to(35, 10);
  key(KEY_ENTER);
  key(KEY_ESC);
  menu_run(100);
  EXPECT_EQ(button(15).label, 4);
  EXPECT_EQ(screen_row(10).substr(30, 8), "     \u2592");   // old thumb blanked
}

TEST_F(MenuRun, CommandStayRunsTheSameMenuAgain) {
  keys("S");
  EXPECT_EQ(menu_run(100), 100);
  EXPECT_EQ(menu_command, 1630);
  EXPECT_EQ(menu_last_shown, 100);
  key(KEY_ESC);
  EXPECT_EQ(menu_run(100), 100);          // its own id
  EXPECT_EQ(menu_last_shown, -1);         // and drawn in full next time
}

TEST_F(MenuRun, HotKeysOverlapDisabledAndHigh) {
  keys("O");
  EXPECT_EQ(menu_run(100), -2);
  EXPECT_EQ(menu_command, 1902);          // the later button of the list wins
  key(0x00E9);
  menu_run(100);
  EXPECT_EQ(menu_command, 1700);          // a key above 127
  menu_command = 0;
  keys("D");
  key(KEY_ESC);
  menu_run(100);
  EXPECT_EQ(menu_command, 0);             // not enabled: nothing
}

TEST_F(MenuRun, DisabledPushButtonIsNoClickOnNothing) {
  move_to(35, 14);
  key(KEY_ENTER);
  keys("G");
  EXPECT_EQ(menu_run(100), 101);          // the click was swallowed, the run went on
  EXPECT_EQ(menu_command, 0);
}

TEST_F(MenuRun, EditFieldTakesEveryKeyAndStaysInItsSlot) {
  keys("E");                              // selects the field: it takes the keys
  keys("xyz123456789");
  key(KEY_ESC);            // a key for the field, not a leave
  key(KEY_ENTER);          // ends the edit
  key(KEY_ESC);
  menu_run(100);
  // slot 8, field 10 wide: keys go in before the old text (no selection)
  // until the slot is full
  EXPECT_STREQ(menu_string(114), "xyz12abc");
  EXPECT_EQ(menu_active_field, 0);
  EXPECT_STREQ(menu_string(116), "Stay");  // the next string is untouched
}

TEST_F(MenuRun, FieldSelectedInTheFileIsReplacedByTheFirstKey) {
  load("RUN.DAT", std::string(RUN_MENU) + "B 50 608 702 807 2 2 12 2 7 1 9 8 150 0 7 0\n"
                                          "M 102 [50]\nS 150 old text^!!\n");
  EXPECT_EQ(button(50).select_end, 127);
  keys("N");
  key(KEY_ENTER);
  key(KEY_ESC);
  menu_run(102);
  EXPECT_STREQ(menu_string(150), "N");
  load("RUN.DAT", std::string(RUN_MENU) + "B 50 608 702 807 2 2 12 2 7 1 9 8 150 0 7 0\n"
                                          "M 102 [50]\nS 150 old text^!!\n");
  key(KEY_DEL);
  key(KEY_ENTER);
  key(KEY_ESC);
  menu_run(102);
  EXPECT_STREQ(menu_string(150), "");
}

TEST_F(MenuRun, EditKeysMoveAndDelete) {
  int index = menu_find_button(14);
  menu_buttons[index].caret = 3;
  menu_buttons[index].select_end = 3;
  menu_edit_key(0, 0, index, MKEY_LEFT);
  menu_edit_key(0, 0, index, MKEY_BACKSPACE);
  EXPECT_STREQ(menu_string(114), "ac");
  menu_edit_key(0, 0, index, MKEY_DEL);
  EXPECT_STREQ(menu_string(114), "a");
  menu_edit_key(0, 0, index, '^');        // would end the text in the file
  EXPECT_STREQ(menu_string(114), "a");
  EXPECT_EQ(menu_edit_key(0, 0, index, MKEY_ENTER), 1);
}

TEST_F(MenuRun, PushButtonDrawnPressedAndRestored) {
  keys("P");
  menu_run(100);
  EXPECT_EQ(menu_command, 1950);
  // redrawn in its own colours afterwards: 7 on 1 is attribute 17
  EXPECT_EQ(attribute_row(3).substr(2 * 55, 2), "17");
}

TEST_F(MenuRun, QuestionWithoutMenu97AnswersNo) {
  load("RUN.DAT", "S 50 ^!!!!!!!!!\nS 51 ^!!!!!!!!!\nS 5 Sure?\n");
  EXPECT_EQ(menu_alert(5, 2, nullptr), 1);
  load("RUN.DAT", "B 1 603 700 810 0 0 5 0 7 0 7 8 1 0 2 0\nM 97 [1]\nS 5 Sure?\n");
  EXPECT_EQ(menu_alert(5, 2, nullptr), 1);  // no answer button
}

TEST_F(MenuRun, QuestionRunsUntilAnswered) {
  key(KEY_ESC);
  keys("xY");
  EXPECT_EQ(menu_alert(140, 2, nullptr), 0);
  keys("N");
  EXPECT_EQ(menu_alert(140, 2, nullptr), 1);
  // a script that ran dry: No, not a hang
  EXPECT_EQ(menu_alert(140, 2, nullptr), 1);
}

TEST_F(MenuRun, AlertTextsAreCutToTheirSlots) {
  keys("K");
  EXPECT_EQ(menu_alert(140, 1, "an extra text that is long"), 0);
  EXPECT_STREQ(menu_string(50), "A message ");
  EXPECT_STREQ(menu_string(51), "an extra t");
  EXPECT_STREQ(menu_string(77), "HELP.TXT");
  keys("K");
  menu_alert(140, 0, "ignored");
  EXPECT_STREQ(menu_string(51), "");
}

TEST_F(MenuRun, AltAsksForTheButtonsHelp) {
  write_text("HELP.TXT", "H 9\nwrong\nH 10\n; note\nGo to menu 101\n|\nsecond\nH 11\nnext\n");
  load("RUN.DAT", std::string(RUN_MENU) +
                      "S 79 ^!!!!!!!!!!!!!!!!!!!!!!!\nS 80 ^!!!!!!!!!!!!!!!!!!!!!!!\n");
  console_script_bytes("\x1bg");         // Alt+G as a terminal sends it
  EXPECT_EQ(menu_run(100), 99);
  EXPECT_STREQ(menu_string(78), "Go to menu 101");
  EXPECT_STREQ(menu_string(79), "");
  EXPECT_STREQ(menu_string(80), "second");
  std::filesystem::remove(root + "/HELP.TXT");
  console_script_bytes("\x1bg");
  menu_run(100);
  EXPECT_STREQ(menu_string(78), "No help");
}

TEST_F(MenuRun, LoadMenusSavesThroughAnAbsolutePath) {
  write_text("OTHER.DAT", "B 60 (K Z) 603 700 801 0 0 5 0 7 0 7 8 1 0 2 0\nM 100 [60]\n");
  std::filesystem::create_directory(root + "/SUB");
  ASSERT_TRUE(dos_chdir("C:\\SUB"));
  keys("T");
  keys("L");
  EXPECT_EQ(menu_run(100), 100);
  EXPECT_EQ(menu_last_shown, -1);
  EXPECT_TRUE(exists("RUN.BAC"));         // saved where it was read, not in SUB
  EXPECT_FALSE(exists("SUB/RUN.DAT"));
  EXPECT_NE(read_bytes("RUN.DAT").find("B   11  (K T)\r\n 617  700  807\r\n   2   18   20   18\r\n"
                                       "   7    0    9    8\r\n 111    4    7    0"),
            std::string::npos);
  EXPECT_EQ(menu_button_count, 1);
  EXPECT_STREQ(menu_file_name, "C:\\OTHER.DAT");
}

TEST_F(MenuRun, LoadMenusInANestedRunEndsTheOuterOne) {
  write_text("OTHER.DAT", "B 60 (K Z) 603 700 801 0 0 5 0 7 0 7 8 1 0 2 0\nM 100 [60]\n");
  load("RUN.DAT", std::string(RUN_MENU) + "B 61 (K N) 603 700 803 0 0 5 0 7 0 7 8 117 106 2 0\n"
                                          "M 105 [61]\nM 106 [23]\n");
  keys("NL");
  int16_t next = menu_run(105);           // 105 runs 106 nested; 106 loads OTHER.DAT
  EXPECT_EQ(menu_button_count, 1);
  EXPECT_LT(next, 0);                     // and the caller shows menu 100 in full
  keys("Z");
  menu_run(next);
  EXPECT_EQ(menu_quit, 1);                // the new tables' menu 100 runs next
}

TEST_F(MenuRun, QuitClearsTheScreen) {
  keys("Q");
  menu_run(100);
  EXPECT_EQ(menu_quit, 1);
  EXPECT_EQ(console_dump_text(true), std::string(25, '\n'));
}

TEST_F(MenuRun, FullDrawShowsEveryButton) {
  key(KEY_ESC);
  menu_run(100);
  std::string top = "\u250c";
  for (int i = 0; i < 17; ++i) top += "\u2500";
  top += "\u2510";
  EXPECT_EQ(screen_row(22).substr(2, top.size()), top);
  EXPECT_NE(screen_row(21).find("Go"), std::string::npos);
  EXPECT_EQ(screen_row(10).substr(2, 4), "abc ");
  // not enabled: the label in colour 1 on its background 1
  EXPECT_EQ(attribute_row(14).substr(2 * 34, 2), "11");
}

}  // namespace
