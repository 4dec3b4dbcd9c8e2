// A text in a field.
#include "textui/textui_static_text.h"

#include <cstring>

#include "textui/textui_error.h"
#include "textui/textui_events.h"
#include "textui/textui_screen.h"

StaticText::StaticText(const char* new_text, int palette_number, int new_column, int new_row)
    : View(palette_number, "") {
  const char* source = text_or_empty(new_text);
  const size_t length = std::strlen(source);
  // The length leaves out the closing zero, hence one byte more.
  text = view_allocate(length + 1);
  if (!text) {
    ErrorHandler::setError(ERROR_NO_MEMORY, ERROR_LOCUS_NONE, ERROR_ORIGIN_STATIC_TEXT);
    // With no text, zero width and a field width of 0, draw writes nothing and containsMouse finds
    // no cell.
    setBounds(0, 0, new_column, new_row);
    return;
  }
  capacity_ = length + 1;
  std::memcpy(text, source, length + 1);
  setBounds(static_cast<int>(length), 1, new_column, new_row);
  field_width = static_cast<int>(length);
}

StaticText::~StaticText() { delete[] text; }

void StaticText::setText(const char* new_text) {
  const char* source = text_or_empty(new_text);
  const size_t length = std::strlen(source);
  // The view's width doubles as the text's length, so an equal length can reuse the buffer.
  if (!text || static_cast<int>(length) != width || capacity_ < length + 1) {
    char* copy = view_allocate(length + 1);
    if (!copy) {
      ErrorHandler::setError(ERROR_NO_MEMORY, ERROR_LOCUS_NONE, ERROR_ORIGIN_STATIC_TEXT);
      return;
    }
    // The old text is released only after the new buffer exists, so a failed allocation leaves the
    // view as it was.
    delete[] text;
    text = copy;
    capacity_ = length + 1;
    // An empty start makes the comparison below see any text that is not empty as a change.
    text[0] = '\0';
  }
  // A different text of the same length must be drawn too.
  if (std::strcmp(text, source) != 0) dirty = 1;
  std::memmove(text, source, length + 1);
  setWidth(static_cast<int>(length));
}

bool StaticText::containsMouse() {
  const int c = current_event.column;
  // The whole field counts, blanks included: column 10 with a field width of 8 takes 10 to 17.
  return current_event.row == row && column <= c && c <= column + field_width - 1;
}

void StaticText::draw() {
  const uint8_t colour = attribute();
  if (indent > 0) the_screen.putCells(column, row, ' ', colour, indent);
  int drawn = indent;
  // A width of 0 must not reach putString, where it means the whole text and not none of it.
  if (text && width > 0) {
    the_screen.putString(column + indent, row, colour, text, width);
    drawn += width;
  }
  // Indent 2, text 5 and field 10 leave three blanks here. The field width does not cut a longer
  // text.
  if (drawn < field_width) the_screen.putCells(column + drawn, row, ' ', colour, field_width - drawn);
}

void StaticText::setFieldWidth(int value) {
  if (value < 0) value = 0;
  if (field_width == value) return;
  field_width = value;
  dirty = 1;
}

void StaticText::setIndent(int value) {
  if (value < 0) value = 0;
  if (indent == value) return;
  indent = value;
  dirty = 1;
}

void StaticText::alignLeft() { setIndent(0); }

void StaticText::alignCentre() {
  // Field 11 and text 4 give 7 / 2 = 3 blanks before the text and 4 after. The indent is worked
  // out only at this call, so align again after changing the text or the field width.
  indent = field_width > width ? (field_width - width) / 2 : 0;
  dirty = 1;
}

void StaticText::alignRight() {
  indent = field_width > width ? field_width - width : 0;
  dirty = 1;
}
