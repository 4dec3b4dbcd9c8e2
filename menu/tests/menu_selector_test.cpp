// File selector, text viewer, help sections and free space on fixture
// directories of the DOS view.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/dos/dos.h"
#include "menu/menu.h"
#include "menu/menu_selector.h"
#include "menu/tests/menu_world.h"

namespace fs = std::filesystem;

namespace {

// Button ids, not string ids: button 48 shows string 32, button 49 string 34 and button 57 string
// 35. The selector calls take the buttons, while the tests read the results from the strings.
constexpr int16_t DIR_FIELD = 48, MASK_FIELD = 49, NAME_FIELD = 57;

// Exactly n characters, counting the leading '^': pad(4) is "^!!!". The length reserves the room
// of a string, and n of 0 or less gives an empty one.
std::string pad(int n, char c = '!') { return n > 0 ? "^" + std::string(n - 1, c) : ""; }

// The selector's buttons and strings; `row_slot` and `name_slot` are the
// room of the row strings and of the name field.
std::string selector_menu(int row_slot = 14, int name_slot = 14, int dir_slot = 64) {
  std::string t;
  // Row k has button 59 + k, string 79 + k and the number k + 1, so the last row is button 78,
  // string 98, number 20. Buttons 23 to 42 are a second, wider set over the same strings.
  for (int k = 0; k < 20; ++k) {
    t += "B " + std::to_string(59 + k) + " 617 700 816 3 " + std::to_string(21 - k) + " 18 " +
         std::to_string(21 - k) + " 15 1 15 8 " + std::to_string(79 + k) + " " +
         std::to_string(k + 1) + " 6 0\n";
    t += "B " + std::to_string(23 + k) + " 617 700 800 1 " + std::to_string(22 - k) + " 78 " +
         std::to_string(22 - k) + " 15 1 15 8 " + std::to_string(79 + k) + " 0 2 0\n";
  }
  t += "B 55 620 700 814 20 21 24 21 15 1 15 8 0 0 2 0\n";
  t += "B 56 621 700 815 20 2 24 2 15 1 15 8 0 0 2 0\n";
  t += "B 48 608 702 818 40 21 76 21 15 0 15 8 32 0 6 0\n";
  t += "B 49 608 702 819 40 19 54 19 15 0 15 8 34 0 6 0\n";
  t += "B 57 608 702 820 40 17 54 17 15 0 15 8 35 0 6 0\n";
  t += "M 103 [ 55 56 48 49 57 ]\n";
  t += "S 25 [drives]\n";
  t += "S 32 " + pad(dir_slot) + "\n";
  t += "S 34 *.*" + pad(11) + "\n";
  t += "S 35 " + pad(name_slot) + "\n";
  for (int k = 0; k < 20; ++k)
    t += "S " + std::to_string(79 + k) + " " + pad(row_slot) + "\n";
  return t;
}

// SetUp writes SEL.DAT into the root of C:, so that file also turns up in listings of the root,
// and the root tests count on it.
struct Selector : MenuWorld {
  void SetUp() override {
    MenuWorld::SetUp();
    menu_init_screen();
    load("SEL.DAT", selector_menu());
  }
  // Zero-padded numbers make name order equal to number order. The directory is created even when
  // both counts are 0.
  void make_files(const std::string& dir, int files, int dirs = 0) {
    fs::create_directories(root + "/" + dir);
    for (int i = 0; i < files; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%03d.DAT", i);
      std::ofstream(root + "/" + dir + "/" + name) << i;
    }
    for (int i = 0; i < dirs; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "SUB%02d", i);
      fs::create_directories(root + "/" + dir + "/" + name);
    }
  }
  // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
  // empty. k counts from 0, while the row number passed with SELECTOR_PICK_ROW counts from 1.
  static std::string row(int k) {
    std::string text = menu_string(static_cast<int16_t>(79 + k));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  static void select(const char* dir, int mode, int row_number = 0) {
    menu_set_string(32, dir);
    menu_file_selector(mode, row_number, NAME_FIELD, DIR_FIELD, MASK_FIELD);
  }
  static bool enabled(int id) { return menu_buttons[menu_find_button(static_cast<int16_t>(id))].flags & BTN_ENABLED; }
};

// There are 154 candidates: the drive entry, "..", 2 directories and 150 files. The first four
// leave room for 96 files, so index 99 holds F095.DAT.
TEST_F(Selector, AtMostOneHundredEntriesDirectoriesFirst) {
  make_files("BIG", 150, 2);
  select("C:\\BIG\\", SELECTOR_REFRESH);
  EXPECT_EQ(selector_count, 100);
  EXPECT_STREQ(selector_entries[0].name, "|[drives]");
  EXPECT_STREQ(selector_entries[1].name, "..");
  EXPECT_STREQ(selector_entries[2].name, "SUB00");
  EXPECT_STREQ(selector_entries[3].name, "SUB01");
  EXPECT_STREQ(selector_entries[4].name, "F000.DAT");
  EXPECT_STREQ(selector_entries[99].name, "F095.DAT");
  EXPECT_EQ(std::string(menu_string(79)), "|[drives]     ");   // padded to 14
  // The '|' before a directory is added in the row string and is not in the entry's name. The
  // drive entry differs: its name already begins with one.
  EXPECT_EQ(row(1), "|..");
  EXPECT_EQ(row(2), "|SUB00");
  EXPECT_EQ(row(4), "F000.DAT");
}

TEST_F(Selector, PagingFillsTheLastPageFromTheEnd) {
  make_files("P", 43);                    // with the drive entry and "..": 45 entries
  select("C:\\P\\", SELECTOR_REFRESH);
  ASSERT_EQ(selector_count, 45);
  EXPECT_FALSE(enabled(55));
  EXPECT_TRUE(enabled(56));
  // Button 60 is the second row. A mark that survived paging would make a different entry look
  // selected.
  menu_buttons[menu_find_button(60)].flags |= BTN_SELECTED;
  menu_file_selector(SELECTOR_PAGE_FORWARD, 0, NAME_FIELD, DIR_FIELD, MASK_FIELD);
  EXPECT_EQ(selector_first, 20);
  EXPECT_EQ(row(0), "F018.DAT");      // entry 20
  EXPECT_FALSE(menu_buttons[menu_find_button(60)].flags & BTN_SELECTED);   // a page change clears it
  menu_file_selector(SELECTOR_PAGE_FORWARD, 0, NAME_FIELD, DIR_FIELD, MASK_FIELD);
  // Starting at 40 would leave 15 rows empty, so the start is pulled back to 45 - 20 = 25. Two
  // entries precede the files, which makes entry 44 F042.DAT. Paging back then subtracts from this
  // start and gives 5, not 0.
  EXPECT_EQ(selector_first, 25);
  EXPECT_EQ(row(19), "F042.DAT");     // entry 44
  EXPECT_FALSE(enabled(56));
  EXPECT_TRUE(enabled(55));
  menu_file_selector(SELECTOR_PAGE_BACK, 0, NAME_FIELD, DIR_FIELD, MASK_FIELD);
  EXPECT_EQ(selector_first, 5);
}

TEST_F(Selector, SubdirectoryFromPageTwoListsFromTheTop) {
  make_files("D", 0, 30);
  select("C:\\D\\", SELECTOR_REFRESH);
  menu_file_selector(SELECTOR_PAGE_FORWARD, 0, NAME_FIELD, DIR_FIELD, MASK_FIELD);
  EXPECT_EQ(selector_first, 12);      // 32 entries: the second page ends with the last
  EXPECT_EQ(row(3), "|SUB13");        // entry 2 is SUB00
  std::ofstream(root + "/D/SUB13/INSIDE.TXT") << "x";
  // The pick counts from the start of the page: 12 + 4 - 1 is entry 15, SUB13. It has to use
  // selector_first before the new listing resets it; with 0 it would open entry 3, SUB01.
  menu_file_selector(SELECTOR_PICK_ROW, 4, NAME_FIELD, DIR_FIELD, MASK_FIELD);
  EXPECT_STREQ(menu_string(32), "C:\\D\\SUB13\\");
  EXPECT_EQ(selector_first, 0);
  EXPECT_EQ(row(1), "|..");
  EXPECT_EQ(row(2), "INSIDE.TXT");
  // ".." goes back up
  menu_file_selector(SELECTOR_PICK_ROW, 2, NAME_FIELD, DIR_FIELD, MASK_FIELD);
  EXPECT_STREQ(menu_string(32), "C:\\D\\");
  // and once more, to the root
  menu_file_selector(SELECTOR_PICK_ROW, 2, NAME_FIELD, DIR_FIELD, MASK_FIELD);
  EXPECT_STREQ(menu_string(32), "C:\\");
}

TEST_F(Selector, RootListsDotDotOnlyWithoutSubdirectories) {
  select("C:\\", SELECTOR_REFRESH);
  EXPECT_STREQ(selector_entries[1].name, "..");
  EXPECT_STREQ(selector_entries[2].name, "SEL.DAT");
  // Going up from the root changes nothing: the same three entries are listed again.
  menu_file_selector(SELECTOR_PICK_ROW, 2, NAME_FIELD, DIR_FIELD, MASK_FIELD);   // ".." at the root
  EXPECT_STREQ(menu_string(32), "C:\\");
  EXPECT_EQ(selector_count, 3);
  EXPECT_STREQ(selector_entries[1].name, "..");
  fs::create_directories(root + "/SUBDIR");
  select("C:\\", SELECTOR_REFRESH);
  EXPECT_STREQ(selector_entries[1].name, "SUBDIR");
  EXPECT_STREQ(selector_entries[2].name, "SEL.DAT");
}

TEST_F(Selector, ADirectoryThatCannotBeSearchedListsTheDriveEntryAndDotDot) {
  select("C:\\NOPE\\", SELECTOR_REFRESH);
  ASSERT_EQ(selector_count, 2);
  EXPECT_STREQ(selector_entries[0].name, "|[drives]");
  EXPECT_STREQ(selector_entries[1].name, "..");
  EXPECT_EQ(row(2), "|");
  EXPECT_FALSE(enabled(55));
  EXPECT_FALSE(enabled(56));
}

TEST_F(Selector, DrivesAndFilesArePicked) {
  fs::create_directories(root + "/A");
  dos_map_drive(0, root + "/A");
  select("C:\\", SELECTOR_REFRESH);
  menu_file_selector(SELECTOR_PICK_ROW, 3, NAME_FIELD, DIR_FIELD, MASK_FIELD);   // SEL.DAT
  EXPECT_STREQ(menu_string(35), "SEL.DAT");
  menu_file_selector(SELECTOR_PICK_ROW, 1, NAME_FIELD, DIR_FIELD, MASK_FIELD);   // [drives]
  EXPECT_EQ(row(0), "|A:");
  EXPECT_EQ(row(1), "|C:");
  EXPECT_EQ(row(2), "|");
  menu_file_selector(SELECTOR_PICK_ROW, 1, NAME_FIELD, DIR_FIELD, MASK_FIELD);   // A:
  EXPECT_STREQ(menu_string(32), "A:\\");
  EXPECT_EQ(dos_get_drive(), 2);          // the drive before stays current
  ASSERT_TRUE(dos_chdir("C:\\"));
  menu_file_selector(SELECTOR_CURRENT_DIR, 0, NAME_FIELD, DIR_FIELD, MASK_FIELD);
  EXPECT_STREQ(menu_string(32), "C:\\");
  // TearDown unmaps only C:, so the extra drive has to go here, or a later drive list could show
  // it.
  dos_unmap_drive(0);
}

// A click (or Enter) on a row selects it only when the row shows a file:
// an empty row holds nothing that a command could act on.
TEST_F(Selector, OnlyRowsWithAFileAreSelected) {
  make_files("W", 3);   // [drives], "..", F000.DAT .. F002.DAT: rows 1..5
  select("C:\\W\\", SELECTOR_REFRESH);
  ASSERT_EQ(row(4), "F002.DAT");
  ASSERT_EQ(row(5), "|");
  struct Case {
    int row;
    bool selected;
  };
  // Rows 3 and 5 are the first and last file; 6, 12 and 20 are the first empty row, one in the
  // middle and the last.
  for (const Case& c : {Case{3, true}, Case{6, false}, Case{20, false}, Case{5, true}, Case{12, false}}) {
    int index = menu_find_button(static_cast<int16_t>(59 + c.row - 1));
    ASSERT_NE(index, 0);
    menu_buttons[index].flags &= static_cast<uint8_t>(~BTN_SELECTED);
    int16_t leave = 0, next = 0;
    menu_do_action(&leave, &next, index);
    EXPECT_EQ((menu_buttons[index].flags & BTN_SELECTED) != 0, c.selected) << "row " << c.row;
    // Rows 1 and 2 are the drive entry and "..", so row r shows file r - 3: row 5 gives F002.DAT.
    EXPECT_EQ(row(c.row - 1), c.selected ? "F00" + std::to_string(c.row - 3) + ".DAT" : "|") << c.row;
  }
}

TEST_F(Selector, NothingPassesTheSlotOfItsString) {
  // Slots shorter than the texts: 10 characters for a row, 5 for the name, 12 for the directory.
  // String 999 is loaded last as a guard and must still read "after" once the picks have written
  // their cut texts.
  load("SEL.DAT", selector_menu(10, 5, 12) + "S 999 after\n");
  make_files("LONGDIR", 1);
  fs::create_directories(root + "/LONGDIR/DEEPER");
  std::ofstream(root + "/LONGNAME.DAT") << "x";
  select("C:\\", SELECTOR_REFRESH);
  EXPECT_EQ(std::string(menu_string(81)), "LONGNAME.D");   // a 10-character slot
  menu_file_selector(SELECTOR_PICK_ROW, 3, NAME_FIELD, DIR_FIELD, MASK_FIELD);   // LONGNAME.DAT
  EXPECT_STREQ(menu_string(35), "LONGN");
  menu_file_selector(SELECTOR_PICK_ROW, 2, NAME_FIELD, DIR_FIELD, MASK_FIELD);   // LONGDIR
  EXPECT_STREQ(menu_string(32), "C:\\LONGDIR\\");
  menu_file_selector(SELECTOR_PICK_ROW, 3, NAME_FIELD, DIR_FIELD, MASK_FIELD);   // DEEPER
  // "C:\LONGDIR\" takes 11 of the 12 characters, so only the D of DEEPER fits and the closing
  // backslash is dropped.
  EXPECT_STREQ(menu_string(32), "C:\\LONGDIR\\D");
  EXPECT_STREQ(menu_string(999), "after");
}

// The viewer writes into strings 79 to 98, the same ones as the file list, so the menu is loaded
// again with rows of 76 characters.
struct Viewer : Selector {
  void SetUp() override {
    Selector::SetUp();
    load("SEL.DAT", selector_menu(76));
  }
};

TEST_F(Viewer, PagesForwardAndBack) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  write_text("V.TXT", text);
  menu_view_file("C:\\V.TXT");
  EXPECT_EQ(row(0), "line 1");
  EXPECT_EQ(row(19), "line 20");
  menu_view_page(20);
  EXPECT_EQ(row(0), "line 21");
  EXPECT_EQ(row(9), "line 30");
  EXPECT_EQ(std::string(menu_string(89)), std::string(76, ' '));
  menu_view_page(20);                      // at the end: nothing
  EXPECT_EQ(row(0), "line 21");
  menu_view_page(-20);
  EXPECT_EQ(row(0), "line 1");
  EXPECT_EQ(row(19), "line 20");
  menu_view_page(-20);                     // at the top: nothing
  EXPECT_EQ(row(0), "line 1");
}

