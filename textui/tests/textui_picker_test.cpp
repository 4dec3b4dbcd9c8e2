// The list picker.
#include <string>
#include <vector>

#include "textui/tests/textui_fixture.h"
#include "textui/textui_picker.h"
#include "textui/tests/views_helpers.h"

using namespace views_test;

namespace {

using PickerTest = TextuiTest;

// Items "item 0" .. "item n-1", kept alive with their array.
struct Items {
  std::vector<std::string> texts;
  std::vector<const char*> pointers;
  // The pointers are taken in a second loop, after the last string is added. While the vector
  // still grows it may move its strings, and a pointer from c_str() taken earlier could then
  // dangle.
  explicit Items(int n) {
    for (int i = 0; i < n; ++i) texts.push_back("item " + std::to_string(i));
    for (auto& t : texts) pointers.push_back(t.c_str());
    pointers.push_back(nullptr);
  }
  // Here the texts are string literals that outlive the object, so just their pointers are stored
  // and texts stays empty.
  Items(std::initializer_list<const char*> list) {
    for (const char* t : list) pointers.push_back(t);
    pointers.push_back(nullptr);
  }
  // The array ends with a null pointer, which is how the picker finds the number of items. For
  // Items(0) it holds that null alone.
  const char* const* data() const { return pointers.data(); }
};

// The constructor takes the items, the columns, the column width and the rows; a width of 0 means
// the longest item. Two columns of 7 with a gap of 1 give 15, a gap of 3 gives 17, and narrowing
// the columns to 4 gives 2 x 4 + 3 = 11.
TEST_F(PickerTest, WidthFromTheLongestItem) {
  Items items{"abc", "abcdefg", "abcde"};
  ListPicker p(items.data(), 2, 0, 4);
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(p.column_width, 7);
  EXPECT_EQ(p.width, 15);
  EXPECT_EQ(p.palette, 11);
  EXPECT_EQ(p.selected_palette, 12);
  EXPECT_EQ(p.focusable, 1);
  p.setGap(3);
  EXPECT_EQ(p.width, 17);
  p.setColumnWidth(4);
  EXPECT_EQ(p.width, 11);
}

TEST_F(PickerTest, SelectScrollsItemByItem) {
  Items items(20);
  ListPicker p(items.data(), 3, 6, 4);
  p.select(12);
  // Three columns of four rows show 12 items, 0 to 11 at first. Item 12 needs the window moved by
  // one, not by a whole column or page, so item 1 comes to the top left.
  EXPECT_EQ(p.first_shown, 1);
  EXPECT_EQ(p.selected, 12);
  p.moveTo(0, 0);
  p.update();
  EXPECT_EQ(row_chars(0, 0, 5), "item 1");
  p.select(0);
  EXPECT_EQ(p.first_shown, 0);
  // An index outside the list is held to its ends and not refused: 99 becomes 19 and -5 becomes 0.
  p.select(99);
  EXPECT_EQ(p.selected, 19);
  p.select(-5);
  EXPECT_EQ(p.selected, 0);
}

// Items run down the columns, so Left and Right move by the number of rows: from 6 with four rows,
// Left goes to 2. With one column they do nothing. End goes to the last item shown, not the last
// of the list: from 1 with five rows it stops at 4, while Ctrl-PgDn goes to the very end.
TEST_F(PickerTest, Movement) {
  struct Case {
    const char* what;
    int columns, rows, count, start;
    uint16_t key;
    int selected;
  } cases[] = {
      {"Down", 1, 5, 10, 3, KEYCODE_DOWN, 4},
      {"Down at the end", 1, 5, 10, 9, KEYCODE_DOWN, 9},
      {"Up at the top", 1, 5, 10, 0, KEYCODE_UP, 0},
      {"Left single column", 1, 5, 10, 7, KEYCODE_LEFT, 7},
      {"Right single column", 1, 5, 10, 2, KEYCODE_RIGHT, 2},
      {"Left", 3, 4, 20, 6, KEYCODE_LEFT, 2},
      {"Left clamped", 3, 4, 20, 2, KEYCODE_LEFT, 0},
      {"Right clamped", 3, 4, 20, 18, KEYCODE_RIGHT, 19},
      {"Ctrl-PgUp", 1, 5, 10, 7, KEYCODE_CTRL_PGUP, 0},
      {"Ctrl-PgDn", 1, 5, 10, 2, KEYCODE_CTRL_PGDN, 9},
      {"PgDn in the last page", 1, 5, 10, 6, KEYCODE_PGDN, 9},
      {"PgDn", 1, 5, 20, 2, KEYCODE_PGDN, 7},
      {"PgUp in the first page", 1, 5, 20, 3, KEYCODE_PGUP, 0},
      {"PgUp", 1, 5, 20, 12, KEYCODE_PGUP, 7},
      {"End", 1, 5, 20, 1, KEYCODE_END, 4},
      {"End short list", 1, 5, 3, 0, KEYCODE_END, 2},
  };
  for (const Case& c : cases) {
    Items items(c.count);
    ListPicker p(items.data(), c.columns, 6, c.rows);
    p.select(c.start);
    // The picker acts on the current event and does not read the queue, so the event has to be set
    // before each call.
    set_current(key_event(c.key));
    p.handleEvent();
    EXPECT_EQ(p.selected, c.selected) << c.what;
    // Whatever the key, the selected item must stay within the window: from first_shown up to, but
    // not including, first_shown + page().
    EXPECT_LE(p.first_shown, p.selected) << c.what;
    EXPECT_GT(p.first_shown + p.page(), p.selected) << c.what;
  }
}

TEST_F(PickerTest, PageDownKeepsTheSelectionInItsCell) {
  Items items(30);
  ListPicker p(items.data(), 1, 6, 5);
  p.select(2);
  p.pageDown();
  EXPECT_EQ(p.selected, 7);
  // The selection and the window both move by the page of 5, so the selected item keeps its place:
  // 2 - 0 before and 7 - 5 after.
  EXPECT_EQ(p.first_shown, 5);
  p.pageUp();
  EXPECT_EQ(p.selected, 2);
  EXPECT_EQ(p.first_shown, 0);
  p.select(27);
  p.pageDown();   // in the last page: the last item
  EXPECT_EQ(p.selected, 29);
}

// The search starts after the selected item and wraps round, so repeating a letter steps through
// its matches: from 0 to 1, to 2 and back to 1. Leading blanks are skipped and case is ignored.
// Without a match it returns 0 and the selection stays.
TEST_F(PickerTest, LetterSearchPassesOverBlanksAndCycles) {
  Items items{"A...", "  B...", "b..."};
  ListPicker p(items.data(), 1, 0, 3);
  const int want[] = {1, 2, 1, 2};
  for (int w : want) {
    set_current(key_event('b'));
    p.handleEvent();
    EXPECT_EQ(p.selected, w);
  }
  EXPECT_EQ(p.searchLetter('z'), 0);
  EXPECT_EQ(p.selected, 2);
  EXPECT_EQ(p.searchLetter('a'), 1);
  EXPECT_EQ(p.selected, 0);
  EXPECT_EQ(p.searchLetter(0x150), 0);
}

// With columns 6 wide and a gap of 1, the first covers columns 0 to 5, the gap is 6 and the second
// starts at 7. A drag at column 7, row 1 gives item 4 + 1 = 5. A press at column 8, row 3 would be
// item 7, which does not exist, so the last item, 6, is taken.
TEST_F(PickerTest, Mouse) {
  Items items(7);   // 2 columns of 4: the last column holds 3
  struct Case {
    const char* what;
    uint16_t code;
    int column, row;   // relative to the picker
    int selected;
  } cases[] = {
      {"press in the first column", MOUSE_CODE_LEFT_PRESSED, 2, 2, 2},
      {"press in the gap", MOUSE_CODE_LEFT_PRESSED, 6, 1, 0},
      {"press below the last item", MOUSE_CODE_LEFT_PRESSED, 8, 3, 6},
      {"drag", MOUSE_CODE_LEFT_DRAGGED, 7, 1, 5},
      {"release", MOUSE_CODE_LEFT_RELEASED, 2, 2, 0},
      {"right press", MOUSE_CODE_RIGHT_PRESSED, 2, 2, 0},
      {"outside", MOUSE_CODE_LEFT_PRESSED, 20, 2, 0},
  };
  for (const Case& c : cases) {
    ListPicker p(items.data(), 2, 6, 4);
    // The picker stands away from the corner, so that mixing up screen and picker coordinates
    // would give wrong items.
    p.moveTo(10, 5);
    set_current(mouse_event(c.code, static_cast<uint16_t>(10 + c.column), static_cast<uint16_t>(5 + c.row)));
    p.handleEvent();
    EXPECT_EQ(p.selected, c.selected) << c.what;
    EXPECT_EQ(p.chosen, 0) << c.what;
  }
}

// A double click chooses the item clicked, selected or not: the first press
// selects it, the second finds it selected with click count 3.
TEST_F(PickerTest, DoubleClickChooses) {
  Items items(5);
  for (int start : {0, 3}) {
    ListPicker p(items.data(), 1, 6, 5);
    p.moveTo(0, 0);
    p.select(start);
    const uint16_t row = 3;
    const InputEvent clicks[] = {mouse_event(MOUSE_CODE_LEFT_PRESSED, 1, row), mouse_event(MOUSE_CODE_LEFT_RELEASED, 1, row),
                                 mouse_event(MOUSE_CODE_LEFT_PRESSED, 1, row)};
    uint32_t t = 1000;
    for (InputEvent e : clicks) {
      e.ticks = t++;
      // The click count has to be brought up to date before the picker handles the event, as it
      // decides whether a press chooses. The ticks lie 1 apart here, close enough to count as one
      // series.
      count_click(e);
      set_current(e);
      p.handleEvent();
    }
    EXPECT_EQ(click_count, 3);
    EXPECT_EQ(p.selected, 3);
    EXPECT_EQ(p.chosen, 1) << "from " << start;
  }
  // A slow second press only selects.
  ListPicker p(items.data(), 1, 6, 5);
  p.moveTo(0, 0);
  InputEvent e = mouse_event(MOUSE_CODE_LEFT_PRESSED, 1, 2);
  e.ticks = 5000;
  count_click(e);
  set_current(e);
  p.handleEvent();
  // 100 ticks after the first press the count starts afresh, so this press is a single click on an
  // item already selected.
  e.ticks = 5100;
  count_click(e);
  set_current(e);
  p.handleEvent();
  EXPECT_EQ(p.chosen, 0);
}

TEST_F(PickerTest, EnterChoosesAndEscIsReturned) {
  Items items(3);
  ListPicker p(items.data(), 1, 6, 3);
  set_current(key_event(KEYCODE_ESC));
  // respond() hands back the key it acted on. Both keys are returned, so a caller has to look at
  // chosen to tell whether an item was taken.
  EXPECT_EQ(p.respond(), KEYCODE_ESC);
  EXPECT_EQ(p.chosen, 0);
  set_current(key_event(KEYCODE_ENTER));
  EXPECT_EQ(p.respond(), KEYCODE_ENTER);
  EXPECT_EQ(p.chosen, 1);
}

// An empty list selects nothing and chooses nothing.
TEST_F(PickerTest, EmptyList) {
  Items none(0);
  ListPicker p(none.data(), 2, 0, 4);
  p.moveTo(0, 0);
  // Several of these go to the last item or the end of a page, where a count of 0 could lead to
  // index -1. The selection must stay 0 and even Enter must choose nothing.
  const InputEvent events[] = {key_event(KEYCODE_ENTER), key_event('a'), key_event(KEYCODE_DOWN), key_event(KEYCODE_PGDN),
                               key_event(KEYCODE_CTRL_PGDN), key_event(KEYCODE_END),
                               mouse_event(MOUSE_CODE_LEFT_PRESSED, 0, 0)};
  for (const InputEvent& e : events) {
    set_current(e);
    p.handleEvent();
    EXPECT_EQ(p.selected, 0);
    EXPECT_EQ(p.chosen, 0);
  }
  p.select(3);
  EXPECT_EQ(p.selected, 0);
  EXPECT_EQ(p.lastShown(), 0);
  EXPECT_EQ(p.itemAtMouse(), -1);   // no cell: no division by zero
  fill_pattern();
  const auto before = page();
  p.draw();
  EXPECT_EQ(page(), before);
}

TEST_F(PickerTest, DrawSnapshot) {
  Items items{"one", "two", "three", "four", "five"};
  ListPicker p(items.data(), 2, 5, 3);
  p.moveTo(2, 1);
  p.select(1);
  fill_pattern();
  const auto before = page();
  p.update();
  // The page holds two bytes for each cell, the character and then its attribute, so 2 * (80 + 7)
  // is the character at column 7 of row 1. That is the gap between the columns at 2 to 6 and 8 to
  // 12, and the old pattern must still show there.
  EXPECT_EQ(row_chars(1, 2, 12), std::string("one  ") + static_cast<char>(before[2 * (80 + 7)]) + "four ");
  EXPECT_EQ(row_chars(2, 2, 6), "two  ");
  EXPECT_EQ(row_chars(3, 2, 6), "three");
  EXPECT_EQ(row_chars(3, 8, 12), "     ");   // past the last item
  // palette 12 for the selected item, 11 for the others, the gap unwritten
  EXPECT_EQ(the_screen.readCell(2, 2).attribute, 0x1E);
  EXPECT_EQ(the_screen.readCell(2, 1).attribute, 0x1F);
  EXPECT_EQ(the_screen.readCell(8, 3).attribute, 0x1F);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(the_screen.readCell(7, r).character, before[2 * (r * 80 + 7)]);
    EXPECT_EQ(the_screen.readCell(7, r).attribute, before[2 * (r * 80 + 7) + 1]);
  }
  p.focusOn();   // 12: 1Eh -> 71h
  EXPECT_EQ(p.dirty, 1);
  p.update();
  EXPECT_EQ(the_screen.readCell(2, 2).attribute, 0x71);
}

