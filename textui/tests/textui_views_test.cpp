// The simple views: panel, frame, static and hot-key text, toggle, scroll
// thumb and push button.
#include <cmath>
#include <limits>
#include <string>

#include "textui/tests/textui_fixture.h"
#include "textui/textui_title_text.h"
#include "textui/textui_views.h"
#include "textui/tests/views_helpers.h"

using namespace views_test;

namespace {

using SimpleViewsTest = TextuiTest;

// The first '#' is removed and the character after it becomes the hot letter; later ones stay in
// the text, as in "Ex#it#". A '#' at the very end is dropped and marks nothing. Position 0 is also
// the value for "no letter", so hot_letter has to be checked before the position means anything. A
// digit can be a hot letter but gets Alt code 0.
TEST_F(SimpleViewsTest, HotKeyTexts) {
  struct Case {
    const char* given;
    const char* shown;
    char letter;
    int position;
    uint16_t alt_code;
  } cases[] = {
      {"#Exit", "Exit", 'E', 0, 0x112},
      {"E#xit", "Exit", 'x', 1, 0x12D},
      {"Exit#", "Exit", 0, 0, 0},
      {"Exit", "Exit", 0, 0, 0},
      {"Ex#it#", "Exit#", 'i', 2, 0x117},
      {"#", "", 0, 0, 0},
      {"##", "#", '#', 0, 0},
      {nullptr, "", 0, 0, 0},
      {"Save #1", "Save 1", '1', 5, 0},
  };
  for (const Case& c : cases) {
    HotKeyText t(c.given, 0, 0, 0);
    const char* label = c.given ? c.given : "(null)";
    ASSERT_NE(t.text, nullptr) << label;
    EXPECT_STREQ(t.text, c.shown) << label;
    EXPECT_EQ(t.hot_letter, c.letter) << label;
    EXPECT_EQ(t.hot_position, c.position) << label;
    EXPECT_EQ(t.alt_code, c.alt_code) << label;
    EXPECT_EQ(t.width, static_cast<int>(strlen(c.shown))) << label;
    EXPECT_EQ(t.field_width, t.width) << label;
    EXPECT_EQ(t.hot_palette, 4);
  }
}

// A new text without a mark leaves the letter and its position as they were, so the key is still
// 'O' although "Close" shows a 'C' at position 0. An empty text has no cell at that position, and
// the letter is cleared.
TEST_F(SimpleViewsTest, HotKeyTextKeepsTheLetterOfAnEarlierText) {
  HotKeyText t("#Open", 0, 0, 0);
  t.setText("Close");
  EXPECT_EQ(t.hot_letter, 'O');
  EXPECT_EQ(t.hot_position, 0);
  t.setText("");   // no shown letter left
  EXPECT_EQ(t.hot_letter, 0);
}

// The text starts at column 10 and the hot position is 1, so only column 11 takes the letter's
// palette; the cells on both sides keep the colour of the text.
TEST_F(SimpleViewsTest, HotKeyTextDrawsTheLetterInItsPalette) {
  HotKeyText t("E#xit", 0, 0, 0);
  t.moveTo(10, 3);
  t.update();
  EXPECT_EQ(row_chars(3, 10, 13), "Exit");
  EXPECT_EQ(the_screen.readCell(10, 3).attribute, 0x17);
  EXPECT_EQ(the_screen.readCell(11, 3).attribute, 0x3E);   // palette 4, active
  EXPECT_EQ(the_screen.readCell(12, 3).attribute, 0x17);
}

// The view base compares only the colour of the text, which would leave this view clean.
// HotKeyText has to compare the colour of the letter as well, or the old one would stay on the
// screen.
TEST_F(SimpleViewsTest, HotKeyTextIsDirtyWhenOnlyTheLetterChangesColour) {
  // Palette 7 keeps the text at 31h whether active or not when focused...
  HotKeyText t("#Go", 0, 0, 7);
  t.focused = 1;
  t.active = 0;
  t.dirty = 0;
  t.activate();   // text 31h -> 31h, letter (palette 4) 31h -> 3Eh
  EXPECT_EQ(t.dirty, 1);
}

// The indent comes from the space left in the field: a text of 3 in a field of 10 gives (10 - 3) /
// 2 = 3 when centred and 10 - 3 = 7 at the right. A field narrower than its text gives 0, never a
// negative indent.
TEST_F(SimpleViewsTest, StaticTextFieldAndAlignment) {
  StaticText t("abc", 0, 5, 2);
  EXPECT_EQ(t.field_width, 3);
  t.setFieldWidth(10);
  t.alignCentre();
  EXPECT_EQ(t.indent, 3);
  t.alignRight();
  EXPECT_EQ(t.indent, 7);
  t.alignLeft();
  EXPECT_EQ(t.indent, 0);
  t.setFieldWidth(2);
  t.alignCentre();
  EXPECT_EQ(t.indent, 0);
  t.setFieldWidth(10);
  t.setIndent(3);
  // The pattern makes blanks written by the view differ from cells it did not touch. The field
  // covers columns 5 to 14, so column 15 must still show the pattern.
  fill_pattern();
  t.update();
  EXPECT_EQ(row_chars(2, 5, 14), "   abc    ");
  EXPECT_NE(row_chars(2, 15, 15), " ");
}

// The field decides, not the text: the text ends at column 7, but a field of 6 from column 5
// reaches column 10.
TEST_F(SimpleViewsTest, StaticTextContainsMouseOnItsField) {
  StaticText t("abc", 0, 5, 2);
  t.setFieldWidth(6);
  struct Case {
    uint16_t column, row;
    bool inside;
  } cases[] = {{5, 2, true}, {10, 2, true}, {11, 2, false}, {4, 2, false}, {5, 3, false}};
  for (const Case& c : cases) {
    set_current(mouse_event(MOUSE_CODE_LEFT_RELEASED, c.column, c.row));
    EXPECT_EQ(t.containsMouse(), c.inside) << c.column;
  }
}

// Setting an equal text leaves the view clean, so callers may repeat setText() without causing a
// redraw. Null is taken as the empty text.
TEST_F(SimpleViewsTest, StaticTextSetText) {
  StaticText t("abc", 0, 0, 0);
  t.dirty = 0;
  t.setText("abc");
  EXPECT_EQ(t.dirty, 0);
  t.setText("xyz");   // same length, other text: it must be drawn
  EXPECT_EQ(t.dirty, 1);
  EXPECT_STREQ(t.text, "xyz");
  t.dirty = 0;
  t.setText("longer");
  EXPECT_EQ(t.width, 6);
  EXPECT_EQ(t.dirty, 1);
  t.setText(nullptr);
  EXPECT_STREQ(t.text, "");
  EXPECT_EQ(t.width, 0);
}

// Each class that builds on StaticText must turn a null text into an empty one, so that text can
// be read without a null check.
TEST_F(SimpleViewsTest, MissingTextsAreEmpty) {
  StaticText s(nullptr, 0, 3, 3);
  HotKeyText h(nullptr, 0, 0, 0);
  Toggle t(nullptr, 'X', ' ', 1, 0);
  PushButton b(nullptr, nullptr, 0, 0, 0);
  TitleText title(nullptr, 0, 0, 0);
  for (StaticText* v : {&s, static_cast<StaticText*>(&h), static_cast<StaticText*>(&t), static_cast<StaticText*>(&b),
                        static_cast<StaticText*>(&title)}) {
    ASSERT_NE(v->text, nullptr);
    EXPECT_STREQ(v->text, "");
    EXPECT_EQ(v->width, 0);
  }
  // An empty text has no cell for a toggle's mark or a button's end marks either. Comparing the
  // page before and after catches any stray write.
  fill_pattern();
  const auto before = page();
  for (View* v : {static_cast<View*>(&s), static_cast<View*>(&h), static_cast<View*>(&t), static_cast<View*>(&b)})
    v->update();
  EXPECT_TRUE(changed_cells(before, page()).empty());
}

// The mark is not part of the stored text: the '#' becomes a blank there, and the on or off
// character is drawn over that position. A text without '#' has its mark at 0, so the first letter
// is covered and "Copy" shows as "Xopy". A '#' at position 0 stays in the text but is covered in
// the same way.
TEST_F(SimpleViewsTest, ToggleMarks) {
  struct Case {
    const char* given;
    int mark;
    const char* kept;
    const char* drawn_on;
  } cases[] = {
      {"[#] Copy", 1, "[ ] Copy", "[X] Copy"},
      {"Copy", 0, "Copy", "Xopy"},
      {"#Copy", 0, "#Copy", "XCopy"},
      {"( ) #x", 4, "( )  x", "( ) Xx"},
  };
  for (const Case& c : cases) {
    Toggle t(c.given, 'X', '.', 1, 0);
    EXPECT_EQ(t.mark_position, c.mark) << c.given;
    EXPECT_STREQ(t.text, c.kept) << c.given;
    EXPECT_EQ(t.focusable, 1);
    t.moveTo(0, 4);
    t.update();
    EXPECT_EQ(row_chars(4, 0, t.width - 1), c.drawn_on) << c.given;
    t.flip();
    t.update();
    // The toggle stands at column 0, so the mark's position in the text is also its screen column.
    EXPECT_EQ(the_screen.readCell(c.mark, 4).character, '.') << c.given;
  }
}

// Of these events only Space and a left release inside flip the state; Enter and the press do not.
// The shown text is 8 cells wide from column 10, so column 12 is inside, while column 30 and row 7
// are not.
TEST_F(SimpleViewsTest, ToggleFlipsOnSpaceAndReleaseInside) {
  struct Case {
    InputEvent event;
    int state;
  } cases[] = {
      {key_event(KEYCODE_SPACE), 0},
      {key_event(KEYCODE_ENTER), 1},
      {mouse_event(MOUSE_CODE_LEFT_RELEASED, 12, 6), 0},
      {mouse_event(MOUSE_CODE_LEFT_PRESSED, 12, 6), 1},
      {mouse_event(MOUSE_CODE_LEFT_RELEASED, 30, 6), 1},
      {mouse_event(MOUSE_CODE_LEFT_RELEASED, 12, 7), 1},
  };
  for (const Case& c : cases) {
    Toggle t("[#] Copy", 'X', ' ', 1, 0);
    t.moveTo(10, 6);
    set_current(c.event);
    static_cast<EventReceiver&>(t).handleEvent();
    EXPECT_EQ(t.state, c.state) << c.event.event_class << " " << c.event.code;
  }
}

// The fraction is scaled to the span and rounded, with a half going down: 0.5 * 3 = 1.5 gives 10 +
// 1, and 0.51 * 3 = 1.53 gives 10 + 2. Fractions outside 0 to 1 end at the nearer limit. The huge
// values matter because converting them to int before limiting them would be undefined, and NaN,
// which fails every ordered comparison, has to end at the minimum.
TEST_F(SimpleViewsTest, ScrollThumbFractions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double f;
    int position;
  } cases[] = {
      {0.5, 11}, {0.51, 12}, {1.5, 13}, {0.0, 10}, {1.0, 13}, {0.17, 11}, {-3.0, 10}, {1e300, 13}, {-1e300, 10}, {nan, 10},
  };
  for (const Case& c : cases) {
    ScrollThumb t(0, 0);
    t.setRange(10, 13);
    t.setFraction(c.f);
    EXPECT_EQ(t.row, c.position) << c.f;
  }
}

