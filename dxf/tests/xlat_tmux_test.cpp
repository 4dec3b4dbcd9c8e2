// DXFXLAT in a real terminal: tmux runs it beside a DXF file; keys go in
// through send-keys, the screen comes back through capture-pane. The DXF
// goes to detail files and a drawing set and back through the menus, and
// ezdxf judges what comes out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/testing/tmux_session.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using tmux_driver::output_of;
using tmux_driver::pause_ms;

std::string python3() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// A line and a circle on layer WALLS, in inches.
const char* const PLAN_DXF =
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLINE\n  8\nWALLS\n 10\n1.0\n 20\n2.0\n 11\n9.0\n 21\n2.0\n"
    "  0\nCIRCLE\n  8\nWALLS\n 10\n5.0\n 20\n6.0\n 40\n1.5\n"
    "  0\nENDSEC\n  0\nEOF\n";

// Lines and circles of the model space with inserts expanded, rounded.
const char* const GEOMETRY_SCRIPT =
    "import sys, ezdxf\n"
    "doc = ezdxf.readfile(sys.argv[1])\n"
    "print('errors', len(doc.audit().errors))\n"
    "def flat(entities):\n"
    "    for e in entities:\n"
    "        if e.dxftype() == 'INSERT':\n"
    "            yield from flat(e.virtual_entities())\n"
    "        else:\n"
    "            yield e\n"
    "f = lambda v: '%.3f' % (v + 0.0)\n"
    "out = []\n"
    "for e in flat(doc.modelspace()):\n"
    "    if e.dxftype() == 'LINE':\n"
    "        out.append('LINE %s %s %s %s' % (f(e.dxf.start.x), f(e.dxf.start.y), f(e.dxf.end.x), f(e.dxf.end.y)))\n"
    "    elif e.dxftype() == 'CIRCLE':\n"
    "        out.append('CIRCLE %s %s %s' % (f(e.dxf.center.x), f(e.dxf.center.y), f(e.dxf.radius)))\n"
    "for line in sorted(out):\n"
    "    print(line)\n";

struct DxfxlatInTmux : ::testing::Test, tmux_driver::TmuxSession {
  std::string root, work;

