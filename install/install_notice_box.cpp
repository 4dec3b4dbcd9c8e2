/*
 * Wraps a message box and a single OK button as one window. Both constructors fill the box and
 * then share finish, which adds the button and fits the window to the box.
 */
#include "install/install_notice_box.h"

#include <string>

#include "install/install_texts.h"

namespace {

struct FourLines {
  const char* lines[5];
  explicit FourLines(const char* text) : lines{" ", text_or_empty(text), " ", "", nullptr} {}
};

}  // namespace

NoticeBox::NoticeBox(const char* const* lines, const char* title)
    : Window(0, 0, 1),
      box(lines, text_or_empty(title), 12, 3),
      ok_button(main_text(100), nullptr, 0, 0, BUTTON_TEXT_PALETTE) {
  finish();
}

// The FourLines array lives just until the box is constructed; the text it points to is the
// caller's.
NoticeBox::NoticeBox(const char* text, const char* title)
    : Window(0, 0, 1), box(FourLines(text).lines, text_or_empty(title), 12, 3),
      ok_button(main_text(100), nullptr, 0, 0, BUTTON_TEXT_PALETTE) {
  finish();
}

void NoticeBox::finish() {
  ok_button.hot_palette = BUTTON_LETTER_PALETTE;
  box.addButton(&ok_button);
  box.setPalette(3);
  box.default_button = 1;
  box.cancel_button = &ok_button;
  add(box, 0, 0);
  resize(box.width, box.height);
  moveTo(column, row);
}

// ok_button is declared after box and so destroyed first; the box is closed while its button still
// exists.
NoticeBox::~NoticeBox() { box.close(); }

void NoticeBox::handleEvent() { box.handleEvent(); }