// This thumb moves along columns. Its new range is a single cell, and fraction() must give 0 there
// instead of dividing by the zero span.
TEST_F(SimpleViewsTest, ScrollThumbRangeAndPosition) {
  ScrollThumb t(1, 0);
  EXPECT_EQ(t.minimum, t.column);
  EXPECT_EQ(t.maximum, t.column);
  EXPECT_EQ(t.fraction(), 0.0);
  // A range whose minimum is above its maximum changes nothing, so the thumb does not jump to
  // column 20.
  t.setRange(20, 10);   // refused
  EXPECT_NE(t.column, 20);
  t.setRange(20, 30);
  EXPECT_EQ(t.column, 20);
  t.dirty = 0;
  // setPosition() returns the position actually taken: 20 is already current and leaves the view
  // clean, while 99 is cut to the maximum of 30.
  EXPECT_EQ(t.setPosition(20), 20);
  EXPECT_EQ(t.dirty, 0);
  EXPECT_EQ(t.setPosition(99), 30);
  EXPECT_EQ(t.dirty, 1);
  EXPECT_DOUBLE_EQ(t.fraction(), 1.0);
  // followMouse() takes the column from the current event: 25 in the range 20 to 30 is a fraction
  // of (25 - 20) / 10 = 0.5.
  set_current(mouse_event(MOUSE_CODE_LEFT_DRAGGED, 25, 3));
  t.followMouse();
  EXPECT_EQ(t.column, 25);
  EXPECT_DOUBLE_EQ(t.fraction(), 0.5);
  t.update();
  EXPECT_EQ(the_screen.readCell(25, t.row).character, 0xFE);
}

