// The launcher over every program code, the switches of every command, the
// hand-over file as outside input, the file commands' failures and the start
// loop that runs temp.bat.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/console/console.h"
#include "host/dos/dos.h"
#include "shell/zb_loop.h"
#include "menu/menu.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "shell/tests/shell_world.h"

using namespace shell;

namespace fs = std::filesystem;

namespace {

// Drives the launcher, the file commands and the start loop against a menu directory on the host
// and compares the files, exit codes and screen text they leave. A launch that hands over ends the
// process, so it runs in a forked child: its files stay on disk for the parent to check, but its
// changes in memory are lost. Commands that return run in the test process itself, where the
// button flags, menu strings, environment and current directory carry over from one step to the
// next. The loop tests use a shell script in place of the menu program.
struct Launcher : ShellWorld {
  void SetUp() override {
    // The fast style forks without starting the test binary again, so the child has the selections
    // and strings set up just before the launch.
    GTEST_FLAG_SET(death_test_style, "fast");
    ShellWorld::SetUp();
    for (const char* p : {"2D/2DMAKO.EXE", "3D/3DKUBO.EXE", "3D/HIDE.EXE", "PAINT/PAINT.EXE", "PAINT/MOVIE.EXE",
                          "PAINT/DISP.EXE", "UTILS/INSTALL.EXE", "UTILS/DXFXLAT.EXE", "UTILS/DEZIDUVO.EXE",
                          "UTILS/TOOL.EXE"})
      std::ofstream(zb + "/" + p) << "x";
    // The version decides the first line of temp.bat: 5.0 gives "@ECHO OFF", which the expected
    // texts below rely on.
    dos_set_version({5, 0});
  }
  // The button must be in the loaded menu file, because the result of the lookup is used as an
  // index as it stands.
  static void set(int id, bool on) {
    uint8_t& f = menu_buttons[menu_find_button(static_cast<int16_t>(id))].flags;
    f = on ? (f | BTN_SELECTED) : (f & ~BTN_SELECTED);
  }
  // Adds records to the sample menu file and loads it again.
  void load_with(const std::string& extra) {
    // The old text has to be read before the stream below is opened, since opening it empties the
    // file.
    std::string text = test_read_file(zb + "/zb_menu.dat") + test_crlf(extra);
    std::ofstream(zb + "/zb_menu.dat", std::ios::binary) << text;
    ASSERT_TRUE(menu_load_file("zb_menu.dat"));
  }
  // The text is written in binary as it stands, so callers supply the CR LF ends themselves or
  // pass it through test_crlf.
  void write_jump(const std::string& dir, const std::string& text) {
    std::ofstream(zb + "/" + dir + "/JUMPPRG.DAT", std::ios::binary) << text;
  }
};

// A command's strings follow its number: the program name is string n, its directory n + 1 and its
// arguments n + 2. Strings 1200 to 1202 thus become "C:\ZB\UTILS\TOOL.EXE -Z". The exit code alone
// does not tell the programs apart, as four of the commands end with 8, so the body of temp.bat is
// compared as well.
TEST_F(Launcher, TempBatAndExitCodeOfEveryProgram) {
  load_with("S 1200 TOOL.EXE\nS 1201 \\UTILS\nS 1202 -Z\n");
  struct Case {
    int16_t command;
    int code;
    const char* body;   // after "@ECHO OFF", "CLS"
    bool saves;
  } cases[] = {
      {1010, 8, "INST  -I[7A]\n", false},
      {1020, 4, "2DMAKO  -I[7A]\n", false},
      {1030, 2, "3DKUBO  -I[7A]\n", false},
      {1040, 6, "PAINT  -I[7A]\n", false},
      {1090, 14, "DXF  -I[7A]\n", false},
      {1120, 12, "DISP  C:\\ZB\\WORK\\A.DPI \n", false},
      {1130, 10, "MOVIE  -C A.DPI \n", false},
      {1160, 10, "MOVIE  A.DPI \n", false},
      {1140, 8, "cd C:\\ZB\\3D\nHIDE.EXE  -O1 -V0 -D A.DPI \npause\ncd ..\nZB\n", true},
      {1170, 8, "UTILS\\DEZIDUVO  -q3 A.DPI \n", true},
      {1200, 8, "C:\\ZB\\UTILS\\TOOL.EXE -Z\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Both files outlive the child that wrote them; one left from the row before could pass for
    // the result of this one.
    fs::remove(zb + "/temp.bat");
    fs::remove(zb + "/zb_menu.BAC");
    select_files({"A.DPI"});
    EXPECT_EXIT(launch(c.command), testing::ExitedWithCode(c.code), "");
    EXPECT_EQ(temp_bat(), test_crlf(std::string("@ECHO OFF\nCLS\n") + c.body));
    EXPECT_EQ(fs::exists(zb + "/zb_menu.BAC"), c.saves);
    // The child took the selection in its own memory, so in this process the file buttons, 59 to
    // 78, are still to be cleared for the next row.
    for (int k = 0; k < 20; ++k) set(59 + k, false);
  }
}

// The rows fix the order of the switches as well as their presence. Buttons that mean nothing to a
// command must leave no trace: 134 and 182 do not change the line of 1020. A text that gives no
// measure drops its switch, as in the 1100 row, where "10" gives "-ml 10" but "x" gives no "-mb".
TEST_F(Launcher, SwitchesOfEveryCommand) {
  struct Case {
    int16_t command;
    std::vector<int> selected;
    std::vector<std::pair<int, const char*>> strings;
    const char* switches;
  } cases[] = {
      {1010, {}, {}, " -I[7A]"},
      {1020, {134, 182}, {}, " -I[7A]"},
      {1030, {}, {}, " -I[7A]"},
      {1040, {}, {}, " -I[7A]"},
      {1090, {}, {}, " -I[7A]"},
      {1050, {}, {}, " "},
      {1050, {134, 136, 137}, {{207, "X9"}}, " -T -A -X9 "},
      {1055, {134, 251, 252, 253, 254, 256, 257}, {}, " -T -A -A4 -B -A3 -P -L "},
      {1055, {253}, {}, " -B "},
      {1063, {}, {}, "    "},
      {1063, {300, 301, 303, 310, 306}, {{1308, "2"}, {1305, "1.5"}, {1312, "0.8"}}, " -P -L  -2  -G1.5  -I0.8 "},
      {1100, {}, {}, " -D "},
      {1100, {182, 183, 184, 259, 262, 261, 287}, {{1185, "3"}, {1265, "10"}, {1267, "x"}, {1482, "P.OUT"}},
       " -PO -C -B 3  -P B -ml 10 -O P.OUT "},
      {1110, {}, {}, " -D "},
      {1110, {277, 278, 268, 284, 272, 270}, {{1482, "P.OUT"}, {1274, "5"}, {1276, "7mm"}},
       " -PO -C -O P.OUT -P A3 -ml 5 -mb 7mm "},
      {1110, {269, 271}, {}, " -D -P A "},
      {1120, {209, 210, 230}, {}, " -S -F -A "},
      {1140, {189, 191, 192, 193, 194}, {{155, "C:\\M\\"}}, " -O0 -V0 -V1 -V3 -V2 -DC:\\M\\ "},
      {1140, {}, {}, " -O1 -D "},
      {1160, {208}, {}, " "},
      {1170, {215, 221, 222, 223, 224, 225, 229, 231, 233, 234}, {{277, "640"}, {278, "480"}, {287, "OUT"}},
       " -r640x480 -q1 -q2 -q3 -q4 -q5 -ozbtga -oOUT -s -p "},
      {1170, {}, {}, " "},
      {1400, {134}, {}, ""},
  };
  // toggles for the buttons the sample menu file does not have, and text
  // buttons with labels of their own
  std::vector<int> all;
  for (const Case& c : cases) all.insert(all.end(), c.selected.begin(), c.selected.end());
  // An id can occur in several rows, and the lookup does not see records that are still waiting in
  // extra, so extra is searched too. The blank after the number keeps 18 from matching 182.
  std::string extra;
  for (int id : all)
    if (menu_find_button(static_cast<int16_t>(id)) <= 0 && extra.find("B " + std::to_string(id) + " ") == std::string::npos)
      extra += "B " + std::to_string(id) + " 617 700 807 0 0 1 0 7 0 7 8 117 0 6 0\n";
  for (int id : {185, 265, 267, 274, 276}) {
    // The records below are appended to the sample file, so these ids must not be in it already.
    ASSERT_LE(menu_find_button(static_cast<int16_t>(id)), 0) << id;
    extra += "B " + std::to_string(id) + " 608 702 807 0 0 5 0 7 0 7 8 " + std::to_string(id + 1000) + " 0 6 0\n";
    extra += "S " + std::to_string(id + 1000) + " ^!!!!!\n";
  }
  load_with(extra + "S 1482 ^!!!!!!!!!!!\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // This clears the defaults of the sample file as well: 1140 with nothing selected gives " -O1
    // -D " here, against " -O1 -V0 -D " from the file as loaded in the test above.
    for (int id : all) set(id, false);
    for (int id : c.selected) set(id, true);
    for (const auto& [id, text] : c.strings) menu_set_string(static_cast<int16_t>(id), text);
    char arguments[SHELL_ARGUMENTS_SIZE] = "";
    build_options(c.command, arguments);
    EXPECT_STREQ(arguments, c.switches);
    // Texts left in place would add switches to later rows, as 1482 is used by both plotter
    // commands.
    for (const auto& [id, text] : c.strings) menu_set_string(static_cast<int16_t>(id), "");
  }
  // The switch follows the current value of the vector, in hexadecimal: 0x7B gives "7B".
  menu_dravix::dravix_vector = 0x7B;
  char arguments[SHELL_ARGUMENTS_SIZE] = "";
  build_options(1090, arguments);
  EXPECT_STREQ(arguments, " -I[7B]");
}

// The second line of the request names the program, the third the directory, the fourth the file
// and the fifth the arguments. For 3D/KUBO, "C:\WORK\" and "PART.DRW" become "C:\WORK PART",
// without the last backslash and the extension, while PAINT keeps "SKY.DPI" whole. A blank is
// accepted in the arguments ("-X -Y") but not in a directory.
TEST_F(Launcher, HandOverFileFromOutsideIsCheckedBeforeItLaunches) {
  struct Case {
    const char* text;
    int code;            // 0: nothing launched
    const char* line;    // the program line of temp.bat
  } cases[] = {
      {"x\n3D/KUBO\nC:\\WORK\\\nPART.DRW\n", 2, "3DKUBO -R[C:\\WORK PART]"},
      {"x\nPAINT\nC:\\PICS\nSKY.DPI\n", 6, "PAINT -R[C:\\PICS SKY.DPI]"},
      {"x\n2D MAKO\n\n\n-X -Y\n", 4, "2DMAKO -X -Y"},
      {"x\nhide\nC:\\M\nA.DSD\nC:\\OUT\n", 8, "HIDE.EXE -J -V0 -O0 -DC:\\OUT C:\\M\\A.DSD"},
      // what could redirect, pipe, expand or split in temp.bat
      {"x\n3D/KUBO\nC:\\WORK\nPART.DRW > C:\\AUTOEXEC.BAT\n", 0, nullptr},
      {"x\n3D/KUBO\nC:\\WORK|DEL\nPART.DRW\n", 0, nullptr},
      {"x\n3D/KUBO\nC:\\WORK\nP<A.DRW\n", 0, nullptr},
      {"x\nPAINT\nC:\\%PATH%\nSKY.DPI\n", 0, nullptr},
      {"x\nPAINT\nC:\\A B\nSKY.DPI\n", 0, nullptr},
      {"x\nPAINT\nC:\\A\"B\nSKY.DPI\n", 0, nullptr},
      {"x\nPAINT\nC:\\A]B\nSKY.DPI\n", 0, nullptr},
      {"x\nPAINT\nC:\\A\nSKY,DPI\n", 0, nullptr},
      {"x\nPAINT\nC:\\A\nSKY=DPI\n", 0, nullptr},
      {"x\n2D MAKO\n\n\n-X > NUL\n", 0, nullptr},
      {"x\n2D MAKO\n\n\n-X | MORE\n", 0, nullptr},
      {"x\nHIDE\nC:\\M\nA.DSD\nC:\\O T\n", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fs::remove(zb + "/temp.bat");
    write_jump("3D", test_crlf(c.text));
    // A refused request returns, so it can run in this process; an accepted one ends the program
    // and needs the child.
    if (c.code == 0) {
      read_jump_request("\\3D");
      EXPECT_FALSE(fs::exists(zb + "/temp.bat"));
    } else {
      EXPECT_EXIT(read_jump_request("\\3D"), testing::ExitedWithCode(c.code), "");
      // The line ends on both sides make this match a whole line, so extra words before or after
      // the command would fail.
      EXPECT_NE(temp_bat().find(std::string("\r\n") + c.line + "\r\n"), std::string::npos) << temp_bat();
    }
    // The request is used up whether it was accepted or refused; otherwise it would be read again
    // later.
    EXPECT_FALSE(fs::exists(zb + "/3D/JUMPPRG.DAT"));
  }
  // a line longer than any DOS path is refused, however it goes on
  write_jump("3D", "x\r\nPAINT\r\nC:\\" + std::string(100000, 'A') + "\r\nSKY.DPI\r\n");
  // The request is refused as a whole: no shortened path reaches temp.bat, and the file is removed
  // as for the other refusals.
  read_jump_request("\\3D");
  EXPECT_FALSE(fs::exists(zb + "/temp.bat"));
  EXPECT_FALSE(fs::exists(zb + "/3D/JUMPPRG.DAT"));
}

TEST_F(Launcher, FileNamesStayOneArgumentOfTheCommandProcessor) {
  const std::string seen = root + "/seen";
  // each argument on a line of its own
  std::ofstream(zb + "/UTILS/RPJET.EXE") << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " << seen << "\n";
  fs::permissions(zb + "/UTILS/RPJET.EXE", fs::perms::owner_all);
  fs::create_directories(zb + "/WORK");
  printer_set_target(root + "/printer.out");
  std::ofstream(zb + "/WORK/A&B$(X)'.`~") << "odd\r\n";
  select_files({"A&B$(X)'.`~", "$HOME"});
  launch(1050);
  EXPECT_EQ(test_read_file(seen), "[C:\\ZB\\WORK\\A&B$(X)'.`~]\n[C:\\ZB\\WORK\\$HOME]\n");
  // printed as it stands, not through a host shell
  menu_set_string(32, "C:\\ZB\\WORK\\");
  select_files({"A&B$(X)'.`~"});
  print_selected_files();
  // Closing the printer comes before reading the file, so that buffered output is on disk by then.
  printer_close();
  printer_set_target("");
  EXPECT_EQ(test_read_file(root + "/printer.out"), "odd\r\n") << menu_string(51);
}

// These commands return to the menu instead of ending the program, so launch is called directly
// and the screen and the shell's state can be checked afterwards.
TEST_F(Launcher, UtilitiesRunInPlaceUnderTheBusyNotice) {
  load_with("S 1100 PLOT.EXE\nS 1101 \\UTILS\nS 1102 -Y\nS 1110 PLOTB.EXE\nS 1111 \\UTILS\nS 1112 ^!!!\n");
  const std::string seen = root + "/seen";
  struct Case {
    int16_t command;
    const char* program;
    const char* busy;
    const char* file;   // the selected file as the program gets it
  } cases[] = {
      {1050, "RPJET.EXE", "Printing, please wait ...", "C:\\ZB\\WORK\\A.DPI"},
      {1055, "RPJXL.EXE", "Printing, please wait ...", "C:\\ZB\\WORK\\A.DPI"},
      {1063, "RDJ500.EXE", "Printing, please wait ...", "C:\\ZB\\WORK\\A.DPI"},
      {1100, "PLOT.EXE", "Working, please wait ...", "A.DPI"},
      {1110, "PLOTB.EXE", "Printing, please wait ...", "C:\\ZB\\WORK\\A.DPI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // notes where it ran and its words; its output goes to NUL
    std::ofstream(zb + "/UTILS/" + c.program) << "#!/bin/sh\necho \"$PWD $*\" > " << seen << "\necho noise\n";
    fs::permissions(zb + "/UTILS/" + c.program, fs::perms::owner_all);
    // The launch of the row before left the current directory in UTILS.
    ASSERT_TRUE(dos_chdir("C:\\ZB"));
    shell_current_menu = -1;                          // the redraw draws nothing
    // The expected words are built the way the launcher joins them: the fixed arguments from
    // string n + 2, such as "-Y" of 1102, then the switches. As build_options makes both sides,
    // this checks how the words are passed on; the switches themselves are checked in the test
    // above.
    char arguments[SHELL_ARGUMENTS_SIZE];
    std::snprintf(arguments, sizeof arguments, "%s", menu_string(static_cast<int16_t>(c.command + 2)));
    build_options(c.command, arguments);
    std::string words = zb + "/UTILS";
    for (const std::string& w : dos_split_command_line(arguments)) words += " " + w;
    // Set to 1 beforehand so that the 0 expected below must come from the launch.
    shell_skip_save = 1;
    select_files({"A.DPI"});
    // The capture also takes what a child process writes, so the script's "noise" would appear
    // here if it were not sent to NUL.
    testing::internal::CaptureStdout();
    launch(c.command);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::string shown = console_dump_text();
    EXPECT_NE(shown.find(c.busy), std::string::npos) << shown;
    EXPECT_EQ(test_read_file(seen), words + " " + c.file + "\n");
    EXPECT_EQ(dos_get_cwd(2), "ZB\\UTILS");          // left in the program's directory
    EXPECT_EQ(shell_skip_save, 0);
  }
}

// A name ends at the first blank and is cut at 39 characters, so 60 letters and " 12345" leave 39
// letters. Building the list also takes the selection: buttons 59 to 78 are off afterwards.
TEST_F(Launcher, SelectedFileListHoldsTwentyNamesOf39Characters) {
  std::vector<std::string> names(20, std::string(60, 'N') + " 12345");
  names[3] = "SHORT.TXT";
  select_files(names);
  SelectedFiles files;
  build_selected_files(files);
  ASSERT_EQ(files.count, 20);
  EXPECT_EQ(std::string(files.names[0]), std::string(39, 'N'));
  EXPECT_STREQ(files.names[3], "SHORT.TXT");
  for (int k = 0; k < 20; ++k) EXPECT_FALSE(is_button_selected(static_cast<int16_t>(59 + k)));
}

TEST_F(Launcher, HeadlessWithNothingScriptedTheMenuEndsInsteadOfSpinning) {
  // Esc at the main menu does not leave it; the console ends the program
  // after its bound of unanswered waits.
  console_script_clear();
  // shell_main takes writable strings, so the program name is an array and not a literal.
  char name[] = "ZB_MENU";
  char* argv[] = {name, nullptr};
  EXPECT_EXIT(shell_main(1, argv), testing::ExitedWithCode(CONSOLE_EXIT_UNATTENDED), "");
}

TEST_F(Launcher, CopyOntoItselfAndFailedCommandsShowMessage19) {
  fs::create_directories(zb + "/SRC");
  std::ofstream(zb + "/SRC/A.TXT") << "alpha\r\n";
  // D: is the same host directory: the same file under another name
  dos_map_drive(3, zb + "/SRC");
  // Strings 32 and 33 are the source and destination directories, and 31 is the new name.
  menu_set_string(32, "C:\\ZB\\SRC\\");
  menu_set_string(33, "D:\\");
  menu_set_string(31, "A.TXT");
  select_files({"A.TXT"});
  test_keys("OO");                                    // OK in the dialog, OK to the notice
  copy_selected_files();
  EXPECT_STREQ(menu_string(50), "The command failed:");
  EXPECT_STREQ(menu_string(51), "copy C:\\ZB\\SRC\\A.TXT D:\\A.TXT > nul");
  // Opening the destination for writing would have emptied the source, so the unchanged text shows
  // that the copy stopped before that.
  EXPECT_EQ(test_read_file(zb + "/SRC/A.TXT"), "alpha\r\n");
  dos_unmap_drive(3);

  // no room on the destination drive: nothing is copied
  fs::create_directories(zb + "/DST");
  menu_set_string(33, "C:\\ZB\\DST\\");
  // Emptied so that the text checked below comes from this copy and not from the one before.
  menu_set_string(51, "");
  // The 7 bytes of A.TXT do not fit into a free space of 3.
  setenv("ZB_FREE_C", "3", 1);
  select_files({"A.TXT"});
  test_keys("OO");
  copy_selected_files();
  unsetenv("ZB_FREE_C");
  EXPECT_STREQ(menu_string(51), "copy C:\\ZB\\SRC\\A.TXT C:\\ZB\\DST\\A.TXT > nul");
  EXPECT_FALSE(fs::exists(zb + "/DST/A.TXT"));

  // a failed delete is reported and the next name is still tried
  std::ofstream(zb + "/SRC/B.TXT") << "beta\r\n";
  fs::permissions(zb + "/SRC/A.TXT", fs::perms::owner_read);   // read-only: DEL keeps it
  menu_set_string(51, "");
  select_files({"A.TXT", "B.TXT"});
  // Y answers the question and O the notice about A.TXT. The delete of B.TXT succeeds and needs no
  // key, so string 51 still names A.TXT.
  test_keys("YO");
  delete_selected_files();
  EXPECT_STREQ(menu_string(51), "del C:\\ZB\\SRC\\A.TXT > nul");
  EXPECT_TRUE(fs::exists(zb + "/SRC/A.TXT"));
  EXPECT_FALSE(fs::exists(zb + "/SRC/B.TXT"));
  fs::permissions(zb + "/SRC/A.TXT", fs::perms::owner_all);
}

// The start loop: a ZB_MENU stand-in that ends with the codes it is given
// one after another and writes temp.bat as ZB_MENU would.
struct StartLoop : ShellWorld {
  std::string log;
  void SetUp() override {
    ShellWorld::SetUp();
    log = root + "/log";
    // A ZBLOOP left in the environment would make the first zb_run count as a nested start and end
    // without running the menu.
    unsetenv("ZBLOOP");
  }
  void TearDown() override {
    unsetenv("ZBLOOP");
    ShellWorld::TearDown();
  }
  // The script keeps its count of starts in the file runs, since each start is a new process.
  // Start number i writes a temp.bat that reports codes[i] and ends with that code; starts beyond
  // the list end with 0, which stops the loop. The backslashes are halved twice, by C++ and by
  // printf, so the batch file reads C:\run.txt.
  void menu_ending_with(const std::vector<int>& codes) {
    std::string script = "#!/bin/sh\nn=$(cat " + root + "/runs 2>/dev/null || echo 0)\necho $((n + 1)) > " +
                         root + "/runs\necho \"menu $* in $PWD\" >> " + log + "\ncase $n in\n";
    for (size_t i = 0; i < codes.size(); ++i)
      script += "  " + std::to_string(i) + ") printf '@ECHO OFF\\r\\nCLS\\r\\nCD UTILS\\r\\nECHO ran " +
                std::to_string(codes[i]) + " >> C:\\\\run.txt\\r\\n' > temp.bat; exit " +
                std::to_string(codes[i]) + ";;\n";
    script += "esac\nexit 0\n";
    std::ofstream(zb + "/ZB_MENU.EXE") << script;
    fs::permissions(zb + "/ZB_MENU.EXE", fs::perms::owner_all);
  }
};

TEST_F(StartLoop, RunsTempBatForProgramCodesAndStartsTheMenuAgain) {
  EXPECT_TRUE(zb_names_program(2) && zb_names_program(8) && zb_names_program(14));
  EXPECT_FALSE(zb_names_program(0) || zb_names_program(1) || zb_names_program(7) || zb_names_program(16) ||
               zb_names_program(255));
  // The third start also writes a temp.bat, but code 0 names no program, so "ran 0" must not
  // appear in run.txt.
  menu_ending_with({4, 14, 0});
  EXPECT_EQ(zb_run({"-I[7B]"}), 0);
  // temp.bat ran twice; each start was in the start directory, even after
  // temp.bat changed it
  EXPECT_EQ(test_read_file(root + "/run.txt"), "ran 4\r\nran 14\r\n");
  std::string menu_log = test_read_file(log);
  EXPECT_EQ(menu_log, "menu -I[7B] in " + zb + "\n" + "menu -I[7B] in " + zb + "\n" + "menu -I[7B] in " + zb + "\n");
  EXPECT_EQ(dos_get_cwd(2), "ZB");
}

TEST_F(StartLoop, AnUnknownCodeEndsTheLoopAndANestedStartEndsAtOnce) {
  // Code 3 lies between program codes but names none, so the temp.bat written with it is not run
  // and the code is handed back to the caller.
  menu_ending_with({3});
  testing::internal::CaptureStdout();
  EXPECT_EQ(zb_run({}), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ZB_MENU ended with exit code 3\n");
  EXPECT_FALSE(fs::exists(root + "/run.txt"));
  // A finished zb_run leaves ZBLOOP set, and the next one would take itself for a nested start.
  unsetenv("ZBLOOP");
  // the hidden-line program's temp.bat ends with "ZB": inside a loop that
  // start only hands back to it
  fs::remove(root + "/runs");
  // The first zb_run starts the menu twice, ending with 4 and then with 0. The second finds ZBLOOP
  // set and returns 0 without a start, so the count stays at 2.
  menu_ending_with({4});
  EXPECT_EQ(zb_run({}), 0);
  EXPECT_EQ(zb_run({}), 0);
  EXPECT_EQ(test_read_file(root + "/runs"), "2\n");
}

}  // namespace
