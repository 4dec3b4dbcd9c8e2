// A rectangle filled with one character.
#include "textui/textui_panel.h"

#include "textui/textui_screen.h"

// Paints a rectangle of the screen with one character and lets callers write into it directly. The
// write methods turn panel cells into screen cells by adding column and row, and they set dirty
// even when a size or position check stops the write. draw refills the whole area, so directly
// written content lasts only until then.
Panel::Panel(int new_width, int new_height, uint8_t fill_character, int palette_number, int new_column,
             int new_row)
    : View(palette_number, ""), fill_char(fill_character) {
  setBounds(new_width, new_height, new_column, new_row);
}

void Panel::draw() { fillRect(0, 0, fill_char); }

void Panel::setFillChar(uint8_t character) {
  if (fill_char == character) return;
  fill_char = character;
  dirty = 1;
}

void Panel::fillRow(int at_column, int at_row, uint8_t character) {
  dirty = 1;
  if (width <= 0 || height <= 0 || at_column < 0 || at_row < 0 || at_column >= width || at_row >= height) return;
  the_screen.fillRect(column + at_column, row + at_row, column + width - 1, row + at_row, character, attribute());
}

// Runs from the given cell to the bottom right corner; a start outside the panel writes nothing.
void Panel::fillRect(int at_column, int at_row, uint8_t character) {
  dirty = 1;
  if (width <= 0 || height <= 0 || at_column < 0 || at_row < 0 || at_column >= width || at_row >= height) return;
  the_screen.fillRect(column + at_column, row + at_row, column + width - 1, row + height - 1, character,
                      attribute());
}

// The screen's scroll moves the whole rectangle; the panel scrolls inside
// itself, so it moves all but the rows that would leave it.
void Panel::scrollUp(int n) {
  dirty = 1;
  if (width <= 0 || height <= 0 || n <= 0) return;
  const int right = column + width - 1, bottom = row + height - 1;
  if (n >= height) {
    the_screen.fillRect(column, row, right, bottom, ' ', attribute());
    return;
  }
  // With height 10 and n 3, panel rows 3 to 9 move up three; the negative count means up.
  the_screen.scrollRows(column, row + n, right, bottom, static_cast<int8_t>(-n), attribute());
}

void Panel::scrollDown(int n) {
  dirty = 1;
  if (width <= 0 || height <= 0 || n <= 0) return;
  const int right = column + width - 1, bottom = row + height - 1;
  if (n >= height) {
    the_screen.fillRect(column, row, right, bottom, ' ', attribute());
    return;
  }
  // With the same sizes rows 0 to 6 move down three, and the old rows 7 to 9 are lost.
  the_screen.scrollRows(column, row, right, bottom - n, static_cast<int8_t>(n), attribute());
}

void Panel::appendLine(const char* text) {
  scrollUp(1);
  if (width <= 0 || height <= 0) return;
  the_screen.putString(column, row + height - 1, attribute(), text_or_empty(text), width);
}
