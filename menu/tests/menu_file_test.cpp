// Menu file reader and writer: byte-exact output, round trips, and the
// cases where a careless writer corrupts the file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/console/console.h"
#include "host/dos/dos.h"
#include "menu/menu.h"
#include "menu/tests/menu_world.h"

namespace {

// Loads small menu files, checks the tables they fill, then saves and compares the written bytes
// or loads them again. The tables are global and each load replaces them, so a test takes what it
// needs from them before it reloads. A save also reads the file on disk: records the tables do not
// hold are carried over from it, while edited values come from the tables. The loosely laid out
// text here is the input for the reader and round-trip tests, and the next constant is the same
// content as the writer lays it out.
const char* const SAMPLE =
    "; test menu\n"
    "B 1 (S 59) 603 701 810 10 5 20 7 15 1 9 8 101 1020 2 0\n"
    "b 2 (k Q) 608 702 807 1 1 30 1 14 0 7 8 102 0 6 0\n"
    "\n"
    "B 3 610 710 810 40 2 40 12 7 0 7 8 3 40000 2 0\n"
    "M 100 [ 1 2\n"
    "   3 ]\n"
    "M 97 [ (S 16) 1]\n"
    "S 101 Hello^!!!!!\n"
    "S 102    \n"
    "   next line text\n"
    "C 3 10 20 30\n";

// Comments survive and blank lines go. Numbers are padded to four columns, but a longer one such
// as 40000 takes the room it needs. Record letters become capitals, a menu's hot key moves in
// front of the bracket, and its references join on one line. Line ends are plain here; crlf() adds
// the carriage returns before comparing.
const char* const SAMPLE_WRITTEN =
    "; test menu\n"
    "B    1  (S 59)\n"
    " 603  701  810\n"
    "  10    5   20    7\n"
    "  15    1    9    8\n"
    " 101 1020    2    0\n"
    "B    2  (K Q)\n"
    " 608  702  807\n"
    "   1    1   30    1\n"
    "  14    0    7    8\n"
    " 102    0    6    0\n"
    "B    3 \n"
    " 610  710  810\n"
    "  40    2   40   12\n"
    "   7    0    7    8\n"
    "   3 40000    2    0\n"
    "M  100\n"
    "[ 1 2 3]\n"
    "M   97 (S 16)\n"
    "[ 1]\n"
    "S  101 Hello^!!!!!\n"
    "S  102 next line text\n"
    "C    3   10   20   30\n";

// Holds copies of the tables, not pointers into them, so it stays valid when the next load
// overwrites them.
struct Snapshot {
  std::vector<std::vector<long>> buttons, menus;
  std::vector<std::pair<std::string, int>> strings;
  std::vector<long> palette;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot() {
  Snapshot s;
  for (int i = 0; i < menu_button_count; ++i) {
    const MenuButton& b = menu_buttons[i];
    s.buttons.push_back({b.id, b.hot_key, b.style, b.click_style, b.action, b.x1, b.y1, b.x2, b.y2,
                         b.text_colour, b.back_colour, b.light_colour, b.shadow_colour, b.label,
                         b.value, b.flags, b.group, b.caret, b.select_end});
  }
  for (int i = 0; i < menu_menu_count; ++i) {
    const MenuRecord& m = menu_menus[i];
    std::vector<long> v{m.id, m.hot_key};
    // Menus share one reference array; each owns the run of count entries starting at first.
    for (int k = 0; k < m.count; ++k) v.push_back(menu_refs[m.first + k]);
    s.menus.push_back(v);
  }
  // The slot is looked up by id, so strings with equal ids would get the same slot here. The
  // sample has no such pair.
  for (int i = 0; i < menu_string_count; ++i)
    s.strings.push_back({menu_strings[i].text, menu_string_slot(menu_strings[i].id)});
  for (const MenuColour& c : menu_palette) s.palette.insert(s.palette.end(), {c.r, c.g, c.b});
  return s;
}

// Messages go to standard output while no console is open.
struct MenuFile : MenuWorld {
  void SetUp() override {
    MenuWorld::SetUp();
    console_close();
  }
};

TEST_F(MenuFile, ReadsEveryRecordKind) {
  load("T.DAT", SAMPLE);
  ASSERT_EQ(menu_button_count, 3);
  // An S group gives 256 plus its number, 256 + 59 = 315, which keeps it apart from the character
  // codes of K groups.
  EXPECT_EQ(menu_buttons[0].hot_key, 315);          // (S 59): F1
  EXPECT_EQ(menu_buttons[1].hot_key, 'Q');          // lower-case record letter and k
  EXPECT_EQ(menu_buttons[2].hot_key, 0);
  // 40000 is above 32767; extended as a signed 16-bit number it would come out as -25536.
  EXPECT_EQ(menu_buttons[2].value, 40000);          // low 16 bits, high word 0
  EXPECT_EQ(menu_buttons[1].select_end, 0);
  ASSERT_EQ(menu_menu_count, 2);
  EXPECT_EQ(menu_menus[0].count, 3);                // spans two lines
  EXPECT_EQ(menu_menus[1].hot_key, 256 + 16);       // group after the "["
  // The first menu's three references fill places 0 to 2.
  EXPECT_EQ(menu_menus[1].first, 3);
  EXPECT_STREQ(menu_string(101), "Hello");
  // The slot counts the text, the ^ and the padding: 5 + 1 + 5 = 11.
  EXPECT_EQ(menu_string_slot(101), 11);
  // Nothing but blanks follows the number, so the text comes from the next line, without its
  // indent.
  EXPECT_STREQ(menu_string(102), "next line text");
  EXPECT_EQ(menu_palette[3].r, 10);
  EXPECT_EQ(menu_palette[5].r, 255);                // default: bit 2 red, bit 0 green
  EXPECT_EQ(menu_palette[5].g, 255);
  EXPECT_EQ(menu_palette[5].b, 0);
  // Entry 14 repeats entry 6, binary 110, whose bit 1 gives blue.
  EXPECT_EQ(menu_palette[14].b, 255);               // entries 8..15 repeat 0..7
  // An unknown id yields this text instead of a null pointer.
  EXPECT_STREQ(menu_string(555), "str_err");
}

TEST_F(MenuFile, WritesCanonicalCrLfAndReadsBackTheSameTables) {
  load("T.DAT", SAMPLE);
  Snapshot first = snapshot();
  ASSERT_TRUE(menu_write_file("T.DAT", 1));
  EXPECT_EQ(read_bytes("T.DAT"), crlf(SAMPLE_WRITTEN));
  // The backup is the old file byte for byte, with the loose layout the writer would not produce.
  EXPECT_EQ(read_bytes("T.BAC"), crlf(SAMPLE));
  EXPECT_FALSE(exists("T.TMP"));
  ASSERT_TRUE(menu_load_file("T.DAT"));
  EXPECT_EQ(snapshot(), first);
  ASSERT_TRUE(menu_write_file("T.DAT", 1));
  // Writing the canonical form again must change nothing, and the second backup must replace the
  // first.
  EXPECT_EQ(read_bytes("T.DAT"), crlf(SAMPLE_WRITTEN));
  EXPECT_EQ(read_bytes("T.BAC"), crlf(SAMPLE_WRITTEN));
}

TEST_F(MenuFile, EditedStringKeepsItsSlot) {
  load("T.DAT", "S 12 Hello^!!!!!\n");
  // Copied straight into the string's slot of 11, so the new text has to fit there.
  std::strcpy(menu_string(12), "Hi");
  ASSERT_TRUE(menu_write_file("T.DAT", 0));
  // Two letters, the ^ and eight fill characters make up the 11 again.
  EXPECT_EQ(read_bytes("T.DAT"), crlf("S   12 Hi^!!!!!!!!\n"));
  // The second argument 0 asks for a save without a backup.
  EXPECT_FALSE(exists("T.BAC"));
}

TEST_F(MenuFile, WriterNeverChangesWhatTheReaderSees) {
  // Texts that a plain "S %4d %s" line would read back differently.
  struct Case {
    const char* line;   // the string as first read
    const char* text;   // what the program puts in
  } cases[] = {
      {"S 5 ^!!!!!!!!!", "  Hi"},        // leading blanks
      {"S 5 ^!!!!!!!!!", "   "},         // blanks only
      {"S 5 ~", ""},                     // empty with no room: must not take the next line
      {"S 5 ^!!!!!!!!!", "~tilde"},      // the mark itself
      {"S 5 ^!!!!!!!!!", "\t tab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // String 6 is a guard: if string 5 were written with nothing after its number, the reader
    // would take this line as its text and string 6 would vanish.
    load("T.DAT", std::string(c.line) + "\nS 6 after\n");
    int slot = menu_string_slot(5);
    menu_set_string(5, c.text);
    ASSERT_TRUE(menu_write_file("T.DAT", 1));
    ASSERT_TRUE(menu_load_file("T.DAT"));
    EXPECT_STREQ(menu_string(5), c.text);
    EXPECT_EQ(menu_string_slot(5), slot);
    EXPECT_STREQ(menu_string(6), "after");
    ASSERT_EQ(menu_string_count, 2);
  }
}

TEST_F(MenuFile, DuplicateAndUnknownIdsKeepTheirOwnValues) {
  // Each limit is one below what the file holds, so button 6, menu 2 and string 8 stay out of the
  // tables and the writer has to take them from the file.
  MenuConfig small = MENU_CONFIG_ZB_MENU;
  small.max_buttons = 2;
  small.max_menus = 1;
  small.max_strings = 2;
  menu_configure(small);
  load("T.DAT",
       "B 5 603 700 810 0 0 1 1 7 0 7 8 1 11 2 0\n"
       "B 5 603 700 810 0 0 1 1 7 0 7 8 1 22 2 0\n"
       "B 6 603 700 810 0 0 1 1 7 0 7 8 1 33 2 0\n"
       "M 1 [5]\n"
       "M 2 [5 5 6]\n"
       "S 9 one^!!\n"
       "S 9 two^!!!!\n"
       "S 8 three\n"
       "C 20 1 2 3\n");
  EXPECT_EQ(menu_button_count, 2);
  // Different values for the two buttons with id 5: a writer that looked them up by id alone would
  // write 111 twice.
  menu_buttons[0].value = 111;
  menu_buttons[1].value = 222;
  ASSERT_TRUE(menu_write_file("T.DAT", 1));

  // An independent look at the written records: the values of each button.
  menu_configure(MENU_CONFIG_ZB_MENU);
  ASSERT_TRUE(menu_load_file("T.DAT"));
  ASSERT_EQ(menu_button_count, 3);
  EXPECT_EQ(menu_buttons[0].value, 111);
  EXPECT_EQ(menu_buttons[1].value, 222);
  EXPECT_EQ(menu_buttons[2].id, 6);
  EXPECT_EQ(menu_buttons[2].value, 33);
  ASSERT_EQ(menu_menu_count, 2);
  EXPECT_EQ(menu_menus[1].id, 2);
  // The repeated 5 in [5 5 6] is kept.
  EXPECT_EQ(menu_menus[1].count, 3);
  ASSERT_EQ(menu_string_count, 3);
  EXPECT_STREQ(menu_strings[0].text, "one");
  EXPECT_STREQ(menu_strings[1].text, "two");
  // Without padding the slot is just the length of "three".
  EXPECT_EQ(menu_string_slot(8), 5);
  EXPECT_NE(read_bytes("T.DAT").find("C   20    1    2    3"), std::string::npos);
}

TEST_F(MenuFile, RecordsAddedToTheFileMeanwhileKeepEveryEdit) {
  load("T.DAT", "S 1 one^!!!\nS 2 two^!!!\nB 7 603 700 810 0 0 1 1 7 0 7 8 1 70 2 0\n");
  std::strcpy(menu_string(2), "TWO");
  menu_buttons[0].value = 77;
  // another program put records in front of them since the file was read
  write_text("T.DAT", "S 9 new\nB 8 603 700 810 0 0 1 1 7 0 7 8 1 80 2 0\n"
                      "S 1 one^!!!\nS 2 two^!!!\nB 7 603 700 810 0 0 1 1 7 0 7 8 1 70 2 0\n");
  // Records must be matched by id, not by position: by position the 77 would land in button 8,
  // which has to keep its own 80.
  ASSERT_TRUE(menu_write_file("T.DAT", 0));
  EXPECT_EQ(read_bytes("T.DAT"),
            crlf("S    9 new\nB    8 \n 603  700  810\n   0    0    1    1\n   7    0    7    8\n"
                 "   1   80    2    0\nS    1 one^!!!\nS    2 TWO^!!!\nB    7 \n 603  700  810\n"
                 "   0    0    1    1\n   7    0    7    8\n   1   77    2    0\n"));
}

TEST_F(MenuFile, LongCommentIsCopiedWholeAndNeverParsed) {
  // The comment is 237 characters long and holds text that looks like records from its 153rd
  // character on. A reader that takes long lines in pieces must not parse the later pieces.
  std::string comment = ";" + std::string(150, '-') + " B 1 603 700 810 S 4 oops " +
                        std::string(60, '=');
  load("T.DAT", comment + "\nS 3 x\n");
  EXPECT_EQ(menu_button_count, 0);
  EXPECT_EQ(menu_string_count, 1);
  ASSERT_TRUE(menu_write_file("T.DAT", 1));
  EXPECT_EQ(read_bytes("T.DAT"), crlf(comment + "\nS    3 x\n"));
}

TEST_F(MenuFile, FailedSaveLeavesThePreviousFile) {
  const std::string original = crlf("S 1 keep^!!\n");
  write_bytes("T.DAT", original);
  ASSERT_TRUE(menu_load_file("T.DAT"));
  // An unsaved edit, so a save that went through by mistake would show in the bytes.
  std::strcpy(menu_string(1), "new");

  // The temporary file cannot be made.
  std::filesystem::create_directory(root + "/T.TMP");
  testing::internal::CaptureStdout();
  // A directory holds the temporary file's name, so the save has to stop before it touches the old
  // file or makes a backup.
  EXPECT_FALSE(menu_write_file("T.DAT", 1));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Could not save menus!"),
            std::string::npos);
  EXPECT_EQ(read_bytes("T.DAT"), original);
  EXPECT_FALSE(exists("T.BAC"));
  // Frees the name, so that in the second case the backup is the one thing that can fail.
  std::filesystem::remove(root + "/T.TMP");

  // The old backup cannot be replaced: the file stays, no temporary is left.
  std::filesystem::create_directories(root + "/T.BAC/inner");
  testing::internal::CaptureStdout();
  // T.BAC is now a directory with something in it, which can be neither deleted like a file nor
  // replaced by a rename.
  EXPECT_FALSE(menu_write_file("T.DAT", 1));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_bytes("T.DAT"), original);
  EXPECT_FALSE(exists("T.TMP"));
}

TEST_F(MenuFile, MissingFileIsNotSaved) {
  testing::internal::CaptureStdout();
  // There is no file to merge with, so the save fails instead of creating one from the tables.
  EXPECT_FALSE(menu_write_file("NONE.DAT", 1));
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(exists("NONE.DAT"));
  EXPECT_FALSE(exists("NONE.TMP"));
}

TEST_F(MenuFile, CompanionNamesReplaceTheLastThreeCharacters) {
  load("MENUFILE", "S 1 a\n");
  ASSERT_TRUE(menu_write_file("MENUFILE", 1));
  // No dot is looked for: MENUFILE loses "ILE" and becomes MENUF plus BAC.
  EXPECT_TRUE(exists("MENUFBAC"));
  EXPECT_TRUE(exists("MENUFILE"));
  load("zb_menu.dat", "S 1 a\n");
  ASSERT_TRUE(menu_write_file("zb_menu.dat", 1));
  // The stem keeps its lower case while the new ending is in capitals.
  EXPECT_TRUE(exists("zb_menu.BAC"));
  EXPECT_TRUE(exists("zb_menu.dat"));
}

TEST_F(MenuFile, OverlongStringLineDropsItsEighty9thCharacter) {
  std::string text(95, 'a');
  // Index 88 is the 89th character: 88 are kept, this one is dropped and 6 are left over, 95 in
  // all.
  text[88] = 'X';
  testing::internal::CaptureStdout();
  load("T.DAT", "S 1 " + text + "\nS 2 b\n");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string(menu_string(1)), std::string(88, 'a'));
  EXPECT_EQ(menu_string_slot(1), 88);
  EXPECT_NE(out.find("ILLEGAL CHARACTERS FOUND"), std::string::npos);   // the rest: "aaaaaa"
  // The leftover ends with its own line, so the next record reads normally.
  EXPECT_STREQ(menu_string(2), "b");
}