TEST_F(Viewer, LongLinesWrapWithoutLosingACharacter) {
  load("SEL.DAT", selector_menu(76));
  std::string line;
  for (int i = 0; i < 200; ++i) line += static_cast<char>('a' + i % 26);
  write_text("W.TXT", line + "\nnext\n" + std::string(76, 'x') + "\nlast\n");
  menu_view_file("C:\\W.TXT");
  // 200 letters fill 76 + 76 + 48 characters. The strings are joined untrimmed, so a letter lost
  // or doubled at a break, or a blank added, would fail the comparison.
  EXPECT_EQ(std::string(menu_string(79)) + menu_string(80) + menu_string(81), line);
  EXPECT_EQ(row(3), "next");
  EXPECT_EQ(row(4), std::string(76, 'x'));   // a full row and its newline: one row
  EXPECT_EQ(row(5), "last");
}

TEST_F(Viewer, RowsOfDifferentRoomPageBackToTheSameRows) {
  std::string t = selector_menu(76);
  t += "S 84 " + pad(30) + "\n";   // row 5 holds 30 characters: the later entry wins
  load("SEL.DAT", t);
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + std::string(40, '-') + "\n";
  write_text("R.TXT", text);
  menu_view_file("C:\\R.TXT");
  std::vector<std::string> first;
  for (int k = 0; k < 20; ++k) first.push_back(row(k));
  EXPECT_EQ(row(0), "line 1" + std::string(24, '-'));   // every row cut at 30
  EXPECT_EQ(row(1), std::string(16, '-'));
  menu_view_page(20);
  menu_view_page(-20);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(row(k), first[k]) << k;
}

