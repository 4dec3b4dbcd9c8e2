// DXFXLAT's shell on its sample menu file: command line, settings read from
// the buttons, the batch driver over fake reader and writer entries, the
// translation log, the failure report, the critical-error handler and the
// exit path.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/console/console.h"
#include "host/dos/dos.h"
#include "menu/menu.h"
#include "menu/tests/menu_world.h"
#include "dxf/core/drawing_db.h"
#include "dxf/core/settings.h"
#include "dxf/core/vheap.h"
#include "dxf/xlat/xlat_shell.h"

using namespace xlat;

namespace fs = std::filesystem;

namespace {

// --- Fake converter entries ------------------------------------------------

std::vector<std::string> reader_calls, writer_calls, discarded;
// Set by a test to have a fake entry raise the interrupt while it runs. The entry still reports
// success, so it is up to run_batch to notice the request.
bool interrupt_in_writer, interrupt_in_reader;

// "BAD" in the name: the reader fails; "NOWRITE": the writer fails with a
// second line.
int16_t fake_reader(const char* path) {
  // The path is noted before the outcome is decided, so reader_calls also lists the files that
  // fail.
  reader_calls.push_back(path);
  if (interrupt_in_reader) xlat_request_interrupt();
  if (std::strstr(path, "BAD")) {
    // A converter entry reports failure in two parts: the global failure_status carries the
    // message ids and the return value 0 says that they count.
    failure_status = FailureStatus{MSG_READ_FAILED, 0};
    return 0;
  }
  return 1;
}

int16_t fake_writer(const char* path) {
  writer_calls.push_back(path);
  if (interrupt_in_writer) xlat_request_interrupt();
  if (std::strstr(path, "NOWRITE")) {
    // The extra id asks for a second line; the reader's failure above leaves it 0.
    failure_status = FailureStatus{MSG_NO_FREE_FILE, MSG_NO_FREE_FILE_EXTRA};
    return 0;
  }
  return 1;
}

void fake_discard(const char* path) { discarded.push_back(path); }

// Loads a copy of the sample menu file into a fresh world and takes the settings from its buttons,
// so tests can change the file and the fields freely. The order matters: the table sizes are
// configured before the file is loaded, and the settings are read from the loaded buttons.
struct Xlat : MenuWorld {
  void SetUp() override {
    MenuWorld::SetUp();
    menu_configure(MENU_CONFIG_DXFXLAT);
    fs::copy_file(fs::path(SAMPLE_DIR) / "dxfmain.dat", root + "/dxfmain.dat");
    menu_init_screen();
    ASSERT_TRUE(menu_load_file("dxfmain.dat"));
    init_settings();
    read_settings_from_menu(1);
    // Cleared after the first read, so that a test sees just the changes it makes itself.
    settings_changed = 0;
    xlat_current_menu = MENU_MAIN;
    xlat_interrupt_requested = 0;
    interrupt_in_writer = interrupt_in_reader = false;
    reader_calls.clear();
    writer_calls.clear();
    discarded.clear();
  }
  void TearDown() override {
    // The log, the critical-error hook and the mapping of drive A are global, so they are taken
    // back before the world they refer to goes away.
    close_log();
    dos_set_critical_hook(nullptr);
    dos_unmap_drive(0);
    MenuWorld::TearDown();
  }
  // File rows 59.. show the names, padded as the selector pads them; the
  // rows whose names start with '*' are selected.
  static void put_rows(const std::vector<std::string>& names) {
    // All twenty rows are rewritten. Those beyond the given names become "|" and are deselected,
    // so no row survives from an earlier call.
    for (int k = 0; k < 20; ++k) {
      std::string name = k < static_cast<int>(names.size()) ? names[k] : "|";
      bool selected = !name.empty() && name[0] == '*';
      if (selected) name.erase(0, 1);
      name.resize(14, ' ');
      // A row's text is string 79 + k and its button is 59 + k: the third row has string 81 and
      // button 61.
      menu_set_string(static_cast<int16_t>(79 + k), name.c_str());
      if (selected)
        select_button(static_cast<int16_t>(59 + k), 0);
      else
        deselect_button(static_cast<int16_t>(59 + k), 0);
    }
  }
  // Returns button ids, not row indices: the first row is 59.
  static std::vector<int> selected_rows() {
    std::vector<int> rows;
    for (int16_t id = 59; id <= 78; ++id)
      if (is_button_selected(id)) rows.push_back(id);
    return rows;
  }
};

std::string slice(const std::string& text, size_t n) { return text.substr(0, n); }

}  // namespace

// --- Command line -------------------------------------------------------------

TEST(XlatCommandLine, VectorAndMenuFileOptions) {
  // The vector is two upper-case hex digits, with any other character counted as 0: "7a" gives 7 *
  // 16 + 0 = 0x70. A refused vector is still returned, with vector_valid false. The menu file is
  // taken from index 2 of the arguments, wherever the -M stands.
  struct Case {
    std::vector<const char*> args;
    int vector;
    bool valid;
    const char* menu_file;
  } cases[] = {
      {{"dxfxlat"}, 0x7A, true, ""},
      {{"dxfxlat", "-I[7A]"}, 0x7A, true, ""},
      {{"dxfxlat", "-i[7B]"}, 0x7B, true, ""},
      {{"dxfxlat", "-I[7a]"}, 0x70, true, ""},   // lower-case digits count 0
      {{"dxfxlat", "-I[1F]"}, 0x1F, false, ""},
      {{"dxfxlat", "-I[7"}, 0x70, true, ""},     // missing digits count 0
      {{"dxfxlat", "-I"}, 0x00, false, ""},
      {{"dxfxlat", "-M", "other.dat"}, 0x7A, true, "other.dat"},
      {{"dxfxlat", "-M", "other.dat", "-I[7C]"}, 0x7C, true, "other.dat"},
      {{"dxfxlat", "-M"}, 0x7A, true, ""},
      {{"dxfxlat", "-I[7B]", "other.dat", "-m"}, 0x7B, true, "other.dat"},  // the second argument
  };
  for (const Case& c : cases) {
    XlatOptions o = xlat_parse_arguments(static_cast<int>(c.args.size()), c.args.data());
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    EXPECT_EQ(o.vector, c.vector) << line;
    EXPECT_EQ(o.vector_valid, c.valid) << line;
    EXPECT_STREQ(o.menu_file, c.menu_file) << line;
  }
}