// Keys choose the button only while it has the focus. A release inside chooses it if it has the
// focus or if a press inside came before; a release elsewhere cancels the press. The hot key works
// as a plain letter in either case and as its Alt code.
TEST_F(SimpleViewsTest, PushButtonChoosing) {
  struct Step {
    InputEvent event;
  };
  struct Case {
    const char* what;
    // Whether focusOn() is called before the events are sent, as if the focus had come to the
    // button earlier.
    bool focused_first;
    std::vector<InputEvent> events;
    int chosen;
  };
  const uint16_t c = 20, r = 8;   // inside the button
  Case cases[] = {
      {"press then release inside", false,
       {mouse_event(MOUSE_CODE_LEFT_PRESSED, c, r), mouse_event(MOUSE_CODE_LEFT_RELEASED, c, r)}, 1},
      {"release alone", false, {mouse_event(MOUSE_CODE_LEFT_RELEASED, c, r)}, 0},
      {"press inside, release outside", false,
       {mouse_event(MOUSE_CODE_LEFT_PRESSED, c, r), mouse_event(MOUSE_CODE_LEFT_RELEASED, 2, 2)}, 0},
      {"Enter focused", true, {key_event(KEYCODE_ENTER)}, 1},
      {"Enter unfocused", false, {key_event(KEYCODE_ENTER)}, 0},
      {"hot key focused", true, {key_event('o')}, 1},
      {"Alt code focused", true, {key_event(0x118)}, 1},
      {"hot key unfocused", false, {key_event('o')}, 0},
      {"other key focused", true, {key_event('z')}, 0},
      {"release focused", true, {mouse_event(MOUSE_CODE_LEFT_RELEASED, c, r)}, 1},
  };
  for (const Case& k : cases) {
    // Stands in for the receiver that the button notifies. Counting its calls shows that each
    // choice is passed on exactly once.
    class Target : public View {
     public:
      int calls = 0;
      Target() : View(0, "") {}
      void handleEvent() override { ++calls; }
    } target;
    PushButton b("[  #OK  ]", &target, 0, 0, 6);
    // The shown text "[  OK  ]" is 8 cells wide without its '#', so the button covers columns 18
    // to 25 and the test point at column 20 lies within it.
    b.moveTo(18, 8);
    if (k.focused_first) b.focusOn();
    for (const InputEvent& e : k.events) {
      set_current(e);
      b.handleEvent();
    }
    EXPECT_EQ(b.chosen, k.chosen) << k.what;
    EXPECT_EQ(target.calls, k.chosen) << k.what;
    // takeChosen() reads and clears in one step, so a single choice cannot be acted on twice.
    EXPECT_EQ(b.takeChosen(), k.chosen) << k.what;
    EXPECT_EQ(b.chosen, 0);
  }
}

