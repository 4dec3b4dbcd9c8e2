// The launcher, the launch options, the hand-over file and the file
// commands on the sample menu file. A hand-over ends the program, so those
// cases run in a child process (a death test) and leave temp.bat behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/console/console.h"
#include "host/dos/dos.h"
#include "menu/menu.h"
#include "menu/menu_dravix.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "shell/tests/shell_world.h"

using namespace shell;

using namespace menu_dravix;

namespace fs = std::filesystem;

namespace {

struct Launch : ShellWorld {
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    ShellWorld::SetUp();
    for (const char* d : {"SRC", "DST"}) fs::create_directories(zb + "/" + d);
    for (const char* p : {"2D/2DMAKO.EXE", "3D/3DKUBO.EXE", "3D/HIDE.EXE", "PAINT/MOVIE.EXE", "PAINT/DISP.EXE"})
      std::ofstream(zb + "/" + p) << "x";
    dos_set_version({5, 0});
  }
};

TEST_F(Launch, MainProgramsGoThroughTempBatAndTheirExitCode) {
  struct Case {
    int16_t command;
    int code;
    const char* line;
  } cases[] = {
      {1020, 4, "2DMAKO  -I[7A]"},
      {1030, 2, "3DKUBO  -I[7A]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EXIT(launch(c.command), testing::ExitedWithCode(c.code), "");
    EXPECT_EQ(temp_bat(), test_crlf(std::string("@ECHO OFF\nCLS\n") + c.line + "\n"));
  }
  EXPECT_FALSE(fs::exists(zb + "/zb_menu.BAC"));      // no save was due
  dravix_vector = 0x7B;
  EXPECT_EXIT(launch(1020), testing::ExitedWithCode(4), "");
  EXPECT_NE(temp_bat().find("-I[7B]"), std::string::npos);
  dos_set_version({3, 0});
  EXPECT_EXIT(launch(1020), testing::ExitedWithCode(4), "");
  EXPECT_EQ(temp_bat().substr(0, 10), "ECHO OFF\r\n");
  dos_set_version({3, 10});
  EXPECT_EXIT(launch(1020), testing::ExitedWithCode(4), "");
  EXPECT_EQ(temp_bat().substr(0, 11), "@ECHO OFF\r\n");
}

TEST_F(Launch, ATempBatThatCannotBeWrittenWholeKeepsTheMenu) {
  // A full disk at every point of the file: no hand-over, no temp.bat (not
  // the one of an earlier hand-over either), no companion, and message 19
  // with the file's name.
  for (long long room : {0LL, 5LL, 14LL, 20LL}) {
    SCOPED_TRACE(room);
    std::ofstream(zb + "/temp.bat") << "@ECHO OFF\r\nOLD\r\n";
    dos_set_full_after(2, room);
    test_keys("O");                                     // the notice
    launch(1020);                                       // returns: no exit
    dos_set_full_after(2, -1);
    EXPECT_FALSE(fs::exists(zb + "/temp.bat"));
    EXPECT_STREQ(menu_string(50), "The command failed:");
    EXPECT_STREQ(menu_string(51), "C:\\ZB\\temp.bat");
    for (auto& e : fs::directory_iterator(zb))
      EXPECT_EQ(e.path().filename().string().find('$'), std::string::npos) << e.path();
  }
  EXPECT_EXIT(launch(1020), testing::ExitedWithCode(4), "");
  EXPECT_EQ(temp_bat(), test_crlf("@ECHO OFF\nCLS\n2DMAKO  -I[7A]\n"));
}

TEST_F(Launch, MissingProgramOrDirectoryLaunchesNothing) {
  launch(1040);                                        // PAINT.EXE is not there
  launch(1090);                                        // nor DXFXLAT.EXE
  EXPECT_FALSE(fs::exists(zb + "/temp.bat"));
}

TEST_F(Launch, HiddenLineProgramFromTheMenuAndFromAHandOver) {
  EXPECT_EXIT(launch(1140), testing::ExitedWithCode(8), "");
  std::string bat = temp_bat();
  EXPECT_NE(bat.find("cd C:\\ZB\\3D\r\nHIDE.EXE  -O1 -V0 -D \r\npause\r\ncd ..\r\nZB\r\n"), std::string::npos)
      << bat;
  EXPECT_TRUE(fs::exists(zb + "/zb_menu.BAC"));       // the hidden-line program always saves
  fs::remove(zb + "/zb_menu.BAC");
  std::ofstream(zb + "/3D/JUMPPRG.DAT") << "x\r\nhide\r\nC:\\WORK\\\r\nPART.DRW\r\n";
  EXPECT_EXIT(read_jump_request("\\3D"), testing::ExitedWithCode(8), "");
  EXPECT_NE(temp_bat().find("HIDE.EXE -J -V0 -O0 -DC:\\WORK C:\\WORK\\PART.DRW\r\ncd ..\r\n"),
            std::string::npos)
      << temp_bat();
  EXPECT_FALSE(fs::exists(zb + "/zb_menu.BAC"));      // a hand-over request saves nothing
  EXPECT_FALSE(fs::exists(zb + "/3D/JUMPPRG.DAT"));
}

TEST_F(Launch, HandOverRequests) {
  std::ofstream(zb + "/2D/JUMPPRG.DAT") << "x\r\n3D/KUBO\r\nC:\\WORK\\\r\nPART.DRW\r\n";
  EXPECT_EXIT(read_jump_request("\\2D"), testing::ExitedWithCode(2), "");
  EXPECT_NE(temp_bat().find("3DKUBO -R[C:\\WORK PART]\r\n"), std::string::npos) << temp_bat();
  // an empty directory line stays empty: the fifth line is the argument
  std::ofstream(zb + "/2D/JUMPPRG.DAT") << "x\r\n2d mako\r\n\r\nPART.DRW\r\n-X\r\n";
  EXPECT_EXIT(read_jump_request("\\2D"), testing::ExitedWithCode(4), "");
  EXPECT_NE(temp_bat().find("2DMAKO -X\r\n"), std::string::npos) << temp_bat();
  // an unknown keyword: the file goes, nothing is launched
  std::ofstream(zb + "/2D/JUMPPRG.DAT") << "x\r\nNOTHING\r\nC:\\\r\nA.DRW\r\n";
  fs::remove(zb + "/temp.bat");
  read_jump_request("\\2D");
  EXPECT_FALSE(fs::exists(zb + "/2D/JUMPPRG.DAT"));
  EXPECT_FALSE(fs::exists(zb + "/temp.bat"));
}

TEST_F(Launch, SelectedFilesBecomeArgumentsUpTo98Characters) {
  select_files({"ONE.MOV x", "TWO.MOV", "THREE.MOV"});
  EXPECT_EXIT(launch(1130), testing::ExitedWithCode(10), "");
  EXPECT_NE(temp_bat().find("MOVIE  -C ONE.MOV  -C TWO.MOV  -C THREE.MOV \r\n"), std::string::npos)
      << temp_bat();
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back("FILE" + std::to_string(1000 + i) + ".DPI");
  select_files(names);
  menu_set_string(152, "C:\\P\\");
  EXPECT_EXIT(launch(1120), testing::ExitedWithCode(12), "");
  std::string bat = temp_bat();
  std::string line = bat.substr(bat.find("DISP "), bat.find("\r\n", bat.find("DISP ")) - bat.find("DISP "));
  // arguments " " then 18 characters a file: the sixth passes 98 and is the last
  EXPECT_NE(line.find("FILE1005.DPI"), std::string::npos) << line;
  EXPECT_EQ(line.find("FILE1006.DPI"), std::string::npos) << line;
}

TEST_F(Launch, UtilitiesRunInPlaceAndReportAFailure) {
  const std::string seen = root + "/seen";
  std::ofstream(zb + "/UTILS/RPJET.EXE") << "#!/bin/sh\necho \"$@\" > " << seen << "\nexit 3\n";
  fs::permissions(zb + "/UTILS/RPJET.EXE", fs::perms::owner_all);
  menu_buttons[menu_find_button(134)].flags |= BTN_SELECTED;
  select_files({"A.DPI"});
  test_keys("O");                                     // the failure notice
  launch(1050);
  EXPECT_EQ(test_read_file(seen), "-T C:\\ZB\\WORK\\A.DPI\n");     // string 152 in front
  EXPECT_STREQ(menu_string(51), "RPJET.EXE  -T C:\\ZB\\WORK\\A.DPI  > NUL");
  EXPECT_STREQ(menu_string(50), "The command failed:");
  EXPECT_EQ(shell_skip_save, 0);
  EXPECT_FALSE(is_button_selected(59));               // the selection was taken
}

TEST_F(Launch, OptionSwitchesInTheirOrder) {
  // option buttons of the two plotter commands, all toggles
  std::string extra;
  for (int id : {182, 183, 184, 259, 260, 261, 262, 263, 287})
    extra += "B " + std::to_string(id) + " 617 700 807 0 0 1 0 7 0 7 8 117 0 6 0\n";
  for (int id : {185, 265, 267})
    extra += "B " + std::to_string(id) + " 608 702 807 0 0 5 0 7 0 7 8 " + std::to_string(id + 1000) +
             " 0 6 0\n";
  extra += "S 1185 ^!!!!!!!\nS 1265 ^!!!!\nS 1267 ^!!!!\nS 1482 PLOT.OUT\n";
  std::string text = test_read_file(zb + "/zb_menu.dat") + test_crlf(extra);
  std::ofstream(zb + "/zb_menu.dat", std::ios::binary) << text;
  ASSERT_TRUE(menu_load_file("zb_menu.dat"));
  auto options = [](int16_t n) {
    char arguments[SHELL_ARGUMENTS_SIZE] = "";
    build_options(n, arguments);
    return std::string(arguments);
  };
  auto set = [](int id, bool on) {
    uint8_t& f = menu_buttons[menu_find_button(static_cast<int16_t>(id))].flags;
    f = on ? (f | BTN_SELECTED) : (f & ~BTN_SELECTED);
  };
  EXPECT_EQ(options(1100), " -D ");
  set(259, true);
  set(261, true);
  set(263, true);                                     // A3 comes before A4 in the order
  menu_set_string(1265, "0");
  menu_set_string(1267, "12mm");
  set(184, true);                                     // with an empty text: no -B
  EXPECT_EQ(options(1100), " -P A3 -mb 12mm ");
  menu_set_string(1185, "3");
  set(287, true);
  EXPECT_EQ(options(1100), " -B 3  -P A3 -mb 12mm -O PLOT.OUT ");
  // the renderer and the hidden-line program of the sample file
  menu_set_string(277, "640");
  menu_set_string(278, "480");
  set(215, true);
  EXPECT_EQ(options(1170), " -r640x480 -q3 ");
  EXPECT_EQ(options(1140), " -O1 -V0 -D ");
  EXPECT_EQ(options(1160), " ");
  EXPECT_EQ(options(1234), "");
  // nothing passes the end of the argument buffer
  menu_set_string(1482, std::string(60, 'o').c_str());
  char full[SHELL_ARGUMENTS_SIZE];
  std::memset(full, 'a', sizeof full);
  full[sizeof full - 10] = '\0';
  build_options(1100, full);
  EXPECT_EQ(std::strlen(full), SHELL_ARGUMENTS_SIZE - 1u);
}

TEST_F(Launch, CopyDeletePrintAndView) {
  std::ofstream(zb + "/SRC/A.TXT") << "alpha\r\n";
  std::ofstream(zb + "/SRC/B.TXT") << "beta\r\n";
  menu_set_string(32, "C:\\ZB\\SRC\\");
  menu_set_string(33, "C:\\ZB\\DST\\");
  menu_set_string(31, "NEW.TXT");
  select_files({"A.TXT"});
  test_keys("O");                                     // OK in the copy dialog
  copy_selected_files();
  EXPECT_EQ(test_read_file(zb + "/DST/NEW.TXT"), "alpha\r\n");

  select_files({"A.TXT", "B.TXT"});
  test_key(KEY_ESC);                                  // leaving the dialog copies nothing
  copy_selected_files();
  EXPECT_FALSE(fs::exists(zb + "/DST/A.TXT"));
  select_files({"A.TXT", "B.TXT"});
  test_keys("O");
  copy_selected_files();
  EXPECT_TRUE(fs::exists(zb + "/DST/A.TXT") && fs::exists(zb + "/DST/B.TXT"));
  EXPECT_STREQ(menu_string(31), "");                  // several files keep their names

  menu_set_string(33, "C:\\ZB\\SRC\\");               // into the directory they come from
  select_files({"A.TXT", "B.TXT"});
  test_keys("ON");                                    // OK, then No to question 18
  copy_selected_files();
  EXPECT_STREQ(menu_string(50), "Source and destination are the same: copy?");

  select_files({"A.TXT"});
  test_keys("N");
  delete_selected_files();
  EXPECT_TRUE(fs::exists(zb + "/SRC/A.TXT"));
  select_files({"A.TXT"});
  test_keys("Y");
  delete_selected_files();
  EXPECT_FALSE(fs::exists(zb + "/SRC/A.TXT")) << menu_string(50) << " / " << menu_string(51);

  setenv("ZB_LPT1", (root + "/printer.out").c_str(), 1);
  select_files({"B.TXT"});
  print_selected_files();
  printer_flush();
  unsetenv("ZB_LPT1");
  EXPECT_EQ(test_read_file(root + "/printer.out"), "beta\r\n");

  select_files({"B.TXT"});
  test_key(KEY_ESC);                                  // leaves the viewer
  view_selected_files();
  EXPECT_STREQ(menu_string(78), "C:\\ZB\\SRC\\B.TXT");
  EXPECT_STREQ(menu_string(79), "beta");
}

}  // namespace
