/*
 * Finds the files matching some masks in one directory, reads a description for each and lets the
 * user pick one from a list. load() fills names_ and descriptions_ row for row, and shown_ with
 * pointers into the descriptions; selectedRow() turns the list's position back into an index for
 * them. handleEvent() needs loaded entries and otherwise returns at once with nothing chosen.
 * Afterwards chosenName() and chosenDescription() give the answer, until the entries are freed or
 * the dialog runs again.
 */
#include "install/install_driver_catalogue.h"

#include <cctype>
#include <cstring>

#include "host/dos/dos_find.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_stream.h"
#include "install/install_config_file.h"
#include "install/install_dialog_loop.h"
#include "install/install_texts.h"
#include "textui/textui_catalogue.h"
#include "textui/textui_dos.h"
#include "textui/textui_events.h"
#include "textui/textui_screen.h"
#include "textui/textui_status_line.h"

const char* const UNKNOWN_DESCRIPTION = " -- ??? -- ";

namespace {

constexpr uint8_t ORDINARY_FILES = 0;
constexpr int BUTTON_PALETTE = 6;
constexpr size_t DOC_READ_MAX = 4096;   // the description line lies near the start

const char* text(int number) { return main_text(number); }
int text_length(int number) { return static_cast<int>(std::strlen(text(number))); }

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void skip_blanks(const std::string& s, size_t& at) {
  while (at < s.size() && is_blank(s[at])) ++at;
}

// Moves `at` past the word only on a match. `at` may equal the length, where nothing matches, but
// must not exceed it, or compare would throw.
bool take_word(const std::string& s, size_t& at, const char* word) {
  const size_t n = std::strlen(word);
  if (s.compare(at, n, word) != 0) return false;
  at += n;
  return true;
}

}  // namespace

// Blanks include line ends, so the two words and the description may stand on different lines.
// "RESERVED RESERVED Mouse" followed by a carriage return and line feed gives "Mouse".
// `description` is left alone on failure.
bool parse_driver_description(const std::string& s, std::string& description) {
  size_t at = 0;
  skip_blanks(s, at);
  if (!take_word(s, at, "RESERVED")) return false;
  skip_blanks(s, at);
  if (!take_word(s, at, "RESERVED")) return false;
  skip_blanks(s, at);
  size_t end = s.find('\n', at);
  if (end == std::string::npos) end = s.size();
  if (end > at && s[end - 1] == '\r') --end;
  // After the last skip `at` is on a non-blank or at the end of the text, so this holds only when
  // nothing follows the second word.
  if (end <= at) return false;
  // a description from any add-on diskette: the rest of a long line is dropped
  description = s.substr(at, std::min(end - at, DRIVER_DESCRIPTION_MAX));
  return true;
}

// Until the screen is initialised, the layout is computed for 80 columns by 25 rows, so a
// catalogue can be constructed before that.
int DriverCatalogue::lastColumn() { return screen_initialised ? the_screen.last_column : 79; }
int DriverCatalogue::lastRow() { return screen_initialised ? the_screen.last_row : 24; }

DriverCatalogue::DriverCatalogue(const char* title_text, const char* help_text)
    : Window(lastColumn() - 4, lastRow() - 4, 1),
      frame(lastColumn() - 4, lastRow() - 4, 0, 0, 0, 2),
      background(lastColumn() - 6, lastRow() - 6, ' ', 2, 0, 0),
      title(title_text, 14, 0, 0),
      list_window(nullptr, nullptr, 1),
      ok_button(text(107), nullptr, 0, 0, BUTTON_PALETTE),
      view_button(text(108), nullptr, 0, 0, BUTTON_PALETTE),
      cancel_button(text(101), nullptr, 0, 0, BUTTON_PALETTE),
      empty_notice(text(230), "") {
  // With last column 79 and last row 24 the window is 75 by 20: the list takes 71 by 15 from row 2
  // to row 16, the divider is row 17 and the buttons are on row 18.
  const int w = lastColumn() - 4;
  frame.divider_rows.insertSorted(static_cast<uint16_t>(lastRow() - 7));
  title.setFieldWidth(lastColumn() - 6);
  title.alignCentre();
  const char* help = help_text && *help_text ? help_text : text(223);
  list_window.help_text = help;
  list_window.list.help_text = help;
  list_window.resize(lastColumn() - 8, lastRow() - 9);
  ok_button.help_text = text(220);
  view_button.help_text = text(221);
  cancel_button.help_text = text(222);
  add(background, 1, 1);
  add(frame, 0, 0);
  add(title, 1, 1);
  add(list_window, 2, 2);
  const int buttons_row = lastRow() - 6;
  add(ok_button, w / 2 - text_length(107) - 18, buttons_row);
  add(view_button, w / 2 - text_length(108) / 2, buttons_row);
  add(cancel_button, w / 2 + 18, buttons_row);
  moveTo(column, row);
  focusable = 1;
}