TEST_F(PickerTest, DispatchThroughReceiverAndView) {
  Items items(5);
  ListPicker p(items.data(), 1, 6, 5);
  set_current(key_event(KEYCODE_DOWN));
  static_cast<EventReceiver&>(p).handleEvent();
  EXPECT_EQ(p.selected, 1);
  // The Down key is still the current event, so a second call without a new set_current() moves
  // the selection once more.
  static_cast<View&>(p).handleEvent();
  EXPECT_EQ(p.selected, 2);
  // Cleared first, so that the flag checked below can only come from focusOn() called through the
  // base class.
  p.dirty = 0;
  static_cast<EventReceiver&>(p).focusOn();
  EXPECT_EQ(p.dirty, 1);
}

}  // namespace

namespace {

// More items than 16 bits count: counted and reached without wrapping.
TEST_F(PickerTest, SeventyThousandItems) {
  // The entries all point to one literal, as only their number matters. Held in 16 bits, 70000
  // would wrap to 4464.
  std::vector<const char*> many(70000, "x");
  many.push_back(nullptr);
  ListPicker p(many.data(), 1, 0, 10);
  EXPECT_EQ(p.count, 70000);
  set_current(key_event(KEYCODE_CTRL_PGDN));
  p.handleEvent();
  EXPECT_EQ(p.selected, 69999);
  // Ten rows end on item 69999, so the window starts at 69990; a page up then takes the selection
  // ten items back.
  EXPECT_EQ(p.first_shown, 69990);
  p.pageUp();
  EXPECT_EQ(p.selected, 69989);
}

}  // namespace
