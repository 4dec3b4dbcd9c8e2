// dravdemo from its command line: without a driver, with PNG snapshots,
// and in a real terminal (tmux) with the pointer fed by mouse reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "host/testing/tmux_session.h"

namespace {

std::string quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class DravixDemoTest : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    dir = ::testing::TempDir() + "dravdemo_" + std::to_string(getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  int run(const std::string& environment, const std::string& arguments) {
    std::string command = "env -u ZB_DRAVIX " + environment + " " DRAVDEMO_PATH " " + arguments +
                          " > " + quote(dir + "/out.txt") + " 2>&1";
    return WEXITSTATUS(std::system(command.c_str()));
  }
};

TEST_F(DravixDemoTest, WithoutTheSettingThereIsNoDriver) {
  EXPECT_EQ(run("", "-headless -once"), 1);
  EXPECT_NE(read_file(dir + "/out.txt").find("no DRAVIX driver on vector 7A"), std::string::npos);
  EXPECT_EQ(run("ZB_DRAVIX=headless", "-headless -once -I[7B]"), 1);
  EXPECT_EQ(run("ZB_DRAVIX=headless ZB_DRAVIX_VECTOR=7B", "-headless -once -I[7B]"), 0);
  // A bad setting is named once and loads nothing.
  EXPECT_EQ(run("ZB_DRAVIX=headless ZB_DRAVIX_SCREEN=640x480x3", "-headless -once"), 1);
  std::string out = read_file(dir + "/out.txt");
  EXPECT_NE(out.find("DRAVIX: bad setting ZB_DRAVIX_SCREEN=640x480x3; the driver is not loaded\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("DRAVIX:"), out.rfind("DRAVIX:"));
}

TEST_F(DravixDemoTest, PngModeLeavesTheTestPicture) {
  ASSERT_EQ(run("ZB_DRAVIX=png:" + quote(dir + "/shots"), "-headless -once"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/shots/screen-0001.png"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/shots/screen-0002.png"));
}

TEST_F(DravixDemoTest, TerminalMouseReportsDriveThePointerInATmuxPane) {
  if (!tmux_driver::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  std::string log = dir + "/calls.log";
  tmux_driver::TmuxSession session;
  session.set_up_server("dravdemo", dir);
  session.new_session("env ZB_DRAVIX=pointer,log:" + log + " " DRAVDEMO_PATH "; echo EXIT=$?; sleep 600");
  ASSERT_TRUE(session.wait_for("display absent, pointer present")) << session.screen();
  // A left press at column 11, row 6 (1-based SGR report): cell 10 of row 19
  // counted from the bottom, in the middle of that cell of the 640 x 480 grid.
  session.tmux("send-keys -t t -l " + quote("\x1b[<0;11;6M"));
  EXPECT_TRUE(session.wait_for("pointer x 84 y 370 buttons 1 cell 10 19")) << session.screen();
  session.tmux("send-keys -t t -l " + quote("\x1b[<0;11;6m\x1b[<2;1;1M"));   // release, then the right button
  EXPECT_TRUE(session.wait_for("EXIT=0")) << session.screen();
  session.tmux("kill-server");
  std::string calls = read_file(log);
  EXPECT_NE(calls.find("pointer 1 RANGE -> q0=0 q1=0 q2=640 q3=475"), std::string::npos) << calls;
  EXPECT_NE(calls.find("pointer 2 READ -> q0=84 q1=370 q3=1"), std::string::npos);
  EXPECT_EQ(calls.find("display"), std::string::npos);   // no display slot was answered
}

}  // namespace