DriverCatalogue::~DriverCatalogue() {
  close();
  freeEntries();
}

// A directory of 79 characters without a closing backslash is refused, as the added one makes 80.
// An empty argument becomes "\" here, whereas load() takes an empty one to mean the directory
// already set.
bool DriverCatalogue::setDirectory(const std::string& dir) {
  std::string d = dir;
  if (d.empty() || d.back() != '\\') d += '\\';
  if (d.size() > DIRECTORY_MAX) {  // would not fit with its "\": no directory at all
    directory.clear();
    return false;
  }
  directory = d;
  return true;
}

int DriverCatalogue::loadMask(const char* mask, const std::string& dir) {
  const char* masks[2] = {mask, nullptr};
  return load(masks, dir);
}

int DriverCatalogue::load(const char* const* masks, const std::string& dir) {
  if (!masks) return 0;
  if (!dir.empty() && !setDirectory(dir)) return 0;
  if (directory.empty()) return 0;
  DosFindData found;
  // The first pass only counts. When nothing matches, the notice is shown and the result is still
  // 1, and entries from an earlier load stay because they are freed only after this test.
  size_t matches = 0;
  for (const char* const* m = masks; *m; ++m)
    for (bool more = dos_find_first(directory + *m, ORDINARY_FILES, found); more; more = dos_find_next(found))
      ++matches;
  if (matches == 0) {
    runNotice();
    return 1;
  }
  freeEntries();
  // The none row is index 0 in both vectors, which is why selectedName() gives null for row 0 when
  // with_none is set.
  if (with_none) {
    names_.push_back(text(224));
    descriptions_.push_back(text(224));
  }
  const size_t rows = matches + (with_none ? 1 : 0);
  // files may come between the passes: no more rows than counted
  for (const char* const* m = masks; *m && names_.size() < rows; ++m)
    for (bool more = dos_find_first(directory + *m, ORDINARY_FILES, found); more && names_.size() < rows;
         more = dos_find_next(found)) {
      std::string name = found.name;
      name = dos_upper(name);  // as DOS gives it, whatever the disk stores
      // Name and description are pushed as a pair, so one index serves both. A file that fits two
      // masks gets a row for each.
      descriptions_.push_back(readDescription(name));
      names_.push_back(name);
    }
  // The pointers are taken once descriptions_ has stopped growing; a later push_back could move
  // the strings and leave the list with dangling pointers.
  for (const std::string& d : descriptions_) shown_.push_back(d.c_str());
  shown_.push_back(nullptr);
  count = static_cast<uint16_t>(names_.size());
  loaded_ = 1;
  // the list's frame and scroll bar take four columns of the window
  list_window.setItems(shown_.data(), lastColumn() - 12);
  list_window.resize(lastColumn() - 8, lastRow() - 9);
  list_window.moveTo(column + 2, row + 2);
  return 1;
}

void DriverCatalogue::runNotice() { empty_notice.handleEvent(); }

// The extension is replaced, not added to: "MOUSE.COM" looks for "MOUSE.DOC" in the catalogue's
// directory.
std::string DriverCatalogue::docPath(const std::string& name) const {
  const DosPathParts parts = dos_split_path(name);
  const std::string path = directory + parts.name + ".DOC";
  return the_file_service.exists(path) ? path : std::string();
}

