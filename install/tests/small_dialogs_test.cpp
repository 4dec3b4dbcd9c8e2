// The directory dialog, the source drive dialog and the cancel box driven
// by scripted keys.
#include "install/tests/dialogs_fixture.h"
#include "install/install_confirm_cancel_box.h"
#include "install/install_directory_dialog.h"
#include "install/install_notice_box.h"
#include "install/install_source_drive_dialog.h"

namespace {

struct Directory : DialogWorld {
  // Runs a dialog preset to `preset` on the keys; its field's text after.
  std::string run(const std::string& preset, int16_t create_missing, int16_t& cancelled,
                  const std::function<void()>& script) {
    DirectoryDialog dialog("Install into", preset.c_str(), "The directory");
    dialog.create_missing = create_missing;
    script();
    dialog.handleEvent();
    cancelled = dialog.cancelled;
    all_keys_used();
    return dialog.field.text ? dialog.field.text : "";
  }
};

}  // namespace

TEST_F(Directory, EscThenEnterCancels) {
  int16_t cancelled = 0;
  run("C:\\ZB", 0, cancelled, [] { keys({K_ESC, K_ENTER}); });
  EXPECT_EQ(cancelled, 1);
}

TEST_F(Directory, EnterInTheFieldMovesToOkWithoutAccepting) {
  std::filesystem::create_directories(host("c/ZB"));
  int16_t cancelled = 0;
  // had the first Enter accepted, the later keys would be left over
  run("C:\\ZB", 0, cancelled, [] { keys({K_ENTER, K_ESC, K_ENTER}); });
  EXPECT_EQ(cancelled, 1);
  run("C:\\ZB", 0, cancelled, [] { keys({K_ENTER, K_ENTER}); });
  EXPECT_EQ(cancelled, 0);
}

TEST_F(Directory, TypedLowerCaseIsUpperCaseAndTheAsteriskIsRefused) {
  std::filesystem::create_directories(host("c/ZB"));
  int16_t cancelled = 1;
  std::string got = run("C:\\OLD", 0, cancelled, [] {
    type("c:\\z*b?");
    keys({K_ENTER, K_ENTER});
  });
  EXPECT_EQ(got, "C:\\ZB");
  EXPECT_EQ(cancelled, 0);
}

TEST_F(Directory, AMissingDirectoryIsMadeOnlyWhenAsked) {
  int16_t cancelled = 0;
  // OK keeps the dialog open; Esc and Enter leave it
  run("C:\\NEW", 0, cancelled, [] { keys({K_ENTER, K_ENTER, K_ESC, K_ENTER}); });
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(host_exists("c/NEW"));
  run("C:\\NEW", 1, cancelled, [] { keys({K_ENTER, K_ENTER}); });
  EXPECT_EQ(cancelled, 0);
  EXPECT_TRUE(std::filesystem::is_directory(host("c/NEW")));
}

// The entry comes back as a full path; one too long for the installer's
// subdirectories and files, or a drive's root, is refused with a reason.
TEST_F(Directory, FullPathsWithinDosLimits) {
  std::filesystem::create_directories(host("c/WORK/ZB"));
  ASSERT_TRUE(dos_chdir("C:\\WORK"));
  int16_t cancelled = 1;
  EXPECT_EQ(run("ZB", 0, cancelled, [] { keys({K_ENTER, K_ENTER}); }), "C:\\WORK\\ZB");
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(run("\\WORK\\ZB\\", 0, cancelled, [] { keys({K_ENTER, K_ENTER}); }), "C:\\WORK\\ZB");

  std::string six = "AAAAAAAA";
  for (char d = 'B'; d <= 'F'; ++d) six += "\\" + std::string(8, d);
  struct Case {
    std::string entry;
    bool accepted;
  } cases[] = {
      {"C:\\" + six + "\\A", true},    // 58 characters
      {"C:\\" + six + "\\AB", false},  // 59
      {"C:\\", false},
      {"C:", true},  // the current directory of C:
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.entry.size() < 4 || c.entry.size() == 58 || c.entry.size() == 59) << c.entry.size();
    EXPECT_EQ(!DirectoryDialog::acceptablePath(c.entry.c_str()).empty(), c.accepted) << c.entry;
  EXPECT_EQ(DirectoryDialog::acceptablePath("C:"), "C:\\WORK");
  }
}

namespace {
std::vector<std::string> seen_status;
bool note_status() {
  seen_status.push_back(DialogWorld::status_line());
  return false;
}
}  // namespace

