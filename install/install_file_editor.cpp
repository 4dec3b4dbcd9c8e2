/*
 * Lets the user edit one text file in a window and writes it back when asked. editFile drives the
 * sequence: it stores the path, loads the text with a retry question on failure, runs the dialog
 * and saves if the dialog left confirmed set. The event loop writes nothing to disk; path and
 * confirmed are what it shares with editFile and save.
 */
#include "install/install_file_editor.h"

#include "install/install_dialog_loop.h"
#include "install/install_file_viewer.h"
#include "install/install_notice_box.h"
#include "install/install_texts.h"
#include "textui/textui_dos.h"
#include "textui/textui_events.h"
#include "textui/textui_screen.h"

namespace {

int window_width() { return the_screen.columns() - 1 - 4; }
int window_height() { return the_screen.rows() - 1 - 4; }
constexpr size_t PATH_MAX_LENGTH = 79;

}  // namespace

FileEditor::FileEditor()
    : Window(window_width(), window_height(), 1),
      frame(window_width(), window_height(), 0, 0, 0, 2),
      background(window_width() - 2, window_height() - 2, ' ', 2, 0, 0),
      title("", 14, 0, 0),
      viewer(""),
      leave_button(main_text(110), nullptr, 0, 0, 6),
      save_button(main_text(109), nullptr, 0, 0, 6),
      edit_button(main_text(112), nullptr, 0, 0, 6) {
  lay_out_file_window(*this, frame, background, title, viewer);
  viewer.editor.editable = 1;
  viewer.editor.help_text = main_text(303);
  viewer.help_text = main_text(303);
  leave_button.help_text = main_text(300);
  save_button.help_text = main_text(301);
  edit_button.help_text = main_text(302);
  // With W at 75 the centre is column 37: leave stops 18 columns short of it, save starts at
  // column 55, and edit is centred between them.
  const int W = width, H = height;
  // in the order they stand, so that Tab from save wraps past the text
  add(leave_button, W / 2 - (leave_button.width + 18), H - 2);
  add(edit_button, W / 2 - edit_button.width / 2, H - 2);
  add(save_button, W / 2 + 18, H - 2);
  resize(frame.width, frame.height);
  moveTo(column, row);
  viewer.placeThumbTracks();
}

// Closed here while the child views still exist; members are destroyed after this body.
FileEditor::~FileEditor() { close(); }

void FileEditor::setTitle(const char* text) {
  title.setText(text_or_empty(text));
  title.setFieldWidth(width - 2);
  title.alignCentre();
}

bool FileEditor::load(const std::string& file) { return viewer.editor.loadFile(file, FILE_LINE_SIZE) != 0; }

bool FileEditor::retryLoad(const std::string& file) {
  return retry_file_load(
      file, [](void* self, const std::string& p) { return static_cast<FileEditor*>(self)->load(p); }, this);
}

// Returns 0 for an empty path or one of 80 characters or more, a load given up, leaving, or saving
// unchanged text.
int FileEditor::editFile(const std::string& file) {
  if (file.empty() || file.size() > PATH_MAX_LENGTH) return 0;
  path = file;
  if (!load(path) && !retryLoad(path)) return 0;
  handleEvent();
  if (!confirmed) return 0;
  return save();
}

// A file that does not exist yet needs no copy; a copy that fails ends the save before the new
// text is written.
int FileEditor::save() {
  // the old file as .BAC first: the new one takes its place only when whole
  if (the_file_service.exists(path) && !the_file_service.keepCopy(path, ".BAC")) {
    NoticeBox(main_text(304), "").handleEvent();
    return 0;
  }
  if (viewer.editor.saveFile(path)) return 1;
  NoticeBox(main_text(304), "").handleEvent();
  return 0;
}

void FileEditor::handleEvent() {
  if (path.empty()) return;
  confirmed = 0;
  DialogLoop loop(*this);
  loop.first = &leave_button;
  loop.addButton(leave_button);
  loop.addButton(save_button);
  loop.addButton(edit_button);
  loop.before = [this, &loop] {
    const InputEvent& e = current_event;
    if (e.event_class != EVENT_KEY) return DialogLoop::COMMON;
    switch (e.code) {
      case KEYCODE_TAB: {
        View* next = focusNext();
        // Tab passes over the viewer and goes round the buttons.
        setCurrent(next == &viewer ? &leave_button : next);
        return DialogLoop::CONSUMED;
      }
      case KEYCODE_SHIFT_TAB: {
        View* previous = focusPrevious();
        setCurrent(previous == &viewer ? &save_button : previous);
        return DialogLoop::CONSUMED;
      }
      case KEYCODE_ENTER:
        return DialogLoop::DELIVER;  // a line break, or the button's choice
      case KEYCODE_ESC:
        // Esc returns to the buttons instead of closing the window.
        setCurrent(&edit_button);
        return DialogLoop::CONSUMED;
      default:
        // While text is being typed a plain letter belongs to it; Alt or a current button makes it
        // a shortcut.
        if (loop.buttonCurrent() || DialogLoop::altHeld())
          if (View* child = childForKey(e.code)) setCurrent(child);
        return DialogLoop::DELIVER;
    }
  };
  loop.decide = [this](PushButton* chosen) {
    // False keeps the loop running, now with the text current.
    if (chosen == &edit_button) {
      setCurrent(&viewer);
      return false;
    }
    // Saving unmodified text ends the dialog with confirmed at 0, so no .BAC copy is made.
    if (chosen == &save_button) confirmed = viewer.editor.modified ? 1 : 0;
    return chosen == &leave_button || chosen == &save_button;
  };
  loop.run();
}