std::string DriverCatalogue::readDescription(const std::string& name) const {
  const std::string path = docPath(name);
  if (path.empty()) return UNKNOWN_DESCRIPTION;
  DosStream* in = dos_fopen(path, "r");
  if (!in) return UNKNOWN_DESCRIPTION;
  // the description line lies near the start; a longer line is cut by the parse
  std::string head(DOC_READ_MAX, '\0');
  // A file shorter than the buffer leaves zero bytes behind its text; cutting to the count read
  // keeps them out of the description.
  head.resize(dos_fread(head.data(), 1, DOC_READ_MAX, in));
  dos_fclose(in);
  std::string description;
  return parse_driver_description(head, description) ? description : UNKNOWN_DESCRIPTION;
}

// Gives -1 when nothing is loaded or the list's position lies outside the names, so callers may
// index with any other result.
int DriverCatalogue::selectedRow() const {
  if (!loaded_ || names_.empty()) return -1;
  const int row = list_window.list.selected;
  return row >= 0 && row < static_cast<int>(names_.size()) ? row : -1;
}

const char* DriverCatalogue::selectedName() const {
  const int row = selectedRow();
  if (row < 0 || (with_none && row == 0)) return nullptr;
  return names_[static_cast<size_t>(row)].c_str();
}

const char* DriverCatalogue::chosenName() const { return chosen ? selectedName() : nullptr; }

const char* DriverCatalogue::chosenDescription() const {
  if (!chosenName()) return nullptr;
  // A non-null chosenName() has already shown that the row is valid, so the cast cannot turn -1
  // into a huge index.
  return descriptions_[static_cast<size_t>(selectedRow())].c_str();
}

void DriverCatalogue::showDoc() {
  const char* name = selectedName();
  if (!name) return;
  const std::string path = docPath(name);
  if (path.empty()) return;
  doc_viewer.setTitle(path.c_str());
  doc_viewer.showFile(path);
}

void DriverCatalogue::freeEntries() {
  // The list lets go of its pointers before the strings they point to are destroyed.
  list_window.setItems(nullptr, 0);
  names_.clear();
  descriptions_.clear();
  shown_.clear();
  count = 0;
  chosen = 0;
  loaded_ = 0;
}

void DriverCatalogue::handleEvent() {
  // Both choices are reset before the early return, so an answer from an earlier run cannot be
  // taken for this one.
  chosen = 0;
  init_chooser.chosen = 0;
  if (!loaded_) return;
  list_window.list.focusOn();
  DialogLoop loop(*this);
  loop.first = &list_window;
  loop.ok_button = &ok_button;
  loop.cancel_button = &cancel_button;
  loop.addButton(ok_button);
  loop.addButton(view_button);
  loop.addButton(cancel_button);
  loop.before = [this] {
    const InputEvent& e = current_event;
    if (e.event_class == EVENT_KEY && e.code == KEYCODE_ENTER && current() == &list_window) {
      setCurrent(&ok_button);  // the key goes on to the button: Enter chooses at once
      return DialogLoop::DELIVER;
    }
    return DialogLoop::COMMON;
  };
  loop.decide = [this](PushButton* button) {
    if (list_window.list.chosen) {  // a double click on the selected row
      // Cleared here, or the next turn would take the same double click again if the init file
      // chooser is cancelled.
      list_window.list.chosen = 0;
      button = &ok_button;
    }
    if (button == &ok_button) {
      const char* name = selectedName();
      // The second chooser runs only when the owner asked for init files and this driver needs
      // one. Leaving it without a choice returns false, so `chosen` stays 0 and another driver can
      // be picked.
      if (with_init && name && InitFileChooser::isInitCompanion(name)) {
        init_chooser.handleEvent();
        if (!init_chooser.chosen) {  // stays open on the same driver
          if (View* now = current()) {
            now->focusOff();
            now->focusOn();
          }
          update();
          return false;
        }
      }
      chosen = 1;
      return true;
    }
    if (button == &cancel_button) return true;
    if (button == &view_button) {
      // Viewing chooses nothing: the list becomes current again and the false below keeps the
      // dialog open.
      showDoc();
      list_window.list.focusOn();
      setCurrent(&list_window);
      update();
    }
    return false;
  };
  loop.run();
}
