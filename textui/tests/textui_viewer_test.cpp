/*
 * Drives a TextViewer with scripted pointer and key input and checks that its editor, arrows,
 * tracks and thumbs stay in step. A test fills the editor, sizes the viewer, queues input on the
 * console script, then fetches one event and lets the viewer handle it. A press on an arrow or a
 * thumb is followed to its end inside that single handleEvent() call, so the moves and the release
 * must be in the script before it starts. Where a test moves the cursor directly in the editor, it
 * calls the sync methods itself before it looks at a thumb.
 */
#include <string>
#include <vector>

#include "textui/tests/textui_fixture.h"
#include "textui/textui_viewer.h"

namespace {

class ViewerTest : public TextuiTest {
 protected:
  // Owns the characters that the pointers in texts refer to. It is a member so that those pointers
  // stay valid after fill() returns.
  std::vector<std::string> storage;
  // The line list in the form setLines() takes: one pointer for each line, closed by a null
  // pointer.
  std::vector<const char*> texts;

  void fill(TextViewer& v, int count, const std::string& prefix = "line ") {
    storage.clear();
    for (int i = 0; i < count; ++i) storage.push_back(prefix + std::to_string(i));
    texts.clear();
    for (const std::string& s : storage) texts.push_back(s.c_str());
    texts.push_back(nullptr);
    v.editor.setLines(texts.data());
  }
  // The next event, handled by the viewer.
  static void next(TextViewer& v) {
    // getEvent() leaves its result in the shared current event, and handleEvent() acts on that, so
    // the two must run in this order.
    v.getEvent();
    v.handleEvent();
  }
  // Only queues a pointer state with the left button down; nothing reaches the viewer until an
  // event is fetched.
  static void press(int column, int row) { console_script_pointer(column, row, MOUSE_LEFT); }
  static void release(int column, int row) { console_script_pointer(column, row, 0); }
};

}  // namespace

// The 75 by 20 frame is centred at column 2, row 2, and the editor fills its inside, 73 by 18. On
// the right border the arrows take rows 3 and 20, which leaves rows 4 to 19 for the track. On the
// bottom border the arrows stand at columns 5 and 73, with the 67 track cells from 6 to 72 between
// them.
TEST_F(ViewerTest, LayoutOfTheBars) {
  TextViewer v("notes");
  fill(v, 30);
  v.resize(75, 20);
  EXPECT_EQ(v.frame.width, 75);
  EXPECT_EQ(v.frame.column, 2);
  EXPECT_EQ(v.frame.row, 2);
  EXPECT_EQ(v.editor.width, 73);
  EXPECT_EQ(v.editor.height, 18);
  EXPECT_EQ(v.editor.column, 3);
  EXPECT_EQ(v.up_arrow.column, 2 + 74);
  EXPECT_EQ(v.up_arrow.row, 3);
  EXPECT_EQ(v.down_arrow.row, 2 + 18);
  EXPECT_EQ(v.vertical_track.row, 4);
  EXPECT_EQ(v.vertical_track.height, 16);
  EXPECT_EQ(v.vertical_thumb.minimum, 4);
  EXPECT_EQ(v.vertical_thumb.maximum, 4 + 15);
  EXPECT_EQ(v.left_arrow.column, 5);
  EXPECT_EQ(v.right_arrow.column, 2 + 71);
  EXPECT_EQ(v.horizontal_track.column, 6);
  EXPECT_EQ(v.horizontal_track.width, 67);
  EXPECT_EQ(v.horizontal_thumb.minimum, 6);
  EXPECT_EQ(v.horizontal_thumb.maximum, 6 + 66);
  EXPECT_EQ(v.title.column, 2 + (75 - 5) / 2);
  EXPECT_EQ(v.current(), &v.editor);
  // Moved as a whole, the tracks go along.
  v.moveTo(0, 1);
  // The frame went from column 2, row 2 to column 0, row 1, so the vertical range moves up by one
  // and the horizontal range moves left by two. A thumb that kept its old range would leave its
  // track.
  EXPECT_EQ(v.vertical_thumb.minimum, 3);
  EXPECT_EQ(v.horizontal_thumb.maximum, 4 + 66);
}

// A clock tick is about 55 ms, so 660 ms is 12 ticks and 220 ms is 4. The step limits leave some
// room around those figures because the press can fall anywhere within a tick.
TEST_F(ViewerTest, TheDownArrowRepeatsWhileHeld) {
  struct Case {
    const char* name;
    uint32_t held_ms;     // before the release (0: released at once)
    bool leave;           // the pointer leaves the arrow, button held, before the release
    long min_steps, max_steps;
  } cases[] = {
      {"released before the handler looks", 0, false, 0, 0},
      {"held for 12 ticks", 660, false, 8, 14},
      {"held, then the pointer leaves", 220, true, 2, 5},
  };
  for (const Case& c : cases) {
    TextViewer v("t");
    fill(v, 100);
    v.resize(40, 12);
    v.update();
    const int col = v.down_arrow.column, row = v.down_arrow.row;
    press(col, row);
    if (c.held_ms) console_script_pause(c.held_ms);
    if (c.leave) {
      // The button stays down for another 12 ticks away from the arrow. A repeat that looked only
      // at the button would go well beyond the limit of 5 steps.
      console_script_pointer(col - 10, row, MOUSE_LEFT);
      console_script_pause(660);
    }
    release(col, row);
    console_script_key(KEY_ESC);
    v.getEvent();
    ASSERT_EQ(current_event.event_class, EVENT_MOUSE) << c.name;
    ASSERT_EQ(current_event.code, MOUSE_CODE_LEFT_PRESSED) << c.name;
    // Read after the fetch, so the time measured covers only the repeat inside handleEvent().
    const uint32_t before = bios_ticks_now();
    v.handleEvent();
    EXPECT_GE(v.editor.cursor_line, c.min_steps) << c.name;
    EXPECT_LE(v.editor.cursor_line, c.max_steps) << c.name;
    EXPECT_EQ(v.current(), &v.down_arrow) << c.name;
    // The repeat waited the ticks it stepped, no longer than the button was down.
    EXPECT_LE(bios_ticks_now() - before, c.max_steps + 1u) << c.name;
    // Script and queue may still hold input that the handler did not use, such as the Escape key.
    // Both are emptied so that the next case begins with its own press.
    console_script_clear();
    while (the_event_queue.count) the_event_queue.get(current_event);
  }
}