// OK on a path too long stays on the field, and the status line says why.
TEST_F(Directory, RefusalKeepsTheFieldAndSaysWhy) {
  const std::string long_path = "C:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" +
                                std::string(8, 'C') + "\\" + std::string(8, 'D') + "\\" + std::string(8, 'E') +
                                "\\" + std::string(8, 'F') + "\\ABCDE";
  seen_status.clear();
  console_set_wait_hook(note_status);
  int16_t cancelled = 0;
  // to OK, refused, then Esc to cancel and Enter
  std::string got = run(long_path, 1, cancelled, [] {
    keys({K_ENTER, K_ENTER});
    console_script_pause(20);  // the screen is looked at while the dialog waits
    keys({K_ESC, K_ENTER});
  });
  console_set_wait_hook(nullptr);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(got, long_path);
  EXPECT_FALSE(host_exists("c/AAAAAAAA"));
  bool said = false;
  for (const std::string& line : seen_status) said = said || line.find(main_texts.text(282)) != std::string::npos;
  EXPECT_TRUE(said) << seen_status.size() << (seen_status.empty() ? "" : seen_status.back());
}

namespace {

struct SourceDrive : DialogWorld {
  struct Result {
    char drive;
    int16_t cancelled;
    int buttons;
  };
  Result run(const char* equipment, uint8_t single, std::initializer_list<uint16_t> list) {
    setenv("ZB_EQUIPMENT", equipment, 1);
    bios_set_single_floppy_byte(single);
    SourceDriveDialog dialog("");
    keys(list);
    dialog.handleEvent();
    all_keys_used();
    return {dialog.drive, dialog.cancelled, dialog.box.button_count};
  }
};

}  // namespace

TEST_F(SourceDrive, FloppiesAndButtons) {
  struct Case {
    const char* name;
    const char* equipment;
    uint8_t single;
    std::vector<uint16_t> keys;
    char drive;
    int16_t cancelled;
    int buttons;
  } cases[] = {
      {"one floppy as A:", "0x0001", 0, {K_ENTER}, 'A', 0, 2},
      {"one floppy as B:", "0x0001", 1, {K_ENTER}, 'B', 0, 2},
      {"one floppy, cancel", "0x0001", 0, {K_ESC, K_ENTER}, 'A', 1, 2},
      {"two floppies, B", "0x0041", 0, {'b'}, 'B', 0, 3},
      {"two floppies, A", "0x0041", 0, {K_ENTER}, 'A', 0, 3},
      {"two floppies, cancel", "0x0041", 0, {K_ESC, K_ENTER}, 'A', 1, 3},
      {"three floppies: cancel cancels", "0x0081", 0, {K_ENTER}, 'A', 1, 1},
  };
  for (const Case& c : cases) {
    setenv("ZB_EQUIPMENT", c.equipment, 1);
    bios_set_single_floppy_byte(c.single);
    SourceDriveDialog dialog("");
    for (uint16_t k : c.keys) console_script_key(k);
    dialog.handleEvent();
    EXPECT_FALSE(console_script_pending()) << c.name;
    EXPECT_EQ(dialog.drive, c.drive) << c.name;
    EXPECT_EQ(dialog.cancelled, c.cancelled) << c.name;
    EXPECT_EQ(dialog.box.button_count, c.buttons) << c.name;
  }
  EXPECT_EQ(console_script_exhausted_count(), 0);
}

TEST_F(SourceDrive, TheButtonOfTheDriveChosenBeforeIsTheDefault) {
  setenv("ZB_EQUIPMENT", "0x0041", 1);
  SourceDriveDialog dialog("Source disk");
  dialog.drive = 'B';
  keys({K_ENTER});
  dialog.handleEvent();
  EXPECT_EQ(dialog.drive, 'B');
  EXPECT_EQ(dialog.cancelled, 0);
  all_keys_used();
}

TEST_F(DialogWorld, CancelBoxYesAndNo) {
  struct Case {
    std::vector<uint16_t> keys;
    int16_t confirmed;
  } cases[] = {{{K_ENTER}, 1}, {{'y'}, 1}, {{'n'}, 0}, {{K_ESC, K_ENTER}, 0}, {{K_TAB, K_ENTER}, 0}};
  ConfirmCancelBox box;
  for (const Case& c : cases) {
    for (uint16_t k : c.keys) console_script_key(k);
    EXPECT_EQ(box.run(), c.confirmed);  // the same box, run again
    EXPECT_EQ(box.confirmed, c.confirmed);
  }
  all_keys_used();
}

// A text missing from the catalogue is an empty line, not the end of the lines.
TEST_F(DialogWorld, NoticeWithAMissingTextKeepsItsRule) {
  NoticeBox notice(main_texts.text(999), "");
  NoticeBox present("present", "");
  EXPECT_EQ(notice.box.height, present.box.height);  // the rule above the button is still there
  keys({K_ENTER});
  notice.handleEvent();
  all_keys_used();
}
