// The one-line text entry: a window of `width` cells onto a text of up to
// max_length characters, with insert and overwrite, word movement, undo
// to a saved copy, an optional set of allowed characters and upper case.
// It starts in a replace-on-first-key state: the first typed character
// replaces the initial text, the first movement keeps it.
#pragma once
#include <cstdint>

#include "textui/textui_view.h"

class InputField : public View {
 public:
  char* text = nullptr;    // the field's own copy; null when it could not be made
  char* saved = nullptr;   // the copy undo restores; null when none
  int first_visible = 0;
  int length = 0;
  int max_length = 80;
  uint8_t overwrite_shape = 3, insert_shape = 1, cursor_shape = 1;
  int16_t insert_mode = 1;
  int16_t modified = 0;
  int cursor = 0;          // never past max_length - 1, so never past the text
  const char* allowed = nullptr;   // not owned; null: any character from 32 on
  int16_t upper_case = 0;
  int16_t replace_on_first_key = 1;
  int16_t first_key_pending = 1;
  int16_t editable = 1;
  int last_result = 0;     // of the last handleEvent: 1 acted, or the Tab, Enter or Esc code

  InputField(const char* initial_text, int palette, int column, int row, int width);
  ~InputField() override;

  int setText(const char* new_text);   // {1, 0, 5} and the old text when out of memory
  int saveText();
  int undo();
  void setInsertMode(int on);
  void moveCursor(int position);
  int cursorLeft();
  int cursorRight();
  int home();
  int end();
  int scrollLeft();
  int scrollRight();
  int wordRight();
  int wordLeft();
  int deleteToEnd();
  int clear();
  int insertChar(int character);
  int overwriteChar(int character);
  int deleteChar();
  int clickAt();
  void placeCursor();

  void draw() override;          // view slot 9
  void beginWait() override;     // 10
  void endWait() override;       // 11
  void handleEvent() override;   // 12; the result is in last_result
  int handleKey(uint16_t code);

 private:
  bool replacing() const { return replace_on_first_key && first_key_pending; }
  int acceptable(int character) const;   // -1 when refused
  int changed();
};
