/*
 * Shows a text file for reading and supplies the layout and the retry question that the file
 * editor uses too. showFile loads first and opens the window after a load has succeeded;
 * handleEvent then runs until the close button, Enter or Esc ends it. Cancelling the retry
 * question makes showFile return false without opening the window.
 */
#include "install/install_file_viewer.h"

#include "install/install_texts.h"
#include "textui/textui_events.h"
#include "textui/textui_msgbox.h"
#include "textui/textui_screen.h"
#include "textui/textui_status_line.h"

namespace {

int window_width() { return the_screen.columns() - 1 - 4; }
int window_height() { return the_screen.rows() - 1 - 4; }

}  // namespace

// For H of 20 the text takes rows 2 to 16 and the divider row 17, which leaves row 18 for the
// caller's buttons.
void lay_out_file_window(Window& window, Frame& frame, Panel& background, TitleText& title, TextViewer& viewer) {
  const int W = window.width, H = window.height;
  frame.divider_rows.insertSorted(static_cast<uint16_t>(H - 3));
  title.setFieldWidth(W - 2);
  title.alignCentre();
  viewer.resize(W - 4, H - 5);
  window.add(frame, 0, 0);
  window.add(background, 1, 1);
  window.add(title, 1, 1);
  window.add(viewer, 2, 2);
}

// The owner pointer lets member functions of unrelated windows be reached through a plain function
// pointer. The first attempt is the caller's; this asks before trying again.
bool retry_file_load(const std::string& path, bool (*load)(void*, const std::string&), void* owner) {
  const std::string message = std::string(main_text(212)) + " " + path + "   ";
  for (;;) {
    // A fresh box for each round, so no earlier choice carries over.
    MessageBox box(nullptr, "", 12, 3);
    const char* lines[] = {" ", message.c_str(), " ", "", nullptr};
    box.setLines(lines);
    box.setPalette(3);
    PushButton retry(main_text(104), nullptr, 0, 0, BUTTON_TEXT_PALETTE);
    PushButton cancel(main_text(101), nullptr, 0, 0, BUTTON_TEXT_PALETTE);
    retry.hot_palette = cancel.hot_palette = BUTTON_LETTER_PALETTE;
    box.addButton(&retry);
    box.addButton(&cancel);
    box.cancel_button = &cancel;
    box.handleEvent();
    // Retry was added first and is button 1; another result gives up.
    if (box.chosen_button != 1) return false;
    if (load(owner, path)) return true;
  }
}

FileViewer::FileViewer()
    : Window(window_width(), window_height(), 1),
      frame(window_width(), window_height(), 0, 0, 0, 2),
      background(window_width() - 2, window_height() - 2, ' ', 2, 0, 0),
      title("", 14, 0, 0),
      viewer(""),
      close_button(main_text(100), nullptr, 0, 0, 6) {
  lay_out_file_window(*this, frame, background, title, viewer);
  viewer.editor.editable = 0;
  viewer.editor.help_text = main_text(211);
  viewer.help_text = main_text(211);
  close_button.help_text = main_text(210);
  add(close_button, (width - 2 - close_button.width) / 2, height - 2);
  resize(frame.width, frame.height);
  moveTo(column, row);
  viewer.placeThumbTracks();
}

FileViewer::~FileViewer() { close(); }

void FileViewer::setTitle(const char* text) {
  title.setText(text_or_empty(text));
  title.setFieldWidth(width - 2);
  title.alignCentre();
}

bool FileViewer::loadFile(const std::string& path) { return viewer.editor.loadFile(path, FILE_LINE_SIZE) != 0; }

bool FileViewer::retryLoad(const std::string& path) {
  return retry_file_load(
      path, [](void* self, const std::string& p) { return static_cast<FileViewer*>(self)->loadFile(p); }, this);
}

bool FileViewer::showFile(const std::string& path) {
  if (!loadFile(path) && !retryLoad(path)) return false;
  handleEvent();
  return true;
}

void FileViewer::handleEvent() {
  // Clears a choice left from an earlier run, which would end the loop after its first event.
  close_button.takeChosen();
  open();
  setCurrent(&viewer);
  if (current() == &viewer) viewer.focusOn();
  close_button.focusOn();  // drawn focused beside the text
  StatusLine::show(current()->help_text);
  update();
  for (;;) {
    current()->getEvent();
    const InputEvent& e = current_event;
    if (e.event_class == EVENT_MOUSE && e.code == MOUSE_CODE_LEFT_PRESSED)
      if (View* child = childAtMouse()) setCurrent(child);
    bool ends = false;
    // e is a reference to the shared current_event, so the test comes before the handler runs.
    if (e.event_class == EVENT_KEY)
      ends = e.code == KEYCODE_ENTER || e.code == KEYCODE_ESC || close_button.matchesKey(e.code);
    current()->handleEvent();
    update();
    if (close_button.takeChosen() || ends) break;
  }
  // The button was focused separately from the current view, so both need focusOff.
  current()->focusOff();
  close_button.focusOff();
  close();
}
