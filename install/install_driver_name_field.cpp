/*
 * Shows a driver's description as a focusable text and keeps its name and init file in fixed
 * buffers beside it. Setting the name leaves the shown text alone. handleEvent() only raises
 * `chosen`; clear() does not lower it.
 */
#include "install/install_driver_name_field.h"

#include <cstring>

#include "textui/textui_catalogue.h"
#include "textui/textui_events.h"

namespace {
void copy_bounded(char* to, const char* from, size_t length) {
  // Longer text is cut to 63 characters, which leaves the last of the 64 bytes for the closing
  // zero.
  if (length > DriverNameField::NAME_LIMIT) length = DriverNameField::NAME_LIMIT;
  std::memcpy(to, from, length);
  to[length] = '\0';
}
}  // namespace

DriverNameField::DriverNameField(const char* text_value, int palette_number, int column_at, int row_at)
    : StaticText(text_value, palette_number, column_at, row_at) {
  focusable = 1;
  // This replaces text_value at once, so a new field shows the none text.
  clear();
}

void DriverNameField::setName(const char* new_name) {
  const char* from = new_name ? new_name : "";
  const char* dot = std::strchr(from, '.');
  copy_bounded(name, from, dot ? static_cast<size_t>(dot - from) : std::strlen(from));
}

void DriverNameField::setInitFile(const char* file) {
  const char* from = file ? file : "";
  copy_bounded(init_file, from, std::strlen(from));
}

void DriverNameField::clear() {
  name[0] = '\0';
  init_file[0] = '\0';
  setText(text_or_empty(main_texts.text(224)));
}

void DriverNameField::handleEvent() {
  const InputEvent& e = current_event;
  if (e.event_class == EVENT_MOUSE && containsMouse()) {
    // The press takes the focus and the release chooses; a release on an unfocused field does
    // nothing.
    if (e.code == MOUSE_CODE_LEFT_PRESSED && !focused) {
      focusOn();
      chosen = 0;
    } else if (e.code == MOUSE_CODE_LEFT_RELEASED && focused) {
      chosen = 1;
    }
  } else if (e.event_class == EVENT_KEY && focused && e.code == KEYCODE_SPACE) {
    chosen = 1;
  }
}
