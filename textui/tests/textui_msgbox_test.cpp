// The message box: layout, growth and its modal loop.
#include <string>
#include <vector>

#include "textui/tests/textui_fixture.h"
#include "textui/textui_msgbox.h"
#include "textui/tests/views_helpers.h"

using namespace views_test;

namespace {

using MessageBoxTest = TextuiTest;

// Children are counted from 1, and the first four are parts of the box itself, so button n is
// child 4 + n. ModalLoop relies on the same numbering when it aims its clicks; another built-in
// child would shift both.
std::vector<int> button_offsets(MessageBox& box) {
  std::vector<int> out;
  for (uint16_t i = 5; i <= box.children.count; ++i) out.push_back(box.childAt(i)->column_offset);
  return out;
}

// The offsets count from the left edge of the box, whose border is column 0. With the minimum gap
// of 5 the first button starts at 1 + 5 = 6, and a single 6-wide button asks for 6 + 2 x 5 + 2 =
// 18 columns. In a box of 40 it is centred instead: (40 - 6) / 2 = 17. Five buttons of 14 take 70
// of the 76 inner columns, which leaves gaps of 1.
TEST_F(MessageBoxTest, ButtonLayout) {
  struct Case {
    int width;
    std::vector<const char*> buttons;
    int want_width;
    std::vector<int> offsets;
  } cases[] = {
      // S = 36: the gap is (60 - 36) / 4 = 6 and the first starts at 12
      {60, {"[  OK  ]", "[Cancel]", "[  Help  ]"}, 60, {12, 26, 40}},
      // too narrow: widened to 26 + 4 x 5 + 2 = 48, the minimum gap
      {12, {"[  OK  ]", "[Cancel]", "[  Help  ]"}, 48, {6, 19, 32}},
      {12, {"[ OK ]"}, 18, {6}},
      {40, {"[ OK ]"}, 40, {17}},
      // held to the screen: the gaps close so the buttons stay inside
      {12, {"[   First    ]", "[   Second   ]", "[   Third    ]", "[   Fourth   ]", "[   Fifth    ]"}, 78,
       {2, 17, 32, 47, 62}},
      {12, {"[    First     ]", "[    Second    ]", "[    Third     ]", "[    Fourth    ]"}, 78, {1, 21, 41, 61}},
  };
  for (const Case& c : cases) {
    MessageBox box(nullptr, "", c.width, 5);
    // The box gets plain pointers while this vector owns the buttons. Holding them through
    // unique_ptr keeps their addresses fixed when the vector grows, so the pointers already given
    // to the box stay good.
    std::vector<std::unique_ptr<PushButton>> buttons;
    for (const char* text : c.buttons) {
      buttons.push_back(std::make_unique<PushButton>(text, nullptr, 0, 0, 6));
      box.addButton(buttons.back().get());
    }
    EXPECT_EQ(box.width, c.want_width) << c.width << " " << c.buttons.size();
    EXPECT_EQ(button_offsets(box), c.offsets) << c.width << " " << c.buttons.size();
    // Adding a button must place it in both systems: its offset inside the box and its absolute
    // screen position. The row is the one just above the bottom border, and the column limits keep
    // the button off both side borders.
    for (auto& b : buttons) {
      EXPECT_EQ(b->row_offset, 5 - 2);
      EXPECT_EQ(b->row, box.row + 3);
      EXPECT_GE(b->column, box.column + 1);
      EXPECT_LE(b->column + b->width, box.column + box.width - 1);
    }
  }
}

// The height is 3 plus one row for each entry, empty ones included, but line_count takes just
// those with text: "abcde", "", "abcdefgh" gives 3 + 3 = 6 rows and a count of 2. The width there
// is 8 + 8 = 16. The 12 given to the constructor is a lower bound, so "ab", which needs 10, stays
// at 12.
TEST_F(MessageBoxTest, WidthFromTheLinesIsTheLongestPlusEight) {
  static const std::string seventy(70, 'x'), seventy_one(71, 'y');
  struct Case {
    std::vector<const char*> lines;
    int width, height, line_count;
  } cases[] = {
      {{"Hello world"}, 19, 4, 1},
      {{"ab"}, 12, 4, 1},
      {{"abcde", "", "abcdefgh"}, 16, 6, 2},
      {{"", ""}, 12, 3, 0},   // no text line: no growth
      {{seventy.c_str()}, 78, 4, 1},
      {{seventy_one.c_str()}, 78, 4, 1},   // 79 would not fit with the shadow
  };
  for (const Case& c : cases) {
    std::vector<const char*> lines = c.lines;
    // The box finds the end of the lines by a null pointer, so a copy of the case's list gets one
    // before it is passed on.
    lines.push_back(nullptr);
    MessageBox box(lines.data(), "", 12, 3);
    EXPECT_EQ(box.width, c.width) << c.lines[0];
    EXPECT_EQ(box.height, c.height) << c.lines[0];
    EXPECT_EQ(box.line_count, c.line_count) << c.lines[0];
  }
}

TEST_F(MessageBoxTest, LongLinesAndTitlesAreCutToTheScreen) {
  const std::string long_line(100, 'L'), long_title(100, 'T');
  const char* lines[] = {long_line.c_str(), "short", nullptr};
  MessageBox box(lines, long_title.c_str(), 12, 3);
  // At width 78 the box starts in column 0 and leaves columns 78 and 79 for its shadow. The
  // borders take two more, so 76 characters of the line remain; the title also keeps a piece of
  // the frame on either side, hence 74.
  EXPECT_EQ(box.width, 78);
  EXPECT_EQ(box.column, 0);
  EXPECT_EQ(box.title.width, 74);
  fill_pattern();
  const auto before = page();
  box.open();
  EXPECT_EQ(row_chars(box.row + 1, 1, 76), std::string(76, 'L'));
  EXPECT_EQ(the_screen.readCell(77, box.row + 1).character, 0xB3);
  EXPECT_EQ(row_chars(box.row, 0, 4), "\xDA\xC4TTT");
  EXPECT_EQ(row_chars(box.row, 75, 77), "T\xC4\xBF");
  // Closing must put back what the box and its shadow covered, so the page is compared byte for
  // byte with the one taken before open().
  box.close();
  EXPECT_EQ(page(), before);
}

// A title needs its length plus 4 columns: 20 + 4 = 24, and it then starts at (24 - 20) / 2 = 2.
// "Hi" fits in the 12 columns given, so the box keeps them and the title is centred at (12 - 2) /
// 2 = 5.
TEST_F(MessageBoxTest, TitleWidensTheBox) {
  MessageBox box(nullptr, "A title of twenty ch", 12, 3);
  EXPECT_EQ(box.width, 24);
  EXPECT_EQ(box.title.field_width, 20);
  EXPECT_EQ(box.title.column_offset, 2);
  MessageBox narrow(nullptr, "Hi", 12, 3);
  EXPECT_EQ(narrow.width, 12);
  EXPECT_EQ(narrow.title.column, narrow.column + 5);
}

TEST_F(MessageBoxTest, EmptyLinesDrawARule) {
  const char* lines[] = {"one", "", "three", nullptr};
  MessageBox box(lines, "", 12, 3);
  EXPECT_EQ(box.line_count, 2);
  EXPECT_EQ(box.height, 6);
  ASSERT_EQ(box.frame.divider_rows.count, 1);
  // The first line stands in row 1 of the box, so the empty second entry becomes a divider in row
  // 2. It takes up a row of the height but is not counted as a line.
  EXPECT_EQ(box.frame.divider_rows.values[0], 2);
  box.open();
  EXPECT_EQ(row_chars(box.row + 2, box.column, box.column + box.width - 1),
            "\xC3" + std::string(box.width - 2, '\xC4') + "\xB4");
  box.close();
}

// Lines must be set before the first button is added. Afterwards setLines() returns 0 and leaves
// the box as it was, the same answer as for a null list.
TEST_F(MessageBoxTest, SetLinesRefusals) {
  MessageBox box(nullptr, "", 12, 3);
  EXPECT_EQ(box.setLines(nullptr), 0);
  PushButton ok("[OK]", nullptr, 0, 0, 6);
  box.addButton(&ok);
  const char* lines[] = {"late", nullptr};
  EXPECT_EQ(box.setLines(lines), 0);
  EXPECT_EQ(box.line_count, 0);
}

// A null title is taken as an empty string by the constructor as well as by setTitle(), so
// title.text can be read without a null check.
TEST_F(MessageBoxTest, MissingTextsAreEmpty) {
  const char* lines[] = {"a", nullptr};
  MessageBox box(lines, nullptr, 12, 3);
  box.setTitle(nullptr);
  EXPECT_STREQ(box.title.text, "");
}

// The whole box as drawn, pinned cell by cell.
TEST_F(MessageBoxTest, Snapshot) {
  // A line of one blank is text and gives an empty row, while "" gives the rule above the button.
  // The four entries make the height 3 + 4 = 7, and "Hello world" makes the width 11 + 8 = 19.
  const char* lines[] = {" ", "Hello world", " ", "", nullptr};
  MessageBox box(lines, "Note", 12, 3);
  // The # marks the next letter as the hot key and is not drawn, so the button is 6 wide and
  // starts at (19 - 6) / 2 = 6, screen column 36.
  PushButton ok("[ #OK ]", nullptr, 0, 0, 6);
  box.addButton(&ok);
  // A uniform background shows that the shadow changes the attribute alone: the expected rows
  // still have the character B0h beside and below the box.
  the_screen.fillRect(0, 0, 79, 24, 0xB0, 0x07);
  box.open();
  const std::string h = "\xC4", v = "\xB3";
  const std::vector<std::string> want = {
      "\xDA" + std::string(6, '\xC4') + "Note" + std::string(7, '\xC4') + "\xBF\xB0\xB0",
      v + std::string(17, ' ') + v + "\xB0\xB0",
      v + "   Hello world   " + v + "\xB0\xB0",
      v + std::string(17, ' ') + v + "\xB0\xB0",
      "\xC3" + std::string(17, '\xC4') + "\xB4\xB0\xB0",
      v + "     [ OK ]      " + v + "\xB0\xB0",
      "\xC0" + std::string(17, '\xC4') + "\xD9\xB0\xB0",
      "\xB0\xB0" + std::string(19, '\xB0'),
  };
  EXPECT_EQ(box.width, 19);
  EXPECT_EQ(box.height, 7);
  EXPECT_EQ(box.column, 30);
  EXPECT_EQ(box.row, 9);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(row_chars(9 + r, 30, 50), want[r]) << r;
  // colours: palette 2 active, the button palette 6 with its letter in 4,
  // the shadow 08h from the third column on and under the box
  EXPECT_EQ(the_screen.readCell(30, 9).attribute, 0x17);
  EXPECT_EQ(the_screen.readCell(36, 14).attribute, 0x30);
  EXPECT_EQ(the_screen.readCell(38, 14).attribute, 0x3E);
  // The shadow also starts one row below the top of the box: column 49 is shaded in row 10 but
  // keeps the background colour in row 9.
  EXPECT_EQ(the_screen.readCell(49, 10).attribute, 0x08);
  EXPECT_EQ(the_screen.readCell(49, 9).attribute, 0x07);
  EXPECT_EQ(the_screen.readCell(32, 16).attribute, 0x08);
  EXPECT_EQ(the_screen.readCell(31, 16).attribute, 0x07);
  box.close();
}

// The members are initialised in the order they are declared, so lines must stay ahead of box,
// whose constructor reads it. The order of the addButton() calls numbers the buttons: OK is 1,
// Cancel 2 and Help 3.
struct LoopFixture {
  const char* lines[2] = {"Go on?", nullptr};
  MessageBox box{lines, "Question", 12, 3};
  PushButton ok{"[ #OK ]", nullptr, 0, 0, 6};
  PushButton cancel{"[ #Cancel ]", nullptr, 0, 0, 6};
  PushButton help{"[ #Help ]", nullptr, 0, 0, 6};
  LoopFixture() {
    ok.help_text = "Accept";
    cancel.help_text = "Stop";
    box.addButton(&ok);
    box.addButton(&cancel);
    box.addButton(&help);
  }
};

// One call of handleEvent() opens the box, reads the queued events until a button is chosen and
// closes it again. The last event of every case is therefore one that completes a choice. In "Esc
// with cancel" the Enter has to be consumed too, so Esc alone does not end the loop.
TEST_F(MessageBoxTest, ModalLoop) {
  struct Case {
    const char* what;
    bool cancel_button;
    int default_button;
    std::vector<InputEvent> events;   // by button: a click on button n is {0, n}
    int chosen;
  } cases[] = {
      {"Enter on the default", false, 1, {key_event(KEYCODE_ENTER)}, 1},
      {"default 2", false, 2, {key_event(KEYCODE_ENTER)}, 2},
      {"default clamped", false, 9, {key_event(KEYCODE_ENTER)}, 3},
      {"Tab Enter", false, 1, {key_event(KEYCODE_TAB), key_event(KEYCODE_ENTER)}, 2},
      {"Tab wraps", false, 3, {key_event(KEYCODE_TAB), key_event(KEYCODE_ENTER)}, 1},
      {"Shift-Tab wraps", false, 1, {key_event(KEYCODE_SHIFT_TAB), key_event(KEYCODE_ENTER)}, 3},
      {"Esc without cancel", false, 1, {key_event(KEYCODE_ESC), key_event(KEYCODE_ENTER)}, 1},
      {"Esc with cancel", true, 1, {key_event(KEYCODE_ESC), key_event(KEYCODE_ENTER)}, 2},
      {"hot key", false, 1, {key_event('h')}, 3},
      {"hot key upper", false, 1, {key_event('C')}, 2},
      {"Alt letter", false, 1, {key_event(0x12E)}, 2},
      {"other key, then Enter", false, 1, {key_event('z'), key_event(KEYCODE_ENTER)}, 1},
      {"press alone, then Enter", false, 1, {mouse_event(MOUSE_CODE_LEFT_PRESSED, 0, 2), key_event(KEYCODE_ENTER)}, 1},
      {"click", false, 1, {mouse_event(MOUSE_CODE_LEFT_PRESSED, 0, 3), mouse_event(MOUSE_CODE_LEFT_RELEASED, 0, 3)}, 3},
      {"release outside, then Enter", false, 1,
       {mouse_event(MOUSE_CODE_LEFT_RELEASED, 0, 0), key_event(KEYCODE_ENTER)}, 1},
  };
  for (const Case& c : cases) {
    // A new box for every case, so that no focus or choice carries over from the one before.
    LoopFixture f;
    if (c.cancel_button) f.box.cancel_button = &f.cancel;
    f.box.default_button = static_cast<uint8_t>(c.default_button);
    fill_pattern();
    const auto before = page();
    // The event is copied because the table is const and a click has to be rewritten. Its real
    // position is known only once the box is laid out: {0, 2} becomes child 6, one column inside
    // the Cancel button. The release at {0, 0} has row 0 and stays outside the box.
    for (InputEvent e : c.events) {
      if (e.event_class == EVENT_MOUSE && e.column == 0 && e.row > 0) {
        // a click on button `row`
        View* b = f.box.childAt(static_cast<uint16_t>(4 + e.row));
        e.column = static_cast<uint16_t>(b->column + 1);
        e.row = static_cast<uint16_t>(b->row);
      }
      queue(e);
    }
    f.box.handleEvent();
    EXPECT_EQ(f.box.chosen_button, c.chosen) << c.what;
    PushButton* buttons[] = {&f.ok, &f.cancel, &f.help};
    for (int i = 0; i < 3; ++i) {
      // The choice is reported twice, as a number in the box and as a flag in the button, and the
      // two must agree. No other button may be flagged.
      EXPECT_EQ(buttons[i]->takeChosen(), i + 1 == c.chosen ? 1 : 0) << c.what << " " << i;
      EXPECT_EQ(buttons[i]->focused, 0) << c.what;
    }
    EXPECT_EQ(f.box.is_open, 0);
    EXPECT_EQ(the_event_queue.count, 0) << c.what;
    EXPECT_EQ(changed_cells(before, page()).size() <= 80u, true) << c.what;   // the status line at most
    // The count alone would let a few stray cells pass anywhere, so the row is checked as well.
    for (auto [column, row] : changed_cells(before, page())) EXPECT_EQ(row, 24) << c.what;
  }
}

TEST_F(MessageBoxTest, LoopShowsTheHelpOfTheCurrentButton) {
  LoopFixture f;
  queue_key(KEYCODE_TAB);
  queue_key(KEYCODE_ENTER);
  f.box.handleEvent();
  EXPECT_EQ(f.box.chosen_button, 2);
  // The blanks matter: had the longer "Accept" of the first button not been wiped, "pt" would
  // still stand in columns 4 and 5.
  EXPECT_EQ(row_chars(24, 0, 7), "Stop    ");
}

TEST_F(MessageBoxTest, ABoxWithoutButtonsReturnsAtOnce) {
  const char* lines[] = {"nothing to press", nullptr};
  MessageBox box(lines, "", 12, 3);
  // 7 is a value no button here could give, so finding it unchanged shows that the loop made no
  // choice. The key left in the queue and the unchanged page show that it read and drew nothing.
  box.chosen_button = 7;
  fill_pattern();
  const auto before = page();
  queue_key('x');
  box.handleEvent();
  EXPECT_EQ(box.chosen_button, 7);
  EXPECT_EQ(page(), before);
  EXPECT_EQ(the_event_queue.count, 1);
}

TEST_F(MessageBoxTest, ButtonRowAndPalette) {
  LoopFixture f;
  const int height = f.box.height;
  EXPECT_EQ(f.box.setButtonRow(1), 1);
  EXPECT_EQ(f.box.height, height);
  EXPECT_EQ(f.box.setButtonRow(2), 2);
  EXPECT_EQ(f.box.height, height + 1);
  // The button row counts up from the bottom border, which is at height - 1: row 1 is height - 2
  // and row 2 is height - 3. Moving up to row 2 makes the box one row taller.
  EXPECT_EQ(f.ok.row_offset, f.box.height - 3);
  f.box.setPalette(3);
  EXPECT_EQ(f.box.frame.palette, 3);
  EXPECT_EQ(f.box.title.palette, 3);
  EXPECT_EQ(static_cast<View*>(f.box.lines.children.head)->palette, 3);
  // The palette of the box reaches its frame, title and lines, but the buttons keep the one they
  // were made with.
  EXPECT_EQ(f.ok.palette, 6);
}

TEST_F(MessageBoxTest, NoMemoryForALine) {
  const char* lines[] = {"first", "second", "third", nullptr};
  struct Case {
    int nth;
    int made;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}};
  for (const Case& c : cases) {
    MessageBox box(nullptr, "", 12, 3);
    // Without this the error of the previous case would still be pending and could satisfy the
    // checks below.
    ErrorHandler::clearError();
    // The failure is set up after the box is built, so that it strikes within setLines(), and 0
    // turns it off again. When the nth line fails, the n - 1 lines already made stay in the box
    // although the call returns 0.
    view_fail_allocation(c.nth);
    EXPECT_EQ(box.setLines(lines), 0);
    view_fail_allocation(0);
    EXPECT_EQ(box.line_count, c.made);
    EXPECT_EQ(the_error_record.pending, 1);
    EXPECT_EQ(the_error_record.code, 1);
    EXPECT_EQ(the_error_record.locus, 6);
    EXPECT_EQ(the_error_record.origin, 9);
  }
}

// The calls go through three base classes and must all reach the loop of the message box. Each run
// picks a different button, so a result left from the run before cannot pass. The same box can be
// run again after it has closed.
TEST_F(MessageBoxTest, DispatchThroughReceiverAndView) {
  LoopFixture f;
  queue_key(KEYCODE_ENTER);
  static_cast<EventReceiver&>(f.box).handleEvent();
  EXPECT_EQ(f.box.chosen_button, 1);
  queue_key('c');
  static_cast<View&>(f.box).handleEvent();
  EXPECT_EQ(f.box.chosen_button, 2);
  queue_key('h');
  static_cast<Window&>(f.box).handleEvent();
  EXPECT_EQ(f.box.chosen_button, 3);
}

}  // namespace