TEST(XlatProgram, RefusedVectorPrintsAndEndsWithZero) {
  // Runs the built program, since the message and the exit status come from its main path. Input
  // is empty and stderr is dropped, so the text compared is exactly what goes to stdout.
  std::string command = std::string(DXFXLAT_BIN) + " -I[1F] </dev/null 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buffer[128] = {};
  size_t n = fread(buffer, 1, sizeof buffer - 1, p);
  int status = pclose(p);
  EXPECT_EQ(std::string(buffer, n), "INVALID DRAVIX INTERRUPT VECTOR\a\r\n");
  EXPECT_TRUE(WIFEXITED(status));
  // Status 0 even though the program refused to run: a caller cannot tell the refusal from the
  // exit code.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// --- Settings -------------------------------------------------------------

TEST_F(Xlat, SampleFileGivesTheDefaults) {
  const TranslatorSettings& s = translator_settings;
  EXPECT_EQ(s.dxf_entities_only, 0);
  EXPECT_EQ(s.log_enabled, 0);
  EXPECT_EQ(s.fit_to_sheet, 1);
  EXPECT_EQ(s.origin_at_zero, 1);
  EXPECT_EQ(s.use_set_pens, 0);
  EXPECT_EQ(s.shared_layer_files, 0);
  EXPECT_EQ(s.write_polylines, 1);
  EXPECT_DOUBLE_EQ(s.start_scale, 1.0);
  EXPECT_DOUBLE_EQ(s.scale_step, 2.0);
  EXPECT_DOUBLE_EQ(s.elevation, 0.0);
  EXPECT_EQ(s.files_per_set, 128);
  EXPECT_EQ(s.file_fill_percent, 100);
  EXPECT_EQ(s.dxf_precision, 6);
  EXPECT_EQ(s.input_unit, 4);
  EXPECT_EQ(s.output_unit, 4);
  EXPECT_EQ(s.sheet_code, 2);
  // empty directory fields take the current directory
  EXPECT_STREQ(s.work_dir, "C:\\");
  EXPECT_STREQ(get_button_text(BTN_WORK_DIR), "C:\\");
  EXPECT_STREQ(get_button_text(BTN_SOURCE_DIR), "C:\\");
  // Filling the empty directory fields with the current directory does not count as a change, so
  // starting and leaving the program does not rewrite the menu file.
  EXPECT_EQ(settings_changed, 0);
}

TEST_F(Xlat, SampleMenuFileProvidesEveryRole) {
  // the record that fills a table's last entry already warns
  EXPECT_LT(menu_button_count, MENU_CONFIG_DXFXLAT.max_buttons);
  EXPECT_LT(menu_menu_count, MENU_CONFIG_DXFXLAT.max_menus);
  EXPECT_LT(menu_string_count, MENU_CONFIG_DXFXLAT.max_strings);
  for (int16_t menu : {94, 97, 98, 99, 100, 101, 102}) EXPECT_GE(menu_find_menu(menu), 0) << menu;
  struct Room {
    int16_t first, last;
    int slot;
  } rooms[] = {{10, 20, 1}, {26, 38, 1}, {50, 51, 78}, {52, 52, 12}, {55, 56, 1}, {77, 77, 11},
               {78, 98, 78}, {99, 99, 1}, {200, 200, 1}, {201, 201, 27}, {25, 25, 1}};
  for (const Room& r : rooms)
    for (int16_t id = r.first; id <= r.last; ++id) {
      // "str_err" is the text returned for an id that has no string, so getting it means that the
      // sample file lacks the entry.
      EXPECT_STRNE(menu_string(id), "str_err") << id;
      // The room of a slot is checked, not the length of its present text, because writes at run
      // time are cut to the slot.
      EXPECT_GE(menu_string_slot(id), r.slot) << id;
    }
  std::vector<int16_t> buttons = {8, 109, 110, 111, 153, 10710, 10722, 10724, 8675, 8669, 21334,
                                  8665, 8667, 8704, 2000, 2004, 2100, 2104, 601, 613};
  for (int16_t id = 59; id <= 78; ++id) buttons.push_back(id);
  // These are two-button groups with neighbouring ids: 8685 stands for 8685 and 8686.
  for (int16_t pair : {8685, 10740, 8401, 8693, 21341, 4001, 4004}) {
    buttons.push_back(pair);
    buttons.push_back(static_cast<int16_t>(pair + 1));
  }
  // The id stored in the entry found is compared, because an index alone does not show that the
  // right button was found.
  for (int16_t id : buttons) EXPECT_EQ(menu_buttons[menu_find_button(id)].id, id) << id;
  for (int16_t dir : {BTN_WORK_DIR, BTN_DXF_DIR, BTN_NATIVE_DIR, BTN_SOURCE_DIR})
    EXPECT_GE(menu_string_slot(static_cast<int16_t>(menu_buttons[menu_find_button(dir)].label)), 69);
  // every help section belongs to a button
  std::ifstream help(fs::path(SAMPLE_DIR) / "DXFXLAT.HLP");
  std::string line;
  int sections = 0;
  while (std::getline(help, line))
    if (line.rfind("H ", 0) == 0) {
      int16_t id = static_cast<int16_t>(std::atoi(line.c_str() + 2));
      EXPECT_EQ(menu_buttons[menu_find_button(id)].id, id) << line;
      ++sections;
    }
  // Keeps the test from passing on a help file that is missing or has no sections.
  EXPECT_GT(sections, 10);
}

TEST_F(Xlat, NumberFieldsTakeGoodValuesAndShowTheHeldOneForBadOnes) {
  // A rejected text is replaced by the value held, while an accepted one stays as typed, even with
  // a leading blank. An accepted value can still count as unchanged when it differs by less than
  // the tolerance.
  struct Case {
    int16_t button;
    const char* typed;
    const char* shown;   // the field's text after the read
    bool changed;
  } cases[] = {
      {8675, "0", "1", false},          // start scale must be above 1e-08
      {8675, "abc", "1", false},
      {8675, "1.0000001", "1.0000001", false},  // a difference below 1e-06
      {8675, "2.5", "2.5", true},
      {8669, "1", "2", false},          // scale step above 1.00000001
      {8669, "1.5", "1.5", true},
      {21334, "-3.25", "-3.25", true},  // elevation: any number
      {21334, "nan", "0", false},
      {8665, "129", "128", false},      // files per set 1..128
      {8665, "0", "128", false},
      {8665, "64", "64", true},
      {8667, "74", "100", false},       // fill percent 75..100
      {8667, "75", "75", true},
      {8704, "17", "6", false},         // precision 0..16
      {8704, "0", "0", true},
      {8704, "", "6", false},
      {8665, "4294967396", "128", false},   // past int: never wrapped into range
      {8704, "-4294967290", "6", false},
      {8667, " 80", " 80", true},
  };
  for (const Case& c : cases) {
    // The file is loaded anew for each case so that the held values are the defaults again. The
    // two long numbers are chosen to wrap into range: 4294967396 is 2^32 + 100 and -4294967290 is
    // 6 - 2^32, so a parser that cut them to 32 bits would accept 100 and 6.
    ASSERT_TRUE(menu_load_file("dxfmain.dat"));
    init_settings();
    read_settings_from_menu(1);
    settings_changed = 0;
    set_button_text(c.button, c.typed);
    read_settings_from_menu(0);
    EXPECT_STREQ(get_button_text(c.button), c.shown) << c.button << " " << c.typed;
    EXPECT_EQ(settings_changed != 0, c.changed) << c.button << " " << c.typed;
  }
}

TEST_F(Xlat, RadioGroupsAndTogglesGiveTheirCodes) {
  // Moves the selection one button on. The input unit starts as inch, code 4, so one step gives
  // foot, code 5.
  step_radio_group(2000, 2004);  // foot
  read_settings_from_menu(0);
  EXPECT_EQ(translator_settings.input_unit, 5);
  EXPECT_EQ(settings_changed, 1);
  settings_changed = 0;
  step_radio_group(2000, 2004);
  step_radio_group(2100, 2104);
  step_radio_group(2100, 2104);
  step_radio_group(2100, 2104);
  read_settings_from_menu(0);
  // Foot is the last button of the group, so one more step wraps round to mm. The output group
  // goes from inch through foot and mm to cm in its three steps.
  EXPECT_EQ(translator_settings.input_unit, 0);   // mm
  EXPECT_EQ(translator_settings.output_unit, 1);  // cm
  for (int id = 2100; id <= 2104; ++id) deselect_button(static_cast<int16_t>(id), 0);
  step_radio_group(2100, 2104);   // nothing selected: nothing happens
  read_settings_from_menu(0);
  EXPECT_EQ(translator_settings.output_unit, 4);  // none selected: inch
  // the sheet group: the last button steps round to the first
  for (int k = 0; k < 11; ++k) step_radio_group(601, 613);
  read_settings_from_menu(0);
  // Code 2 sits on button 603. Eleven steps on pass 613 and land on 601, which is code 0.
  EXPECT_EQ(translator_settings.sheet_code, 0);
  deselect_button(601, 0);
  settings_changed = 0;
  read_settings_from_menu(0);
  // With no sheet button selected the code is 13, one past the codes 0 to 12 of the thirteen
  // buttons.
  EXPECT_EQ(translator_settings.sheet_code, 13);
  EXPECT_EQ(settings_changed, 1);
  settings_changed = 0;
  // Each command flips one setting, so the values expected below are the opposites of the sample
  // file's defaults.
  dispatch_command(CMD_STEP_LOG);
  dispatch_command(CMD_STEP_ENTITIES_ONLY);
  dispatch_command(CMD_STEP_SHARED_FILES);
  dispatch_command(CMD_STEP_POLYLINES);
  dispatch_command(CMD_STEP_SET_PENS);
  dispatch_command(CMD_STEP_FIT);
  dispatch_command(CMD_STEP_ORIGIN);
  read_settings_from_menu(0);
  const TranslatorSettings& s = translator_settings;
  EXPECT_EQ(s.log_enabled, 1);
  EXPECT_EQ(s.dxf_entities_only, 1);
  EXPECT_EQ(s.shared_layer_files, 1);
  EXPECT_EQ(s.write_polylines, 0);
  EXPECT_EQ(s.use_set_pens, 1);
  EXPECT_EQ(s.fit_to_sheet, 0);
  EXPECT_EQ(s.origin_at_zero, 0);
  // A flag, not a count: seven changed settings still give 1.
  EXPECT_EQ(settings_changed, 1);
}

TEST_F(Xlat, DirectoryFieldsMustNameAnExistingDirectory) {
  fs::create_directories(root + "/DXF/OUT");
  fs::create_directories(root + "/floppy/DATA");
  std::ofstream(root + "/FILE.TXT") << "x";
  dos_map_drive(0, root + "/floppy");

  set_button_text(BTN_DXF_DIR, "C:\\MISSING\\");
  read_settings_from_menu(0);
  // The refused text is replaced by the directory held before, and the setting stays as it was.
  EXPECT_STREQ(get_button_text(BTN_DXF_DIR), "C:\\");
  set_button_text(BTN_DXF_DIR, "C:\\FILE.TXT");  // a file is no directory
  read_settings_from_menu(0);
  EXPECT_STREQ(get_button_text(BTN_DXF_DIR), "C:\\");
  EXPECT_EQ(settings_changed, 0);

  set_button_text(BTN_DXF_DIR, "C:\\DXF\\OUT\\");
  read_settings_from_menu(0);
  EXPECT_STREQ(translator_settings.dxf_dir, "C:\\DXF\\OUT\\");
  EXPECT_EQ(settings_changed, 1);

  // a floppy directory is taken but does not alone cause a save
  settings_changed = 0;
  set_button_text(BTN_NATIVE_DIR, "A:\\DATA\\");
  read_settings_from_menu(0);
  EXPECT_STREQ(translator_settings.native_dir, "A:\\DATA\\");
  EXPECT_EQ(settings_changed, 0);
  // Works on the button texts: fields on a floppy become "C:\" and the others, like the DXF
  // directory, are left alone.
  replace_floppy_directories();
  EXPECT_STREQ(get_button_text(BTN_NATIVE_DIR), "C:\\");
  EXPECT_STREQ(get_button_text(BTN_DXF_DIR), "C:\\DXF\\OUT\\");

  // 70 characters fill the field; the 69 in front name the directory above
  std::string above = "C:";
  // Seven parts of nine characters after "C:" make 65, and "\YYY" brings the path to 69.
  for (char c = 'L'; c < 'L' + 7; ++c) above += "\\" + std::string(8, c);
  above += "\\YYY";
  ASSERT_EQ(above.size(), 69u);
  std::string host_above = root + "/" + above.substr(3);
  std::replace(host_above.begin(), host_above.end(), '\\', '/');
  fs::create_directories(host_above);
  ASSERT_TRUE(directory_exists(above.c_str()));
  // This 70-character name does not exist. If it were cut to 69, the directory above would be
  // found in its place and the answer would be wrong.
  EXPECT_FALSE(directory_exists((above + "X").c_str()));
  fs::create_directories(host_above + "/X");
  // The directory does exist on the host, but its name is too long to handle, so the answer is
  // still no.
  EXPECT_FALSE(directory_exists((above + "\\X").c_str()));   // 71: never cut
  // A closing backslash as the seventieth character is fine; it is stripped and the 69 in front
  // are looked up.
  EXPECT_TRUE(directory_exists((above + "\\").c_str()));
  set_button_text(BTN_DXF_DIR, (above + "X").c_str());
  read_settings_from_menu(0);
  // The field refuses the name and goes back to the directory accepted earlier.
  EXPECT_STREQ(translator_settings.dxf_dir, "C:\\DXF\\OUT\\");
  EXPECT_STREQ(get_button_text(BTN_DXF_DIR), "C:\\DXF\\OUT\\");
}

TEST_F(Xlat, WritesIntoMenuStringsStayInTheirSlots) {
  // A menu file with deliberately narrow strings: 222 and 210 have room for four characters each,
  // and string 9 stands last as a guard that an overrun would damage. Row 59 is selected in the
  // file itself.
  write_text("small.dat",
             "B 21334 608 702 807 1 1 9 1 15 0 15 8 222 0 6 0\n"
             "B 10710 608 702 807 1 2 9 2 15 0 15 8 210 0 6 0\n"
             "B 109 607 700 800 1 3 9 3 15 0 15 8 201 0 2 0\n"
             "B 59 617 700 816 1 4 9 4 15 1 15 8 79 1 7 0\n"
             "S 222 x^!!\n"
             "S 210 ^!!!\n"
             "S 79 VERYLONG.DXF^\n"
             "S 200 Converting the drawing file\n"
             "S 201 ^!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n"
             "S 9 guard\n");
  ASSERT_TRUE(menu_load_file("small.dat"));
  translator_settings.elevation = -1234567.0;  // "%g": -1.23457e+06
  std::strcpy(translator_settings.work_dir, "C:\\LONGDIR\\");
  read_settings_from_menu(0);
  // The formatted number is cut to the slot's four characters; the setting itself keeps its full
  // value.
  EXPECT_STREQ(menu_string(222), "-1.2");
  EXPECT_STREQ(menu_string(210), "C:\\L");
  EXPECT_STREQ(menu_string(9), "guard");
  // the progress line is cut to 27 characters
  run_batch(fake_reader, fake_writer, nullptr);
  ASSERT_EQ(reader_calls.size(), 1u);
  // The first 27 characters are exactly "Converting the drawing file", so the name is cut off
  // entirely.
  EXPECT_EQ(std::string(menu_string(201)), slice("Converting the drawing file VERYLONG.DXF", 27));
}

TEST_F(Xlat, NamesAndPathsAreChecked) {
  // A base name is one to eight characters: letters, digits and the punctuation that DOS allows. A
  // blank, a point, a path character, a wildcard or a byte above 127 makes it invalid.
  for (const char* good : {"A", "LOG1", "x_$%'-@{", "}~`!#()&", "12345678"})
    EXPECT_EQ(is_valid_base_name(good), 1) << good;
  for (const char* bad : {"", "NINECHARS", "A B", "A.LOG", "A\\B", "A:", "a*b", "\xe9"})
    EXPECT_EQ(is_valid_base_name(bad), 0) << bad;
  // The test looks at the first two characters: A or B in either case, then a colon. A colon
  // further on, as in "C:\A:", does not count.
  EXPECT_EQ(is_floppy_path("a:\\x"), 1);
  EXPECT_EQ(is_floppy_path("B:"), 1);
  EXPECT_EQ(is_floppy_path("C:\\A:"), 0);
  EXPECT_EQ(is_floppy_path("A"), 0);
  EXPECT_EQ(directory_exists("C:\\"), 1);
  // A bare drive counts as its root directory; Q: is refused because nothing is mapped there.
  EXPECT_EQ(directory_exists("C:"), 1);
  EXPECT_EQ(directory_exists("Q:\\"), 0);
  EXPECT_EQ(directory_exists(""), 0);
}

// --- Batch driver and log ---------------------------------------------------

TEST_F(Xlat, BatchRunsReaderThenWriterOnEverySelectedRow) {
  fs::create_directories(root + "/IN");
  // Given without a closing backslash on purpose: the paths expected below show that the batch
  // puts one in.
  std::strcpy(translator_settings.source_dir, "C:\\IN");
  put_rows({"|..", "*A.DXF", "B.DXF", "*BAD.DXF", "*NOWRITE.DXF", "*C.DXF"});
  run_batch(fake_reader, fake_writer, fake_discard);
  std::vector<std::string> read = {"C:\\IN\\A.DXF", "C:\\IN\\BAD.DXF", "C:\\IN\\NOWRITE.DXF",
                                   "C:\\IN\\C.DXF"};
  // BAD.DXF is missing because a failed read skips the writer for that file; the batch then goes
  // on with the next row.
  std::vector<std::string> written = {"C:\\IN\\A.DXF", "C:\\IN\\NOWRITE.DXF", "C:\\IN\\C.DXF"};
  EXPECT_EQ(reader_calls, read);
  EXPECT_EQ(writer_calls, written);
  EXPECT_TRUE(selected_rows().empty());   // every row done is deselected
  // A failed conversion does not call the discard entry; the interrupt test below shows when it is
  // called.
  EXPECT_TRUE(discarded.empty());
  EXPECT_STREQ(translator_settings.current_file_name, "C.DXF");
  // without a log each failure came as a notice, and the status is back
  EXPECT_EQ(failure_status.message_id, MSG_CONVERSION_FAILED);
  EXPECT_EQ(failure_status.extra_message_id, 0);
}

TEST_F(Xlat, ProgressPanelIsGoneFromTheListAfterEachFile) {
  std::vector<std::string> names;
  // Only row 7 is selected; its button is 59 + 7 = 66, the one deselected further down.
  for (int k = 0; k < 20; ++k) names.push_back((k == 7 ? "*F" : "F") + std::to_string(k) + ".DXF");
  put_rows(names);
  redraw_current_menu();
  std::string before = console_dump_text();
  run_batch(fake_reader, fake_writer, nullptr);
  std::string after = console_dump_text();
  EXPECT_EQ(after.find("Converting"), std::string::npos);
  // the screen is as it was, but for the row that lost its selection
  deselect_button(66, 0);
  redraw_current_menu();
  // The full redraw has to match what the batch left on the screen, so no part of the progress
  // panel may remain.
  EXPECT_EQ(console_dump_text(), after);
  // Shows that the text dump does reflect the selection, without which the comparison above would
  // prove less.
  EXPECT_NE(before, after);
}

TEST_F(Xlat, EscOrF9StopsTheBatchBeforeTheNextRow) {
  for (uint16_t stop : {uint16_t{KEY_ESC}, uint16_t{key_f(9)}}) {
    reader_calls.clear();
    put_rows({"*A.DXF", "*B.DXF", "*C.DXF"});
    // Keys left from the first round would stop the second for the wrong reason.
    console_script_clear();
    bios_flush_keys();
    // The key is waiting before the batch begins, yet the first file is converted: the keyboard is
    // looked at between rows, not before the first one.
    test_key(stop);
    run_batch(fake_reader, fake_writer, nullptr);
    EXPECT_EQ(reader_calls.size(), 1u) << stop;
    // The rows that were not reached stay selected, so the user can start the batch again for the
    // rest.
    EXPECT_EQ(selected_rows(), (std::vector<int>{60, 61})) << stop;
    EXPECT_EQ(menu_key_pending, 0);
  }
}

TEST_F(Xlat, TooLongAPathFailsThatFileInsteadOfCuttingIt) {
  std::string dir = "C:\\" + std::string(8, 'D') + "\\" + std::string(8, 'E') + "\\" +
                    std::string(8, 'F') + "\\" + std::string(8, 'G') + "\\" + std::string(8, 'H') +
                    "\\" + std::string(8, 'I') + "\\" + std::string(8, 'J') + "\\";  // 66 characters
  ASSERT_EQ(dir.size(), 66u);
  std::strcpy(translator_settings.source_dir, dir.c_str());
  put_rows({"*SHORT.DXF", "*ABCDEFGH.DXF"});  // 76 and 78 characters
  run_batch(fake_reader, fake_writer, nullptr);
  ASSERT_EQ(reader_calls.size(), 2u);
  // With a directory of 69 characters, "ABCDEFG.DXF" makes a path of 80, which still goes through,
  // and the longer name makes 81, which fails.
  dir += "KL\\";   // 69: the second name would make 81
  std::strcpy(translator_settings.source_dir, dir.c_str());
  reader_calls.clear();
  put_rows({"*ABCDEFG.DXF", "*ABCDEFGH.DXF"});
  translator_settings.log_enabled = 1;
  open_log("C:\\LONG.LOG");
  run_batch(fake_reader, fake_writer, nullptr);
  close_log();
  ASSERT_EQ(reader_calls.size(), 1u);
  EXPECT_EQ(reader_calls[0], dir + "ABCDEFG.DXF");
  // The failure is logged under the file's name and the reader is never called for it, so a
  // shortened path cannot open some other file.
  std::string log = read_bytes("LONG.LOG");
  EXPECT_NE(log.find(std::string("\t\t") + menu_string(MSG_PATH_TOO_LONG) + "\tABCDEFGH.DXF"),
            std::string::npos);
}

TEST_F(Xlat, LogHoldsHeaderEntriesAndFooter) {
  // The log prints local time; a fixed zone and a fixed clock make its two time lines the same on
  // any machine.
  setenv("TZ", "UTC", 1);
  tzset();
  dos_fix_clock(1000000000);  // Sun Sep  9 01:46:40 2001
  translator_settings.log_enabled = 1;
  put_rows({"*A.DXF", "*BAD.DXF", "*NOWRITE.DXF", "*D.DXF"});
  open_log("C:\\RUN.LOG");
  ASSERT_TRUE(log_is_open());
  run_batch(fake_reader, fake_writer, nullptr);
  close_log();
  dos_fix_clock(0);
  std::string rule(43, '-');
  // The layout of a log: the file name behind one tab and the result behind two. A failure gives
  // its message, a tab and "NAME was not converted."; a second message line follows only when
  // there is one.
  std::string expected = rule + "\n"
                         "Zembrik USA DXF Translator Log\n"
                         "  Sun Sep  9 01:46:40 2001\n\n\n"
                         "\tA.DXF\n"
                         "\t\tConverted.\n\n"
                         "\tBAD.DXF\n"
                         "\t\tThe file cannot be opened or read.\tBAD.DXF was not converted.\n\n"
                         "\tNOWRITE.DXF\n"
                         "\t\tNo free detail file is left in the drawing sets.\tNOWRITE.DXF was not converted.\n"
                         "\t\tRaise the files per set, or split the drawing.\n\n"  // the second line too
                         "\tD.DXF\n"
                         "\t\tConverted.\n\n"
                         "\n\n\tSun Sep  9 01:46:40 2001\n"
                         "Zembrik USA DXF Translator Log\n" + rule + "\n";
  // The log is compared byte for byte with CR LF line ends, which crlf puts into the expected
  // text.
  EXPECT_EQ(read_bytes("RUN.LOG"), crlf(expected));
  // logged failures leave no stale status behind
  EXPECT_EQ(failure_status.message_id, MSG_CONVERSION_FAILED);
  EXPECT_EQ(failure_status.extra_message_id, 0);
}

TEST_F(Xlat, EmptyBatchWritesOnlyHeaderAndFooter) {
  translator_settings.log_enabled = 1;
  // No star, so the row is shown but not selected and the batch has nothing to do.
  put_rows({"A.DXF"});
  open_log("C:\\EMPTY.LOG");
  run_batch(fake_reader, fake_writer, nullptr);
  close_log();
  std::string log = read_bytes("EMPTY.LOG");
  EXPECT_EQ(log.find("\tA.DXF"), std::string::npos);
  // The rule is 43 dashes, and with CR and LF it fills the first and the last 45 bytes of the
  // file.
  EXPECT_EQ(log.substr(0, 45), std::string(43, '-') + "\r\n");
  EXPECT_EQ(log.substr(log.size() - 45), std::string(43, '-') + "\r\n");
  EXPECT_TRUE(reader_calls.empty());
}

TEST_F(Xlat, LogThatCannotBeMadeLeavesTheBatchWithoutLog) {
  translator_settings.log_enabled = 1;
  open_log("C:\\NO\\SUCH\\DIR.LOG");
  EXPECT_FALSE(log_is_open());
  put_rows({"*A.DXF"});
  run_batch(fake_reader, fake_writer, nullptr);
  // A log that cannot be opened does not stop the conversion.
  EXPECT_EQ(writer_calls.size(), 1u);
  close_log();
}

TEST_F(Xlat, FailureWithoutLogShowsTheNoticeAndResetsTheStatus) {
  translator_settings.log_enabled = 1;  // on, but no log open yet: still the notice
  failure_status = FailureStatus{MSG_START_FAILED, MSG_START_EXTRA};
  report_failure(0);
  // Strings 50 and 51 are the two lines of the notice box.
  EXPECT_STREQ(menu_string(50), menu_string(MSG_START_FAILED));
  EXPECT_STREQ(menu_string(51), menu_string(MSG_START_EXTRA));
  EXPECT_EQ(failure_status.message_id, MSG_CONVERSION_FAILED);
  EXPECT_EQ(failure_status.extra_message_id, 0);
  failure_status = FailureStatus{MSG_BAD_INPUT, 0};
  report_failure(1);
  // The first notice left text in string 51, so a failure without a second message has to clear
  // it.
  EXPECT_STREQ(menu_string(51), "");   // no stale second line
}

// The interrupt arrives while A.DXF is being written. The writer reports success, but its output
// cannot be trusted to be wanted, so the file is handed to the discard entry and not logged as
// converted.
TEST_F(Xlat, InterruptStopsAfterTheFileAndDiscardsItsOutput) {
  put_rows({"*A.DXF", "*B.DXF"});
  translator_settings.log_enabled = 1;
  open_log("C:\\INT.LOG");
  interrupt_in_writer = true;
  run_batch(fake_reader, fake_writer, fake_discard);
  close_log();
  EXPECT_EQ(writer_calls.size(), 1u);
  // The discard entry gets the path of the source file, not of the output; it has to work out the
  // output names itself.
  EXPECT_EQ(discarded, (std::vector<std::string>{"C:\\A.DXF"}));
  EXPECT_EQ(read_bytes("INT.LOG").find("Converted."), std::string::npos);
  // The interrupted row is deselected like a finished one, and the row after it is left selected.
  EXPECT_EQ(selected_rows(), (std::vector<int>{60}));
  // The batch leaves the request set, so the code that called it can still see that it was
  // interrupted.
  EXPECT_EQ(xlat_interrupt_requested, 1);
}

TEST_F(Xlat, InterruptWhileReadingWritesNothingOfThatFile) {
  put_rows({"*A.DXF", "*B.DXF"});
  // The reader returns 1 with the interrupt raised, so the request has to be looked at between
  // reading and writing, not just between files.
  interrupt_in_reader = true;
  run_batch(fake_reader, fake_writer, fake_discard);
  EXPECT_EQ(reader_calls.size(), 1u);
  EXPECT_TRUE(writer_calls.empty());
  EXPECT_EQ(selected_rows(), (std::vector<int>{60}));
}

TEST_F(Xlat, LogNameThatWouldBeCutGivesNoLog) {
  translator_settings.log_enabled = 1;
  // 69 characters, the longest a directory field holds, typed without "\"
  std::string dir = "C:\\" + std::string(66, 'D');
  ASSERT_EQ(dir.size(), 69u);
  // Starts non-empty so that the test can see the path being cleared.
  char path[96] = "x";
  test_keys("RUN12345\r");   // 69 + 1 + 12 characters: one past a path's room
  test_keys("O");
  // The answer is 1, which means go on, but with an empty path: the command runs without a log
  // instead of writing one under a shortened name.
  EXPECT_EQ(ask_log_name(path, dir.c_str()), 1);
  EXPECT_STREQ(path, "");
  open_log(path);
  EXPECT_FALSE(log_is_open());
  test_keys("RUN1234\r");    // 81 characters: taken whole
  test_keys("O");
  EXPECT_EQ(ask_log_name(path, dir.c_str()), 1);
  // The missing backslash is added: 69 + 1 + 11 characters make 81.
  EXPECT_EQ(std::string(path), dir + "\\RUN1234.LOG");
}

TEST_F(Xlat, LogNameIsAskedUntilValidOrCancelled) {
  translator_settings.log_enabled = 1;
  char path[96] = "";
  // nine characters, a point: asked again; then a good name and OK
  test_keys("NINECHARS\r");
  // Each prompt takes two answers: the name ended by Enter, then the letter of a button, O to
  // accept or C to cancel.
  test_keys("O");
  test_keys("A.B\r");
  test_keys("O");
  test_keys("RUN1\r");
  test_keys("O");
  EXPECT_EQ(ask_log_name(path, "C:\\LOGS\\"), 1);
  EXPECT_STREQ(path, "C:\\LOGS\\RUN1.LOG");
  EXPECT_EQ(menu_last_shown, -2);   // the drawing state is back
  test_keys("X\r");
  test_keys("C");
  // 0 is returned just for a cancel and tells the caller to give up the command. The calls that
  // return 1 let it go on, with or without a log.
  EXPECT_EQ(ask_log_name(path, "C:\\"), 0);
  // without logging nothing is asked
  translator_settings.log_enabled = 0;
  EXPECT_EQ(ask_log_name(path, "C:\\"), 1);
}

TEST_F(Xlat, CancelledLogNameSkipsTheWholeCommand) {
  fs::create_directories(root + "/DXF");
  std::ofstream(root + "/DXF/A.DXF") << "0\nEOF\n";
  // The test sets buttons, not the settings themselves: the command has to read them before it
  // decides whether to ask for a log name.
  step_radio_group(10740, 10741);  // log on
  set_button_text(BTN_SOURCE_DIR, "C:\\DXF\\");
  put_rows({"*A.DXF"});
  test_keys("\r");
  test_keys("C");
  dispatch_command(CMD_DXF_TO_DTD);
  // The row is still selected and no output exists, so the cancel came before the batch touched
  // anything.
  EXPECT_EQ(selected_rows(), (std::vector<int>{59}));
  EXPECT_FALSE(exists("A000.DTD"));
}

TEST_F(Xlat, CriticalErrorRetriesOnlyAsAskedAndAFewTimes) {
  fs::create_directories(root + "/floppy");
  dos_map_drive(0, root + "/floppy");
  // Creating a file on this drive now raises a critical error, which the installed handler turns
  // into the Retry or Cancel box.
  dos_set_drive_read_only(0, true);
  dos_set_critical_hook(xlat_critical_error_handler);
  // Cancel gives the write up at once
  test_keys("C");
  EXPECT_LT(dos_create("A:\\X.DAT"), 0);
  // DOS numbers the write-protect error 0, so the first of the disk messages is shown, with the
  // drive on the second line.
  EXPECT_STREQ(menu_string(50), menu_string(MSG_DISK_ERROR_BASE + 0));
  EXPECT_STREQ(menu_string(51), "A:");
  // Retry again and again: given up after three retries
  dispatch_command(0);  // a new command
  // Eight answers are queued and three of them may be used, which leaves the five counted below.
  test_keys("RRRRRRRR");
  EXPECT_LT(dos_create("A:\\X.DAT"), 0);
  int left = 0;
  uint16_t key;
  // Scripted keys reach the keyboard buffer while the console is pumped, so both places are
  // checked until they are empty. The limit of 100 rounds keeps the loop from hanging.
  for (int waited = 0; waited < 100 && (console_script_pending() || bios_peek_key(&key)); ++waited) {
    if (bios_peek_key(&key)) {
      bios_read_key();
      ++left;
    } else {
      console_pump(1);
    }
  }
  // three retries; then no box is shown, since no Retry could be taken
  EXPECT_EQ(left, 5);
  test_keys("R");
  // No new command came in between, so the retries are still used up and the error is passed on
  // without a box.
  EXPECT_LT(dos_create("A:\\X.DAT"), 0);
  EXPECT_TRUE(console_script_pending() || bios_peek_key(&key));  // the key was not asked for
}

TEST_F(Xlat, ConversionWithoutItsEntriesSaysSo) {
  put_rows({"*A.DRW"});
  dispatch_command(CMD_SETS_TO_DXF);
#if XLAT_TEST_HAVE_NATIVE
  // With the native entries built in the command really runs; the row is done with even though no
  // such drawing was made.
  EXPECT_TRUE(selected_rows().empty());
#else
  EXPECT_STREQ(menu_string(50), menu_string(MSG_NOT_AVAILABLE));
#endif
}

#if XLAT_TEST_HAVE_NATIVE
// The command table: which reader and writer run, where the log goes, the
// DXF form and the set pens put back after a detail-file batch.
TEST_F(Xlat, CommandsRunTheirEntriesAndLogWhereTheyWrite) {
  for (const char* dir : {"IN", "N", "D"}) fs::create_directories(root + "/" + dir);
  // The smallest useful input: one LINE on layer WALLS in an ENTITIES section, with no header.
  std::ofstream(root + "/IN/PLAN.DXF")
      << "  0\nSECTION\n  2\nENTITIES\n"
         "  0\nLINE\n  8\nWALLS\n 10\n1.0\n 20\n2.0\n 11\n9.0\n 21\n2.0\n"
         "  0\nENDSEC\n  0\nEOF\n";
  vh_shutdown();   // an earlier test's reader may have started the heap
  ASSERT_TRUE(db_start());
  set_button_text(BTN_SOURCE_DIR, "C:\\IN\\");
  set_button_text(BTN_NATIVE_DIR, "C:\\N\\");
  set_button_text(BTN_DXF_DIR, "C:\\D\\");
  step_radio_group(10740, 10741);  // log on
  // Entities only and set pens are switched on for the second command; the log button serves both.
  step_radio_group(8685, 8686);    // entities only
  step_radio_group(21341, 21342);  // set pens
  put_rows({"*PLAN.DXF"});
  test_keys("ONE\r");
  test_keys("O");
  dispatch_command(CMD_DXF_TO_DTD);
  // The native output name is the base name with a three-digit number. The log goes to the same
  // directory as the output.
  EXPECT_TRUE(exists("N/PLAN000.DTD"));
  EXPECT_NE(read_bytes("N/ONE.LOG").find("\tPLAN.DXF\r\n\t\tConverted."), std::string::npos);

  // The second command reads what the first one wrote, so this is a round trip from DXF to a
  // detail file and back.
  set_button_text(BTN_SOURCE_DIR, "C:\\N\\");
  put_rows({"*PLAN000.DTD"});
  test_keys("TWO\r");
  test_keys("O");
  dispatch_command(CMD_DETAILS_TO_DXF);
  std::string dxf = read_bytes("D/PLAN000.DXF");
  EXPECT_NE(dxf.find("ENTITIES"), std::string::npos);
  // The missing HEADER shows that the entities-only button reached the DXF writer.
  EXPECT_EQ(dxf.find("HEADER"), std::string::npos);   // the entities-only form
  EXPECT_NE(read_bytes("D/TWO.LOG").find("\tPLAN000.DTD\r\n\t\tConverted."), std::string::npos);
  // The setting has to be as the user left it after the batch, whatever value the conversion used
  // meanwhile.
  EXPECT_EQ(translator_settings.use_set_pens, 1);
  vh_shutdown();
}
#endif

// --- Start and exit -------------------------------------------------------------

TEST_F(Xlat, DatabaseThatCannotStartEndsWithOne) {
  fs::create_directories(root + "/floppy");
  dos_map_drive(0, root + "/floppy");
  dos_set_drive_read_only(0, true);
  set_button_text(BTN_WORK_DIR, "A:\\");   // the swap file cannot be made there
  // The program loads dxfmain.dat itself, so the bad work directory has to be in the file and not
  // just in the button held in memory.
  ASSERT_TRUE(menu_write_file("dxfmain.dat", 0));
  std::string before = read_bytes("dxfmain.dat");
  // Queued before the exit test, because the program runs in a child process that starts with a
  // copy of this state.
  test_keys("C");   // the disk error: Cancel
  const char* argv[] = {"dxfxlat", nullptr};
  EXPECT_EXIT(dxfxlat_main(1, const_cast<char**>(argv)), ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(fs::is_empty(root + "/floppy"));
  // A failed start must not save settings, so the menu file is unchanged.
  EXPECT_EQ(read_bytes("dxfmain.dat"), before);
}


TEST_F(Xlat, ExitSavesOnlyChangedSettingsWithFloppiesAsC) {
  std::string before = read_bytes("dxfmain.dat");
  // The exit runs in a child process: its changes in memory are lost, and what can be checked here
  // is the exit status and the files.
  EXPECT_EXIT(exit_translator(0), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_bytes("dxfmain.dat"), before);
  EXPECT_FALSE(exists("dxfmain.BAC"));

  fs::create_directories(root + "/floppy/DATA");
  dos_map_drive(0, root + "/floppy");
  // Only the buttons are changed; exit_translator has to read them itself to find out that
  // something needs saving.
  set_button_text(8665, "64");
  set_button_text(BTN_DXF_DIR, "A:\\DATA\\");
  EXPECT_EXIT(exit_translator(1), ::testing::ExitedWithCode(1), "");
  // The previous menu file is kept under the extension BAC, byte for byte.
  EXPECT_EQ(read_bytes("dxfmain.BAC"), before);
  // Loaded from disk, since the buttons in this process still hold the typed values and would
  // prove nothing.
  ASSERT_TRUE(menu_load_file("dxfmain.dat"));
  EXPECT_STREQ(get_button_text(8665), "64");
  // The floppy directory is replaced before the save, so the next start does not depend on a disk
  // being in the drive.
  EXPECT_STREQ(get_button_text(BTN_DXF_DIR), "C:\\");
}