TEST_F(MenuFile, FullTablesWarnAndStoreNothingOutside) {
  std::string text;
  // One button more than the table of 500 holds.
  for (int i = 1; i <= 501; ++i)
    text += "B " + std::to_string(i) + " 603 700 810 0 0 1 1 7 0 7 8 1 0 2 0\n";
  testing::internal::CaptureStdout();
  load("T.DAT", text);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(menu_button_count, 500);
  size_t first = out.find("Too many buttons defined.");
  ASSERT_NE(first, std::string::npos);                   // the 500th still fits
  // One button over the limit gives one warning.
  EXPECT_EQ(out.find("Too many buttons defined.", first + 1), std::string::npos);

  MenuConfig tiny = MENU_CONFIG_ZB_MENU;
  // The 8 characters of string 1 fit in 12, the 12 of string 2 do not fit after them, and string 3
  // is then left out too, short as it is.
  tiny.max_string_chars = 12;
  tiny.max_refs = 2;
  menu_configure(tiny);
  testing::internal::CaptureStdout();
  load("T.DAT", "S 1 aaaaaaaa\nS 2 bbbbbbbbbbbb\nS 3 c\nM 1 [1 2 3]\nC 99 1 1 1\n");
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(menu_string_count, 1);
  EXPECT_NE(out.find("Too many total characters in strings."), std::string::npos);
  EXPECT_NE(out.find("Too many references defined."), std::string::npos);
  // The table has lost the 3, so writing the menu from it would drop that reference from the file.
  EXPECT_EQ(menu_menus[0].count, 2);
  ASSERT_TRUE(menu_write_file("T.DAT", 1));
  // the strings that did not fit and the menu that lost references are kept
  EXPECT_EQ(read_bytes("T.DAT"), crlf("S    1 aaaaaaaa\nS    2 bbbbbbbbbbbb\nS    3 c\n"
                                      "M    1\n[ 1 2 3]\nC   99    1    1    1\n"));
}

