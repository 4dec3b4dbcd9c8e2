// Toggle groups and list windows.
#include <memory>
#include <string>
#include <vector>

#include "host/console/console.h"
#include "textui/tests/textui_fixture.h"
#include "textui/textui_toggles.h"
#include "textui/tests/views_helpers.h"

using namespace views_test;

namespace {

using ToggleGroupTest = TextuiTest;
using ListWindowTest = TextuiTest;

// Builds a group of toggles from a string such as "010", one character a toggle. The group is
// given plain pointers; the unique_ptrs own the toggles and keep their addresses fixed while the
// vector grows.
struct Members {
  ToggleGroup group;
  std::vector<std::unique_ptr<Toggle>> toggles;
  Members(int radio, int keep_one, const std::string& states, int current) : group(radio, keep_one) {
    for (size_t i = 0; i < states.size(); ++i) {
      toggles.push_back(std::make_unique<Toggle>("(#) choice", 7, ' ', states[i] == '1', 13));
      // Toggle i sits at column 2, row i of the group. With the group moved to 10,5 below, that is
      // column 12, row 5 + i on the screen, which the mouse and cursor tests rely on.
      group.add(toggles.back().get(), 2, static_cast<int>(i));
    }
    group.moveTo(10, 5);
    // Positions count from 1; a current of 0 leaves the group's own starting position.
    if (current > 0) group.children.seek(static_cast<uint16_t>(current));
  }
  std::string states() const {
    std::string s;
    for (auto& t : toggles) s += t->state ? '1' : '0';
    return s;
  }
};

TEST_F(ToggleGroupTest, FlipRules) {
  // keep_one refuses to clear the last checked toggle: "010" at 2 stays, while "110" at 2 becomes
  // "100". radio clears the others when one is checked, but without keep_one the checked one can
  // still be switched off.
  struct Case {
    int radio, keep_one;
    const char* before;
    int current;
    const char* after;
  } cases[] = {
      // independent boxes
      {0, 0, "010", 1, "110"},
      {0, 0, "010", 2, "000"},
      // radio without keep-one: a checked member can be cleared
      {1, 0, "010", 2, "000"},
      {1, 0, "010", 3, "001"},
      {1, 0, "000", 1, "100"},
      // keep-one, not radio
      {0, 1, "010", 2, "010"},
      {0, 1, "110", 2, "100"},
      {0, 1, "000", 3, "001"},
      // keep-one radio
      {1, 1, "010", 2, "010"},
      {1, 1, "010", 1, "100"},
      {1, 1, "000", 2, "010"},
  };
  for (const Case& c : cases) {
    Members m(c.radio, c.keep_one, c.before, c.current);
    // Cleared first, so that the flag found afterwards comes from flipCurrent. It marks the whole
    // group, even when a refused flip changes no state.
    for (auto& t : m.toggles) t->dirty = 0;
    const int state = m.group.flipCurrent();
    EXPECT_EQ(m.states(), c.after) << c.radio << c.keep_one << " " << c.before << " at " << c.current;
    // The return value is the state of the current toggle after the call, so a refused clearing
    // returns 1.
    EXPECT_EQ(state, c.after[c.current - 1] == '1' ? 1 : 0);
    for (auto& t : m.toggles) EXPECT_EQ(t->dirty, 1);
  }
}

TEST_F(ToggleGroupTest, CheckAllAndQueries) {
  // In a radio group checkAll checks just the current member and clears the rest: "101" at 2
  // becomes "010".
  Members radio(1, 0, "101", 2);
  radio.group.checkAll();
  EXPECT_EQ(radio.states(), "010");
  Members boxes(0, 0, "001", 1);
  for (auto& t : boxes.toggles) t->dirty = 0;
  boxes.group.checkAll();
  EXPECT_EQ(boxes.states(), "111");
  // checkAll changed this toggle from 0 to 1 and still left dirty alone, unlike flipCurrent.
  EXPECT_EQ(boxes.toggles[0]->dirty, 0);
  EXPECT_FALSE(boxes.group.anyUnchecked());
  boxes.group.uncheckAll();
  EXPECT_FALSE(boxes.group.anyChecked());
  boxes.group.setOnChar('*');
  boxes.group.setFieldWidth(20);
  EXPECT_EQ(boxes.toggles[2]->on_char, '*');
  EXPECT_EQ(boxes.toggles[1]->field_width, 20);
}

TEST_F(ToggleGroupTest, Events) {
  // The arrows only move, wrapping from the first toggle to the third. A press selects the toggle
  // under the pointer, and the flip comes with the release. Row 7 is the third toggle, row 6 the
  // second.
  struct Case {
    const char* what;
    InputEvent event;
    const char* after;
    int current;
  } cases[] = {
      {"Space", key_event(KEYCODE_SPACE), "100", 1},
      {"Down", key_event(KEYCODE_DOWN), "000", 2},
      {"Right", key_event(KEYCODE_RIGHT), "000", 2},
      {"Up wraps", key_event(KEYCODE_UP), "000", 3},
      {"Left wraps", key_event(KEYCODE_LEFT), "000", 3},
      {"other key", key_event('x'), "000", 1},
      {"release on the third", mouse_event(MOUSE_CODE_LEFT_RELEASED, 13, 7), "001", 3},
      {"press on the second", mouse_event(MOUSE_CODE_LEFT_PRESSED, 13, 6), "000", 2},
      {"release outside", mouse_event(MOUSE_CODE_LEFT_RELEASED, 40, 7), "000", 1},
  };
  for (const Case& c : cases) {
    Members m(0, 0, "000", 1);
    // handleEvent takes no argument; it works on the current event, which has to be set first.
    set_current(c.event);
    m.group.handleEvent();
    EXPECT_EQ(m.states(), c.after) << c.what;
    EXPECT_EQ(m.group.currentIndex(), c.current) << c.what;
  }
}

TEST_F(ToggleGroupTest, CursorOnTheCurrentMark) {
  Members m(1, 1, "100", 2);
  // The toggle that gets the focus has to be the group's current one, number 2, which is index 1
  // here.
  m.toggles[1]->focusOn();
  m.group.beginWait();
  const VideoCursor at = video_get_cursor(0);
  EXPECT_EQ(at.column, 12 + 1);   // member column + mark position
  EXPECT_EQ(at.row, 6);
  EXPECT_EQ(video_cursor_kind(), CURSOR_NORMAL);
  m.group.endWait();
  EXPECT_EQ(video_cursor_kind(), CURSOR_HIDDEN);
}

TEST_F(ToggleGroupTest, EmptyGroupDoesNothing) {
  // With no toggle there is no current one to read: flipCurrent returns 0, and the other calls
  // must simply come back.
  ToggleGroup g(1, 1);
  EXPECT_EQ(g.flipCurrent(), 0);
  g.checkAll();
  g.uncheckAll();
  EXPECT_FALSE(g.anyChecked());
  set_current(key_event(KEYCODE_SPACE));
  g.handleEvent();
  g.beginWait();
  g.endWait();
}

TEST_F(ToggleGroupTest, DispatchThroughReceiverAndView) {
  Members m(0, 0, "000", 1);
  set_current(key_event(KEYCODE_SPACE));
  // Both base classes must lead to the same override. The current event stays in place, so the
  // second call handles Space again and flips the toggle back.
  static_cast<EventReceiver&>(m.group).handleEvent();
  EXPECT_EQ(m.states(), "100");
  static_cast<View&>(m.group).handleEvent();
  EXPECT_EQ(m.states(), "000");
  static_cast<EventReceiver&>(m.group).beginWait();
  EXPECT_EQ(video_cursor_kind(), CURSOR_NORMAL);
  static_cast<View&>(m.group).endWait();
  EXPECT_EQ(video_cursor_kind(), CURSOR_HIDDEN);
}

// --- List windows ---------------------------------------------------------------

struct Items {
  // The strings own the characters and the pointer list refers to them, so an Items object must
  // outlive each window built on it.
  std::vector<std::string> texts;
  std::vector<const char*> pointers;
  Items(int n, int length = 8) {
    for (int i = 0; i < n; ++i) {
      std::string t = "item " + std::to_string(i);
      // Pads or cuts to one length, so the list width is known: "item 0" becomes "item 0.." at the
      // default of 8.
      t.resize(static_cast<size_t>(length), '.');
      texts.push_back(t);
    }
    // Pointers are taken only when all the strings are in place; growing the vector moves strings,
    // and the characters of short ones move along.
    for (auto& t : texts) pointers.push_back(t.c_str());
    // The window is given no count, so the null pointer marks the end of the list.
    pointers.push_back(nullptr);
  }
  const char* const* data() const { return pointers.data(); }
};

TEST_F(ListWindowTest, Sizes) {
  Items none(0), some(30), wide(5, 200);
  ListWindow empty(none.data(), "Empty", 1);
  EXPECT_EQ(empty.frame.width, 30);
  EXPECT_EQ(empty.frame.height, 14);
  ListWindow list(some.data(), "Drivers", 1);
  EXPECT_EQ(list.list.width, 8);
  // Eight columns of text plus four make 12. Of the 30 items ten rows show at a time, plus two
  // border rows.
  EXPECT_EQ(list.frame.width, 12);
  EXPECT_EQ(list.frame.height, 12);
  // The thumb has eight rows to stand on, so seven steps from top to bottom; the position checks
  // further down use that 7.
  EXPECT_EQ(list.thumb.minimum, list.frame.row + 2);
  EXPECT_EQ(list.thumb.maximum, list.frame.row + 9);
  EXPECT_EQ(list.thumb.column, list.frame.column + 11);
  // never wider than the screen leaves room for with a shadow
  ListWindow broad(wide.data(), "Wide", 1);
  EXPECT_LE(broad.frame.width, 78);
  // The list must end before the frame's last column, so cutting the width has to reach the list
  // as well.
  EXPECT_LE(broad.list.column + broad.list.width, broad.frame.column + broad.frame.width - 1);
  const std::string long_title(120, 'T');
  ListWindow titled(some.data(), long_title.c_str(), 1);
  EXPECT_LE(titled.frame.width, 78);
}

TEST_F(ListWindowTest, OneItemNeverMovesTheThumb) {
  // The thumb position is the selection divided by the number of items less one, and that divisor
  // would be zero here.
  Items one(1);
  ListWindow w(one.data(), "One", 1);
  const int at = w.thumb.row;
  set_current(key_event(KEYCODE_DOWN));
  w.handleEvent();
  w.syncThumb();
  EXPECT_EQ(w.thumb.row, at);
  set_current(mouse_event(MOUSE_CODE_LEFT_PRESSED, static_cast<uint16_t>(w.thumb.column), static_cast<uint16_t>(w.thumb.row)));
  // The drag is followed inside a single handleEvent call, which reads the later events from the
  // queue; the release has to be there for it to end.
  queue(mouse_event(MOUSE_CODE_LEFT_DRAGGED, static_cast<uint16_t>(w.thumb.column), static_cast<uint16_t>(w.thumb.maximum)));
  queue(mouse_event(MOUSE_CODE_LEFT_RELEASED, static_cast<uint16_t>(w.thumb.column), static_cast<uint16_t>(w.thumb.maximum)));
  w.handleEvent();
  EXPECT_EQ(w.thumb.row, at);
  EXPECT_EQ(w.list.selected, 0);
}

TEST_F(ListWindowTest, DragToTheBottomSelectsTheLast) {
  Items items(100);
  ListWindow w(items.data(), "Many", 1);
  const uint16_t c = static_cast<uint16_t>(w.thumb.column);
  set_current(mouse_event(MOUSE_CODE_LEFT_PRESSED, c, static_cast<uint16_t>(w.thumb.row)));
  queue(mouse_event(MOUSE_CODE_LEFT_DRAGGED, c, static_cast<uint16_t>(w.thumb.row + 3)));
  // Four rows below the lowest thumb position: the thumb must stop at its maximum and still select
  // the last item.
  queue(mouse_event(MOUSE_CODE_LEFT_DRAGGED, c, static_cast<uint16_t>(w.thumb.maximum + 4)));
  queue(mouse_event(MOUSE_CODE_LEFT_RELEASED, c, static_cast<uint16_t>(w.thumb.maximum + 4)));
  w.handleEvent();
  EXPECT_EQ(w.thumb.row, w.thumb.maximum);
  EXPECT_EQ(w.list.selected, 99);
  // Ten rows are visible, so the last page shows items 90 to 99.
  EXPECT_EQ(w.list.first_shown, 90);
  // An empty queue shows that the one call used up the moves and the release.
  EXPECT_EQ(the_event_queue.count, 0);
}

TEST_F(ListWindowTest, EmptyListIgnoresEverything) {
  Items none(0);
  ListWindow w(none.data(), "Empty", 1);
  // No release is queued after the press on the thumb, so an empty list must return at once
  // instead of waiting for one.
  const InputEvent events[] = {key_event(KEYCODE_ENTER), key_event('q'), key_event(KEYCODE_DOWN),
                               mouse_event(MOUSE_CODE_LEFT_PRESSED, static_cast<uint16_t>(w.thumb.column),
                                           static_cast<uint16_t>(w.thumb.row))};
  for (const InputEvent& e : events) {
    set_current(e);
    w.handleEvent();
    EXPECT_EQ(w.list.selected, 0);
    EXPECT_EQ(w.list.chosen, 0);
  }
}

TEST_F(ListWindowTest, KeysMoveTheSelectionAndTheThumb) {
  // With 21 items number 10 is exactly halfway, which puts the rounding of the thumb to the test.
  Items items(21);
  ListWindow w(items.data(), "Keys", 1);
  set_current(key_event(KEYCODE_CTRL_PGDN));
  w.handleEvent();
  EXPECT_EQ(w.list.selected, 20);
  EXPECT_EQ(w.thumb.row, w.thumb.maximum);
  w.first();
  EXPECT_EQ(w.thumb.row, w.thumb.minimum);
  w.select(10);
  EXPECT_EQ(w.thumb.row, w.thumb.minimum + 3);   // 0.5 of 7 cells: 3.5 rounds down
}

// On the fake clock: the selection steps while the down arrow is held and
// stops when the button comes up.
TEST_F(ListWindowTest, HeldDownArrowRepeats) {
  Items items(50);
  ListWindow w(items.data(), "Hold", 1);
  const int c = w.down_arrow.column, r = w.down_arrow.row;
  console_script_pointer(c, r, 1);
  // Pumping delivers the scripted press now, so that it can be taken from the queue and made the
  // current event below.
  console_pump(0);
  InputEvent press;
  the_event_queue.get(press);   // the press the hook posted
  ASSERT_EQ(press.code, MOUSE_CODE_LEFT_PRESSED);
  // The pause and the release are only scripted here; they play while handleEvent waits, and the
  // release ends its loop.
  console_script_pause(1000);
  console_script_pointer(c, r, 0);
  set_current(press);
  const uint32_t start = Clock::ticksNow();
  w.handleEvent();
  const uint32_t held = Clock::ticksNow() - start;
  // One second is about 18 timer ticks at 18.2 a second; the range leaves room for rounding at
  // both ends.
  EXPECT_GE(held, 17u);
  EXPECT_LE(held, 20u);
  // a step every 0.1 s (one or two ticks), the first at once
  EXPECT_GE(w.list.selected, static_cast<int>(held) / 3);
  EXPECT_LE(w.list.selected, static_cast<int>(held) + 1);
  // 50 items make 49 steps over 7 rows. Item 10 gives 1.43, so row 1. The tiny subtraction makes
  // an exact half round down, as select(10) does above.
  EXPECT_EQ(w.thumb.row, w.thumb.minimum + static_cast<int>(w.list.selected * 7.0 / 49 + 0.5 - 1e-9));
}

TEST_F(ListWindowTest, ArrowStopsWhenThePointerLeaves) {
  Items items(50);
  ListWindow w(items.data(), "Hold", 1);
  const int c = w.down_arrow.column, r = w.down_arrow.row;
  console_script_pointer(c, r, 1);
  console_pump(0);
  InputEvent press;
  the_event_queue.get(press);
  console_script_pause(300);
  console_script_pointer(c - 5, r, 1);   // still held, but off the arrow
  console_script_pause(1000);
  console_script_pointer(c - 5, r, 0);
  set_current(press);
  w.handleEvent();
  const int steps = w.list.selected;
  // The pointer is on the arrow for 300 ms, enough for the first step and a few repeats. Stepping
  // on through the further second would give about ten more and break the upper limit.
  EXPECT_GE(steps, 3);
  EXPECT_LE(steps, 8);
}

TEST_F(ListWindowTest, DispatchThroughReceiverAndView) {
  Items items(5);
  ListWindow w(items.data(), "Five", 1);
  set_current(key_event(KEYCODE_DOWN));
  static_cast<EventReceiver&>(w).handleEvent();
  // The same Down event is handled once through each base class, so two steps lead to item 2.
  static_cast<View&>(w).handleEvent();
  EXPECT_EQ(w.list.selected, 2);
  EXPECT_TRUE(static_cast<EventReceiver&>(w).isSelectable());
}

}  // namespace
