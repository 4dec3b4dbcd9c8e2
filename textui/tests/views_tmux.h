// Helpers of the tmux tests of the demo's views: screens read back cell by
// cell with their colours, mouse reports, and the CPU time of a process.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/testing/tmux_session.h"

namespace views_tmux {


using tmux_driver::cpu_ticks_of;
using tmux_driver::lines_of;
using tmux_driver::output_of;
using tmux_driver::TmuxSession;

// Each cell of a capture-pane -e screen: its glyph and its pen.
using Cell = tmux_driver::ShownCell;
inline std::vector<std::vector<Cell>> cells_of(const std::string& screen) {
  std::vector<std::vector<Cell>> out;
  for (const std::string& line : lines_of(screen)) out.push_back(tmux_driver::shown_cells(line));
  return out;
}

// A session running the demo in a mode, in a directory of its own, with a
// record file RESULT.TXT there.
class DemoSession : public ::testing::Test {
 protected:
  TmuxSession tmux;
  std::string directory;

  // Starts "tuidemo MODE RESULT.TXT" and waits for `ready` on the screen.
  void start(const std::string& mode, const std::string& ready) {
    if (!tmux_driver::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    char name[] = "/tmp/tuiviews.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory = name;
    tmux.set_up_server("tuiviews", directory);
    ASSERT_EQ(tmux.new_session(TmuxSession::noting_command("cd " + directory + " &&", directory,
                                                           std::string(TUIDEMO_PATH) + " " + mode + " RESULT.TXT")),
              0);
    ASSERT_TRUE(tmux.wait_for(ready)) << tmux.screen();
  }
  void TearDown() override { tmux.tear_down_server(directory); }
  std::string coloured_screen() const {
    return output_of("tmux -L " + tmux.socket + " capture-pane -e -p -t t 2>/dev/null");
  }
  std::string status_line() const {
    const auto lines = lines_of(tmux.screen());
    return lines.size() >= 25 ? lines[24] : std::string();
  }
  bool wait_for_status(const std::string& text) const {
    for (int waited = 0; waited < tmux.wait_ms; waited += 50) {
      if (status_line().rfind(text, 0) == 0) return true;
      tmux_driver::pause_ms(50);
    }
    return false;
  }
  bool wait_gone(const std::string& text) const {
    for (int waited = 0; waited < tmux.wait_ms; waited += 50) {
      if (tmux.screen().find(text) == std::string::npos) return true;
      tmux_driver::pause_ms(50);
    }
    return false;
  }
  // Until every cell shows the same glyph in the same colours as in `want`.
  bool wait_for_cells(const std::vector<std::vector<Cell>>& want) const {
    for (int waited = 0; waited < tmux.wait_ms; waited += 50) {
      if (cells_of(coloured_screen()) == want) return true;
      tmux_driver::pause_ms(50);
    }
    return false;
  }
  // The pointer to cell 0,0, seen there once its colours change.
  void park_pointer() const {
    const auto before = cells_of(coloured_screen());
    move_pointer(0, 0);
    for (int waited = 0; waited < tmux.wait_ms; waited += 50) {
      const auto now = cells_of(coloured_screen());
      if (!now.empty() && !now[0].empty() && !before.empty() && !before[0].empty() && !(now[0][0] == before[0][0]))
        return;
      tmux_driver::pause_ms(50);
    }
  }
  // A left click (press and release) on a cell counted from the top.
  void click(int column, int row) const {
    char report[128];
    std::snprintf(report, sizeof report, "\x1b[<0;%d;%dM\x1b[<0;%d;%dm", column + 1, row + 1, column + 1, row + 1);
    send_report(report);
  }
  void move_pointer(int column, int row) const {
    char report[64];
    std::snprintf(report, sizeof report, "\x1b[<35;%d;%dM", column + 1, row + 1);
    send_report(report);
  }
  void send_report(const char* report) const {
    std::string hex;
    for (const char* p = report; *p; ++p) {
      char two[4];
      std::snprintf(two, sizeof two, "%02x ", static_cast<unsigned char>(*p));
      hex += two;
    }
    tmux.tmux("send-keys -t t -H " + hex);
  }
  void click_text(const std::string& text, int right = 0) const {
    auto [column, from_bottom] = tmux.cell_of(text);
    ASSERT_GE(column, 0) << text << "\n" << tmux.screen();
    click(column + right, 24 - from_bottom);
  }
  // The pen of the first character of a text on the screen.
  std::pair<int, int> pen_at(const std::string& text) const {
    auto [column, from_bottom] = tmux.cell_of(text);
    const auto lines = lines_of(coloured_screen());
    const int row = 24 - from_bottom;
    if (column < 0 || row >= static_cast<int>(lines.size())) return {-1, -1};
    const auto cells = tmux_driver::shown_cells(lines[row]);
    if (column >= static_cast<int>(cells.size())) return {-1, -1};
    return {cells[column].fg, cells[column].bg};
  }
  std::string results() const {
    std::ifstream in(directory + "/RESULT.TXT", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string pid() const {
    std::ifstream in(directory + "/pid");
    std::string p;
    in >> p;
    return p;
  }
};

}  // namespace views_tmux
