// The input field.
#include "textui/textui_field.h"

#include <cstring>

#include "textui/textui_error.h"
#include "textui/textui_events.h"
#include "textui/textui_screen.h"

namespace {

// A copy in view memory; null (and {1, 0, 5}) without memory.
char* copy_of(const char* text, size_t n) {
  char* copy = view_allocate(n + 1);
  if (!copy) {
    ErrorHandler::setError(ERROR_NO_MEMORY, ERROR_LOCUS_NONE, ERROR_ORIGIN_INPUT_FIELD);
    return nullptr;
  }
  memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

}  // namespace

// The saved copy is made from text, so undo can return to the initial text until saveText replaces
// it. If the first copy failed, length is 0 and no second copy is tried.
InputField::InputField(const char* initial_text, int palette_number, int new_column, int new_row, int new_width)
    : View(palette_number, "") {
  focusable = 1;
  const char* t = text_or_empty(initial_text);
  text = copy_of(t, strlen(t));
  length = text ? static_cast<int>(strlen(text)) : 0;
  setBounds(new_width, 1, new_column, new_row);
  if (text) saved = copy_of(text, static_cast<size_t>(length));
}

InputField::~InputField() {
  delete[] text;
  delete[] saved;
}

int InputField::changed() {
  dirty = 1;
  modified = 1;
  return 1;
}

// The new copy is made before the old text is freed, so new_text may even point into the old text.
// The saved copy and modified stay as they are: undo still goes back to the last saved text.
int InputField::setText(const char* new_text) {
  const char* t = text_or_empty(new_text);
  const size_t n = strlen(t);
  char* copy = copy_of(t, n);
  if (!copy) return 0;
  delete[] text;
  text = copy;
  length = static_cast<int>(n);
  dirty = 1;
  if (cursor > length) cursor = length;
  if (first_visible > cursor) first_visible = cursor;
  return 1;
}

int InputField::saveText() {
  if (!text || !editable) return 0;
  char* copy = copy_of(text, static_cast<size_t>(length));
  if (!copy) return 0;
  delete[] saved;
  saved = copy;
  return 1;
}

// Restores a copy of saved, not saved itself, so undo can be repeated. At cursor 0 home() does
// nothing and a pending first-key replacement survives; from further right it ends it through
// moveCursor.
int InputField::undo() {
  if (!saved || !editable) return 0;
  char* copy = copy_of(saved, strlen(saved));
  if (!copy) return 0;
  delete[] text;
  text = copy;
  length = static_cast<int>(strlen(text));
  home();
  cursor = 0;
  first_visible = 0;
  dirty = 1;
  modified = 0;
  return 1;
}

void InputField::setInsertMode(int on) {
  if (!editable) return;
  cursor_shape = on ? insert_shape : overwrite_shape;
  insert_mode = static_cast<int16_t>(on ? 1 : 0);
}

// The test against 0 comes last, so an empty text or a max_length of 0 still gives position 0.
void InputField::moveCursor(int p) {
  if (p > length) p = length;
  // The cursor stays on a character of the text, the last at most.
  if (p > max_length - 1) p = max_length - 1;
  if (p < 0) p = 0;
  // Keeps the cursor inside the window. With width 10 and first_visible 0, moving to 12 sets
  // first_visible to 3, which puts the cursor in the last cell; moving on to 2 then sets it to 2.
  if (first_visible > 0 && p < first_visible) {
    first_visible = p;
    dirty = 1;
  } else if (p - first_visible >= width) {
    first_visible = p - width + 1;
    dirty = 1;
  }
  // Movement keeps the initial text. The redraw is needed because draw() shows a text awaiting
  // replacement in another colour.
  if (replacing()) {
    first_key_pending = 0;
    dirty = 1;
  }
  cursor = p;
}

int InputField::cursorLeft() {
  if (cursor <= 0) return 0;
  moveCursor(cursor - 1);
  return 1;
}

// In a full text of 80 with the cursor on 79, moveCursor clamps 80 back to 79, so only the
// comparison tells that nothing moved.
int InputField::cursorRight() {
  if (cursor >= max_length || cursor >= length) return 0;
  const int before = cursor;
  moveCursor(cursor + 1);
  return cursor != before;
}

int InputField::home() {
  if (cursor <= 0) return 0;
  moveCursor(0);
  return 1;
}

int InputField::end() {
  if (cursor >= length) return 0;
  moveCursor(length);
  return 1;
}

// Moves the cursor and the window together by one. If the cursor was in the first cell, moveCursor
// has already shifted the window, and the comparison prevents a second shift.
int InputField::scrollLeft() {
  if (first_visible <= 0) return 0;
  const int before = first_visible;
  if (!cursorLeft()) return 0;
  if (first_visible == before) {
    --first_visible;
    dirty = 1;
  }
  return 1;
}

int InputField::scrollRight() {
  const int before = first_visible;
  if (!cursorRight()) return 0;
  if (first_visible == before) {
    ++first_visible;
    dirty = 1;
  }
  return 1;
}

// Skips the rest of the word, then the spaces. In "ab cd" position 0 leads to 3; from 3 the scan
// reaches the end, so the cursor stays and the result is 0.
int InputField::wordRight() {
  if (!text || !editable) return 0;
  int c = cursor;
  while (c < length && text[c] != ' ') ++c;
  while (c < length && text[c] == ' ') ++c;
  if (c >= length) return 0;
  moveCursor(c);
  return 1;
}

// Looks at the character before the cursor, so from the start of a word it goes to the word
// before: in "ab cd", 3 leads to 0. With only spaces in front the cursor stays put.
int InputField::wordLeft() {
  if (!text || !editable || cursor == 0) return 0;
  int c = cursor;
  while (c > 0 && text[c - 1] == ' ') --c;
  while (c > 0 && text[c - 1] != ' ') --c;
  if (text[c] != ' ') moveCursor(c);
  return 1;
}

// Cuts the text in place with a terminator; the memory block keeps its size until the next
// insertion or replacement.
int InputField::deleteToEnd() {
  if (!text || !editable || cursor >= length) return 0;
  text[cursor] = '\0';
  length = cursor;
  return changed();
}

int InputField::clear() {
  if (!text || !editable) return 0;
  home();
  return deleteToEnd();
}

// The character as it is stored, or -1 when it may not be typed.
int InputField::acceptable(int character) const {
  // Capitals are made before the lookup in allowed, so with upper_case the set must hold 'A' for a
  // typed 'a' to pass.
  if (upper_case && character >= 32 && character <= 126 && character >= 'a' && character <= 'z')
    character = character - 'a' + 'A';
  if (allowed) {
    // strchr also finds the terminator, so character 0 has to be refused separately.
    if (character == 0 || !strchr(allowed, character)) return -1;
  } else if (character < 32) {
    return -1;
  }
  return character;
}

int InputField::insertChar(int character) {
  if (!text || !editable || character < 0 || character > 255) return 0;
  // A full text is overwritten instead, while overwriteChar inserts at the end of a text with
  // room. The two length tests exclude each other, so the calls cannot go round endlessly.
  if (length >= max_length) return overwriteChar(character);
  const int c = acceptable(character);
  if (c < 0) return 0;
  // Comes after the acceptance test, so a refused key does not wipe the initial text.
  if (replacing()) {
    first_key_pending = 0;
    clear();
  }
  // Room for the new character and the terminator. Inserting 'c' at 2 in "abd" takes 5 bytes: two
  // copied, the new one, then "d" with its terminator.
  char* grown = view_allocate(static_cast<size_t>(length) + 2);
  if (!grown) {
    ErrorHandler::setError(ERROR_NO_MEMORY, ERROR_LOCUS_NONE, ERROR_ORIGIN_INPUT_FIELD);
    return 0;
  }
  memcpy(grown, text, static_cast<size_t>(cursor));
  grown[cursor] = static_cast<char>(c);
  memcpy(grown + cursor + 1, text + cursor, static_cast<size_t>(length - cursor) + 1);
  delete[] text;
  text = grown;
  ++length;
  dirty = 1;
  // Works only after length has grown, because cursorRight refuses to go beyond length.
  cursorRight();
  modified = 1;
  return 1;
}

int InputField::overwriteChar(int character) {
  if (!text || !editable || character < 0 || character > 255) return 0;
  if (cursor >= length && length < max_length) return insertChar(character);
  const int c = acceptable(character);
  if (c < 0) return 0;
  if (replacing()) {
    first_key_pending = 0;
    clear();
    return insertChar(c);
  }
  if (cursor >= length) return 0;   // nothing to replace
  text[cursor] = static_cast<char>(c);
  if (cursor < max_length) cursorRight();
  return changed();
}

int InputField::deleteChar() {
  if (!text || !editable || cursor >= length || length <= 0) return 0;
  if (replacing()) {
    first_key_pending = 0;
    clear();
    return 1;
  }
  // The count includes the terminator: deleting at 1 in "abc" moves two bytes, the 'c' and the
  // zero.
  memmove(text + cursor, text + cursor + 1, static_cast<size_t>(length - cursor));
  --length;
  return changed();
}

// Turns a screen column into a text position: a field at column 10 with first_visible 3, clicked
// at column 14, gives 7. moveCursor brings a click behind the text back to its end.
int InputField::clickAt() {
  if (!text || current_event.event_class != EVENT_MOUSE || !containsMouse()) return 0;
  moveCursor(current_event.column + first_visible - column);
  return 1;
}

void InputField::placeCursor() {
  if (!editable) return;
  the_cursor.moveTo(static_cast<uint16_t>(column + cursor - first_visible), static_cast<uint16_t>(row));
  the_cursor.setShape(cursor_shape);
}

void InputField::draw() {
  const uint8_t a = attribute();
  const char* t = text ? text : "";
  const int shown = length - first_visible;
  if (replacing() && length > 0) {
    the_screen.fillRect(column, row, column + width - 1, row, ' ', a);
    // Each palette has eight entries, and palette_mono selects the group of four: palette 2 with
    // palette_mono 1 gives index 21. Only the characters get this colour; the cells behind them
    // keep the plain one from the fill.
    const uint8_t marked = palette_table[palette * 8 + palette_mono * 4 + 1];
    for (int i = 0; i < width && i < shown; ++i)
      the_screen.putCells(column + i, row, static_cast<uint8_t>(t[first_visible + i]), marked, 1);
    return;
  }
  // Cells behind the text are written as spaces, which removes characters left from a longer text.
  for (int i = 0; i < width; ++i) {
    const uint8_t ch = i < shown ? static_cast<uint8_t>(t[first_visible + i]) : ' ';
    the_screen.putCells(column + i, row, ch, a, 1);
  }
}

void InputField::beginWait() {
  update();
  the_mouse.show();
  if (editable) placeCursor();
}

void InputField::endWait() {
  the_mouse.hide();
  update();
  if (editable) the_cursor.setShape(CURSOR_SHAPE_HIDDEN);
}

// Works on current_event, so an event must have been fetched first. Clearing last_result at the
// start makes an ignored event report 0.
void InputField::handleEvent() {
  last_result = 0;
  if (!text) return;
  if (current_event.event_class == EVENT_MOUSE) {
    if (current_event.code == MOUSE_CODE_LEFT_PRESSED) last_result = clickAt();
    return;
  }
  if (current_event.event_class == EVENT_KEY) last_result = handleKey(current_event.code);
}

int InputField::handleKey(uint16_t code) {
  if (!text) return 0;
  switch (code) {
    // cursorLeft also ends a pending replacement, so deleteChar then removes one character and not
    // the whole text. At position 0 nothing is deleted.
    case KEYCODE_BACKSPACE: return editable && cursorLeft() ? deleteChar() : 0;
    case KEYCODE_TAB:
    case KEYCODE_ENTER:
    case KEYCODE_ESC: return code;
    case KEYCODE_CTRL_K: return deleteToEnd();
    case KEYCODE_CTRL_R: return undo();
    case KEYCODE_CTRL_Y: return clear();
    case KEYCODE_HOME: return home();
    case KEYCODE_LEFT: return editable ? cursorLeft() : scrollLeft();
    case KEYCODE_RIGHT: return editable ? cursorRight() : scrollRight();
    case KEYCODE_END: return end();
    case KEYCODE_INS:
      setInsertMode(!insert_mode);
      return 1;
    case KEYCODE_DEL: return deleteChar();
    case KEYCODE_CTRL_LEFT: return wordLeft();
    case KEYCODE_CTRL_RIGHT: return wordRight();
    // Key codes above 255 that have no case here end up refused by the range test in both methods.
    default: return insert_mode ? insertChar(code) : overwriteChar(code);
  }
}
