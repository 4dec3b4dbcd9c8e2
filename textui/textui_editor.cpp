// The text editor view.
#include "textui/textui_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "host/dos/dos_file.h"
#include "host/dos/dos_stream.h"
#include "textui/textui_error.h"
#include "textui/textui_events.h"
#include "textui/textui_screen.h"

namespace {

// Lines left until the simulated failure, 0 when the hook is off. Set to 2, the first line_memory
// call lowers it to 1 and succeeds, the second reaches 0 and fails, and later calls succeed again.
long allocation_to_fail = 0;

// False when the test hook says this line finds no memory.
bool line_memory() { return !(allocation_to_fail > 0 && --allocation_to_fail == 0); }

void no_memory() { ErrorHandler::setError(ERROR_NO_MEMORY, ERROR_LOCUS_CONTENT, ERROR_ORIGIN_TEXT_EDITOR); }

bool blank(char c) { return c == ' ' || c == '\t'; }

// Reads the file's physical lines, in pieces of at most piece - 1
// characters; stores at most `limit` lines into `out` (none when out is
// null) and returns how many lines there were, or -1 when memory ran out.
long read_lines(DosStream* stream, int piece, std::vector<std::string>* out, long limit, bool& final_end) {
  std::vector<char> buffer(static_cast<size_t>(piece) + 1);
  std::string line;
  bool open_line = false;
  long count = 0;
  final_end = false;
  try {
    while (dos_fgets(buffer.data(), piece, stream)) {
      const size_t n = strlen(buffer.data());
      // A piece without a newline is only part of a line, so its text waits in `line` for the
      // rest. With piece 5, "abcdefg" and its newline arrive as "abcd" and "efg" plus newline, and
      // count as one line.
      const bool ends = n > 0 && buffer[n - 1] == '\n';
      if (out) line.append(buffer.data(), ends ? n - 1 : n);
      open_line = true;
      if (!ends) continue;
      if (out && count < limit) {
        if (!line_memory()) return -1;
        out->push_back(std::move(line));
      }
      // Needed even after the move, which leaves the string in an unspecified state.
      line.clear();
      open_line = false;
      ++count;
      final_end = true;
    }
    // Text after the last newline is a line too. A file of "a", newline, "b" gives 2 lines and
    // final_end false; an empty file gives 0 lines.
    if (open_line) {
      if (out && count < limit) {
        if (!line_memory()) return -1;
        out->push_back(std::move(line));
      }
      ++count;
      final_end = false;
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return count;
}

}  // namespace

void editor_fail_allocation(long nth) { allocation_to_fail = nth < 0 ? 0 : nth; }

TextEditor::TextEditor(int palette_number, int new_width, int new_height) : Panel(1, 1, ' ', 2, -1, -1) {
  focusable = 1;
  editable = 1;
  // clear leaves editable and palette alone, so a view-only editor stays view-only when new text
  // is loaded.
  clear();
  setBounds(new_width, new_height, -1, -1);
  palette = static_cast<uint8_t>(palette_number >= 0 && palette_number <= 14 ? palette_number : 0);
}

long TextEditor::lineLength(long line) const {
  if (line < 0 || line >= lineCount()) return 0;
  return static_cast<long>(lines[static_cast<size_t>(line)].size());
}

void TextEditor::clear() {
  // Swapping with an empty vector also frees the storage, which lines.clear() would keep.
  std::vector<std::string>().swap(lines);
  has_lines = false;
  final_line_end = false;
  top_line = left_column = 0;
  cursor_line = cursor_column = 0;
  overwrite_shape = 3;
  insert_shape = 1;
  cursor_shape = 1;
  insert_mode = 1;
  modified = 0;
  dirty = 1;
}

// The old text goes first, so a failure part way leaves just the lines copied so far, unlike
// loadFile. A null array gives a text with no lines: has_lines is set, but the cursor has nowhere
// to go.
int TextEditor::setLines(const char* const* texts) {
  clear();
  has_lines = true;
  if (!texts) return 1;
  try {
    for (const char* const* t = texts; *t; ++t) {
      if (!line_memory()) {
        no_memory();
        return 0;
      }
      lines.emplace_back(*t);
    }
  } catch (const std::bad_alloc&) {
    no_memory();
    return 0;
  }
  return 1;
}

int TextEditor::loadFile(const std::string& path, int line_size) {
  // A piece needs room for one character and the terminating null; with less, reading could not
  // advance.
  const int piece = line_size < 2 ? 2 : line_size;
  DosStream* stream = dos_fopen(path, "r");
  if (!stream) {
    ErrorHandler::setError(ERROR_CANNOT_OPEN, ERROR_LOCUS_FILE, ERROR_ORIGIN_TEXT_EDITOR);
    return 0;
  }
  // Count first, so the array is made once; the second pass stores no more
  // lines than were counted, even when the file changes in between.
  bool final_end = false;
  const long count = read_lines(stream, piece, nullptr, 0, final_end);
  std::vector<std::string> fresh;
  bool ok = count >= 0;
  if (ok) {
    try {
      fresh.reserve(static_cast<size_t>(count));
    } catch (const std::exception&) {
      ok = false;
    }
  }
  if (ok) ok = dos_fseek(stream, 0, SEEK_SET) == 0 && read_lines(stream, piece, &fresh, count, final_end) >= 0;
  dos_fclose(stream);
  if (!ok) {
    no_memory();
    return 0;
  }
  // The old text is dropped only here, after every step that can fail. clear must come before the
  // swap, because it empties lines, and before the two flags below, because it resets both.
  clear();
  lines.swap(fresh);
  has_lines = true;
  final_line_end = final_end;
  return 1;
}

int TextEditor::saveFile(const std::string& path) {
  if (!editable || !has_lines || lines.empty()) return 0;
  std::string companion;
  DosStream* stream = dos_fopen_companion(path, "w", companion);
  bool ok = stream != nullptr;
  for (size_t i = 0; ok && i < lines.size(); ++i) {
    ok = dos_fputs(lines[i].c_str(), stream) >= 0;
    // Line ends go between lines, and after the last one only if the loaded file had one there:
    // "a" and "b" with final_line_end false are written as "a", newline, "b".
    if (ok && (i + 1 < lines.size() || final_line_end)) ok = dos_fputs("\n", stream) >= 0;
  }
  // The stream is closed even after a failed write. The close is checked as well, since buffered
  // text may reach the disk only then.
  if (stream && dos_fclose(stream) != 0) ok = false;
  if (ok) ok = dos_put_in_place(companion, path);
  else dos_discard_companion(companion);
  if (!ok) {
    ErrorHandler::setError(ERROR_CANNOT_WRITE, ERROR_LOCUS_FILE, ERROR_ORIGIN_TEXT_EDITOR);
    return 0;
  }
  modified = 0;
  return 1;
}

const char* TextEditor::currentLine() const {
  if (lines.empty() || cursor_line < 0 || cursor_line >= lineCount()) return nullptr;
  return lines[static_cast<size_t>(cursor_line)].c_str();
}

// The test is >= so that a cursor left beyond the text also counts as at the end; lineLength gives
// 0 for a line that does not exist.
bool TextEditor::atLineEnd() const { return cursor_column >= lineLength(cursor_line); }

int TextEditor::moveCursorTo(long new_column, long new_line) {
  if (lines.empty()) return 0;
  new_line = std::clamp(new_line, 0L, lineCount() - 1);
  if (new_line < top_line) {
    top_line = new_line;
    dirty = 1;
  } else if (new_line > top_line + height - 1) {
    top_line = new_line - height + 1;
    dirty = 1;
  }
  // Clamped after the line is known, as the limit is that line's length; the place just past the
  // last character is allowed. Going from column 20 to a line of 5 characters leaves column 5, and
  // the 20 is not remembered.
  new_column = std::clamp(new_column, 0L, lineLength(new_line));
  if (new_column < left_column) {
    left_column = new_column;
    dirty = 1;
  } else if (new_column > left_column + width - 1) {
    left_column = new_column - width + 1;
    dirty = 1;
  }
  cursor_line = new_line;
  cursor_column = new_column;
  return 1;
}

int TextEditor::cursorUp() {
  if (lines.empty() || cursor_line == 0) return 0;
  return moveCursorTo(cursor_column, cursor_line - 1);
}

int TextEditor::cursorDown() {
  if (lines.empty() || cursor_line + 1 >= lineCount()) return 0;
  return moveCursorTo(cursor_column, cursor_line + 1);
}

int TextEditor::cursorLeft() {
  if (lines.empty() || cursor_column == 0) return 0;
  return moveCursorTo(cursor_column - 1, cursor_line);
}

int TextEditor::cursorRight() {
  if (lines.empty() || atLineEnd()) return 0;
  return moveCursorTo(cursor_column + 1, cursor_line);
}

// View-only movement: the text moves under a cursor that keeps its cell.
int TextEditor::scrollUp() {
  const long old_top = top_line;
  if (!cursorUp()) return 0;
  // If moveCursorTo has already shifted the view, another step here would scroll two lines, so
  // top_line is compared with its old value.
  if (top_line == old_top && top_line > 0) {
    --top_line;
    dirty = 1;
  }
  return 1;
}

int TextEditor::scrollDown() {
  const long old_top = top_line;
  if (!cursorDown()) return 0;
  // Scrolling ends when the last line is at the bottom: with 100 lines and height 25, top_line
  // goes no further than 75.
  if (top_line == old_top && top_line < lineCount() - height) {
    ++top_line;
    dirty = 1;
  }
  return 1;
}

int TextEditor::scrollLeft() {
  const long old_left = left_column;
  if (!cursorLeft()) return 0;
  if (left_column == old_left && left_column > 0) {
    --left_column;
    dirty = 1;
  }
  return 1;
}

int TextEditor::scrollRight() {
  const long old_left = left_column;
  if (!cursorRight()) return 0;
  // No upper limit is needed: cursorRight fails at the line end, and as the cursor has just moved
  // right, left_column + 1 does not pass it.
  if (left_column == old_left) {
    ++left_column;
    dirty = 1;
  }
  return 1;
}

int TextEditor::lineStart() {
  if (lines.empty() || cursor_column == 0) return 0;
  return moveCursorTo(0, cursor_line);
}

int TextEditor::lineEnd() {
  if (lines.empty()) return 0;
  return moveCursorTo(lineLength(cursor_line), cursor_line);
}

int TextEditor::top() { return moveCursorTo(0, 0); }

int TextEditor::bottom() {
  if (lines.empty()) return 0;
  return moveCursorTo(lineLength(lineCount() - 1), lineCount() - 1);
}

// Skips the rest of the current word, then the blanks after it: in "ab  cd" column 1 leads to 4.
// When the line runs out, the first nonblank character of a later line is taken; if there is none,
// the cursor stays and the result is 0.
int TextEditor::wordRight() {
  if (!canEdit()) return 0;
  const std::string& here = lines[static_cast<size_t>(cursor_line)];
  size_t c = static_cast<size_t>(cursor_column);
  while (c < here.size() && !blank(here[c])) ++c;
  while (c < here.size() && blank(here[c])) ++c;
  if (c < here.size()) return moveCursorTo(static_cast<long>(c), cursor_line);
  for (long line = cursor_line + 1; line < lineCount(); ++line) {
    const std::string& s = lines[static_cast<size_t>(line)];
    size_t k = 0;
    while (k < s.size() && blank(s[k])) ++k;
    if (k < s.size()) return moveCursorTo(static_cast<long>(k), line);
  }
  return 0;
}

int TextEditor::wordLeft() {
  if (!canEdit()) return 0;
  long line = cursor_line;
  // Starting one to the left makes a cursor on a word's first character go to the previous word:
  // in "ab  cd" column 4 leads to 0. At column 0 this is -1, which sends the loop to the line
  // above.
  long c = cursor_column - 1;
  for (;;) {
    const std::string& s = lines[static_cast<size_t>(line)];
    while (c >= 0 && blank(s[static_cast<size_t>(c)])) --c;
    if (c >= 0) break;
    if (line == 0) return 0;
    --line;
    c = lineLength(line) - 1;
  }
  // c is now on the last character of a word; walk back to its first.
  const std::string& s = lines[static_cast<size_t>(line)];
  while (c > 0 && !blank(s[static_cast<size_t>(c - 1)])) --c;
  return moveCursorTo(c, line);
}

int TextEditor::pageUp() {
  if (lines.empty()) return 0;
  if (cursor_line < height) return top();
  const long old_top = top_line;
  moveCursorTo(cursor_column, cursor_line - height);
  // moveCursorTo shifts only as far as it must, so the view is set a full page back. With height
  // 10, top_line 30 and cursor_line 32, the cursor goes to 22 and top_line from 22 to 20, keeping
  // the cursor on the same screen row.
  if (top_line < old_top) {
    top_line = std::max(0L, old_top - height);
    dirty = 1;
  }
  return 1;
}

int TextEditor::pageDown() {
  if (lines.empty()) return 0;
  // With less than a page left below the cursor, go to the end of the text.
  if (cursor_line > lineCount() - height) return bottom();
  const long old_top = top_line;
  moveCursorTo(cursor_column, cursor_line + height);
  if (top_line > old_top) {
    // The mirror of pageUp, but held so that the last page stays full: with 100 lines and height
    // 10, top_line does not pass 90.
    top_line = std::min(old_top + height, lineCount() - height);
    dirty = 1;
  }
  return 1;
}

int TextEditor::find(const char* text) {
  if (lines.empty() || !text || !*text) return 0;
  for (long line = cursor_line; line < lineCount(); ++line) {
    const std::string& s = lines[static_cast<size_t>(line)];
    // Starts one past the cursor so that repeating the search finds the next match instead of the
    // same one. The search runs to the end of the text without wrapping, and a match must lie
    // within one line.
    const size_t from = line == cursor_line ? static_cast<size_t>(cursor_column) + 1 : 0;
    if (from > s.size()) continue;
    const size_t at = s.find(text, from);
    if (at != std::string::npos) return moveCursorTo(static_cast<long>(at), line);
  }
  return 0;
}

int TextEditor::clickAt() {
  if (lines.empty() || current_event.event_class != EVENT_MOUSE || !containsMouse()) return 0;
  // Turns a screen cell into a text position; placeCursor does the reverse. With the view at
  // column 10 and left_column 5, a click on column 12 gives text column 7. A click beyond a line's
  // end is clamped by moveCursorTo.
  return moveCursorTo(current_event.column + left_column - column, current_event.row + top_line - row);
}

void TextEditor::placeCursor() {
  if (!editable) return;
  the_cursor.moveTo(static_cast<uint16_t>(column + cursor_column - left_column),
                    static_cast<uint16_t>(row + cursor_line - top_line));
  the_cursor.setShape(cursor_shape);
}

int TextEditor::changed() {
  modified = 1;
  dirty = 1;
  return 1;
}

int TextEditor::insertLine(long index, const std::string& text) {
  // index may equal lineCount(), which appends. canEdit is not used here because it refuses an
  // empty text, and this is how such a text gets its first line.
  if (!editable || !has_lines || index < 0 || index > lineCount()) return 0;
  try {
    if (!line_memory()) throw std::bad_alloc();
    lines.insert(lines.begin() + index, text);
  } catch (const std::bad_alloc&) {
    no_memory();
    return 0;
  }
  return changed();
}

int TextEditor::insertChar(int character) {
  if (!canEdit() || character < 0 || character > 255) return 0;
  std::string& s = lines[static_cast<size_t>(cursor_line)];
  try {
    s.insert(s.begin() + cursor_column, static_cast<char>(character));
  } catch (const std::bad_alloc&) {
    no_memory();
    return 0;
  }
  changed();
  // The line has grown by one, so this step works even when the character was added at the end.
  cursorRight();
  return 1;
}

int TextEditor::overwriteChar(int character) {
  if (!canEdit() || character < 0 || character > 255) return 0;
  // There is nothing to replace at the line end, so the line grows instead.
  if (atLineEnd()) return insertChar(character);
  lines[static_cast<size_t>(cursor_line)][static_cast<size_t>(cursor_column)] = static_cast<char>(character);
  changed();
  cursorRight();
  return 1;
}

int TextEditor::deleteChar() {
  if (!canEdit()) return 0;
  std::string& s = lines[static_cast<size_t>(cursor_line)];
  // Lines are not joined: at the end of "abc" nothing happens, while an empty line is removed
  // whole.
  if (atLineEnd()) return s.empty() ? deleteLine(cursor_line) : 0;
  if (cursor_column == 0 && lineCount() == 1) return 0;
  s.erase(static_cast<size_t>(cursor_column), 1);
  return changed();
}

int TextEditor::deleteToLineEnd() {
  if (!canEdit() || atLineEnd()) return 0;
  lines[static_cast<size_t>(cursor_line)].resize(static_cast<size_t>(cursor_column));
  return changed();
}

int TextEditor::deleteLine(long index) {
  if (!canEdit() || index < 0 || index >= lineCount()) return 0;
  // The last remaining line is emptied, not erased, since canEdit would refuse further typing in a
  // text without lines. lineStart comes first because deleteToLineEnd cuts from the cursor.
  if (lineCount() == 1) {
    lineStart();
    deleteToLineEnd();
    return 1;
  }
  lines.erase(lines.begin() + index);
  changed();
  // After the erase, index names the line that followed; the min covers removal of the last line.
  moveCursorTo(0, std::min(index, lineCount() - 1));
  return 1;
}

int TextEditor::splitLine() {
  if (!canEdit()) return 0;
  std::string& s = lines[static_cast<size_t>(cursor_line)];
  const std::string rest = atLineEnd() ? std::string() : s.substr(static_cast<size_t>(cursor_column));
  // The tail is inserted before the current line is cut, so a failed insert loses no text.
  // Splitting "abcd" at column 2 inserts "cd" below and then leaves "ab".
  if (!insertLine(cursor_line + 1, rest)) return 0;
  // The line is looked up again because the insert may have moved the strings, which makes the
  // reference s invalid.
  lines[static_cast<size_t>(cursor_line)].resize(std::min(lines[static_cast<size_t>(cursor_line)].size(),
                                                           static_cast<size_t>(cursor_column)));
  cursorDown();
  lineStart();
  return 1;
}

void TextEditor::setInsertMode(int on) {
  // Only the stored shape changes here; placeCursor gives it to the hardware cursor.
  cursor_shape = on ? insert_shape : overwrite_shape;
  insert_mode = static_cast<int16_t>(on ? 1 : 0);
}

void TextEditor::draw() {
  if (!has_lines) return;
  const uint8_t a = attribute();
  for (int j = 0; j < height; ++j) {
    const long line = top_line + j;
    const std::string* s = line < lineCount() ? &lines[static_cast<size_t>(line)] : nullptr;
    for (int i = 0; i < width; ++i) {
      const long at = left_column + i;
      // Cells past the line or the text are drawn as spaces, which wipes what stood there before.
      // The cast keeps character codes above 127 from turning negative.
      const uint8_t ch = s && at < static_cast<long>(s->size()) ? static_cast<uint8_t>((*s)[static_cast<size_t>(at)]) : ' ';
      the_screen.putCells(static_cast<uint16_t>(column + i), static_cast<uint16_t>(row + j), ch, a, 1);
    }
  }
}

void TextEditor::beginWait() {
  update();
  the_mouse.show();
  if (editable) placeCursor();
}

void TextEditor::endWait() {
  // Mirrors beginWait: the pointer is shown only after update there and hidden before update here.
  the_mouse.hide();
  update();
  if (editable) the_cursor.setShape(CURSOR_SHAPE_HIDDEN);
}

void TextEditor::handleEvent() {
  // Reset first, so an event that is ignored reports 0 and not the result of an earlier one.
  last_result = 0;
  if (!has_lines) return;
  if (current_event.event_class == EVENT_MOUSE) {
    if (current_event.code == MOUSE_CODE_LEFT_PRESSED && containsMouse()) last_result = clickAt();
    return;
  }
  if (current_event.event_class == EVENT_KEY) last_result = handleKey(current_event.code);
}

int TextEditor::handleKey(uint16_t code) {
  if (!has_lines) return 0;
  // An owner that changed the lines itself may have left the cursor off them.
  if (!lines.empty() && (cursor_line < 0 || cursor_line >= lineCount() || cursor_column < 0 ||
                         cursor_column > lineLength(cursor_line)))
    moveCursorTo(cursor_column, cursor_line);
  const bool e = editable != 0;
  switch (code) {
    // Backspace steps left and deletes there. At column 0 cursorLeft returns 0, so nothing is
    // deleted and the line is not joined to the one above.
    case KEYCODE_BACKSPACE: return e && cursorLeft() ? deleteChar() : 0;
    case KEYCODE_TAB: return insert_mode ? insertChar('\t') : overwriteChar('\t');
    case KEYCODE_CTRL_K: return deleteToLineEnd();
    case KEYCODE_ENTER: return splitLine();
    case KEYCODE_CTRL_Y: return deleteLine(cursor_line);
    // Answered here so that the default case does not treat it as text.
    case KEYCODE_ESC: return 0;
    case KEYCODE_HOME: return lineStart();
    case KEYCODE_UP: return e ? cursorUp() : scrollUp();
    case KEYCODE_PGUP: return pageUp();
    case KEYCODE_LEFT: return e ? cursorLeft() : scrollLeft();
    case KEYCODE_RIGHT: return e ? cursorRight() : scrollRight();
    case KEYCODE_END: return lineEnd();
    case KEYCODE_DOWN: return e ? cursorDown() : scrollDown();
    case KEYCODE_PGDN: return pageDown();
    case KEYCODE_INS:
      setInsertMode(!insert_mode);
      return 1;
    case KEYCODE_DEL: return deleteChar();
    case KEYCODE_CTRL_LEFT: return wordLeft();
    case KEYCODE_CTRL_RIGHT: return wordRight();
    case KEYCODE_CTRL_PGDN: return bottom();
    case KEYCODE_CTRL_PGUP: return top();
    // Codes above 255 end up here too and are refused by insertChar or overwriteChar, so a key
    // without a case of its own returns 0.
    default: return insert_mode ? insertChar(code) : overwriteChar(code);
  }
}
