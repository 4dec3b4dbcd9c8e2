// The message box.
#include "textui/textui_msgbox.h"

#include <cstring>
#include <new>
#include <string>

#include "host/console/console_video.h"
#include "textui/textui_error.h"
#include "textui/textui_events.h"
#include "textui/textui_screen.h"

namespace {
// Lays out and runs a modal box whose children stand in a fixed order: background, frame, title,
// the group of text lines, then the buttons. A change that needs another size goes through
// resizeTo, which caps the width, and then layout, which places the children for the new size.
// Lines have to be set before the first button is added. handleEvent loops on the focused child's
// events until one is picked, calls it and closes the box.
constexpr int BOX_PALETTE = 2;
// Follows from the constructor's four add calls: a fifth fixed child there would shift the
// buttons, and forEachButton would cast the wrong child to PushButton.
constexpr int FIRST_BUTTON = 5;   // child index of button 1

// The first `most` characters of a text.
std::string cut(const char* text, int most) {
  std::string s = text_or_empty(text);
  if (most < 0) most = 0;
  if (static_cast<int>(s.size()) > most) s.resize(static_cast<size_t>(most));
  return s;
}
}  // namespace

// Two columns stay free for the shadow, so an 80-column screen gives 78. Before the screen is
// initialised the count comes from VIDEO_COLUMNS.
int MessageBox::widest() {
  const int columns = (screen_initialised ? the_screen.last_column : VIDEO_COLUMNS - 1) + 1;
  return columns - 2;
}

MessageBox::MessageBox(const char* const* text_lines, const char* title_text, int box_width, int box_height)
    : Window(box_width, box_height, 1),
      background(box_width - 2, box_height - 2, ' ', BOX_PALETTE, 0, 0),
      frame(box_width, box_height, 0, 0, 0, BOX_PALETTE),
      title("", BOX_PALETTE, 0, 0),
      lines(0, 0) {
  add(background, 1, 1);
  add(frame, 0, 0);
  add(title, (width - title.field_width) / 2, 0);
  add(lines, 0, 0);
  resizeTo(frame.width, frame.height);
  layout();
  setTitle(title_text);
  setLines(text_lines);
  focusable = 1;
}

MessageBox::~MessageBox() {
  // The window closes in its own destructor; the lines are the box's own.
  clearLines();
}

void MessageBox::resizeTo(int new_width, int new_height) {
  if (new_width > widest()) new_width = widest();
  resize(new_width, new_height);
}

// The callback must not delete its node, because the next link is read after it returns.
template <class Each>
void MessageBox::forEachLine(Each each) {
  for (ListNode* node = lines.children.head; node; node = node->next) each(static_cast<StaticText*>(node));
}

template <class Each>
void MessageBox::forEachButton(Each each) {
  for (ListNode* node = children.nodeAt(FIRST_BUTTON); node; node = node->next) each(static_cast<PushButton*>(node));
}

void MessageBox::setTitle(const char* text) {
  const std::string shown = cut(text, widest() - 4);
  title.setText(shown.c_str());
  title.field_width = title.width;
  title.dirty = 1;
  if (title.field_width + 4 > width) {
    resizeTo(title.field_width + 4, height);
    layout();
  } else {
    title.setColumn(column + (width - title.width) / 2);
  }
}

int MessageBox::setLines(const char* const* text_lines) {
  if (button_count > 0 || !text_lines) return 0;
  clearLines();
  frame.divider_rows.count = 0;
  int longest = 0, entries = 0;
  bool made = false;
  for (int i = 0; text_lines[i]; ++i, ++entries) {
    const char* entry = text_lines[i];
    if (*entry == '\0') {
      // Entry i belongs to row i + 1, below the frame's top line, so "A", "", "B" gives text in
      // rows 1 and 3 and a divider in row 2.
      frame.divider_rows.insertSorted(static_cast<uint16_t>(i + 1));
      frame.dirty = 1;
      continue;
    }
    // Cut to what the widest box holds inside its frame.
    const std::string shown = cut(entry, widest() - 2);
    StaticText* line = new (std::nothrow) StaticText(shown.c_str(), BOX_PALETTE, 0, 0);
    if (!line || !line->text) {
      delete line;
      ErrorHandler::setError(ERROR_NO_MEMORY, ERROR_LOCUS_CONTENT, ERROR_ORIGIN_MESSAGE_BOX);
      return 0;
    }
    lines.add(line, 1, i + 1);
    ++line_count;
    made = true;
    const int length = static_cast<int>(std::strlen(entry));
    if (length + 4 > longest) longest = length + 4;
  }
  // With empty entries only, the box keeps its size. Otherwise each entry, text or divider, adds
  // one row: height 5 and three entries give 8.
  if (made) {
    // As the longest line + 4 is taken again + 4: eight columns beyond the line.
    resizeTo(width > longest + 4 ? width : longest + 4, height + entries);
    layout();
    alignLinesCentre();
  }
  return 1;
}

void MessageBox::clearLines() {
  // Takes the first child each time, counted from 1, and unlinks it before deleting it, so the
  // list never holds a freed line.
  while (lines.children.count > 0) {
    lines.children.seek(1);
    StaticText* line = static_cast<StaticText*>(lines.children.current);
    lines.children.removeCurrent();
    delete line;
  }
  line_count = 0;
}