  void SetUp() override {
    if (!tmux_driver::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    if (std::system((python3() + " -c 'import ezdxf' 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "ezdxf is not installed";
    char pattern[] = "/tmp/dxfxlat_tmux_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    set_up_server("dxfxlat", root);
    work = root + "/C/W";
    fs::create_directories(work);
    fs::copy_file(fs::path(SAMPLE_DIR) / "dxfmain.dat", work + "/dxfmain.dat");
    std::ofstream(work + "/PLAN.DXF") << PLAN_DXF;
    std::ofstream(root + "/geometry.py") << GEOMETRY_SCRIPT;
  }

  void TearDown() override { tear_down_server(root); }

  void start() {
    // the inner shell notes its pid and becomes dxfxlat
    ASSERT_EQ(new_session(noting_command("cd " + work + " && ZB_DRIVES=C=" + root + "/C", root, DXFXLAT_BIN)), 0);
  }

  int exit_code(int timeout_ms = 8000) const { return exit_code_in(root + "/rc", timeout_ms); }

  // A file once it holds `text` (a log is complete when its footer is in).
  std::string wait_for_text_in(const std::string& path, const std::string& text, int timeout_ms = 8000) const {
    std::string content;
    for (int waited = 0; waited < timeout_ms; waited += 50) {
      content = read_file(path);
      if (content.find(text) != std::string::npos) break;
      pause_ms(50);
    }
    return content;
  }

  // Names the translation log RUN and starts the batch.
  void name_the_log() {
    ASSERT_TRUE(wait_for("Name of the translation log")) << screen();
    for (const char* key : {"R", "U", "N", "Enter", "O"}) send(key);
  }
};

// A drawing as another program writes it for R2000: a line, and kinds the
// translator has no place for.
const char* const LATER_SCRIPT =
    "import sys, ezdxf\n"
    "doc = ezdxf.new('R2000')\n"
    "msp = doc.modelspace()\n"
    "msp.add_line((0, 0), (8, 3))\n"
    "msp.add_lwpolyline([(0, 0), (1, 1), (2, 0)])\n"
    "msp.add_lwpolyline([(0, 2), (1, 3)])\n"
    "msp.add_mtext('two lines', dxfattribs={'insert': (1, 1)})\n"
    "doc.saveas(sys.argv[1])\n";

}  // namespace

TEST_F(DxfxlatInTmux, ConvertsADxfToDetailFilesAndBackThroughTheMenus) {
  start();
  ASSERT_TRUE(wait_for("ZEMBRIK DXF TRANSLATOR")) << screen();
  ASSERT_TRUE(wait_for("PLAN.DXF")) << screen();

  // DXF to 2D detail files, with the translation log on
  ASSERT_TRUE(click_text("PLAN.DXF")) << screen();
  send("L");
  ASSERT_TRUE(wait_for("█ On")) << screen();
  send("1");
  ASSERT_TRUE(wait_for("Name of the translation log")) << screen();
  send("R");
  send("U");
  send("N");
  send("Enter");
  send("O");
  ASSERT_TRUE(wait_for_file(work + "/PLAN0.DRW")) << screen();
  ASSERT_TRUE(wait_for_file(work + "/RUN.LOG")) << screen();
  ASSERT_TRUE(fs::exists(work + "/PLAN000.DTD"));

  // the drawing set back to DXF: show the sets, pick it, log off
  send("L");
  ASSERT_TRUE(wait_for("█ Off")) << screen();
  ASSERT_TRUE(click_text("*.*")) << screen();
  send("DC", 3);
  for (const char* key : {"'*'", ".", "D", "R", "W", "Enter"}) send(key);
  ASSERT_TRUE(wait_for("PLAN0.DRW")) << screen();
  ASSERT_TRUE(click_text("PLAN0.DRW")) << screen();
  send("3");
  ASSERT_TRUE(wait_for_file(work + "/PLAN0.DXF")) << screen();
  pause_ms(300);
  send("Q");
  EXPECT_EQ(exit_code(), 0) << screen();

  std::string report = output_of(python3() + " " + root + "/geometry.py " + work + "/PLAN0.DXF 2>&1");
  EXPECT_EQ(report,
            "errors 0\n"
            "CIRCLE 5.000 6.000 1.500\n"
            "LINE 1.000 2.000 9.000 2.000\n");
  std::string log = read_file(work + "/RUN.LOG");
  EXPECT_NE(log.find("\tPLAN.DXF\r\n\t\tConverted.\r\n"), std::string::npos) << log;
  // the log switch changed, so the menu file was saved with its backup
  EXPECT_TRUE(fs::exists(work + "/dxfmain.BAC"));
  EXPECT_EQ(read_file(work + "/dxfmain.BAC"), read_file(fs::path(SAMPLE_DIR) / "dxfmain.dat"));
}

TEST_F(DxfxlatInTmux, CtrlCAndCtrlBreakLeaveThroughTheExitPath) {
  auto swap_files = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(work))
      if (e.path().filename().string().rfind("ZB", 0) == 0) ++n;
    return n;
  };
  for (bool by_signal : {false, true}) {
    fs::remove(root + "/rc");
    fs::remove(root + "/pid");
    fs::remove(work + "/dxfmain.BAC");
    fs::copy_file(fs::path(SAMPLE_DIR) / "dxfmain.dat", work + "/dxfmain.dat",
                  fs::copy_options::overwrite_existing);
    start();
    ASSERT_TRUE(wait_for("PLAN.DXF")) << screen();
    EXPECT_EQ(swap_files(), 1);
    send("L");   // a change, saved on the way out
    ASSERT_TRUE(wait_for("█ On")) << screen();
    if (by_signal)
      kill(std::atoi(read_file(root + "/pid").c_str()), SIGINT);
    else
      send("C-c");
    EXPECT_EQ(exit_code(), 1) << screen();
    EXPECT_EQ(swap_files(), 0);
    EXPECT_TRUE(fs::exists(work + "/dxfmain.BAC"));
  }
}

TEST_F(DxfxlatInTmux, RunsOnTheEmulatedDisplay) {
  if (std::system("pngtopnm --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm is not installed";
  std::string shots = root + "/shots";
  fs::create_directories(shots);
  std::string command = "cd " + work + " && ZB_DRAVIX=png:" + shots + " ZB_DRIVES=C=" + root + "/C " +
                        DXFXLAT_BIN + "; echo $? > " + root + "/rc; sleep 60";
  ASSERT_EQ(new_session(command), 0);
  // the title stays up to three seconds; a key ends it, the next one quits
  pause_ms(1000);
  send("Q");
  pause_ms(500);
  send("Q");
  EXPECT_EQ(exit_code(), 0);
  int pictures = 0, drawn = 0;
  for (const auto& e : fs::directory_iterator(shots)) {
    ++pictures;
    std::string colours = output_of("pngtopnm " + e.path().string() + " | ppmhist -noheader | wc -l");
    if (std::atoi(colours.c_str()) > 1) ++drawn;
  }
  // the title and the main menu; the last picture is the screen cleared on the way out
  EXPECT_GE(drawn, 2) << pictures;
}

// A batch of an R12 file, an R2000 file and a file that is no DXF, with
// the log on: one entry per file with its name, "Converted." or the cause,
// and what was passed over. The menu file, selected too, fails by its
// extension; the program's own swap file is never among the rows.
TEST_F(DxfxlatInTmux, ABatchOfOtherProgramsFilesIsLoggedFileByFile) {
  std::ofstream(root + "/later.py") << LATER_SCRIPT;
  ASSERT_EQ(std::system((python3() + " " + root + "/later.py " + work + "/R2000.DXF").c_str()), 0);
  std::ofstream(work + "/NOTE.DXF") << "Dear reader,\nthis is a letter, not a drawing.\n";
  start();
  ASSERT_TRUE(wait_for("R2000.DXF")) << screen();
  EXPECT_EQ(screen().find("ZBA"), std::string::npos) << screen();  // no swap file in the list
  send("L");
  ASSERT_TRUE(wait_for("█ On")) << screen();
  send("I");  // every file of the list
  send("1");
  name_the_log();
  std::string log = wait_for_text_in(work + "/RUN.LOG", "Translator Log\r\n---");
  ASSERT_NE(log.find("Translator Log\r\n---"), std::string::npos) << log << screen();
  struct Entry {
    const char* name;
    const char* lines;
  } entries[] = {
      {"PLAN.DXF", "\tPLAN.DXF\r\n\t\tConverted.\r\n\r\n"},
      {"R2000.DXF", "\tR2000.DXF\r\n\t\tConverted.\r\n\t\tPassed over: 2 LWPOLYLINE, 1 MTEXT\r\n\r\n"},
      {"NOTE.DXF", "\tNOTE.DXF\r\n\t\tThe input is damaged or not prepared for it.\tNOTE.DXF was not converted.\r\n"
                   "\t\tNot a DXF file.\r\n\r\n"},
      {"dxfmain.dat", "\tdxfmain.dat\r\n\t\tThe file's extension does not fit this conversion.\t"
                      "dxfmain.dat was not converted.\r\n\r\n"},
  };
  for (const auto& e : entries) EXPECT_NE(log.find(e.lines), std::string::npos) << e.name << "\n" << log;
  EXPECT_EQ(log.find("ZB"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(work + "/R20000.DRW"));

  // the R2000 file's drawing set back to DXF: the independent reader's audit
  // finds no error, and the line is there
  send("L");
  ASSERT_TRUE(wait_for("█ Off")) << screen();
  ASSERT_TRUE(click_text("*.*")) << screen();
  send("DC", 3);
  for (const char* key : {"'*'", ".", "D", "R", "W", "Enter"}) send(key);
  ASSERT_TRUE(wait_for("R20000.DRW")) << screen();
  ASSERT_TRUE(click_text("R20000.DRW")) << screen();
  send("3");
  ASSERT_TRUE(wait_for_file(work + "/R20000.DXF")) << screen();
  pause_ms(300);
  send("Q");
  EXPECT_EQ(exit_code(), 0) << screen();
  std::string report = output_of(python3() + " " + root + "/geometry.py " + work + "/R20000.DXF 2>&1");
  EXPECT_EQ(report, "errors 0\nLINE 0.000 0.000 8.000 3.000\n");
  EXPECT_FALSE(fs::exists(work + "/R20000.DX$"));
}

// Without the log a failure is a notice: the message, the cause under it
// and the file's name.
TEST_F(DxfxlatInTmux, TheNoticeNamesTheFileAndTheCause) {
  std::ofstream(work + "/NOTE.DXF") << "Dear reader,\nthis is a letter, not a drawing.\n";
  start();
  ASSERT_TRUE(wait_for("NOTE.DXF")) << screen();
  ASSERT_TRUE(click_text("NOTE.DXF")) << screen();
  send("1");
  ASSERT_TRUE(wait_for("Not a DXF file.")) << screen();
  std::string shown = screen();
  EXPECT_NE(shown.find("The input is damaged or not prepared for it."), std::string::npos) << shown;
  auto message = cell_of("The input is damaged"), cause = cell_of("Not a DXF file.");
  EXPECT_GT(message.second, cause.second) << shown;  // the cause under the message
  // the name in the box, under the cause (the file row is higher up)
  std::istringstream rows(shown);
  std::string row;
  int named_below = 0;
  for (int y = 24; std::getline(rows, row); --y)
    if (y < cause.second && row.find("NOTE.DXF") != std::string::npos) ++named_below;
  EXPECT_EQ(named_below, 1) << shown;
  send("O");
  pause_ms(300);
  send("Q");
  EXPECT_EQ(exit_code(), 0) << screen();
}

// A work directory on a write-protected drive: the disk error is asked
// once, then the start failure, and the program ends.
TEST_F(DxfxlatInTmux, AWriteProtectedWorkDriveGivesOneQuestionThenTheStartFailure) {
  std::string floppy = root + "/A";
  fs::create_directories(floppy);
  fs::copy_file(fs::path(SAMPLE_DIR) / "dxfmain.dat", floppy + "/dxfmain.dat");
  ASSERT_EQ(new_session(noting_command("cd " + floppy + " && ZB_DRIVES=C=" + root + "/C\\;A=" + floppy +
                                           " ZB_DRIVE=A ZB_WRITE_PROTECT=A",
                                       root, DXFXLAT_BIN)),
            0);
  ASSERT_TRUE(wait_for("Disk is write-protected. Retry?", 12000)) << screen();
  send("C");  // Cancel
  ASSERT_TRUE(wait_for("The drawing database cannot start.")) << screen();
  EXPECT_EQ(screen().find("write-protected"), std::string::npos) << screen();
  send("O");
  EXPECT_EQ(exit_code(), 1) << screen();
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(floppy)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"dxfmain.dat"});
}
