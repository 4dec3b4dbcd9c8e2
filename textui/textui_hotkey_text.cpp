// A text with a hot-key letter.
#include "textui/textui_hotkey_text.h"

#include <cstring>

#include "textui/textui_events.h"
#include "textui/textui_screen.h"

HotKeyText::HotKeyText(const char* new_text, uint16_t extra_key1, uint16_t extra_key2, int palette_number)
    : StaticText(new_text, palette_number, -1, -1) {
  // The base constructor is given the raw text; this call takes the "#" out and finds the letter.
  setText(new_text);
  key1 = extra_key1;
  key2 = extra_key2;
}

HotKeyText::~HotKeyText() = default;

void HotKeyText::setText(const char* new_text) {
  StaticText::setText(new_text);
  if (text) {
    // "Sa#ve" gives letter 'v' at position 2 and the text "Save", one cell narrower. The move
    // includes the terminator.
    if (char* mark = std::strchr(text, '#')) {
      hot_letter = mark[1];
      hot_position = static_cast<int>(mark - text);
      std::memmove(mark, mark + 1, std::strlen(mark + 1) + 1);
      setWidth(width - 1);
    }
  }
  // A letter kept from an earlier text is dropped when its position lies outside the new one.
  if (hot_position < 0 || hot_position >= width) {
    hot_position = 0;
    hot_letter = 0;
  }
  field_width = width;
  setBounds(width, 1, column, row);
  // Must follow the check above, so that the Alt code belongs to the final letter.
  alt_code = KeyboardHook::altLetterCode(hot_letter);
}

template <class Change>
int HotKeyText::withLetterColour(Change change) {
  // The letter has its own palette, so its colour is compared separately around the state change.
  const uint8_t before = attributeOf(hot_palette);
  const int result = change();
  if (attributeOf(hot_palette) != before) dirty = 1;
  return result;
}

int HotKeyText::focusOn() {
  return withLetterColour([this] { return View::focusOn(); });
}
int HotKeyText::activate() {
  return withLetterColour([this] { return View::activate(); });
}
int HotKeyText::deactivate() {
  return withLetterColour([this] { return View::deactivate(); });
}

void HotKeyText::draw() {
  StaticText::draw();
  if (hot_letter != 0 && hot_position < width)
    the_screen.putCells(column + indent + hot_position, row, static_cast<uint8_t>(hot_letter),
                        attributeOf(hot_palette), 1);
}