TEST_F(MenuFile, IllegalTokensAreReportedAndDropped) {
  testing::internal::CaptureStdout();
  // Two kinds of stray text: a word between records, and one inside a menu whose bracket is never
  // closed.
  load("T.DAT", "S 1 a\nXYZ\nM 1 [ 1 2 junk\nS 2 b\n");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Menu file: ILLEGAL CHARACTERS FOUND\r\nXYZ"), std::string::npos);
  EXPECT_EQ(menu_menus[0].count, 2);   // a stray word ends a menu record
  EXPECT_STREQ(menu_string(2), "b");
  // The old file still holds the stray words while it is being saved, so messages are caught here
  // too.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(menu_write_file("T.DAT", 1));
  testing::internal::GetCapturedStdout();
  // Both stray words are gone and the menu has its closing bracket.
  EXPECT_EQ(read_bytes("T.DAT"), crlf("S    1 a\nM    1\n[ 1 2]\nS    2 b\n"));
}

TEST_F(MenuFile, HotKeysAbove127RoundTrip) {
  load("T.DAT", "B 1 (K \xE9) 603 700 810 0 0 1 1 7 0 7 8 1 0 2 0\n");
  // The key is stored as a signed character, 0xE9 = 233 becoming 233 - 256 = -23;
  // menu_hot_key_code turns it back into 233.
  EXPECT_EQ(menu_buttons[0].hot_key, static_cast<int16_t>(static_cast<int8_t>('\xE9')));
  EXPECT_EQ(menu_hot_key_code(menu_buttons[0].hot_key), 0xE9);
  ASSERT_TRUE(menu_write_file("T.DAT", 1));
  // The writer must put out the single byte 0xE9, not a form of the negative number.
  EXPECT_NE(read_bytes("T.DAT").find("B    1  (K \xE9)\r\n"), std::string::npos);
}

TEST_F(MenuFile, LastLineWithoutNewlineKeepsAllItsCharacters) {
  // Written as raw bytes to control the line ends. A reader that always cut two characters for CR
  // LF would turn "xyz" into "x".
  write_bytes("T.DAT", "S 1 abc\r\nS 2 xyz");
  ASSERT_TRUE(menu_load_file("T.DAT"));
  EXPECT_STREQ(menu_string(2), "xyz");
  EXPECT_STREQ(menu_string(1), "abc");
}

TEST_F(MenuFile, FileNameIsKeptAbsolute) {
  std::filesystem::create_directory(root + "/SUB");
  write_text("SUB/M.DAT", "S 1 a\n");
  // Makes the bare name M.DAT resolve inside SUB.
  ASSERT_TRUE(dos_chdir("C:\\SUB"));
  ASSERT_TRUE(menu_load_file("M.DAT"));
  // With drive and directory in it, the kept name still finds the file after the current directory
  // changes.
  EXPECT_STREQ(menu_file_name, "C:\\SUB\\M.DAT");
}

}  // namespace
