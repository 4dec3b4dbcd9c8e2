// The event receiver and the view base.
#include <string>

#include "textui/tests/textui_fixture.h"
#include "textui/textui_view.h"
#include "textui/tests/views_helpers.h"

using namespace views_test;

namespace {

using ViewTest = TextuiTest;

// A view that counts its draws.
class CountingView : public View {
 public:
  // Goes up by one for each draw() call, so a test can tell a repaint that ran from one that was
  // skipped.
  int draws = 0;
  CountingView(int palette, const char* help = "") : View(palette, help) {}
  void draw() override { ++draws; }
};

// Valid palettes run from 0 to 14. A number outside that range is not clamped to the nearest end
// but falls back to 0, so 15 gives 0 and not 14.
TEST_F(ViewTest, PaletteAboveFourteenGivesZero) {
  struct Case {
    int given, kept;
  } cases[] = {{0, 0}, {14, 14}, {15, 0}, {200, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(CountingView(c.given).palette, c.kept) << c.given;
}

// A null help text is stored as an empty string, so help_text can be read without a null check.
// The view starts dirty, which makes its first update() draw.
TEST_F(ViewTest, ConstructionState) {
  CountingView v(3, nullptr);
  EXPECT_EQ(v.active, 1);
  EXPECT_EQ(v.focused, 0);
  EXPECT_EQ(v.focusable, 0);
  EXPECT_EQ(v.dirty, 1);
  EXPECT_STREQ(v.help_text, "");
  EXPECT_FALSE(v.isSelectable());
}

// A position of -1 asks for centring on that axis of the 80 by 25 screen, with the remainder
// dropped: width 40 gives (80 - 40) / 2 = 20, and a single cell lands on column 39, row 12. A view
// larger than the screen starts at 0; for width 200 the plain formula would give -60.
TEST_F(ViewTest, SetBoundsCentres) {
  struct Case {
    int width, height, column, row;
    int want_column, want_row;
  } cases[] = {
      {80, 1, -1, 3, 0, 3},    {40, 1, -1, 3, 20, 3},  {5, 10, 7, -1, 7, 7},
      {1, 1, -1, -1, 39, 12},  {81, 1, -1, 0, 0, 0},   {200, 30, -1, -1, 0, 0},
      {79, 26, -1, -1, 0, 0},  {3, 2, 70, 20, 70, 20},
  };
  for (const Case& c : cases) {
    CountingView v(0);
    // Cleared first because a new view is already dirty; otherwise the last check of the loop
    // would pass without setBounds doing anything.
    v.dirty = 0;
    v.setBounds(c.width, c.height, c.column, c.row);
    EXPECT_EQ(v.column, c.want_column) << c.width;
    EXPECT_EQ(v.row, c.want_row) << c.height;
    EXPECT_EQ(v.dirty, 1);
  }
}

TEST_F(ViewTest, NegativeSizesBecomeZero) {
  CountingView v(0);
  v.setBounds(-4, -1, 2, 2);
  EXPECT_EQ(v.width, 0);
  EXPECT_EQ(v.height, 0);
  v.setWidth(-3);
  EXPECT_EQ(v.width, 0);
}

// Letters match in either case, for the hot letter as well as for key1 and key2. Key 0 matches
// nothing, although unset fields also hold 0. The whole 16-bit code counts: 0x141 has the low byte
// of 'A' (0x41) and must still be refused, while 0x11E matches 'A' through its Alt code.
TEST_F(ViewTest, MatchesKey) {
  struct Case {
    char hot;
    uint16_t key1, key2, key;
    bool matches;
  } cases[] = {
      {'A', 0, 0, 'a', true},      {'A', 0, 0, 'A', true},    {'a', 0, 0, 'A', true},
      {'a', 0, 0, 'a', true},      {'A', 0, 0, 0x11E, true},  {'A', 0, 0, 'b', false},
      {0, 0, 0, 0, false},         {'A', 0, 0, 0, false},     {0, 0x13B, 0, 0x13B, true},
      {0, 0, 0x13C, 0x13C, true},  {'x', 0, 0, 0x12D, true},  {'x', 0, 0, 0x11E, false},
      {'1', 0, 0, '1', true},      {0, 'q', 0, 'Q', true},    {'A', 0, 0, 0x141, false},
  };
  for (const Case& c : cases) {
    CountingView v(0);
    v.hot_letter = c.hot;
    v.key1 = c.key1;
    v.key2 = c.key2;
    // The hot letter is assigned directly here, so the Alt code that belongs to it has to be
    // derived by hand before matchesKey() can compare against it.
    v.alt_code = KeyboardHook::altLetterCode(c.hot);
    EXPECT_EQ(v.matchesKey(c.key), c.matches) << c.hot << " " << std::hex << c.key;
  }
}

// The order of preference is key1, then key2, then the hot letter. The fields are filled from the
// weakest to the strongest, so each new one must displace the answer before it.
TEST_F(ViewTest, HotKeyPrefersTheExtraKeys) {
  CountingView v(0);
  v.hot_letter = 'K';
  EXPECT_EQ(v.hotKey(), 'K');
  v.key2 = 0x13C;
  EXPECT_EQ(v.hotKey(), 0x13C);
  v.key1 = 0x13B;
  EXPECT_EQ(v.hotKey(), 0x13B);
}

// Each setter compares with the stored value before it marks the view. The lambdas read the
// current value from the view itself, so the "same" cases hold whatever bounds the loop sets up.
TEST_F(ViewTest, DirtyOnlyWhenTheValueChanges) {
  struct Case {
    const char* what;
    void (*change)(View&);
    bool dirty;
  } cases[] = {
      {"same row", [](View& v) { v.setRow(v.row); }, false},
      {"other row", [](View& v) { v.setRow(v.row + 1); }, true},
      {"same column", [](View& v) { v.setColumn(v.column); }, false},
      {"other column", [](View& v) { v.setColumn(v.column + 1); }, true},
      {"same width", [](View& v) { v.setWidth(v.width); }, false},
      {"other height", [](View& v) { v.setHeight(v.height + 1); }, true},
      {"same offsets", [](View& v) { v.setRowOffset(0), v.setColumnOffset(0); }, false},
      {"other offset", [](View& v) { v.setColumnOffset(2); }, true},
      {"moveTo in place", [](View& v) { v.moveTo(v.column, v.row); }, false},
      {"moveTo", [](View& v) { v.moveTo(0, 0); }, true},
  };
  for (const Case& c : cases) {
    CountingView v(0);
    v.setBounds(5, 2, 10, 10);
    v.dirty = 0;
    c.change(v);
    EXPECT_EQ(v.dirty == 1, c.dirty) << c.what;
  }
}

// The flag depends on the resulting attribute and not on the state change as such: palette 10 has
// the same colour with and without focus, so focusing it needs no redraw.
TEST_F(ViewTest, StateChangesAreDirtyOnlyWhenTheColourChanges) {
  struct Case {
    int palette;
    int (View::*change)();
    bool focused_before, active_before;
    bool dirty;
  } cases[] = {
      {0, &View::focusOn, false, true, true},      // 17h -> 1Fh
      {10, &View::focusOn, false, true, false},    // 1Eh both
      {7, &View::focusOff, true, true, false},     // 31h both
      {0, &View::focusOff, true, true, true},
      {0, &View::deactivate, false, true, true},   // 17h -> 10h
      {7, &View::deactivate, false, true, true},   // 31h -> 38h
      {0, &View::activate, false, true, false},    // already active
      {0, &View::activate, false, false, true},
  };
  for (const Case& c : cases) {
    CountingView v(c.palette);
    v.focused = c.focused_before;
    v.active = c.active_before;
    v.dirty = 0;
    // The call through the member pointer still dispatches virtually. Its result is the attribute
    // that holds after the change, which is why it must equal a fresh attribute().
    const int attribute = (v.*c.change)();
    EXPECT_EQ(v.dirty == 1, c.dirty) << c.palette;
    EXPECT_EQ(attribute, v.attribute());
  }
}

TEST_F(ViewTest, ColourRuleReadsTheTable) {
  CountingView v(1);
  EXPECT_EQ(v.attribute(), 0x47);
  v.focused = 1;
  EXPECT_EQ(v.attribute(), 0x4F);
  // The view is still focused here, so this shows that the inactive colour wins over the focused
  // one.
  v.active = 0;
  EXPECT_EQ(v.attribute(), 0x40);
  EXPECT_EQ(v.attributeOf(4), 0x31);
}

TEST_F(ViewTest, ColourRuleOnAMonochromeScreen) {
  the_screen.setMode(VIDEO_MODE_MONO);
  CountingView v(1);   // the constructor reads the screen again
  EXPECT_EQ(palette_mono, 1);
  v.focused = 1;
  EXPECT_EQ(v.attribute(), 0x70);
}

// A draw resets the flag to 0, so a second update() costs nothing. A value such as 2 is left
// standing: isDirty() reports it, yet update() passes it by.
TEST_F(ViewTest, UpdateDrawsOnlyWhenDirtyIsOne) {
  CountingView v(0);
  v.update();
  EXPECT_EQ(v.draws, 1);
  EXPECT_EQ(v.dirty, 0);
  v.update();
  EXPECT_EQ(v.draws, 1);
  v.setDirty(2);   // only exactly 1 means "draw"
  v.update();
  EXPECT_EQ(v.draws, 1);
  EXPECT_TRUE(v.isDirty());
  v.setDirty(1);
  v.update();
  EXPECT_EQ(v.draws, 2);
}

// The right and bottom edges are exclusive: a 4 by 2 view at column 10, row 5 covers columns 10 to
// 13 and rows 5 to 6.
TEST_F(ViewTest, ContainsMouseOnTheRectangle) {
  CountingView v(0);
  v.setBounds(4, 2, 10, 5);
  struct Case {
    uint16_t column, row;
    bool inside;
  } cases[] = {{10, 5, true}, {13, 6, true}, {14, 5, false}, {9, 5, false}, {10, 7, false}, {10, 4, false}};
  for (const Case& c : cases) {
    // containsMouse() takes no position; it reads the one in the current event, so that event has
    // to be set before the call.
    set_current(mouse_event(MOUSE_CODE_LEFT_RELEASED, c.column, c.row));
    EXPECT_EQ(v.containsMouse(), c.inside) << c.column << "," << c.row;
  }
}

// The wait operations draw what is dirty around the fetch.
TEST_F(ViewTest, GetEventUpdatesAroundTheWait) {
  // The new view is dirty, so the fetch draws it, and only once, because the flag is then clear
  // for any further update around the wait.
  CountingView v(0);
  queue_key('z');
  static_cast<EventReceiver&>(v).getEvent();
  EXPECT_EQ(current_event.event_class, EVENT_KEY);
  EXPECT_EQ(current_event.code, 'z');
  EXPECT_EQ(v.draws, 1);
  EXPECT_EQ(the_mouse.pointer_shown, 0);
}

TEST_F(ViewTest, IdleWaitHandsAQueuedEventToHandleEvent) {
  class Counting : public CountingView {
   public:
    int handled = 0;
    Counting() : CountingView(0) {}
    void handleEvent() override { ++handled; }
  } v;
  // The queued event makes idleWait() call the handler but is not removed, hence the count of 1
  // afterwards.
  queue_key('q');
  v.idleWait();
  EXPECT_EQ(v.handled, 1);
  EXPECT_EQ(the_event_queue.count, 1);   // the event stays queued
  InputEvent e;
  // Taking the event out by hand empties the queue. If it stayed, the second idleWait() would call
  // the handler again instead of waiting out IDLE_TICKS.
  the_event_queue.get(e);
  const uint32_t start = Clock::ticksNow();
  const uint32_t end = v.idleWait();
  EXPECT_EQ(v.handled, 1);
  EXPECT_GE(end - start, IDLE_TICKS);
}

// Receiver and view reach the same override.
TEST_F(ViewTest, DispatchThroughReceiverAndView) {
  // Palette 0 changes colour at each step used here (17h to 1Fh, back to 17h, then to 10h), so a
  // flag left at 0 would mean that View's override was not reached.
  CountingView v(0);
  EventReceiver& receiver = v;
  View& view = v;
  v.dirty = 0;
  receiver.focusOn();   // View's: a colour change marks the view dirty
  EXPECT_EQ(v.dirty, 1);
  v.dirty = 0;
  view.focusOff();
  EXPECT_EQ(v.dirty, 1);
  v.dirty = 0;
  receiver.deactivate();
  EXPECT_EQ(v.dirty, 1);
  v.dirty = 1;
  receiver.beginWait();   // View's: update first
  EXPECT_EQ(v.draws, 1);
  // The view was drawn by beginWait() and is clean, so this call adds no draw; the final count of
  // 2 relies on that.
  receiver.endWait();
  v.dirty = 1;
  view.endWait();
  EXPECT_EQ(v.draws, 2);
}

}  // namespace