TEST_F(ViewerTest, TheUpArrowStepsBackAndTheThumbFollows) {
  TextViewer v("t");
  fill(v, 11);
  v.resize(40, 12);
  v.editor.moveCursorTo(0, 10);
  v.syncVerticalThumb();
  EXPECT_EQ(v.vertical_thumb.position(), v.vertical_thumb.maximum);
  press(v.up_arrow.column, v.up_arrow.row);
  console_script_pause(120);
  release(v.up_arrow.column, v.up_arrow.row);
  next(v);
  EXPECT_LT(v.editor.cursor_line, 10);
  EXPECT_LT(v.vertical_thumb.position(), v.vertical_thumb.maximum);
}

// The last line must be reached with more lines than the view holds and with fewer. The editor is
// 10 rows high here, so 100 lines end with top_line at 90, while 3 lines keep it at 0.
TEST_F(ViewerTest, ThumbDraggedToTheBottomGivesTheLastLine) {
  for (int lines : {100, 3}) {
    TextViewer v("t");
    fill(v, lines);
    v.resize(40, 12);
    v.update();
    const int col = v.vertical_thumb.column, top = v.vertical_thumb.row;
    press(col, top);
    console_script_pointer(col, top + 3, MOUSE_LEFT);
    console_script_pointer(col, top + 50, MOUSE_LEFT);   // far past the track
    release(col, top + 50);
    // One event is enough: the handler that receives the press also takes in the moves and the
    // release.
    next(v);
    EXPECT_EQ(v.editor.cursor_line, lines - 1) << lines;
    EXPECT_EQ(v.vertical_thumb.position(), v.vertical_thumb.maximum) << lines;
    // A short text stays in the view.
    EXPECT_EQ(v.editor.top_line, lines < v.editor.height ? 0 : lines - v.editor.height) << lines;
  }
}

// The last cell is column + width - 1. A thumb placed at column + width would cover the arrow
// beside the track.
TEST_F(ViewerTest, HorizontalThumbAtFractionOneStandsOnTheLastCell) {
  TextViewer v("t");
  fill(v, 3, std::string(200, 'w'));
  v.resize(40, 12);
  v.editor.lineEnd();
  v.syncHorizontalThumb();
  EXPECT_EQ(v.horizontal_thumb.column, v.horizontal_track.column + v.horizontal_track.width - 1);
  v.editor.lineStart();
  v.syncHorizontalThumb();
  EXPECT_EQ(v.horizontal_thumb.column, v.horizontal_track.column);
  // Dragged to the right end: the cursor goes to the end of its line.
  press(v.horizontal_thumb.column, v.horizontal_thumb.row);
  console_script_pointer(79, v.horizontal_thumb.row, MOUSE_LEFT);
  release(79, v.horizontal_thumb.row);
  next(v);
  EXPECT_EQ(v.editor.cursor_column, v.editor.lineLength(0));
}

// A single empty line has 0 as both its last line index and its length, so there is nothing to
// divide the cursor position by. The sync methods then leave both thumbs where they were.
TEST_F(ViewerTest, OneLineAndEmptyLinesLeaveTheThumbs) {
  TextViewer v("t");
  const char* one[] = {"", nullptr};
  v.editor.setLines(one);
  v.resize(40, 12);
  const int vertical = v.vertical_thumb.position(), horizontal = v.horizontal_thumb.position();
  v.syncVerticalThumb();
  v.syncHorizontalThumb();
  EXPECT_EQ(v.vertical_thumb.position(), vertical);
  EXPECT_EQ(v.horizontal_thumb.position(), horizontal);
}

// Page Down moves by the editor's height, which is 10 rows in a viewer 12 high. A press on a bare
// track cell neither takes the focus from the editor nor moves its cursor.
TEST_F(ViewerTest, KeysGoToTheEditorAndTrackPressesToo) {
  TextViewer v("t");
  fill(v, 50);
  v.resize(40, 12);
  console_script_key(KEY_PGDN);
  next(v);
  EXPECT_EQ(v.editor.cursor_line, 10);
  EXPECT_GT(v.vertical_thumb.position(), v.vertical_thumb.minimum);
  press(v.vertical_track.column, v.vertical_track.row + 5);   // a track cell: not selectable
  next(v);
  EXPECT_EQ(v.current(), &v.editor);
  EXPECT_EQ(v.editor.cursor_line, 10);
  const int c = v.editor.column + 2, r = v.editor.row + 1;
  // The press on the track left the button down. Without this release the next pointer state would
  // not count as a new press.
  release(c, r);
  press(c, r);
  // The first fetch takes the release, which is dropped unhandled; the second replaces it with the
  // press that the viewer is to act on.
  v.getEvent();
  v.getEvent();
  v.handleEvent();
  EXPECT_EQ(v.editor.cursor_line, v.editor.top_line + 1);
  EXPECT_EQ(v.editor.cursor_column, 2);
}
