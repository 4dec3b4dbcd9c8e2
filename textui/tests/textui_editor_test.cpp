/*
 * Drives TextEditor directly, without a terminal: keys, clicks and searches go in, and the lines,
 * cursor, view position and screen cells are compared afterwards. The file tests map drive D: to a
 * temporary directory, so that loads and saves take DOS paths while the results are read back
 * through the host's file system. Error record, current event, screen and simulated drive faults
 * are global, so a test that changes one sets or clears it around the step it checks. Through the
 * key tests runs one invariant, that the cursor stays on the text and inside the view.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "textui/textui_editor.h"
#include "textui/tests/textui_fixture.h"

namespace {

using EditorTest = TextuiTest;

// The editor's invariant: the cursor on a line, within it, and inside the
// shown rectangle.
::testing::AssertionResult cursor_shown(const TextEditor& e) {
  // With no lines there is no place for the cursor, so nothing is checked.
  if (e.lines.empty()) return ::testing::AssertionSuccess();
  if (e.cursor_line < 0 || e.cursor_line >= e.lineCount()) return ::testing::AssertionFailure() << "line";
  // A column equal to the length is allowed: it is the place after the last character, where
  // typing appends.
  if (e.cursor_column < 0 || e.cursor_column > e.lineLength(e.cursor_line))
    return ::testing::AssertionFailure() << "column " << e.cursor_column;
  if (e.cursor_line < e.top_line || e.cursor_line > e.top_line + e.height - 1)
    return ::testing::AssertionFailure() << "line " << e.cursor_line << " outside rows from " << e.top_line;
  if (e.cursor_column < e.left_column || e.cursor_column > e.left_column + e.width - 1)
    return ::testing::AssertionFailure() << "column " << e.cursor_column << " outside columns from " << e.left_column;
  if (e.top_line < 0 || e.left_column < 0) return ::testing::AssertionFailure() << "negative view";
  return ::testing::AssertionSuccess();
}

// The bar goes between lines only, so no lines and a single empty line both give an empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "|" : "") + lines[i];
  return out;
}

// Owns a temporary directory for the length of a test and shows it to the DOS calls as drive D:.
// Two of these must not live at once, since both would use drive number 3.
struct Tmp {
  std::string dir;
  Tmp() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char name[] = "/tmp/tuied.XXXXXX";
    dir = mkdtemp(name);
    dos_map_drive(3, dir);   // D:
  }
  ~Tmp() {
    // The drive is unmapped before its directory is deleted, so it never points at a missing one.
    dos_unmap_drive(3);
    std::filesystem::remove_all(dir);
  }
  std::string host(const std::string& name) const { return dir + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(host(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(host(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool same(const std::string& a, const std::string& b) const {
    // cmp ends with 0 only for equal contents; a missing file counts as different.
    return std::system(("cmp -s " + host(a) + " " + host(b)).c_str()) == 0;
  }
};

}  // namespace

TEST_F(EditorTest, KeyScripts) {
  const uint16_t DOWN = KEYCODE_DOWN, PGDN = KEYCODE_PGDN, CRIGHT = KEYCODE_CTRL_RIGHT;
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    long cursor_column, cursor_line;
    bool editable;
    int width, height;
    std::vector<uint16_t> keys;
    std::string expected;   // lines joined by |
    // The view moves only as far as the cursor needs: column 9 in a view 5 wide gives left 5,
    // because 5 + 5 - 1 = 9.
    long column, line, top, left;
    // Stays 0 when a key changes nothing, as with Del at the end of a line, which does not join
    // the next one.
    int modified;
  } cases[] = {
      {"Enter on the blank between words", {"hello world"}, 5, 0, true, 20, 5, {KEYCODE_ENTER},
       "hello| world", 0, 1, 0, 0, 1},
      {"Del at the end of a line", {"abc", "def"}, 3, 0, true, 20, 5, {KEYCODE_DEL}, "abc|def", 3, 0, 0, 0, 0},
      {"Del on an empty line", {"abc", "", "def"}, 0, 1, true, 20, 5, {KEYCODE_DEL}, "abc|def", 0, 1, 0, 0, 1},
      {"Ctrl-Y on the only line", {"only"}, 2, 0, true, 20, 5, {KEYCODE_CTRL_Y}, "", 0, 0, 0, 0, 1},
      {"Ctrl-Y on the last line", {"a", "b", "c"}, 1, 2, true, 20, 5, {KEYCODE_CTRL_Y}, "a|b", 0, 1, 0, 0, 1},
      {"view-only Down, Backspace and typing ignored", {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"}, 1, 0,
       false, 10, 3, {DOWN, KEYCODE_BACKSPACE, 'x', KEYCODE_ENTER, KEYCODE_TAB}, "l0|l1|l2|l3|l4|l5|l6|l7", 1, 1, 1, 0, 0},
      {"view-only Down in a text shorter than the view", {"one", "two", "three"}, 0, 0, false, 10, 8,
       {DOWN, DOWN, DOWN, PGDN, KEYCODE_CTRL_PGDN}, "one|two|three", 5, 2, 0, 0, 0},
      {"PgDn keeps the cursor's screen row", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19"},
       0, 2, true, 10, 5, {PGDN}, "0|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19", 0, 7, 5, 0, 0},
      {"PgDn and PgUp in a short text", {"a", "b", "c"}, 0, 0, true, 10, 8, {PGDN, KEYCODE_PGUP, PGDN},
       "a|b|c", 1, 2, 0, 0, 0},
      {"Ctrl-Right onto the next line's first word", {"last word", "next line"}, 5, 0, true, 20, 5, {CRIGHT},
       "last word|next line", 0, 1, 0, 0, 0},
      {"Ctrl-Right onto an indented word", {"end", "", "   indented"}, 1, 0, true, 20, 5, {CRIGHT},
       "end||   indented", 3, 2, 0, 0, 0},
      {"Ctrl-Left back to the previous word", {"alpha beta", "  gamma"}, 2, 1, true, 20, 5,
       {KEYCODE_CTRL_LEFT, KEYCODE_CTRL_LEFT}, "alpha beta|  gamma", 0, 0, 0, 0, 0},
      {"Tab inserted as a character", {"ab"}, 1, 0, true, 20, 5, {KEYCODE_TAB}, "a\tb", 2, 0, 0, 0, 1},
      {"Backspace at column 0 does nothing", {"ab", "cd"}, 0, 1, true, 20, 5, {KEYCODE_BACKSPACE}, "ab|cd", 0, 1, 0, 0, 0},
      {"Backspace joins nothing but deletes", {"abc"}, 2, 0, true, 20, 5, {KEYCODE_BACKSPACE}, "ac", 1, 0, 0, 0, 1},
      {"Ins then typing overwrites", {"abc"}, 0, 0, true, 20, 5, {KEYCODE_INS, 'X', 'Y', 'Z', 'W'}, "XYZW", 4, 0, 0, 0, 1},
      {"typing past the width scrolls left", {"abcdefgh"}, 8, 0, true, 5, 2, {'i'}, "abcdefghi", 9, 0, 0, 5, 1},
      {"Ctrl-K cuts the rest", {"keep cut"}, 4, 0, true, 20, 5, {KEYCODE_CTRL_K}, "keep", 4, 0, 0, 0, 1},
      {"Enter at the end adds an empty line", {"a"}, 1, 0, true, 20, 5, {KEYCODE_ENTER, 'b'}, "a|b", 1, 1, 0, 0, 1},
      {"Ctrl-PgDn and Ctrl-PgUp", {"x", "yy", "zzz"}, 0, 0, true, 20, 2, {KEYCODE_CTRL_PGDN}, "x|yy|zzz", 3, 2, 1, 0, 0},
      {"Down keeps a clamped column", {"long line", "ab", "long line"}, 7, 0, true, 20, 5, {DOWN, DOWN},
       "long line|ab|long line", 2, 2, 0, 0, 0},
      {"view-only Right scrolls the text", {"0123456789abc"}, 0, 0, false, 4, 1,
       {KEYCODE_RIGHT, KEYCODE_RIGHT, KEYCODE_LEFT}, "0123456789abc", 1, 0, 0, 1, 0},
      {"extended keys are not typed", {"a"}, 1, 0, true, 20, 5, {0x13B, 0x185}, "a", 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TextEditor e(10, c.width, c.height);
    std::vector<const char*> texts;
    for (const std::string& l : c.lines) texts.push_back(l.c_str());
    // setLines finds the end of the list by the null pointer.
    texts.push_back(nullptr);
    ASSERT_EQ(e.setLines(texts.data()), 1);
    e.editable = c.editable;
    // The start is set after the lines, because a position is only meaningful within a text.
    e.moveCursorTo(c.cursor_column, c.cursor_line);
    for (uint16_t key : c.keys) {
      e.handleKey(key);
      // Checked after every key, as a later key could hide a cursor that had left the view for a
      // moment.
      EXPECT_TRUE(cursor_shown(e)) << c.name << " after key " << std::hex << key;
    }
    EXPECT_EQ(joined(e.lines), c.expected) << c.name;
    EXPECT_EQ(e.cursor_column, c.column) << c.name;
    EXPECT_EQ(e.cursor_line, c.line) << c.name;
    EXPECT_EQ(e.top_line, c.top) << c.name;
    EXPECT_EQ(e.left_column, c.left) << c.name;
    EXPECT_EQ(e.modified, c.modified) << c.name;
  }
}

// Every key on every starting place of a few texts keeps the invariant.
TEST_F(EditorTest, TheCursorStaysShownAfterEveryKey) {
  // All ordered pairs of these 19 keys are tried with 4 texts, 3 heights and both modes, 8664
  // editors in all. A key that misbehaves only after another one, such as Ctrl-Y emptying the text
  // first, is met this way.
  const uint16_t keys[] = {KEYCODE_UP, KEYCODE_DOWN, KEYCODE_LEFT, KEYCODE_RIGHT, KEYCODE_PGUP, KEYCODE_PGDN,
                           KEYCODE_HOME, KEYCODE_END, KEYCODE_CTRL_PGUP, KEYCODE_CTRL_PGDN, KEYCODE_CTRL_LEFT,
                           KEYCODE_CTRL_RIGHT, KEYCODE_ENTER, KEYCODE_DEL, KEYCODE_BACKSPACE, KEYCODE_CTRL_Y,
                           KEYCODE_CTRL_K, 'q', KEYCODE_TAB};
  // One line to delete, a text shorter than the tallest view, empty lines only, and lines wider
  // than the 12 columns so that the view must scroll sideways.
  const std::vector<std::vector<const char*>> texts = {
      {"a", nullptr},
      {"one", "two", "three", nullptr},
      {"", "", "", "", "", "", "", "", "", "", "", "", nullptr},
      {"a long line that is wider than the view", "x", "another fairly long line here", "", "end", nullptr},
  };
  for (bool editable : {true, false})
    for (const auto& text : texts)
      for (int height : {1, 3, 8})
        for (uint16_t first : keys)
          for (uint16_t second : keys) {
            TextEditor e(10, 12, height);
            e.setLines(text.data());
            e.editable = editable;
            // The pair runs from the end of the text; after Ctrl-PgUp the second key is tried once
            // more from the top.
            e.handleKey(KEYCODE_CTRL_PGDN);
            e.handleKey(first);
            ASSERT_TRUE(cursor_shown(e)) << std::hex << first;
            e.handleKey(second);
            ASSERT_TRUE(cursor_shown(e)) << std::hex << first << " " << second;
            e.handleKey(KEYCODE_CTRL_PGUP);
            e.handleKey(second);
            ASSERT_TRUE(cursor_shown(e)) << std::hex << first << " " << second;
          }
}

TEST_F(EditorTest, DrawShowsTheLinesFromTheTopLineAndLeftColumn) {
  TextEditor e(10, 6, 2);
  const char* text[] = {"abcdefghij", "xy", "third", nullptr};
  e.setLines(text);
  e.moveTo(3, 4);
  e.left_column = 2;
  // The cursor moves along with left_column, since column 0 would now lie left of the view.
  e.cursor_column = 2;
  // The fields were set directly, not through a key, so the redraw is requested by hand.
  e.dirty = 1;
  e.update();
  std::string row4, row5;
  for (int c = 3; c < 9; ++c) {
    row4 += static_cast<char>(the_screen.readCell(c, 4).character);
    row5 += static_cast<char>(the_screen.readCell(c, 5).character);
  }
  EXPECT_EQ(row4, "cdefgh");
  // "xy" ends before column 2, so its whole row must be filled with blanks.
  EXPECT_EQ(row5, "      ");
  EXPECT_EQ(the_screen.readCell(3, 4).attribute, palette_attribute(10, true, false));
}

TEST_F(EditorTest, RoundTripsKeepTheFileByteForByte) {
  Tmp tmp;
  // These lengths lie around the 128 passed to loadFile below: one under, equal and well over.
  // Longer lines must still come back in one piece.
  const std::string l300(300, 'p'), l127(127, 'q'), l128(128, 'r');
  struct Case {
    const char* name;
    // The editor writes CR LF between lines and remembers whether the last line had an end, so
    // only LF files and files with a Ctrl-Z, the DOS end-of-text mark, need a different result
    // here.
    std::string bytes, expected;   // expected empty: the same bytes
  } cases[] = {
      {"CR LF with a final line end", "one\r\ntwo\r\n\r\nfour\r\n", ""},
      {"CR LF without a final line end", "one\r\ntwo", ""},
      {"a 300-character line", "PATH=" + l300 + "\r\nnext\r\n", ""},
      {"a 127-character line", l127 + "\r\n" + l128 + "\r\n" + l127, ""},
      {"only a line end", "\r\n", ""},
      {"LF lines come back with CR LF", "a\nb\n\nc", "a\r\nb\r\n\r\nc"},
      {"a Ctrl-Z at the end is dropped", "x\r\ny\r\n\x1a", "x\r\ny\r\n"},
      {"text after a Ctrl-Z is not read", "x\r\n\x1aignored", "x\r\n"},
  };
  for (const Case& c : cases) {
    tmp.write("IN.TXT", c.bytes);
    tmp.write("WANT.TXT", c.expected.empty() ? c.bytes : c.expected);
    TextEditor e(10, 75, 20);
    ASSERT_EQ(e.loadFile("D:\\IN.TXT", 128), 1) << c.name;
    // Set by hand to show that a successful save clears it.
    e.modified = 1;
    ASSERT_EQ(e.saveFile("D:\\OUT.TXT"), 1) << c.name;
    EXPECT_EQ(e.modified, 0);
    EXPECT_TRUE(tmp.same("OUT.TXT", "WANT.TXT")) << c.name << ": " << tmp.read("OUT.TXT").size() << " bytes";
  }
  // Long lines stay whole lines in the editor.
  tmp.write("IN.TXT", "PATH=" + l300 + "\r\n" + l127 + "\r\n");
  TextEditor e(10, 75, 20);
  ASSERT_EQ(e.loadFile("D:\\IN.TXT", 128), 1);
  ASSERT_EQ(e.lineCount(), 2);
  // 5 characters of "PATH=" and 300 more, without the line end.
  EXPECT_EQ(e.lineLength(0), 305);
  EXPECT_EQ(e.lineLength(1), 127);
}

TEST_F(EditorTest, AnEmptyFileGivesNoLinesAndSavesNothing) {
  Tmp tmp;
  tmp.write("EMPTY.TXT", "");
  TextEditor e(10, 75, 20);
  ASSERT_EQ(e.loadFile("D:\\EMPTY.TXT", 128), 1);
  // An empty file loads successfully: has_lines is set although the count is 0. Keys and saves are
  // then refused with 0.
  EXPECT_TRUE(e.has_lines);
  EXPECT_EQ(e.lineCount(), 0);
  EXPECT_EQ(e.handleKey('a'), 0);
  EXPECT_EQ(e.saveFile("D:\\EMPTY.TXT"), 0);
}

// A load that fails must leave the old lines as they were, whether the file is missing or memory
// runs out, and the error record tells the two apart by code and locus.
TEST_F(EditorTest, FailedLoadsKeepTheText) {
  Tmp tmp;
  TextEditor e(10, 75, 20);
  const char* text[] = {"kept", nullptr};
  e.setLines(text);
  EXPECT_EQ(e.loadFile("D:\\MISSING.TXT", 128), 0);
  EXPECT_EQ(the_error_record.code, 3);
  EXPECT_EQ(the_error_record.locus, 7);
  EXPECT_EQ(the_error_record.origin, 4);
  EXPECT_EQ(joined(e.lines), "kept");
  // Cleared so that the next checks see the record of the second failure and not this one.
  ErrorHandler::clearError();
  tmp.write("BIG.TXT", "1\r\n2\r\n3\r\n");
  editor_fail_allocation(3);
  EXPECT_EQ(e.loadFile("D:\\BIG.TXT", 128), 0);
  // The hook lies outside the editor, so it is reset right after the load it was meant for.
  editor_fail_allocation(0);
  EXPECT_EQ(the_error_record.code, 1);
  EXPECT_EQ(the_error_record.locus, 6);
  EXPECT_EQ(the_error_record.origin, 4);
  EXPECT_EQ(joined(e.lines), "kept");
}

// More lines than a 16-bit number can count, so a line index cut to 16 bits would show here.
TEST_F(EditorTest, TwoHundredThousandLinesLoadWhole) {
  Tmp tmp;
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "line " + std::to_string(i) + "\r\n";
  tmp.write("LONG.TXT", text);
  TextEditor e(10, 75, 20);
  ASSERT_EQ(e.loadFile("D:\\LONG.TXT", 128), 1);
  EXPECT_EQ(e.lineCount(), 200000);
  e.handleKey(KEYCODE_CTRL_PGDN);
  EXPECT_EQ(e.cursor_line, 199999);
  // The last line stands on the bottom row of 20, so the top is 199980. PgUp then takes the cursor
  // 20 lines back to 199979.
  EXPECT_EQ(e.top_line, 199999 - 19);
  EXPECT_EQ(std::string(e.currentLine()), "line 199999");
  e.handleKey(KEYCODE_PGUP);
  EXPECT_EQ(e.cursor_line, 199979);
  EXPECT_TRUE(cursor_shown(e));
  e.modified = 1;
  ASSERT_EQ(e.saveFile("D:\\COPY.TXT"), 1);
  EXPECT_TRUE(tmp.same("LONG.TXT", "COPY.TXT"));
}

// A save that fails must leave the file on disk, the text in the editor and its modified mark
// untouched, so that the user can try again.
TEST_F(EditorTest, AFailedSaveKeepsTheOriginal) {
  Tmp tmp;
  const std::string original = "SET PATH=C:\\DOS;" + std::string(200, 'x') + "\r\nREM end\r\n";
  struct Case {
    const char* name;
    void (*fail)();
    void (*restore)();
  } cases[] = {
      {"write-protected", [] { dos_set_drive_read_only(3, true); }, [] { dos_set_drive_read_only(3, false); }},
      {"full after 100 bytes", [] { dos_set_full_after(3, 100); }, [] { dos_set_full_after(3, -1); }},
      {"full at once", [] { dos_set_full_after(3, 0); }, [] { dos_set_full_after(3, -1); }},
  };
  for (const Case& c : cases) {
    // Written anew for each case, because the case before ended with a successful save.
    tmp.write("AUTOEXEC.BAT", original);
    TextEditor e(10, 75, 20);
    ASSERT_EQ(e.loadFile("D:\\AUTOEXEC.BAT", 128), 1);
    e.handleKey('Z');
    ASSERT_EQ(e.modified, 1);
    ErrorHandler::clearError();
    c.fail();
    EXPECT_EQ(e.saveFile("D:\\AUTOEXEC.BAT"), 0) << c.name;
    // Lifted before the checks, since the drive setting would outlast this case and the second
    // save needs a working drive.
    c.restore();
    EXPECT_EQ(e.modified, 1) << c.name;
    EXPECT_EQ(the_error_record.pending, 1) << c.name;
    EXPECT_EQ(the_error_record.code, 4) << c.name;
    EXPECT_EQ(the_error_record.locus, 7) << c.name;
    EXPECT_EQ(the_error_record.origin, 4) << c.name;
    EXPECT_EQ(tmp.read("AUTOEXEC.BAT"), original) << c.name;
    // AUTOEXEC.BAT must be the only entry; a leftover temporary file would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.dir), {}), 1) << c.name << ": a companion was left";
    // Once the drive takes it, the save goes through.
    EXPECT_EQ(e.saveFile("D:\\AUTOEXEC.BAT"), 1) << c.name;
    // After loading, the cursor stands on the first character, so the typed Z comes in front.
    EXPECT_EQ(tmp.read("AUTOEXEC.BAT"), "Z" + original) << c.name;
  }
}

TEST_F(EditorTest, ViewOnlyAndEmptyEditorsSaveNothing) {
  Tmp tmp;
  TextEditor e(10, 75, 20);
  // Refused for want of lines; the second try has lines but is refused because the editor is
  // view-only.
  EXPECT_EQ(e.saveFile("D:\\NONE.TXT"), 0);
  const char* text[] = {"a", nullptr};
  e.setLines(text);
  e.editable = 0;
  EXPECT_EQ(e.saveFile("D:\\NONE.TXT"), 0);
  EXPECT_FALSE(std::filesystem::exists(tmp.host("NONE.TXT")));
}

TEST_F(EditorTest, FindAndClick) {
  TextEditor e(10, 20, 5);
  const char* text[] = {"needle one", "hay", "a needle", nullptr};
  e.setLines(text);
  e.moveTo(2, 3);
  EXPECT_EQ(e.find("needle"), 1);
  EXPECT_EQ(e.cursor_line, 2);
  EXPECT_EQ(e.cursor_column, 2);
  EXPECT_EQ(e.find("needle"), 0);
  current_event = InputEvent{EVENT_MOUSE, MOUSE_CODE_LEFT_PRESSED, 4, 4, 0};
  e.handleEvent();
  EXPECT_EQ(e.cursor_line, 1);
  EXPECT_EQ(e.cursor_column, 2);
  // Column 40 is right of the view, which covers columns 2 to 21, so the cursor stays.
  current_event = InputEvent{EVENT_MOUSE, MOUSE_CODE_LEFT_PRESSED, 40, 4, 0};   // outside
  e.handleEvent();
  EXPECT_EQ(e.cursor_column, 2);
}

TEST_F(EditorTest, CursorShapeFollowsTheMode) {
  TextEditor e(10, 20, 5);
  const char* text[] = {"abc", nullptr};
  e.setLines(text);
  e.moveTo(10, 10);
  e.moveCursorTo(2, 0);
  e.beginWait();
  // Screen position is the corner plus the cursor's place less the scroll: 10 + 2 and 10 + 0.
  EXPECT_EQ(video_get_cursor(0).column, 12);
  EXPECT_EQ(video_get_cursor(0).row, 10);
  EXPECT_EQ(video_cursor_kind(), CURSOR_NORMAL);
  e.handleKey(KEYCODE_INS);
  // Ins only changes the mode here; the test then has the cursor placed again before it looks at
  // the shape.
  e.placeCursor();
  EXPECT_EQ(video_cursor_kind(), CURSOR_BLOCK);
  e.endWait();
  EXPECT_EQ(video_cursor_kind(), CURSOR_HIDDEN);
}
