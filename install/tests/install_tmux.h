// What the installer's terminal tests share: a scratch tree with a tmux
// server of its own, and the first installation's walk through its dialogs.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/testing/tmux_session.h"

namespace install_tmux {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct InstallTmuxTest : ::testing::Test, tmux_driver::TmuxSession {
  std::string root;

  // From SetUp: the tree under /tmp and the server named `label`.
  void make_root(const std::string& label, int wait) {
    if (!tmux_driver::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    std::string pattern = "/tmp/" + label + "_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    set_up_server(label, root);
    wait_ms = wait;
  }
  void TearDown() override {
    if (!root.empty()) {
      // The disk in B: is left write-protected.
      std::error_code ec;
      for (auto& e : std::filesystem::recursive_directory_iterator(root, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    tear_down_server(root);
  }
  bool gone(const std::string& text) const {
    for (int waited = 0; waited < wait_ms; waited += 50) {
      if (screen().find(text) == std::string::npos) return true;
      tmux_driver::pause_ms(50);
    }
    return false;
  }

  // A first installation with every preset taken, from the language dialog
  // to ZB_MENU on the installed tree. `data_question` is the question after
  // the parts (the US sample data, or keeping an earlier installation's
  // data); with `init_file`, the menu shell's graphics driver is the one
  // that reads an init file, taken from C:\INIT.
  void walk_first_installation(const std::string& data_question, const std::string& init_file = "") {
    // 1. language, the installation notes, the base directory
    ASSERT_TRUE(wait_for("Language / Sprache")) << screen();
    send("Enter");
    ASSERT_TRUE(wait_for("Installation notes")) << screen();
    send("Escape");
    ASSERT_TRUE(wait_for("Install ZEMBRIK MAKO into this directory:")) << screen();
    send("Enter", 2);
    // 2. every part preselected; the data question
    ASSERT_TRUE(wait_for("Choose the parts to install")) << screen();
    EXPECT_NE(screen().find("[√] Sample paintings"), std::string::npos) << screen();
    send("Enter");
    ASSERT_TRUE(wait_for(data_question)) << screen();
    send("Enter");
    // 3. pointer and graphics as they are
    ASSERT_TRUE(wait_for("Screen, plotter and pointer")) << screen();
    send("Enter");
    ASSERT_TRUE(wait_for("Graphics drivers")) << screen();
    if (!init_file.empty()) {
      send("Tab", 3);
      send("Space");
      ASSERT_TRUE(wait_for("Arrow keys choose a driver")) << screen();
      send("Down", 4);
      send("Enter");
      ASSERT_TRUE(wait_for("Directory of the init files")) << screen();
      send("'C:\\INIT'");  // quoted: send-keys goes through the shell
      send("Enter", 2);
      ASSERT_TRUE(wait_for(init_file)) << screen();
      send("Down");
      send("Enter");
      ASSERT_TRUE(wait_for("Graphics:   User-defined screen from an init file")) << screen();
      send("Enter");  // from the field to Continue
    }
    send("Enter");
    // 4. the configuration notes, then C:\CONFIG.SYS left unchanged
    ASSERT_TRUE(wait_for("Configuration notes")) << screen();
    send("Escape");
    ASSERT_TRUE(wait_for("C:\\CONFIG.SYS")) << screen();
    ASSERT_TRUE(wait_for("Leave the editor")) << screen();
    send("Escape");
    send("BTab");
    send("Enter");
    // 5. FACEDESK's typeface library question, then the installed menu
    ASSERT_TRUE(wait_for("Install the typeface library?")) << screen();
    send("+");
    send("Enter");
    ASSERT_TRUE(wait_for("Insert the base diskette and press ENTER.")) << screen();
    send("Enter");
    ASSERT_TRUE(wait_for("Main menu")) << screen();
  }
};

}  // namespace install_tmux
