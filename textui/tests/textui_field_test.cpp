/*
 * Drives the one-line text editor directly through handleKey and compares its text, cursor, scroll
 * position and flags. A new field starts in a replace state, first_key_pending, in which a typed
 * character takes the place of the whole preset; many scripts therefore begin with End or Right to
 * leave that state. Drawing is separate from editing, so the screen tests call update or
 * placeCursor before they read cells or the hardware cursor.
 */
#include <string>
#include <vector>

#include "textui/textui_field.h"
#include "textui/tests/textui_fixture.h"

namespace {

using FieldTest = TextuiTest;

// Reads characters back from the library's screen, padding included, so that leftovers of a longer
// text would show.
std::string shown_cells(int column, int row, int width) {
  std::string s;
  for (int i = 0; i < width; ++i) s += static_cast<char>(the_screen.readCell(column + i, row).character);
  return s;
}

}  // namespace

TEST_F(FieldTest, KeyScripts) {
  const std::string a80(80, 'a'), a30 = "abcdefghijklmnopqrstuvwxyz0123";
  struct Case {
    const char* name;
    std::string text;
    int width;
    const char* allowed;
    int upper;
    std::vector<uint16_t> keys;
    std::string expected;
    int cursor, first_visible, pending, modified;
    // 1 when the key took effect, 0 when it was refused or changed nothing, and the key code
    // itself for Tab, Enter and Esc, which the caller is to handle.
    int last_result;   // of the last key
  } cases[] = {
      {"the first key replaces the preset", "C:\\ZB", 20, nullptr, 0, {'X'}, "X", 1, 0, 0, 1, 1},
      {"Right keeps the preset", "C:\\ZB", 20, nullptr, 0, {KEYCODE_RIGHT, 'X'}, "CX:\\ZB", 2, 0, 0, 1, 1},
      {"Del in the replace state clears", "C:\\ZB", 20, nullptr, 0, {KEYCODE_DEL}, "", 0, 0, 0, 1, 1},
      {"80 characters: typing replaces the last", a80, 20, nullptr, 0, {KEYCODE_END, 'b', 'c', KEYCODE_RIGHT},
       std::string(79, 'a') + "c", 79, 60, 0, 1, 0},
      {"80 characters typed", "", 20, nullptr, 0, std::vector<uint16_t>(85, 'k'), std::string(79, 'k') + "k", 79, 60, 0, 1, 1},
      {"80 characters in overwrite mode", a80, 20, nullptr, 0, {KEYCODE_INS, KEYCODE_END, 'z', 'y'},
       std::string(79, 'a') + "y", 79, 60, 0, 1, 1},
      {"digits only", "", 20, "0123456789", 0, {'1', 'a', '2', ' ', '3'}, "123", 3, 0, 0, 1, 1},
      {"a letter refused keeps the text", "12", 20, "0123456789", 0, {KEYCODE_END, 'x'}, "12", 2, 0, 0, 0, 0},
      {"upper case", "", 20, nullptr, 1, {'a', 'b', '\\', 'c'}, "AB\\C", 4, 0, 0, 1, 1},
      {"upper case against the directory set", "", 20, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_\\:", 1,
       {'c', ':', '\\', 'z', 'b', '.'}, "C:\\ZB", 5, 0, 0, 1, 0},
      {"width 10 with 30 characters: End", a30, 10, nullptr, 0, {KEYCODE_END}, a30, 30, 21, 0, 0, 1},
      {"Home after End", a30, 10, nullptr, 0, {KEYCODE_END, KEYCODE_HOME}, a30, 0, 0, 0, 0, 1},
      {"Ctrl-R restores the saved text", "C:\\ZB", 20, nullptr, 0, {KEYCODE_END, 'X', 'Y', KEYCODE_CTRL_R},
       "C:\\ZB", 0, 0, 0, 0, 1},
      {"Tab comes back", "keep", 20, nullptr, 0, {KEYCODE_TAB}, "keep", 0, 0, 1, 0, KEYCODE_TAB},
      {"Enter comes back", "keep", 20, nullptr, 0, {KEYCODE_ENTER}, "keep", 0, 0, 1, 0, KEYCODE_ENTER},
      {"Esc comes back", "keep", 20, nullptr, 0, {KEYCODE_ESC}, "keep", 0, 0, 1, 0, KEYCODE_ESC},
      {"Backspace deletes before the cursor", "abc", 20, nullptr, 0, {KEYCODE_END, KEYCODE_BACKSPACE}, "ab", 2, 0, 0, 1, 1},
      {"Ctrl-K cuts at the cursor", "abc def", 20, nullptr, 0, {KEYCODE_RIGHT, KEYCODE_CTRL_K}, "a", 1, 0, 0, 1, 1},
      {"Ctrl-Y clears", "abc def", 20, nullptr, 0, {KEYCODE_END, KEYCODE_CTRL_Y}, "", 0, 0, 0, 1, 1},
      {"word movement", "one two  three", 20, nullptr, 0,
       {KEYCODE_CTRL_RIGHT, KEYCODE_CTRL_RIGHT, KEYCODE_CTRL_RIGHT, KEYCODE_CTRL_LEFT}, "one two  three", 4, 0, 0, 0, 1},
      {"extended keys are not typed", "", 20, nullptr, 0, {0x13B, 0x184}, "", 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    InputField f(c.text.c_str(), 3, 5, 5, c.width);
    f.allowed = c.allowed;
    f.upper_case = static_cast<int16_t>(c.upper);
    int result = 0;
    for (uint16_t key : c.keys) {
      result = f.handleKey(key);
      // Checked after each key, not just at the end, so that a cursor out of bounds or out of view
      // halfway through a script is caught where it happens.
      ASSERT_LE(f.cursor, 79) << c.name;
      ASSERT_LE(f.cursor, f.length) << c.name;
      ASSERT_LT(f.cursor - f.first_visible, f.width) << c.name;
      ASSERT_GE(f.cursor, f.first_visible) << c.name;
    }
    EXPECT_EQ(std::string(f.text), c.expected) << c.name;
    EXPECT_EQ(f.length, static_cast<int>(c.expected.size())) << c.name;
    EXPECT_EQ(f.cursor, c.cursor) << c.name;
    EXPECT_EQ(f.first_visible, c.first_visible) << c.name;
    EXPECT_EQ(f.first_key_pending, c.pending) << c.name;
    EXPECT_EQ(f.modified, c.modified) << c.name;
    EXPECT_EQ(result, c.last_result) << c.name;
  }
}

TEST_F(FieldTest, ThePresetShowsInTheMarkingColourUntilReplaced) {
  InputField f("C:\\ZB", 3, 5, 5, 10);
  f.update();
  EXPECT_EQ(shown_cells(5, 5, 10), "C:\\ZB     ");
  EXPECT_EQ(the_screen.readCell(5, 5).attribute, palette_table[3 * 8 + 1]);
  // Column 12 lies behind the five preset characters but inside the field; only the text is
  // marked, not the padding.
  EXPECT_EQ(the_screen.readCell(12, 5).attribute, f.attribute());
  f.handleKey('d');
  f.update();
  EXPECT_EQ(shown_cells(5, 5, 10), "d         ");
  EXPECT_EQ(std::string(f.text), "d");
  EXPECT_EQ(the_screen.readCell(5, 5).attribute, f.attribute());
}

TEST_F(FieldTest, CursorPlacementClickAndShapes) {
  InputField f("abcdefghij", 3, 5, 5, 6);
  f.handleKey(KEYCODE_END);
  f.beginWait();
  // The cursor is at index 10 and the six-cell window starts at 10 - 6 + 1 = 5, so it shows on
  // column 10.
  EXPECT_EQ(video_get_cursor(0).column, 5 + 10 - 5);
  EXPECT_EQ(video_cursor_kind(), CURSOR_NORMAL);
  current_event = InputEvent{EVENT_MOUSE, MOUSE_CODE_LEFT_PRESSED, 6, 5, 0};
  f.handleEvent();
  // Column 6 is the second cell of the field, and with the window starting at 5 the click selects
  // index 5 + 1 = 6.
  EXPECT_EQ(f.cursor, 6);
  f.handleKey(KEYCODE_INS);
  // Insert only switches the mode; the block shape appears when the cursor is placed again.
  f.placeCursor();
  EXPECT_EQ(video_cursor_kind(), CURSOR_BLOCK);
  f.endWait();
  EXPECT_EQ(video_cursor_kind(), CURSOR_HIDDEN);
}

TEST_F(FieldTest, NoMemoryKeepsTheText) {
  InputField f("keep", 3, 5, 5, 10);
  // Leaves the replace state first, so that 'x' is an insertion into "keep" and not a replacement
  // of it.
  f.handleKey(KEYCODE_END);
  view_fail_allocation(1);
  EXPECT_EQ(f.handleKey('x'), 0);
  view_fail_allocation(0);
  EXPECT_EQ(std::string(f.text), "keep");
  EXPECT_EQ(the_error_record.code, 1);
  EXPECT_EQ(the_error_record.origin, 5);
  view_fail_allocation(1);
  // Replacing the whole text must also fail without giving up the old one.
  EXPECT_EQ(f.setText("other"), 0);
  view_fail_allocation(0);
  EXPECT_EQ(std::string(f.text), "keep");
  view_fail_allocation(1);
  InputField none("x", 3, 5, 5, 10);
  view_fail_allocation(0);
  EXPECT_EQ(none.text, nullptr);
  // A field whose constructor got no memory has a null text and still has to accept keys,
  // answering 0.
  EXPECT_EQ(none.handleKey('a'), 0);
}

TEST_F(FieldTest, ViewOnlyFieldsOnlyScroll) {
  InputField f("abcdefghijklmnop", 3, 5, 5, 4);
  f.editable = 0;
  for (int i = 0; i < 6; ++i) f.handleKey(KEYCODE_RIGHT);
  EXPECT_EQ(f.cursor, 6);
  // Without editing, the cursor is tied to the left edge of the window: six Rights move both to 6,
  // though index 6 is out of view in a four-cell window from the fourth step on only if the window
  // stood still.
  EXPECT_EQ(f.first_visible, 6);
  f.handleKey(KEYCODE_LEFT);
  EXPECT_EQ(f.first_visible, 5);
  EXPECT_EQ(f.handleKey('x'), 0);
  // Editing keys are refused with 0 and leave the text as it is.
  EXPECT_EQ(f.handleKey(KEYCODE_DEL), 0);
  EXPECT_EQ(std::string(f.text), "abcdefghijklmnop");
}
