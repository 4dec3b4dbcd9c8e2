// A rectangular view onto a text held as lines: shown from a top line and
// a left column, edited (editable) or only scrolled (view-only), loaded
// from and saved to DOS text files.
//
// Lines are kept whole, whatever their length; counts and positions are
// signed and wide, so a long text never wraps a number.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "textui/textui_panel.h"

class TextEditor : public Panel {
 public:
  std::vector<std::string> lines;   // the editor's own copies, without line ends
  bool has_lines = false;           // false: no text at all; nothing drawn, events ignored
  bool final_line_end = false;      // the last line ends in a line end (kept by a save)
  long top_line = 0;
  long left_column = 0;
  uint8_t overwrite_shape = 3, insert_shape = 1, cursor_shape = 1;
  int16_t insert_mode = 1;
  int16_t modified = 0;
  long cursor_line = 0, cursor_column = 0;
  int16_t editable = 1;
  int last_result = 0;              // what the last handleEvent did (1 acted)

  TextEditor(int palette, int width, int height);

  long lineCount() const { return static_cast<long>(lines.size()); }
  long lineLength(long line) const;

  void clear();
  // Copies a null-terminated array of texts as the lines.
  int setLines(const char* const* texts);
  // Reads the file in pieces of line_size - 1 characters, joined back into
  // whole lines. On failure the editor keeps its text: {3, 7, 4} when the
  // file cannot be opened, {1, 6, 4} when it does not fit in memory.
  int loadFile(const std::string& path, int line_size);
  // Writes beside the file and puts the copy in place only when every
  // write and the close succeeded; otherwise the file stays as it was,
  // modified stays set and the error is {4, 7, 4}. 0 for a view-only or
  // empty editor, which writes nothing.
  int saveFile(const std::string& path);
  const char* currentLine() const;
  bool atLineEnd() const;

  int moveCursorTo(long column, long line);
  int cursorUp();
  int cursorDown();
  int cursorLeft();
  int cursorRight();
  int scrollUp();
  int scrollDown();
  int scrollLeft();
  int scrollRight();
  int lineStart();
  int lineEnd();
  int top();
  int bottom();
  int wordRight();
  int wordLeft();
  int pageUp();
  int pageDown();
  int find(const char* text);
  int clickAt();
  void placeCursor();

  int insertLine(long index, const std::string& text);
  int insertChar(int character);
  int overwriteChar(int character);
  int deleteChar();
  int deleteToLineEnd();
  int deleteLine(long index);
  int splitLine();
  void setInsertMode(int on);

  void draw() override;          // view slot 9
  void beginWait() override;     // 10
  void endWait() override;       // 11
  void handleEvent() override;   // 12; the result is in last_result
  int handleKey(uint16_t code);  // the key part of handleEvent

 private:
  bool canEdit() const { return has_lines && editable && !lines.empty(); }
  int changed();
};

// Tests: the nth line the editor stores from now on finds no memory
// (1 = the next one); 0 lets every line through.
void editor_fail_allocation(long nth);