// The end marks are written into the text itself, over its first and last characters: brackets
// normally, arrow heads with the focus, blanks when inactive. Each state change must rewrite both,
// and activating again brings the brackets back.
TEST_F(SimpleViewsTest, PushButtonMarks) {
  PushButton b("[ #Next ]", nullptr, 0, 0, 6);
  EXPECT_EQ(b.focusable, 1);
  EXPECT_STREQ(b.text, "[ Next ]");
  EXPECT_EQ(b.hot_letter, 'N');
  b.focusOn();
  EXPECT_STREQ(b.text, "\x10 Next \x11");
  b.focusOff();
  EXPECT_STREQ(b.text, "[ Next ]");
  b.deactivate();
  EXPECT_STREQ(b.text, "  Next  ");
  b.activate();
  EXPECT_STREQ(b.text, "[ Next ]");
}

// Texts too short for two marks: the marks stay inside the text.
TEST_F(SimpleViewsTest, ShortPushButtonsWriteOnlyTheirOwnCells) {
  // In a text of one cell both end marks fall on the same place, and the right one remains, so "X"
  // shows 0x11. The hot letter is drawn over the marks, so "#X" and "X#Y" end with their letter
  // instead.
  struct Case {
    const char* given;
    int cells;
    uint8_t last;   // the last cell once focused
  } cases[] = {{"", 0, 0}, {"X", 1, 0x11}, {"#X", 1, 'X'}, {"XY", 2, 0x11}, {"X#Y", 2, 'Y'}};
  for (const Case& c : cases) {
    PushButton b(c.given, nullptr, 0, 0, 6);
    b.moveTo(40, 10);
    b.focusOn();
    fill_pattern();
    const auto before = page();
    // draw() is called directly so that the painting does not depend on the dirty flag.
    b.draw();
    for (auto [column, row] : changed_cells(before, page())) {
      EXPECT_EQ(row, 10) << c.given;
      EXPECT_GE(column, 40) << c.given;
      EXPECT_LT(column, 40 + c.cells) << c.given;
    }
    if (c.cells > 0) {
      EXPECT_EQ(the_screen.readCell(40 + c.cells - 1, 10).character, c.last) << c.given;
    }
  }
}

