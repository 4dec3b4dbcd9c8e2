// The file viewer and the file editor on scripted keys: how each ends,
// where Tab and Esc go, and what a save writes.
#include "install/tests/dialogs_fixture.h"
#include "install/install_file_editor.h"
#include "install/install_file_viewer.h"

namespace {

struct FileWindows : DialogWorld {
  const std::string config = "FILES=20\r\nBUFFERS=10\r\n";
  void SetUp() override {
    DialogWorld::SetUp();
    write_host("c/CONFIG.SYS", config);
  }
  void TearDown() override {
    dos_set_drive_read_only(2, false);
    DialogWorld::TearDown();
  }
  // Edits C:\CONFIG.SYS on the keys; editFile's result.
  int edit(std::initializer_list<uint16_t> list, int16_t* confirmed = nullptr) {
    FileEditor editor;
    editor.setTitle("C:\\CONFIG.SYS");
    keys(list);
    int result = editor.editFile("C:\\CONFIG.SYS");
    if (confirmed) *confirmed = editor.confirmed;
    all_keys_used();
    return result;
  }
};

}  // namespace

TEST_F(FileWindows, ViewerEndsOnEscEnterAndItsButton) {
  for (uint16_t key : {K_ESC, K_ENTER, static_cast<uint16_t>('o')}) {
    FileViewer viewer;
    viewer.setTitle("Notes");
    keys({0x5000 /* Down */, key});
    EXPECT_TRUE(viewer.showFile("C:\\CONFIG.SYS"));
    all_keys_used();
  }
}

TEST_F(FileWindows, AFileThatCannotBeReadAsksToRetry) {
  FileViewer viewer;
  keys({K_ESC, K_ENTER});  // the retry box: Esc to cancel, Enter
  EXPECT_FALSE(viewer.showFile("C:\\MISSING.TXT"));
  all_keys_used();
  // retry finds the file once it is there
  write_host("c/LATE.TXT", "late\r\n");
  keys({K_ENTER, K_ESC});  // retry, then Esc ends the viewer
  std::filesystem::remove(host("c/LATE.TXT"));
  FileViewer second;
  EXPECT_FALSE(second.loadFile("C:\\LATE.TXT"));
  write_host("c/LATE.TXT", "late\r\n");
  EXPECT_TRUE(second.retryLoad("C:\\LATE.TXT"));
  console_script_clear();
}

TEST_F(FileWindows, LeaveWritesNothing) {
  // Esc to the edit button, Enter into the text, a character, Esc, leave
  EXPECT_EQ(edit({K_ESC, K_ENTER, 'X', K_ESC, 'o'}), 0);
  EXPECT_EQ(read_host("c/CONFIG.SYS"), config);
  EXPECT_FALSE(host_exists("c/CONFIG.BAC"));
}

TEST_F(FileWindows, SaveWithoutChangesWritesNothing) {
  int16_t confirmed = 1;
  EXPECT_EQ(edit({'s'}, &confirmed), 0);
  EXPECT_EQ(confirmed, 0);
  EXPECT_EQ(read_host("c/CONFIG.SYS"), config);
  EXPECT_FALSE(host_exists("c/CONFIG.BAC"));
}

TEST_F(FileWindows, SaveKeepsTheOldFileAsBac) {
  int16_t confirmed = 0;
  EXPECT_EQ(edit({K_ESC, K_ENTER, 'X', K_ESC, 's'}, &confirmed), 1);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(read_host("c/CONFIG.SYS"), "XFILES=20\r\nBUFFERS=10\r\n");
  EXPECT_EQ(read_host("c/CONFIG.BAC"), config);
}

TEST_F(FileWindows, TabMovesAmongTheButtonsOnly) {
  // leave -> edit -> save -> (past the text) leave; Enter chooses leave
  EXPECT_EQ(edit({K_TAB, K_TAB, K_TAB, K_ENTER}), 0);
  // a change; Esc to edit, Shift-Tab to leave, Shift-Tab past the text to
  // save, Enter saves
  EXPECT_EQ(edit({K_ESC, K_ENTER, 'Y', K_ESC, K_SHIFT_TAB, K_SHIFT_TAB, K_ENTER}), 1);
  EXPECT_EQ(read_host("c/CONFIG.SYS").substr(0, 6), "YFILES");
}

TEST_F(FileWindows, EnterInTheTextBreaksTheLine) {
  EXPECT_EQ(edit({K_ESC, K_ENTER, K_ENTER, K_ESC, 's'}), 1);
  EXPECT_EQ(read_host("c/CONFIG.SYS"), "\r\nFILES=20\r\nBUFFERS=10\r\n");
}

TEST_F(FileWindows, AFailedSaveLeavesTheFileAndSaysSo) {
  FileEditor editor;
  keys({K_ESC, K_ENTER, 'X', K_ESC, 's'});
  keys({K_ENTER});  // the notice that says so
  ASSERT_TRUE(editor.viewer.editor.loadFile("C:\\CONFIG.SYS", FILE_LINE_SIZE));
  dos_set_drive_read_only(2, true);
  EXPECT_EQ(editor.editFile("C:\\CONFIG.SYS"), 0);
  all_keys_used();
  dos_set_drive_read_only(2, false);
  EXPECT_EQ(read_host("c/CONFIG.SYS"), config);
}

TEST_F(FileWindows, LongLinesStayWhole) {
  const std::string line(300, 'L');
  write_host("c/CONFIG.SYS", line + "\r\nSHORT\r\n");
  EXPECT_EQ(edit({K_ESC, K_ENTER, 'X', K_ESC, 's'}), 1);
  EXPECT_EQ(read_host("c/CONFIG.SYS"), "X" + line + "\r\nSHORT\r\n");
  EXPECT_EQ(read_host("c/CONFIG.BAC"), line + "\r\nSHORT\r\n");
}

TEST_F(FileWindows, LayoutOnTheScreen) {
  FileEditor editor;
  EXPECT_EQ(editor.width, 75);
  EXPECT_EQ(editor.height, 20);
  EXPECT_EQ(editor.save_button.row, editor.row + 18);
  EXPECT_GT(editor.save_button.column, editor.edit_button.column);
  EXPECT_GT(editor.edit_button.column, editor.leave_button.column);
  FileViewer viewer;
  EXPECT_EQ(viewer.width, 75);
  EXPECT_EQ(viewer.height, 20);
}
