// The list window.
#include "textui/textui_list_window.h"

#include <cmath>

#include "host/console/console_video.h"
#include "textui/textui_clock.h"
#include "textui/textui_events.h"
#include "textui/textui_screen.h"

namespace {
// Joins a list picker to a scroll bar so that the selection and the thumb follow each other. An
// event goes to one child: a left press picks the child under the pointer, and any other event
// returns to the list. The arrows and the thumb then run their own loops until the button is
// released or, for an arrow, the pointer leaves it. Selection changes reach the thumb through
// syncThumb, while a drag turns the thumb's fraction into a selection.
constexpr float AUTO_REPEAT_SECONDS = 0.1f;
constexpr int LIST_ROWS = 10;
constexpr int EMPTY_WIDTH = 30, EMPTY_HEIGHT = 14;

// Where the pointer was at the last read of the driver.
bool pointer_on(const View& view) {
  // The mouse position is in pixels, eight to a cell, while views are placed in cells.
  const int c = the_mouse.x / 8, r = the_mouse.y / 8;
  return c >= view.column && c <= view.column + view.width - 1 && r >= view.row && r <= view.row + view.height - 1;
}
}  // namespace

// An 80-column screen has last_column 79, which gives 78.
int ListWindow::widest() {
  return (screen_initialised ? the_screen.last_column : VIDEO_COLUMNS - 1) + 1 - 2;
}

ListWindow::ListWindow(const char* const* items, const char* title_text, int columns)
    : Group(0, 0),
      frame(0, 0, 0, -1, -1, 2),
      title(title_text, 14, 0, 0),
      background(0, 0, ' ', 2, 0, 0),
      list(items, columns, 0, LIST_ROWS),
      up_arrow("#", 0x18, 0x18, 1, 7),
      down_arrow("#", 0x19, 0x19, 1, 7),
      track(1, 1, 0xB0, 2, 0, 0),
      thumb(0, 7) {
  add(frame, 0, 0);
  add(title, 0, 0);
  add(background, 1, 1);
  add(list, 1, 1);
  add(up_arrow, 0, 0);
  add(down_arrow, 0, 0);
  add(track, 0, 0);
  add(thumb, 0, 0);
  if (list.count > 0)
    resize(list.width + 2, list.height + 2);
  else
    resize(EMPTY_WIDTH, EMPTY_HEIGHT);
  // The list is the fourth child added above, so this number must change with the order of the add
  // calls.
  children.seek(4);
  list.focusOn();
}

// The window keeps its size; moving it to its own position makes the children take up their
// offsets again.
void ListWindow::setItems(const char* const* items, int column_width) {
  list.setItems(items, column_width);
  list.setColumnOffset(1);
  list.setRowOffset(1);
  moveTo(column, row);
}

void ListWindow::resize(int w, int h) {
  const int most = widest();
  // A list wider than the screen allows gets narrower columns.
  if (list.width + 4 > most && list.columns > 0) {
    // The gaps between columns are taken off first: with 78 columns available, 3 list columns and
    // a gap of 2, each gets (78 - 4 - 4) / 3 = 23.
    int cw = (most - 4 - (list.columns - 1) * list.gap) / list.columns;
    list.setColumnWidth(cw < 1 ? 1 : cw);
  }
  if (list.count > 0 && list.width + 4 > w) w = list.width + 4;
  if (title.width + 4 > w) w = title.width + 4;
  // The screen limit comes after the minimum widths, so it wins over a long title.
  if (w > most) w = most;
  // Four rows is the least that keeps the track height, h - 4, from going negative.
  if (h < 4) h = 4;
  frame.setBounds(w, h, -1, -1);
  background.setBounds(w - 2, h - 2, -1, -1);
  track.setBounds(1, h - 4, -1, -1);
  width = w;
  height = h;
  const int title_at = (w - title.width) / 2;
  title.setColumnOffset(title_at < 0 ? 0 : title_at);
  title.setRowOffset(0);
  list.setHeight(h - 2);
  const int list_at = (w - list.width) / 2;
  list.setColumnOffset(list_at < 1 ? 1 : list_at);
  list.setRowOffset(1);
  up_arrow.setColumnOffset(w - 1);
  up_arrow.setRowOffset(1);
  down_arrow.setColumnOffset(w - 1);
  down_arrow.setRowOffset(h - 2);
  track.setColumnOffset(w - 1);
  track.setRowOffset(2);
  thumb.setColumnOffset(w - 1);
  thumb.setRowOffset(2);
  // Comes after all offsets are set, and gives the thumb its new range before its fraction is
  // cleared.
  moveTo(frame.column, frame.row);
  thumb.setFraction(0);
}