// Divider positions count from the frame's own corner: row 2 is screen row 3 + 2 = 5, and column 5
// is screen column 2 + 5 = 7. Where a divider meets the outline a tee is drawn, and where the two
// dividers cross, the cross 0xC5.
TEST_F(SimpleViewsTest, FrameDividers) {
  Frame f(10, 6, 0, 2, 3, 0);
  f.divider_rows.insertSorted(2);
  f.divider_columns.append(5);
  f.update();
  EXPECT_EQ(row_chars(3, 2, 11), "\xDA\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xBF");
  EXPECT_EQ(row_chars(5, 2, 11), "\xC3\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xB4");
  EXPECT_EQ(the_screen.readCell(7, 4).character, 0xB3);
  EXPECT_EQ(the_screen.readCell(7, 6).character, 0xB3);
  EXPECT_EQ(the_screen.readCell(7, 8).character, 0xC1);
  EXPECT_EQ(the_screen.readCell(2, 8).character, 0xC0);
}

// The frame is built with style 1, so setting 1 again needs no redraw. Style 4 draws the outline
// with asterisks.
TEST_F(SimpleViewsTest, FrameStyle) {
  Frame f(4, 3, 1, 0, 0, 0);
  f.dirty = 0;
  f.setStyle(1);
  EXPECT_EQ(f.dirty, 0);
  f.setStyle(4);
  EXPECT_EQ(f.dirty, 1);
  f.update();
  EXPECT_EQ(row_chars(0, 0, 3), "****");
}

