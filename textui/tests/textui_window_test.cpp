// Groups, windows and the status line.
#include <memory>
#include <string>
#include <vector>

#include "textui/tests/textui_fixture.h"
#include "textui/textui_views.h"
#include "textui/textui_window.h"
#include "textui/tests/views_helpers.h"

using namespace views_test;

namespace {

using GroupTest = TextuiTest;
using WindowTest = TextuiTest;

// A focusable view that records what reaches it.
class Probe : public View {
 public:
  int handled = 0, draws = 0;
  explicit Probe(bool selectable = true, const char* help = "") : View(0, help) {
    focusable = selectable ? 1 : 0;
    setBounds(2, 1, 0, 0);
  }
  void handleEvent() override { ++handled; }
  void draw() override { ++draws; }
};

// A group of probes; `selectable` says which are, `current` (1-based) which is current.
struct Fixture {
  Group group{0, 0};
  // The probes are owned here while the group gets raw pointers. Going through unique_ptr keeps
  // each address fixed when the vector grows.
  std::vector<std::unique_ptr<Probe>> probes;
  Fixture(const std::string& selectable, int current) {
    for (char c : selectable) {
      probes.push_back(std::make_unique<Probe>(c == 's'));
      group.add(probes.back().get(), 0, 0);
    }
    // Sets the list position directly, because setCurrent refuses a child that isn't focusable and
    // cases such as "nnn" with 2 current need one.
    if (current > 0) group.children.seek(static_cast<uint16_t>(current));
  }
  int indexOf(View* v) const { return v ? group.children.indexOf(v) : 0; }
};

// The walk wraps at either end and skips children that can't take the focus: in "snsns" from 1,
// next passes 2 and stops at 3, previous wraps to 5. When no other child qualifies the answer is
// the current one, even in "nnn", where it isn't selectable itself.
TEST_F(GroupTest, FocusWalks) {
  struct Case {
    const char* children;   // s selectable, n not
    int current;
    int next, previous;     // 1-based, 0 for null
  } cases[] = {
      {"", 0, 0, 0},
      {"s", 1, 1, 1},
      {"nnn", 2, 2, 2},
      {"sss", 1, 2, 3},
      {"sss", 3, 1, 2},
      {"snsns", 1, 3, 5},
      {"snsns", 5, 1, 3},
      {"nsn", 2, 2, 2},
      {"nsn", 1, 2, 2},
      {"ssn", 3, 1, 2},
  };
  for (const Case& c : cases) {
    Fixture f(c.children, c.current);
    EXPECT_EQ(f.indexOf(f.group.focusNext()), c.next) << c.children << " from " << c.current;
    EXPECT_EQ(f.indexOf(f.group.focusPrevious()), c.previous) << c.children << " from " << c.current;
    EXPECT_EQ(f.group.currentIndex(), c.current);   // the walk changes nothing
  }
}

// A refused setCurrent returns the child that stays current, not null, and moves neither the
// position nor the focus.
TEST_F(GroupTest, SetCurrentRefusals) {
  Fixture f("sss", 1);
  // Focus is given by hand so the loop can check that each refusal leaves it at 1.
  f.group.current()->focusOn();
  Probe stranger;
  f.probes[1]->deactivate();
  f.probes[2]->focusable = 0;
  struct Case {
    const char* what;
    View* child;
  } cases[] = {{"inactive", f.probes[1].get()},
               {"not focusable", f.probes[2].get()},
               {"already current", f.probes[0].get()},
               {"not a child", &stranger},
               {"null", nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(f.group.setCurrent(c.child), f.probes[0].get()) << c.what;
    EXPECT_EQ(f.group.currentIndex(), 1) << c.what;
    EXPECT_EQ(f.probes[0]->focused, 1) << c.what;
  }
  f.probes[1]->activate();
  EXPECT_EQ(f.group.setCurrent(f.probes[1].get()), f.probes[1].get());
  EXPECT_EQ(f.probes[0]->focused, 0);
  EXPECT_EQ(f.probes[1]->focused, 1);
  EXPECT_EQ(f.group.currentIndex(), 2);
}

TEST_F(GroupTest, SetCurrentShowsTheHelpText) {
  Group g(0, 0);
  Probe a(true, "First help"), b(true, "");
  g.add(a, 0, 0);
  g.add(b, 0, 0);
  g.setCurrent(&a);
  EXPECT_EQ(row_chars(24), "First help" + std::string(70, ' '));
  EXPECT_EQ(the_screen.readCell(0, 24).attribute, 0x31);
  EXPECT_EQ(the_screen.readCell(79, 24).attribute, 0x31);
  g.setCurrent(&b);   // no help: the line stays
  EXPECT_EQ(row_chars(24, 0, 9), "First help");
}

TEST_F(GroupTest, StatusLineKeepsItsTextWhenGivenAnEmptyOne) {
  StatusLine line;
  StatusLine::show("Press F1");
  StatusLine::show("");
  StatusLine::show(nullptr);
  EXPECT_EQ(row_chars(24, 0, 7), "Press F1");
  // A shorter text must blank what is left of the longer one: "Go" and six blanks fill the eight
  // columns read.
  StatusLine::show("Go");
  EXPECT_EQ(row_chars(24, 0, 7), "Go      ");
}

TEST_F(GroupTest, StatusLineOnAMonochromeScreen) {
  the_screen.setMode(VIDEO_MODE_MONO);
  StatusLine line;
  StatusLine::show("mono");
  EXPECT_EQ(the_screen.readCell(0, 24).attribute, 0x07);
}

TEST_F(GroupTest, MoveToPlacesChildrenByOffsetsThroughNestedGroups) {
  Group outer(0, 0), inner(0, 0);
  Probe a, b;
  outer.add(a, 3, 1);
  outer.add(inner, 10, 2);
  inner.add(b, 1, 1);
  // Offsets add up level by level: inner lands at 20 + 10 = 30 and 5 + 2 = 7, so b must land at
  // 31, 8. That needs inner to pass the move on to its own child.
  outer.moveTo(20, 5);
  EXPECT_EQ(a.column, 23);
  EXPECT_EQ(a.row, 6);
  EXPECT_EQ(inner.column, 30);
  EXPECT_EQ(b.column, 31);
  EXPECT_EQ(b.row, 8);
}

TEST_F(GroupTest, DirtyFlagsAndDrawing) {
  Fixture f("ss", 1);
  f.group.setDirty(0);
  EXPECT_FALSE(f.group.isDirty());
  f.probes[1]->dirty = 1;
  EXPECT_TRUE(f.group.isDirty());
  // update draws just the dirty child, while draw further down draws both whatever their flags,
  // giving totals of 1 and 2.
  f.group.update();
  EXPECT_EQ(f.probes[0]->draws, 0);
  EXPECT_EQ(f.probes[1]->draws, 1);
  f.group.draw();
  EXPECT_EQ(f.probes[0]->draws, 1);
  EXPECT_EQ(f.probes[1]->draws, 2);
  f.group.setPalette(5);
  EXPECT_EQ(f.probes[0]->palette, 5);
  EXPECT_FALSE(f.group.isDirty());
}

TEST_F(GroupTest, StateChangesReachEveryChild) {
  Fixture f("ss", 1);
  f.probes[0]->focusOn();
  f.group.focused = 1;
  f.group.focusOff();
  EXPECT_EQ(f.group.focused, 0);
  EXPECT_EQ(f.probes[0]->focused, 0);
  f.group.deactivate();
  EXPECT_EQ(f.probes[1]->active, 0);
  EXPECT_EQ(f.group.active, 0);
  f.group.focused = 1;
  f.group.activate();
  EXPECT_EQ(f.group.focused, 0);
  EXPECT_EQ(f.probes[0]->active, 1);
}

TEST_F(GroupTest, ChildLookups) {
  Group g(0, 0);
  Probe a, b(false), c;
  a.hot_letter = 'A';
  b.hot_letter = 'B';
  c.hot_letter = 'A';
  g.add(a, 0, 0);
  g.add(b, 0, 0);
  g.add(c, 0, 0);
  // Width and height come first, then column and row: a covers columns 0 and 1, while b and c both
  // cover 5 and 6.
  a.setBounds(2, 1, 0, 0);
  b.setBounds(2, 1, 5, 0);
  c.setBounds(2, 1, 5, 0);
  // The lower-case key matches the upper-case letter, and a wins over c, which has the same letter
  // but was added later.
  EXPECT_EQ(g.childForKey('a'), &a);
  EXPECT_EQ(g.childForKey('b'), nullptr);   // not selectable
  EXPECT_FALSE(g.hasHotKey('z'));
  set_current(mouse_event(MOUSE_CODE_LEFT_RELEASED, 5, 0));
  EXPECT_EQ(g.childAtMouse(), &c);
  EXPECT_TRUE(g.containsMouse());
  set_current(mouse_event(MOUSE_CODE_LEFT_RELEASED, 40, 0));
  EXPECT_EQ(g.childAtMouse(), nullptr);
  EXPECT_FALSE(g.containsMouse());
}

TEST_F(GroupTest, DispatchThroughReceiverAndView) {
  Group empty(0, 0);
  EXPECT_FALSE(static_cast<EventReceiver&>(empty).isSelectable());
  static_cast<EventReceiver&>(empty).handleEvent();   // nothing to pass to
  Fixture f("sn", 2);
  EventReceiver& receiver = f.group;
  View& view = f.group;
  EXPECT_FALSE(receiver.isSelectable());   // the current child's answer
  f.group.children.seek(1);
  EXPECT_TRUE(receiver.isSelectable());
  EXPECT_TRUE(view.isSelectable());
  receiver.handleEvent();
  view.handleEvent();
  EXPECT_EQ(f.probes[0]->handled, 2);
  f.probes[0]->focused = 1;
  receiver.focusOff();
  EXPECT_EQ(f.probes[0]->focused, 0);
  // Events go to the current child, but a state change must reach the second probe as well.
  view.deactivate();
  EXPECT_EQ(f.probes[1]->active, 0);
  receiver.activate();
  EXPECT_EQ(f.probes[1]->active, 1);
  f.group.setDirty(1);
  receiver.beginWait();   // update reaches the children
  EXPECT_EQ(f.probes[1]->draws, 1);
}

// --- Windows -------------------------------------------------------------------

class PanelWindow : public Window {
 public:
  Panel panel;
  // The panel is a member of the derived class and doesn't exist yet while Window's constructor
  // runs, so it is added in the body.
  PanelWindow(int w, int h, int shadow) : Window(w, h, shadow), panel(w, h, '#', 0, 0, 0) {
    add(panel, 0, 0);
    // Moving the window to where it already stands gives the newly added panel its screen position
    // from its offset.
    moveTo(column, row);
  }
};

// Windows are centred with remainders dropped: 40 by 10 goes to (80 - 40) / 2 = 20 and (25 - 10) /
// 2 = 7. At width 78 centring alone would give 1, but two shadow columns wouldn't fit after it, so
// 0 is expected; 77 fits at 1.
TEST_F(WindowTest, ShadowedWindowSavesAndRestoresExactly) {
  struct Case {
    int width, height;
    int column, row;   // where it is placed
  } cases[] = {
      {40, 10, 20, 7}, {78, 24, 0, 0}, {77, 23, 1, 1}, {79, 24, 0, 0}, {80, 25, 0, 0}, {100, 40, 0, 0}, {1, 1, 39, 12},
  };
  for (const Case& c : cases) {
    fill_pattern();
    const auto before = page();
    PanelWindow w(c.width, c.height, 1);
    EXPECT_EQ(w.column, c.column) << c.width << "x" << c.height;
    EXPECT_EQ(w.row, c.row) << c.width << "x" << c.height;
    ASSERT_EQ(w.open(), 1);
    EXPECT_EQ(the_screen.readCell(w.column, w.row).character, '#');
    // Checked only where the strip's second column and the row below the window are on the screen.
    // 78 by 24 just passes with 79 and 24; 79 by 24 doesn't.
    if (w.column + w.width + 1 <= 79 && w.row + w.height <= 24) {
      // the shadow strip: attribute 08h, the characters kept
      const auto shadow = the_screen.readCell(w.column + w.width + 1, w.row + 1);
      EXPECT_EQ(shadow.attribute, 0x08);
      // A cell takes two bytes, the character first, and a row 80 cells. For the 40 by 10 window
      // that is row 8, column 61: cell 701, byte 1402.
      EXPECT_EQ(shadow.character, before[2 * ((w.row + 1) * 80 + w.column + w.width + 1)]);
      // The bottom shadow starts two columns in, so column + 1 must keep its old attribute.
      EXPECT_EQ(the_screen.readCell(w.column + 2, w.row + w.height).attribute, 0x08);
      EXPECT_EQ(the_screen.readCell(w.column + 1, w.row + w.height).attribute,
                before[2 * ((w.row + w.height) * 80 + w.column + 1) + 1]);
    }
    EXPECT_EQ(w.close(), 1);
    EXPECT_EQ(page(), before) << c.width << "x" << c.height;
  }
}

TEST_F(WindowTest, OpenAndCloseTwice) {
  PanelWindow w(10, 4, 0);
  EXPECT_EQ(w.close(), 0);
  EXPECT_EQ(w.open(), 1);
  EXPECT_EQ(w.open(), 0);
  EXPECT_FALSE(w.isDirty());
  EXPECT_EQ(w.close(), 1);
  EXPECT_EQ(w.close(), 0);
  // each open saves the screen afresh
  the_screen.fillRect(0, 0, 79, 24, 'z', 0x07);
  const auto before = page();
  EXPECT_EQ(w.open(), 1);
  EXPECT_EQ(w.close(), 1);
  EXPECT_EQ(page(), before);
}

TEST_F(WindowTest, NestedWindowsRestoreInReverseOrder) {
  fill_pattern();
  const auto before = page();
  // Both are centred, so b at 30, 9 lies with its shadow wholly inside a at 25, 7, and saves a's
  // cells. Closing a first would bring those cells back when b closes.
  PanelWindow a(30, 10, 1), b(20, 6, 1);
  a.open();
  const auto with_a = page();
  b.open();
  b.close();
  EXPECT_EQ(page(), with_a);
  a.close();
  EXPECT_EQ(page(), before);
}

TEST_F(WindowTest, SetShadowOnlyWithoutABuffer) {
  Window w(10, 5, 0);
  ASSERT_NE(w.save_buffer, nullptr);
  // The buffer was sized without a shadow, so the change is refused while it exists.
  EXPECT_EQ(w.setShadow(1), 0);
  EXPECT_EQ(w.has_shadow, 0);
  Window none(0, 0, 0);
  EXPECT_EQ(none.save_buffer, nullptr);
  EXPECT_EQ(none.setShadow(1), 1);
  EXPECT_EQ(none.resize(10, 5), 1);   // the buffer is now sized for the shadow
  fill_pattern();
  const auto before = page();
  none.open();
  none.close();
  EXPECT_EQ(page(), before);
}

TEST_F(WindowTest, ResizeCentresAgain) {
  Window w(10, 5, 0);
  EXPECT_EQ(w.column, 35);
  EXPECT_EQ(w.row, 10);
  EXPECT_EQ(w.resize(40, 11), 1);
  EXPECT_EQ(w.column, 20);
  EXPECT_EQ(w.row, 7);
  EXPECT_EQ(w.isPopup(), 0);
}

TEST_F(WindowTest, NoMemoryForTheBuffer) {
  struct Case {
    const char* what;
    int (*run)();
  } cases[] = {
      {"constructor and open",
       [] {
         view_fail_allocation(1);
         Window w(10, 5, 1);
         const bool none = w.save_buffer == nullptr;
         // Set again, so that open too meets a failing allocation; the window must stay closed.
         view_fail_allocation(1);
         return none && w.open() == 0 && w.is_open == 0 ? 1 : 0;
       }},
      {"resize",
       [] {
         Window w(10, 5, 1);
         view_fail_allocation(1);
         // After a failed resize the old buffer is gone too, not kept.
         return w.resize(20, 8) == 0 && w.save_buffer == nullptr ? 1 : 0;
       }},
  };
  for (const Case& c : cases) {
    // Without this, a record left by the previous case could satisfy the checks.
    ErrorHandler::clearError();
    EXPECT_EQ(c.run(), 1) << c.what;
    EXPECT_EQ(the_error_record.pending, 1) << c.what;
    EXPECT_EQ(the_error_record.code, 1) << c.what;
    EXPECT_EQ(the_error_record.locus, 0) << c.what;
    EXPECT_EQ(the_error_record.origin, 6) << c.what;
    // Turns the failure off in case a run didn't use it up, so that it can't hit later
    // allocations.
    view_fail_allocation(0);
  }
}

TEST_F(WindowTest, DispatchThroughReceiverAndView) {
  PanelWindow w(10, 3, 0);
  Probe p;
  w.add(p, 1, 1);
  EventReceiver& receiver = w;
  View& view = w;
  Window& window = w;
  EXPECT_TRUE(receiver.isSelectable());   // the probe is current
  receiver.handleEvent();
  view.handleEvent();
  EXPECT_EQ(p.handled, 2);
  EXPECT_EQ(window.isPopup(), 0);
}

}  // namespace