TEST_F(Viewer, TwentyLinesDoNotPageOntoNothingAndMissingFileShowsBlank) {
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "row " + std::to_string(i) + "\n";
  write_text("T.TXT", text);
  menu_view_file("C:\\T.TXT");
  // The text ends exactly with the page, so paging forward must leave the rows as they are instead
  // of showing an empty page.
  menu_view_page(20);
  EXPECT_EQ(row(0), "row 1");
  menu_view_file("C:\\NONE.TXT");
  for (int k = 0; k < 20; ++k) EXPECT_EQ(row(k), "") << k;
  menu_view_page(20);
  menu_view_page(-20);
  EXPECT_EQ(row(0), "");
}

// Help text begins at string 78, one before the list rows, so that string needs a slot of its own.
// String 99 is the text shown when the section or the file is missing.
struct Help : Selector {
  void SetUp() override {
    Selector::SetUp();
    std::string t = selector_menu(78);
    t += "S 78 " + pad(78) + "\nS 77 HELP.TXT\nS 99 No help here\n";
    load("SEL.DAT", t);
  }
};

TEST_F(Help, SectionsWithEmptyLinesCommentsAndMissingOnes) {
  // the blanks after a header go with it ("H %d\n"); empty lines elsewhere are rows
  write_text("HELP.TXT", "intro\n\nH 3\nthree\nH 5\n\n  first\n; hidden\n|\n\nlast of five\n"
                         "Hello ends it\nnever\n");
  // The ';' line takes no row. The lone '|' and the empty line after it each give an empty row,
  // strings 79 and 80. "Hello ends it" closes the section because of its leading H, so string 82
  // stays empty.
  menu_load_help(5, "HELP.TXT");
  EXPECT_STREQ(menu_string(78), "first");
  EXPECT_STREQ(menu_string(79), "");
  EXPECT_STREQ(menu_string(80), "");
  EXPECT_STREQ(menu_string(81), "last of five");
  EXPECT_STREQ(menu_string(82), "");
  menu_load_help(3, "HELP.TXT");
  EXPECT_STREQ(menu_string(78), "three");
  EXPECT_STREQ(menu_string(79), "");
  menu_load_help(4, "HELP.TXT");
  EXPECT_STREQ(menu_string(78), "No help here");
  EXPECT_STREQ(menu_string(79), "");
  menu_load_help(3, "NOHELP.TXT");
  EXPECT_STREQ(menu_string(78), "No help here");
  // a last line without its newline is not shown
  write_bytes("HELP.TXT", "H 1\r\nshown\r\ncut");
  menu_load_help(1, "HELP.TXT");
  EXPECT_STREQ(menu_string(78), "shown");
  EXPECT_STREQ(menu_string(79), "");
}

TEST_F(Selector, FreeSpaceComesFromTheHost) {
  // Here 0 is the current drive and 3 is C:, whereas dos_map_drive counts C: as 2. SetUp makes C:
  // current, so both calls read this variable. It belongs to the process and must be unset again.
  setenv("ZB_FREE_C", "1048576", 1);
  EXPECT_DOUBLE_EQ(menu_disk_free(0), 1048576.0);
  EXPECT_DOUBLE_EQ(menu_disk_free(3), 1048576.0);
  unsetenv("ZB_FREE_C");
  EXPECT_EQ(menu_disk_free(26), 0.0);     // Z: is not there
}

}  // namespace