void ListWindow::placeThumb() {
  // Read before the range changes, so the thumb keeps its relative place. A window at row 5 with
  // height 12 gives the thumb rows 7 to 14, the 8 rows of the track.
  const double at = thumb.fraction();
  thumb.setRange(row + 2, row + height - 3);
  thumb.setFraction(at);
}

void ListWindow::moveTo(int new_column, int new_row) {
  Group::moveTo(new_column, new_row);
  // The thumb's track is where the window now is.
  placeThumb();
}

void ListWindow::syncThumb() {
  // With one item the division below would be by zero.
  if (list.count <= 1) return;
  const int before = thumb.row;
  thumb.setFraction(static_cast<double>(list.selected) / (list.count - 1));
  // A thumb that changed rows leaves its old cell to be repainted by the track, which must be
  // drawn before the thumb.
  if (thumb.row != before) {
    track.dirty = 1;
    track.update();
  }
  thumb.dirty = 1;
  thumb.update();
}

void ListWindow::select(int index) {
  list.select(index);
  syncThumb();
}
void ListWindow::firstShown() {
  list.firstShown();
  syncThumb();
}
void ListWindow::lastShown() {
  list.lastShown();
  syncThumb();
}
void ListWindow::first() {
  list.first();
  syncThumb();
}
void ListWindow::last() {
  list.last();
  syncThumb();
}

void ListWindow::repeatArrow(Toggle& arrow) {
  // leftDown reads the button and the position live from the driver.
  while (the_mouse.leftDown() && pointer_on(arrow)) {
    if (&arrow == &up_arrow)
      list.up();
    else
      list.down();
    list.update();
    syncThumb();
    Timeout::waitSeconds(AUTO_REPEAT_SECONDS);
  }
}

void ListWindow::dragThumb() {
  // Nothing to scroll through: the thumb stays where it is.
  if (list.count <= 1) return;
  // Bit 0 of the code is the left button's present state, so a press (1) or drag (5) continues and
  // a release (4) ends the loop.
  while (current_event.event_class == EVENT_MOUSE && (current_event.code & 1)) {
    const int before = thumb.row;
    thumb.followMouse();
    // Halfway down a list of 7, 0.5 * 7 = 3.5 is cut to index 3.
    list.select(static_cast<int>(std::trunc(thumb.fraction() * list.count)));
    if (thumb.row != before) {
      track.dirty = 1;
      track.update();
    }
    thumb.dirty = 1;
    thumb.update();
    list.update();
    thumb.getEvent();
  }
}

void ListWindow::handleEvent() {
  const InputEvent& e = current_event;
  View* pressed = nullptr;
  if (e.event_class == EVENT_MOUSE && e.code == MOUSE_CODE_LEFT_PRESSED) pressed = childAtMouse();
  if (pressed) {
    setCurrent(pressed);
  } else if (current() != &list) {
    if (current()) current()->focusOff();
    children.seek(children.indexOf(&list));
    list.focusOn();
  } else {
    list.focusOn();
  }
  update();
  // Read afresh, since the branches above may have changed the current child.
  View* now = current();
  if (now == &list) {
    list.handleEvent();
    syncThumb();
  } else if (now == &up_arrow || now == &down_arrow) {
    repeatArrow(static_cast<Toggle&>(*now));
  } else if (now == &thumb) {
    dragThumb();
  }
}
