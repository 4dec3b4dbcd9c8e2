/*
 * Lets the user type a directory and ends with OK only when the entry resolves to a usable full
 * path. handleEvent() runs a DialogLoop whose `decide` calls accept(); that checks the entry with
 * acceptablePath(), puts the resolved path into the field and looks at the disk. Callers test
 * `cancelled` first and then read the field.
 */
#include "install/install_directory_dialog.h"

#include <string>

#include "host/dos/dos_file.h"
#include "install/install_dialog_loop.h"
#include "install/install_texts.h"
#include "textui/textui_dos.h"
#include "textui/textui_events.h"
#include "textui/textui_status_line.h"

const char directory_chars[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "\x84\x94\x81\x8E\x99\x9A"
    "!#%&\"'(){}-~\\:_.";

namespace {

constexpr int WIDTH = 60, HEIGHT = 9;
constexpr int BOX_PALETTE = 2, TITLE_PALETTE = 14, FIELD_PALETTE = 13, BUTTON_PALETTE = 6;

}  // namespace

DirectoryDialog::DirectoryDialog(const char* caption_text, const char* text, const char* field_help)
    : Window(WIDTH, HEIGHT, 1),
      background(WIDTH - 2, HEIGHT - 2, ' ', BOX_PALETTE, 0, 0),
      frame(WIDTH, HEIGHT, 0, 0, 0, BOX_PALETTE),
      caption(text_or_empty(caption_text), TITLE_PALETTE, 0, 0),
      field(text_or_empty(text), FIELD_PALETTE, 0, 0, 52),
      ok_button(main_text(100), nullptr, 0, 0, BUTTON_PALETTE),
      cancel_button(main_text(101), nullptr, 0, 0, BUTTON_PALETTE) {
  // Row 6 parts the field on row 4 from the buttons on row 7.
  frame.divider_rows.insertSorted(6);
  caption.setFieldWidth(WIDTH - 2);
  caption.alignCentre();
  field.max_length = 80;
  field.upper_case = 1;
  field.allowed = directory_chars;
  field.help_text = text_or_empty(field_help);
  ok_button.help_text = main_text(280);
  cancel_button.help_text = main_text(281);
  add(background, 1, 1);
  add(frame, 0, 0);
  add(caption, 1, 2);
  add(field, 4, 4);
  add(ok_button, 15, 7);
  add(cancel_button, 36, 7);
  moveTo(column, row);
}

void DirectoryDialog::setCaption(const char* text) {
  caption.setText(text_or_empty(text));
  caption.setFieldWidth(WIDTH - 2);
  caption.alignCentre();
}

std::string DirectoryDialog::acceptablePath(const char* entry, bool root_allowed) {
  std::string path = text_or_empty(entry);
  // The entry is completed in place. The loop below then strips closing backslashes but stops at
  // three characters, so "C:\GAMES\" becomes "C:\GAMES" while "C:\" stays a root.
  if (path.empty() || !the_file_service.canonicalPath(path)) return {};
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  if (root_allowed && path.size() == 3 && path[1] == ':' && path[2] == '\\') return path;
  // a drive's root would give callers "X:\\DRIVERS"
  if (path.size() < 4 || path[1] != ':' || path[2] != '\\') return {};
  // At 58 characters, "\DRIVERS" makes 66, or 64 without the drive and colon; one more backslash
  // and a 12-character file name make 79.
  if (path.size() > DIRECTORY_PATH_MAX) return {};
  return path;
}

bool DirectoryDialog::accept() {
  const std::string path = acceptablePath(field.text, root_allowed != 0);
  if (path.empty()) {
    setCurrent(&field);
    StatusLine::show(main_text(282));
    return false;
  }
  // The resolved path replaces the entry before the disk is looked at, so the user sees it even
  // when OK is then refused.
  field.setText(path.c_str());
  field.dirty = 1;
  // an empty root has no entry to find: a ready drive is enough
  if (path.size() == 3) return the_drive_service.isReady(path[0] - 'A');
  if (!the_directory_service.exists(path) && create_missing) dos_mkdir(path);
  // The answer comes from a fresh look at the disk and not from dos_mkdir, so a directory that
  // could not be made refuses OK.
  return the_directory_service.exists(path);
}

void DirectoryDialog::handleEvent() {
  // Only an accepted OK sets this to 0, so leaving the loop in another way counts as cancelled.
  cancelled = 1;
  DialogLoop loop(*this);
  loop.first = &field;
  loop.ok_button = &ok_button;
  loop.cancel_button = &cancel_button;
  loop.addButton(ok_button);
  loop.addButton(cancel_button);
  loop.before = [this] {
    const InputEvent& e = current_event;
    if (e.event_class == EVENT_MOUSE ||
        (e.event_class == EVENT_KEY && (e.code == KEYCODE_TAB || e.code == KEYCODE_SHIFT_TAB ||
                                        e.code == KEYCODE_ENTER || e.code == KEYCODE_ESC)))
      field.first_key_pending = 0;  // the preset stays once the user has moved
    return DialogLoop::COMMON;
  };
  loop.decide = [this](PushButton* chosen) {
    if (chosen == &cancel_button) return true;
    if (chosen != &ok_button) return false;
    if (accept()) {
      cancelled = 0;
      return true;
    }
    // A refused OK keeps the dialog open and goes back to the field for another try.
    setCurrent(&field);
    return false;
  };
  loop.run();
}