// Frames and panels too small for their outline stay inside their rectangle.
TEST_F(SimpleViewsTest, SmallFramesAndPanelsStayInside) {
  // With a size of zero or less in either direction the limits below cannot be met by any cell, so
  // for those cases the test demands that nothing is written at all.
  struct Case {
    int width, height;
  } cases[] = {{0, 0}, {1, 1}, {1, 5}, {5, 1}, {0, 4}, {4, 0}, {2, 2}, {-3, -2}};
  for (const Case& c : cases) {
    Frame f(c.width, c.height, 1, 30, 10, 0);
    // Positions 0, 3 and 6 place dividers on the outline and beyond it, so the drawing has to cut
    // them off at the rectangle for each of the sizes.
    f.divider_rows.insertSorted(0);
    f.divider_rows.insertSorted(3);
    f.divider_columns.append(0);
    f.divider_columns.append(6);
    Panel p(c.width, c.height, '#', 0, 30, 10);
    fill_pattern();
    const auto before = page();
    f.draw();
    p.draw();
    p.fillRow(0, 0, '=');
    p.appendLine("long text here");
    p.scrollDown(1);
    for (auto [column, row] : changed_cells(before, page())) {
      EXPECT_GE(column, 30) << c.width << "x" << c.height;
      EXPECT_LT(column, 30 + c.width) << c.width << "x" << c.height;
      EXPECT_GE(row, 10) << c.width << "x" << c.height;
      EXPECT_LT(row, 10 + c.height) << c.width << "x" << c.height;
    }
  }
}

TEST_F(SimpleViewsTest, PanelFillsAndScrolls) {
  Panel p(6, 3, '.', 0, 4, 4);
  p.update();
  // Columns 3 and 10 lie just outside the panel, so their expected characters are read from the
  // screen; the six dots between them are what the panel must have filled.
  EXPECT_EQ(row_chars(4, 3, 10), std::string(1, the_screen.readCell(3, 4).character) + "......" +
                                     std::string(1, the_screen.readCell(10, 4).character));
  p.dirty = 0;
  // appendLine() moves the rows up by one and writes at the bottom, row 6, cutting the text to the
  // panel's 6 columns. It writes to the screen at once and also marks the panel dirty.
  p.appendLine("abcdefghij");
  EXPECT_EQ(p.dirty, 1);
  EXPECT_EQ(row_chars(6, 4, 9), "abcdef");
  p.appendLine("xy");
  EXPECT_EQ(row_chars(5, 4, 9), "abcdef");
  EXPECT_EQ(row_chars(6, 4, 9), "xy    ");
  // Scrolling down clears the top row to blanks, not to the fill character. The dots of row 4 move
  // to row 5, "abcdef" moves to row 6, and "xy" is lost.
  p.scrollDown(1);
  EXPECT_EQ(row_chars(4, 4, 9), "      ");
  EXPECT_EQ(row_chars(5, 4, 9), "......");
  EXPECT_EQ(row_chars(6, 4, 9), "abcdef");
  // The panel does not keep its lines: a full draw puts the fill character everywhere, so appended
  // text lasts only until the next update() of a dirty panel.
  p.update();
  EXPECT_EQ(row_chars(6, 4, 9), "......");
  p.dirty = 0;
  p.setFillChar('.');
  EXPECT_EQ(p.dirty, 0);
  p.setFillChar('*');
  EXPECT_EQ(p.dirty, 1);
}

