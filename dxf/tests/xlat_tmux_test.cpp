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

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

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

struct DxfxlatInTmux : ::testing::Test {
  std::string root, socket, work;

  void SetUp() override {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    if (std::system((python3() + " -c 'import ezdxf' 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "ezdxf is not installed";
    char pattern[] = "/tmp/dxfxlat_tmux_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    socket = "dxfxlat" + std::to_string(getpid());
    work = root + "/C/W";
    fs::create_directories(work);
    fs::copy_file(fs::path(SAMPLE_DIR) / "dxfmain.dat", work + "/dxfmain.dat");
    std::ofstream(work + "/PLAN.DXF") << PLAN_DXF;
    std::ofstream(root + "/geometry.py") << GEOMETRY_SCRIPT;
    std::ofstream(root + "/tmux.conf") << "set -g status off\n";
  }

  void TearDown() override {
    if (root.empty()) return;
    tmux("kill-server >/dev/null 2>&1");
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  int tmux(const std::string& args) {
    return std::system(("tmux -L " + socket + " -f " + root + "/tmux.conf " + args).c_str());
  }

  void start() {
    // the inner shell notes its pid and becomes dxfxlat
    std::string command = "cd " + work + " && ZB_DRIVES=C=" + root + "/C sh -c \"echo \\$\\$ > " +
                          root + "/pid; exec " + DXFXLAT_BIN + "\"; echo $? > " + root + "/rc; sleep 60";
    ASSERT_EQ(tmux("new-session -d -s t -x 80 -y 25 '" + command + "'"), 0);
  }

  std::string screen() { return output_of("tmux -L " + socket + " capture-pane -p -t t 2>/dev/null"); }

  bool wait_for(const std::string& text, int timeout_ms = 8000) {
    for (int waited = 0; waited < timeout_ms; waited += 50) {
      if (screen().find(text) != std::string::npos) return true;
      pause_ms(50);
    }
    return false;
  }

  bool wait_for_file(const std::string& path, int timeout_ms = 8000) {
    for (int waited = 0; waited < timeout_ms; waited += 50) {
      if (fs::exists(path)) return true;
      pause_ms(50);
    }
    return false;
  }

  void send(const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i) {
      tmux("send-keys -t t " + key);
      pause_ms(25);
    }
  }

  // The cell of a text on the screen (rows counted from the bottom).
  std::pair<int, int> cell_of(const std::string& text) {
    std::istringstream lines(screen());
    std::string line;
    for (int row = 0; std::getline(lines, line); ++row) {
      size_t at = line.find(text);
      if (at == std::string::npos) continue;
      // columns count characters, not the bytes of the frame's UTF-8
      int column = 0;
      for (size_t i = 0; i < at; ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
      return {column, 24 - row};
    }
    return {-1, -1};
  }

  std::pair<int, int> cursor() {
    std::string at = output_of("tmux -L " + socket + " display -p -t t '#{cursor_x} #{cursor_y}'");
    int x = -1, row = -1;
    std::sscanf(at.c_str(), "%d %d", &x, &row);
    return {x, 24 - row};
  }

  // At most ten arrow keys before each check: the BIOS buffer holds 15.
  bool move_to(int x, int y) {
    for (int rounds = 0; rounds < 30; ++rounds) {
      auto [cx, cy] = cursor();
      if (cx == x && cy == y) return true;
      if (cx != x) send(cx < x ? "Right" : "Left", std::min(10, std::abs(x - cx)));
      else send(cy < y ? "Up" : "Down", std::min(10, std::abs(y - cy)));
      for (int waited = 0; waited < 2000 && cursor() == std::make_pair(cx, cy); waited += 20) pause_ms(20);
    }
    return false;
  }

  bool click_text(const std::string& text) {
    auto [x, y] = cell_of(text);
    if (x < 0) return false;
    if (!move_to(x, y)) return false;
    send("Enter");
    return true;
  }

  int exit_code(int timeout_ms = 8000) {
    for (int waited = 0; waited < timeout_ms; waited += 50) {
      std::string rc = read_file(root + "/rc");
      if (!rc.empty()) return std::atoi(rc.c_str());
      pause_ms(50);
    }
    return -1000;
  }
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
    tmux("kill-server >/dev/null 2>&1");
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
  ASSERT_EQ(tmux("new-session -d -s t -x 80 -y 25 '" + command + "'"), 0);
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
