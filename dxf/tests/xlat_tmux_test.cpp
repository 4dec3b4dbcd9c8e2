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

#include "../../host/tests/tmux_session.h"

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
};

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
