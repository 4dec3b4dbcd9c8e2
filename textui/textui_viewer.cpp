// The text viewer with scroll bars.
#include "textui/textui_viewer.h"

#include <cmath>
#include <cstring>

#include "textui/textui_clock.h"
#include "textui/textui_events.h"

namespace {
// Joins a text editor to two scroll bars inside one framed group. handleEvent picks a child, then
// passes the event to the editor, repeats an arrow while the button is held, or drags a thumb. The
// editor's cursor is the shared position: editor and arrow input set the thumbs from it, while a
// drag sets it from the thumb. resize lays out all children and ends with moveTo, which gives the
// thumbs their new tracks.
constexpr uint8_t TRACK_CHAR = 0xB0;
constexpr int BAR_PALETTE = 2;
constexpr int THUMB_PALETTE = 7;
}  // namespace

TextViewer::TextViewer(const char* title_text)
    : Group(0, 0),
      frame(56, 10, 0, -1, -1, BAR_PALETTE),
      title(title_text, BAR_PALETTE, -1, -1),
      editor(10, 54, 8),
      up_arrow("#", 0x18, 0x18, 1, THUMB_PALETTE),
      down_arrow("#", 0x19, 0x19, 1, THUMB_PALETTE),
      vertical_track(1, 6, TRACK_CHAR, BAR_PALETTE, -1, -1),
      vertical_thumb(0, THUMB_PALETTE),
      left_arrow("#", 0x1B, 0x1B, 1, THUMB_PALETTE),
      right_arrow("#", 0x1A, 0x1A, 1, THUMB_PALETTE),
      horizontal_track(48, 1, TRACK_CHAR, BAR_PALETTE, -1, -1),
      horizontal_thumb(1, THUMB_PALETTE) {
  // The offsets of 0 given here are replaced by the resize below.
  add(frame, 0, 0);
  add(title, 0, 0);
  add(editor, 1, 1);
  add(up_arrow, 0, 0);
  add(down_arrow, 0, 0);
  add(vertical_track, 0, 0);
  add(vertical_thumb, 0, 0);
  add(left_arrow, 0, 0);
  add(right_arrow, 0, 0);
  add(horizontal_track, 0, 0);
  add(horizontal_thumb, 0, 0);
  // One border cell on each side: the 54 x 8 editor gives 56 x 10.
  resize(editor.width + 2, editor.height + 2);
  // Makes the editor the current child, whichever one the adds left current.
  children.seek(children.indexOf(&editor));
  editor.focusOn();
}

TextViewer::~TextViewer() {
  // The members go before the group: take them out of its list first.
  while (children.count > 0) children.removeCurrent();
}

void TextViewer::resize(int new_width, int new_height) {
  const int title_length = title.text ? static_cast<int>(strlen(title.text)) : 0;
  // Keeps two cells free on each side of the title: 60 characters at width 56 exceed 52, so the
  // width becomes 64.
  if (editor.has_lines && title_length > new_width - 4) new_width = title_length + 4;
  frame.setBounds(new_width, new_height, -1, -1);
  editor.setBounds(new_width - 2, new_height - 2, -1, -1);
  // Two corners and two arrows take four rows: at height 10 the arrows are on rows 1 and 8 and the
  // track on rows 2 to 7.
  vertical_track.setBounds(1, new_height - 4, -1, -1);
  // At width 56 the arrows are in columns 3 and 52, and the track fills the 48 columns between
  // them.
  horizontal_track.setBounds(new_width - 8, 1, -1, -1);
  // Takes the position the frame was just centred at, so group and frame agree.
  setBounds(new_width, new_height, frame.column, frame.row);
  title.setColumnOffset((new_width - title.width) / 2);
  title.setRowOffset(0);
  editor.setColumnOffset(1);
  editor.setRowOffset(1);
  up_arrow.setColumnOffset(new_width - 1);
  up_arrow.setRowOffset(1);
  down_arrow.setColumnOffset(new_width - 1);
  down_arrow.setRowOffset(new_height - 2);
  for (View* v : {static_cast<View*>(&vertical_track), static_cast<View*>(&vertical_thumb)}) {
    v->setColumnOffset(new_width - 1);
    v->setRowOffset(2);
  }
  left_arrow.setColumnOffset(3);
  left_arrow.setRowOffset(new_height - 1);
  right_arrow.setColumnOffset(new_width - 4);
  right_arrow.setRowOffset(new_height - 1);
  for (View* v : {static_cast<View*>(&horizontal_track), static_cast<View*>(&horizontal_thumb)}) {
    v->setColumnOffset(4);
    v->setRowOffset(new_height - 1);
  }
  // Needed even if the position is unchanged, because the thumbs' ranges depend on the frame's new
  // size.
  moveTo(frame.column, frame.row);
}

