// The driver dialogs in a real terminal, through the drvprobe tool: a
// pointer, then a graphics driver with an init file picked from a
// directory, a projection and an animation driver; the fields show the
// descriptions and ZB.CFG holds the choices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/testing/tmux_session.h"

namespace {

using tmux_driver::TmuxSession;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct DriverDialogsTmux : ::testing::Test {
  TmuxSession tmux;
  std::string dir;

  void SetUp() override {
    if (!tmux_driver::have_tmux()) GTEST_SKIP() << "no tmux";
    char pattern[] = "/tmp/drvprobe_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    namespace fs = std::filesystem;
    fs::create_directories(dir + "/c/ZB/DRIVERS");
    fs::create_directories(dir + "/c/INIT");
    for (const char* d : {"/dist/DRVDAT", "/dist/DRVINIT"})
      for (auto& e : fs::directory_iterator(std::string(INSTALL_SOURCE_DIR) + d))
        fs::copy_file(e.path(), dir + "/c/ZB/DRIVERS/" + e.path().filename().string());
    fs::copy_file(std::string(INSTALL_SOURCE_DIR) + "/dist/ENGLISH/INSTALL.DAT", dir + "/c/INSTALL.DAT");
    std::ofstream(dir + "/c/INIT/SCENE.INI") << "scene settings\r\n";
    std::ofstream(dir + "/c/INIT/README") << "no init file\r\n";
    tmux.set_up_server("drvprobe", dir);
  }
  void TearDown() override { tmux.tear_down_server(dir); }

  // Runs the tool on a dialog; its exit code lands in dir/rc.
  void start(const std::string& dialog) {
    std::filesystem::remove(dir + "/rc");
    // a script of its own, so that the DOS names keep their backslashes
    std::ofstream(dir + "/run.sh") << "ZB_DRIVES='C=" << dir << "/c' ZB_CLOCK=1798372800 exec " << DRVPROBE_PATH
                                   << " " << dialog << " 'C:\\ZB' 'C:\\INSTALL.DAT'\n";
    ASSERT_EQ(tmux.new_session(TmuxSession::noting_command("", dir, "sh " + dir + "/run.sh")), 0);
  }
  void send(const std::string& keys) { tmux.tmux("send-keys -t t " + keys); }
  std::string exit_code() {
    EXPECT_TRUE(tmux.wait_for_file(dir + "/rc"));
    std::string rc = slurp(dir + "/rc");
    while (!rc.empty() && (rc.back() == '\n' || rc.back() == '\r')) rc.pop_back();
    return rc;
  }
};

}  // namespace

TEST_F(DriverDialogsTmux, PointerGraphicsInitProjectionAnimation) {
  start("pointer");
  ASSERT_TRUE(tmux.wait_for("Mouse through the system's mouse driver")) << tmux.screen();
  send("Tab Tab Tab Tab Space");  // cancel, text screen, plotter port, the pointer field
  ASSERT_TRUE(tmux.wait_for("Digitizing tablet with a 16-button cursor on COM1")) << tmux.screen();
  send("Down Enter");
  ASSERT_TRUE(tmux.wait_for("Pointer driver")) << tmux.screen();
  ASSERT_TRUE(tmux.wait_for("\u2502Digitizing tablet with a 16-button cursor on COM1")) << tmux.screen();
  send("Enter Enter");
  ASSERT_EQ(exit_code(), "0") << tmux.screen();
  EXPECT_NE(slurp(dir + "/c/ZB/ZB.CFG").find("pointer=DPOTAB\r\n"), std::string::npos);

  start("graphics");
  ASSERT_TRUE(tmux.wait_for("Projection: Z-buffer projection (the 3D program's own)")) << tmux.screen();
  send("Tab Tab Tab Space");  // back, cancel, the menu shell's field
  ASSERT_TRUE(tmux.wait_for("User-defined screen from an init file")) << tmux.screen();
  send("Down Tab Tab Enter");  // View on the EGA driver
  ASSERT_TRUE(tmux.wait_for("The description above is longer than 79 characters.")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("C:\\ZB\\DRIVERS\\DGREGA.DOC"), std::string::npos) << tmux.screen();
  send("Escape");
  ASSERT_TRUE(tmux.wait_for("Arrow keys choose a driver; Enter takes it")) << tmux.screen();
  send("Down Down Down Enter");  // PostScript, unknown, user-defined
  ASSERT_TRUE(tmux.wait_for("Directory of the init files")) << tmux.screen();
  send("'C:\\INIT' Enter Enter");
  ASSERT_TRUE(tmux.wait_for("SCENE.INI")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("README"), std::string::npos);
  send("Down Enter");
  ASSERT_TRUE(tmux.wait_for("Graphics:   User-defined screen from an init file [SCENE.INI]")) << tmux.screen();
  send("Tab Tab Tab Space");  // 2D, 3D, the projection field
  ASSERT_TRUE(tmux.wait_for("Projection drivers")) << tmux.screen();
  send("Enter");  // the ray-traced projection, first; its init file: none
  ASSERT_TRUE(tmux.wait_for("Directory of the init files")) << tmux.screen();
  send("'C:\\INIT' Enter Enter");
  ASSERT_TRUE(tmux.wait_for("(none)")) << tmux.screen();
  send("Enter");
  ASSERT_TRUE(tmux.wait_for("Projection: Ray-traced projection with a scene file")) << tmux.screen();
  send("Tab Space");
  ASSERT_TRUE(tmux.wait_for("Animation player for frame files")) << tmux.screen();
  send("Down Enter");
  ASSERT_TRUE(tmux.wait_for("Animation:  Animation player for frame files")) << tmux.screen();
  const std::string screen = tmux.screen();
  EXPECT_NE(screen.find("Graphics:   User-defined screen from an init file [SCENE.INI]"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Graphics:   VGA 640 x 480, 16 colours"), std::string::npos) << screen;
  send("Enter Enter");
  ASSERT_EQ(exit_code(), "0") << tmux.screen();
  EXPECT_EQ(slurp(dir + "/c/ZB/DRIVERS/SCENE.INI"), "scene settings\r\n");
  const std::string written = slurp(dir + "/c/ZB/ZB.CFG");
  const std::string golden = std::string(INSTALL_SOURCE_DIR) + "/tests/golden/ZB_TMUX.CFG";
  if (getenv("ZB_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << written;
  EXPECT_EQ(written, slurp(golden));
}