// One operation per class through the receiver and through the view: each
// reaches the class's own override.
TEST_F(SimpleViewsTest, DispatchThroughReceiverAndView) {
  {
    Panel p(3, 1, '%', 0, 0, 0);
    static_cast<View&>(p).update();
    EXPECT_EQ(row_chars(0, 0, 2), "%%%");
    p.setFillChar('&');
    // The new fill character made the panel dirty, and beginWait() updates first, so the screen
    // already shows it when the wait begins.
    static_cast<EventReceiver&>(p).beginWait();
    EXPECT_EQ(row_chars(0, 0, 2), "&&&");
  }
  {
    Frame f(3, 3, 4, 0, 1, 0);
    static_cast<EventReceiver&>(f).endWait();
    EXPECT_EQ(row_chars(1, 0, 2), "***");
  }
  {
    // Palette 7 with the focus keeps the text colour when activated, so only HotKeyText's own
    // comparison of the letter colour can set the flag here.
    HotKeyText h("#Go", 0, 0, 7);
    h.focused = 1;
    h.active = 0;
    h.dirty = 0;
    static_cast<EventReceiver&>(h).activate();
    EXPECT_EQ(h.dirty, 1);
    h.active = 0;
    h.dirty = 0;
    static_cast<View&>(h).activate();
    EXPECT_EQ(h.dirty, 1);
  }
  {
    Toggle t("[#]", 'X', ' ', 0, 0);
    set_current(key_event(KEYCODE_SPACE));
    static_cast<EventReceiver&>(t).handleEvent();
    EXPECT_EQ(t.state, 1);
    static_cast<View&>(t).handleEvent();
    EXPECT_EQ(t.state, 0);
    EXPECT_TRUE(static_cast<EventReceiver&>(t).isSelectable());
  }
  {
    // A scroll thumb also has a state, but the Space key that flips a toggle must leave it at 0.
    ScrollThumb s(0, 0);
    set_current(key_event(KEYCODE_SPACE));
    static_cast<EventReceiver&>(s).handleEvent();
    EXPECT_EQ(s.state, 0);
  }
  {
    PushButton b("[OK]", nullptr, 0, 0, 6);
    static_cast<EventReceiver&>(b).focusOn();
    EXPECT_STREQ(b.text, "\x10OK\x11");
    static_cast<View&>(b).focusOff();
    EXPECT_STREQ(b.text, "[OK]");
    static_cast<EventReceiver&>(b).deactivate();
    EXPECT_STREQ(b.text, " OK ");
    static_cast<View&>(b).activate();
    // The button lost its focus above, and Enter chooses only a focused button, so the focus must
    // be given back before the key is handled.
    b.focusOn();
    set_current(key_event(KEYCODE_ENTER));
    static_cast<EventReceiver&>(b).handleEvent();
    EXPECT_EQ(b.takeChosen(), 1);
    // The current event is still the Enter key, so handling it again makes a second choice after
    // the first was taken.
    static_cast<View&>(b).handleEvent();
    EXPECT_EQ(b.takeChosen(), 1);
  }
  {
    // Column 2 is under the third letter. Once the field is cut to 2 cells it counts as outside,
    // which shows that the field test is reached through View and not the base test on the width.
    StaticText s("abc", 0, 0, 0);
    set_current(mouse_event(MOUSE_CODE_LEFT_RELEASED, 2, 0));
    EXPECT_TRUE(static_cast<View&>(s).containsMouse());
    s.setFieldWidth(2);
    EXPECT_FALSE(static_cast<View&>(s).containsMouse());
  }
}

// When memory runs out the constructor does not throw: it leaves a null text with zero width and
// height and records a pending error. Code that uses a view's text has to allow for that null, as
// update() does here.
TEST_F(SimpleViewsTest, StaticTextWithoutMemory) {
  // An error left by an earlier test would otherwise be mistaken for the one expected below.
  ErrorHandler::clearError();
  view_fail_allocation(1);
  StaticText t("hello", 0, 3, 3);
  EXPECT_EQ(t.text, nullptr);
  EXPECT_EQ(t.width, 0);
  EXPECT_EQ(t.height, 0);
  EXPECT_EQ(the_error_record.pending, 1);
  EXPECT_EQ(the_error_record.code, 1);
  EXPECT_EQ(the_error_record.error_class, -3);
  EXPECT_EQ(the_error_record.locus, 0);
  EXPECT_EQ(the_error_record.origin, 3);
  t.update();   // draws nothing of a text
  // This text must be stored normally: the failure asked for above was used up by the first view,
  // so a new one is requested before setText().
  StaticText u("abc", 0, 0, 0);
  view_fail_allocation(1);
  u.setText("longer");   // the old text stays
  EXPECT_STREQ(u.text, "abc");
  // Switches the forced failure off so that it cannot reach a later test.
  view_fail_allocation(0);
}

}  // namespace