void TextViewer::placeThumbTracks() {
  // The ends are inclusive and match the track: a frame on row 5 with height 10 gives rows 7 to
  // 12.
  vertical_thumb.setRange(frame.row + 2, frame.row + frame.height - 3);
  horizontal_thumb.setRange(frame.column + 4, frame.column + frame.width - 5);
}

void TextViewer::moveTo(int new_column, int new_row) {
  // Comes first, because the tracks are computed from the frame's position.
  Group::moveTo(new_column, new_row);
  placeThumbTracks();
}

// When the thumb changes cell, the track is redrawn to wipe the old thumb, and only then the
// thumb, which lies on top of it. An unmoved thumb leaves the track alone.
void TextViewer::showThumb(Panel& track, ScrollThumb& thumb, double fraction) {
  const int before = thumb.position();
  thumb.setFraction(fraction);
  if (thumb.position() != before) {
    track.dirty = 1;
    track.update();
    thumb.dirty = 1;
  }
  thumb.update();
}

void TextViewer::syncVerticalThumb() {
  if (editor.lineCount() <= 1) return;
  showThumb(vertical_track, vertical_thumb,
            static_cast<double>(editor.cursor_line) / static_cast<double>(editor.lineCount() - 1));
}

void TextViewer::syncHorizontalThumb() {
  const long length = editor.lineLength(editor.cursor_line);
  // An empty line has no fraction to show, and its length would be a zero divisor.
  if (editor.lines.empty() || length == 0) return;
  showThumb(horizontal_track, horizontal_thumb, static_cast<double>(editor.cursor_column) / length);
}

void TextViewer::beginWait() {
  update();
  editor.beginWait();
}

void TextViewer::endWait() {
  editor.endWait();
  update();
}

// Where the pointer was at the last read of the driver (not at an old event).
bool TextViewer::pointerOn(const View& view) {
  // The driver counts eight units to a text cell: x = 100 is column 12.
  const int c = the_mouse.x / 8, r = the_mouse.y / 8;
  return c >= view.column && c <= view.column + view.width - 1 && r >= view.row && r <= view.row + view.height - 1;
}

void TextViewer::repeatArrow(View& arrow) {
  // leftDown reads the button and the position live from the driver.
  while (the_mouse.leftDown() && pointerOn(arrow)) {
    if (&arrow == &up_arrow) editor.cursorUp();
    else if (&arrow == &down_arrow) editor.cursorDown();
    else if (&arrow == &left_arrow) editor.cursorLeft();
    else editor.cursorRight();
    editor.update();
    syncVerticalThumb();
    syncHorizontalThumb();
    // Paces the repeat: 0.02 seconds is less than one BIOS tick, so the wait ends at the next tick
    // and the cursor moves at most once per tick.
    Timeout::waitSeconds(AUTO_REPEAT_SECONDS);
  }
}

void TextViewer::dragThumb(ScrollThumb& thumb) {
  Panel& track = &thumb == &vertical_thumb ? vertical_track : horizontal_track;
  // Each pass ends by fetching a new current_event; a key, or a mouse event with bit 0 of its code
  // clear, ends the drag.
  while (current_event.event_class == EVENT_MOUSE && (current_event.code & 1)) {
    const int before = thumb.position();
    thumb.followMouse();
    if (&thumb == &vertical_thumb) {
      const long line = static_cast<long>(std::trunc(thumb.fraction() * static_cast<double>(editor.lineCount())));
      editor.moveCursorTo(editor.cursor_column, line);
    } else {
      const long length = editor.lineLength(editor.cursor_line);
      editor.moveCursorTo(static_cast<long>(std::trunc(thumb.fraction() * static_cast<double>(length))),
                          editor.cursor_line);
    }
    if (thumb.position() != before) {
      track.dirty = 1;
      track.update();
      thumb.dirty = 1;
    }
    thumb.update();
    editor.update();
    getEvent();
  }
}

void TextViewer::handleEvent() {
  View* chosen = nullptr;
  if (current_event.event_class == EVENT_MOUSE && current_event.code == MOUSE_CODE_LEFT_PRESSED)
    chosen = childAtMouse();
  if (chosen) {
    setCurrent(chosen);
  } else {
    // Any event but a left press on a child goes to the editor, so typing reaches it even after an
    // arrow was clicked.
    setCurrent(&editor);
    editor.focusOn();
  }
  // Draws the change of focus now, since the arrow and thumb branches may loop for as long as the
  // button is held.
  update();
  View* child = current();
  if (child == &editor) {
    editor.handleEvent();
    syncVerticalThumb();
    syncHorizontalThumb();
  } else if (child == &up_arrow || child == &down_arrow || child == &left_arrow || child == &right_arrow) {
    repeatArrow(*child);
  } else if (child == &vertical_thumb || child == &horizontal_thumb) {
    dragThumb(*static_cast<ScrollThumb*>(child));
  }
}