void MessageBox::addButton(PushButton* button) {
  if (!button) return;
  add(button, 0, 0);
  ++button_count;
  int needed = 0;
  forEachButton([&](PushButton* b) { needed += b->field_width; });
  // A gap goes before, between and after the buttons, plus two frame columns: two buttons of 10
  // with min_gap 5 need 20 + 15 + 2 = 37.
  needed += (button_count + 1) * min_gap + 2;
  if (width < needed) resizeTo(needed, height);
  // Each added button resets the default to the first, so another default has to be set after the
  // last addButton.
  default_button = 1;
  layout();
}

int MessageBox::setButtonRow(int distance) {
  if (distance != button_row) {
    // Needs the old button_row for the difference, so it comes before the assignment: going from 1
    // to 3 makes a box of 10 rows 12 high.
    resizeTo(width, height + distance - button_row);
    button_row = static_cast<uint16_t>(distance);
    layout();
  }
  return button_row;
}

void MessageBox::alignLinesLeft() {
  forEachLine([](StaticText* line) { line->alignLeft(); });
}
void MessageBox::alignLinesRight() {
  forEachLine([](StaticText* line) { line->alignRight(); });
}
void MessageBox::alignLinesCentre() {
  forEachLine([](StaticText* line) { line->alignCentre(); });
}

void MessageBox::setPalette(int new_palette) {
  const uint8_t value = static_cast<uint8_t>(new_palette < 0 || new_palette > 14 ? 0 : new_palette);
  background.palette = frame.palette = title.palette = value;
  lines.setPalette(value);
  background.dirty = frame.dirty = title.dirty = 1;
  lines.setDirty(1);
}

void MessageBox::layout() {
  const int W = width, H = height;
  forEachLine([&](StaticText* line) {
    line->setFieldWidth(W - 2);
    line->alignCentre();
  });
  if (button_count > 0) {
    int sum = 0;
    forEachButton([&](PushButton* b) { sum += b->field_width; });
    int gap = min_gap;
    int S = sum + (button_count - 1) * gap;
    if (S + 2 * min_gap + 2 < W) {
      gap = static_cast<int>(static_cast<unsigned>(W - S) / static_cast<unsigned>(button_count + 1));
    } else if (S > W - 2 && button_count > 1) {
      // A box held to the screen's width: close the gaps so the buttons
      // stay inside the frame.
      const int room = W - 2 - sum;
      // With W 78 and five buttons of 12, room is 16 and the gap 4; S becomes 76 and the buttons
      // span columns 1 to 76, inside the frame.
      gap = room > 0 ? room / (button_count - 1) : 0;
      if (gap > min_gap) gap = min_gap;
      S = sum + (button_count - 1) * gap;
    }
    int at = (W - S) / 2;
    if (at < 1) at = 1;
    forEachButton([&](PushButton* b) {
      b->setColumnOffset(at);
      b->setRowOffset(H - 1 - button_row);
      at += b->field_width + gap;
    });
  }
  background.setBounds(W - 2, H - 2, background.column, background.row);
  frame.setBounds(W, H, frame.column, frame.row);
  const int title_at = (W - title.field_width) / 2;
  title.setColumnOffset(title_at < 0 ? 0 : title_at);
  moveTo(column, row);
}

void MessageBox::handleEvent() {
  if (button_count == 0) return;
  chosen_button = 0;
  if (default_button < 1) default_button = 1;
  // A default of 4 with two buttons becomes 2, so the seek below lands on a button.
  if (default_button > button_count) default_button = button_count;
  children.seek(static_cast<uint16_t>(default_button + FIRST_BUTTON - 1));
  current()->focusOn();
  open();
  StatusLine::show(current()->help_text);
  for (;;) {
    current()->getEvent();
    View* candidate = nullptr;
    if (current_event.event_class == EVENT_MOUSE) {
      if (current_event.code == MOUSE_CODE_LEFT_RELEASED) candidate = childAtMouse();
    } else if (current_event.event_class == EVENT_KEY) {
      switch (current_event.code) {
        case KEYCODE_TAB:
          setCurrent(focusNext());
          break;
        case KEYCODE_SHIFT_TAB:
          setCurrent(focusPrevious());
          break;
        case KEYCODE_ENTER:
          candidate = current();
          break;
        case KEYCODE_ESC:
          // Esc only moves the focus; candidate stays null, so the loop goes on until something is
          // picked.
          if (cancel_button) setCurrent(cancel_button);
          break;
        default:
          candidate = childForKey(current_event.code);
          break;
      }
    }
    if (!candidate) continue;
    setCurrent(candidate);
    const int index = children.indexOf(candidate) - (FIRST_BUTTON - 1);
    chosen_button = static_cast<uint8_t>(index > 0 ? index : 0);
    // Runs after chosen_button is set and while the box is still open; focus and window are given
    // up once it returns.
    static_cast<EventReceiver*>(candidate)->handleEvent();
    break;
  }
  current()->focusOff();
  close();
}
