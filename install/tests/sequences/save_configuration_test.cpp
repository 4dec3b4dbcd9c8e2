// The configuration files written together or not at all, failures on
// each file the installer writes, and the configuration mode's directory
// steps.
#include <filesystem>
#include <map>

#include "host/console/console_keyboard.h"
#include "host/dos/dos.h"
#include "install/install_config_directory_chooser.h"
#include "install/install_configure_drivers.h"
#include "install/install_first_installation.h"
#include "install/install_part_copier.h"
#include "install/install_part_installer.h"
#include "install/install_save_configuration.h"
#include "install/tests/parts/parts_fixture.h"

namespace fs = std::filesystem;

namespace {

int no_to_questions(uint16_t) { return 0; }

struct Saving : PartsWorld {
  void SetUp() override {
    PartsWorld::SetUp();
    fs::remove_all(host("c/ZB"));
    PartInstaller::answer_hook = no_to_questions;
  }
  void TearDown() override {
    PartInstaller::answer_hook = nullptr;
    dos_set_full_after(2, -1);
    PartsWorld::TearDown();
  }
  // notes, base directory, parts, pointer, graphics, configuration notes
  void complete_keys() { keys({KEY_ESC, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ESC}); }
  int16_t install() {
    FirstInstallation installation;
    installation.run();
    return installation.cancelled;
  }
  // Every file of the base directory (not below it) with its bytes.
  std::map<std::string, std::string> base_files() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(host("c/ZB")))
      if (e.is_regular_file()) out[e.path().filename().string()] = read_host("c/ZB/" + e.path().filename().string());
    return out;
  }
};

}  // namespace

// A disk that fills up anywhere in the save: each failure leaves every
// file of the previous configuration as it was, and no companion behind.
TEST_F(Saving, AFailureOnAnyFileChangesNothing) {
  complete_keys();
  ASSERT_EQ(install(), 0);
  const auto before = base_files();
  const auto utils_before = names_in("c/ZB/UTILS");
  ASSERT_TRUE(before.count("ZB.BAT") && before.count("ZB.CFG"));
  the_config.pointer_driver = "DPOMSM";
  the_config.text_screen_mode = 1;
  long long limit = 0;
  int failures = 0;
  for (;; limit += 5) {
    SCOPED_TRACE(limit);
    console_script_clear();
    keys({KEY_ENTER});  // the notice
    dos_set_full_after(2, limit);
    SaveConfiguration save;
    save.handleEvent();
    dos_set_full_after(2, -1);
    if (!save.cancelled) break;
    ++failures;
    expect_keys_used();
    ASSERT_EQ(base_files(), before);
    ASSERT_EQ(names_in("c/ZB/UTILS"), utils_before);
  }
  EXPECT_GT(failures, 10);
  const auto after = base_files();
  EXPECT_EQ(after.at("ZB.BAC"), before.at("ZB.BAT"));
  EXPECT_NE(after.at("ZB.BAT"), before.at("ZB.BAT"));
  EXPECT_NE(after.at("ZB.CFG"), before.at("ZB.CFG"));
  EXPECT_NE(after.at("ZB.CFG").find("pointer=DPOMSM"), std::string::npos);
  for (const auto& [name, bytes] : after)
    EXPECT_TRUE(before.count(name) || (name.size() > 4 && name.substr(name.size() - 4) == ".BAC")) << name;
}

// INSTALL.CFG or ZB.CFG that cannot be written: a notice, and the
// installation stays unfinished (no FACEDESK, no closing texts).
TEST_F(Saving, AnUnwritableSettingsFileLeavesTheInstallationUnfinished) {
  for (const char* blocked : {"c/ZB/UTILS/INSTALL.CFG", "c/ZB/ZB.CFG"}) {
    SCOPED_TRACE(blocked);
    fs::remove_all(host("c/ZB"));
    fs::create_directories(host(blocked));
    console_script_clear();
    keys({KEY_ESC, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER});  // ... the notice's OK
    EXPECT_EQ(install(), 1);
    expect_keys_used();
    EXPECT_EQ(the_install_state.install_pending, 1);
    EXPECT_TRUE(fs::is_directory(host(blocked)));
    EXPECT_FALSE(fs::is_regular_file(host("c/ZB/UTILS/INSTALL.CFG")));
  }
}

// A directory that cannot be made stops the installation before any copy.
TEST_F(Saving, ADirectoryThatCannotBeMadeStops) {
  fs::create_directories(host("c/ZB"));
  write_host("c/ZB/2D", "a file where the directory goes");
  keys({KEY_ESC, KEY_ENTER, KEY_ENTER, KEY_ENTER});  // notes, base directory, the notice
  FirstInstallation installation;
  installation.run();
  EXPECT_EQ(installation.cancelled, 1);
  expect_keys_used();
  EXPECT_FALSE(fs::exists(host("c/ZB/UTILS/LHA.EXE")));
  EXPECT_FALSE(fs::exists(host("c/ZB/ZB.CFG")));
  EXPECT_FALSE(fs::exists(host("c/ZB/3D")));
}

// An unreadable ZB.CFG of an earlier installation: the notice, and the
// current values stay whole; a readable one gives the starting values.
TEST_F(Saving, ExistingConfigurationOnAFirstInstallation) {
  fs::create_directories(host("c/ZB"));
  the_config.pointer_driver = "DPOTAB";
  write_host("c/ZB/ZB.CFG", "[SYSTEM]\npointer=DPOMSM\ntext-screen=banana\n[");
  const ConfigFile before = the_config;
  keys({KEY_ENTER});
  ConfigureDrivers().readExistingConfig();
  expect_keys_used();
  EXPECT_EQ(the_config.pointer_driver, "DPOTAB");
  EXPECT_EQ(the_config.text_screen_mode, before.text_screen_mode);

  ConfigFile other = before;
  other.pointer_driver = "DPOMSM";
  ASSERT_TRUE(other.write());
  ConfigureDrivers().readExistingConfig();
  expect_keys_used();
  EXPECT_EQ(the_config.pointer_driver, "DPOMSM");
}

// Configuration mode: another installation's directory without ZB.CFG is
// refused with the notice and the previous directory kept.
TEST_F(Saving, AnotherDirectoryWithoutConfigurationKeepsThePrevious) {
  the_install_state.first_install = 0;
  fs::create_directories(host("c/ZB"));
  fs::create_directories(host("c/OTHER"));
  ASSERT_TRUE(the_config.write());
  const std::string previous = the_config.config_dir;
  for (char ch : std::string("C:\\OTHER")) console_script_key(static_cast<uint8_t>(ch));
  keys({KEY_ENTER, KEY_ENTER, KEY_ENTER});  // to OK, OK, the notice
  ConfigDirectoryChooser chooser;
  chooser.handleEvent();
  expect_keys_used();
  EXPECT_EQ(chooser.cancelled, 1);
  EXPECT_EQ(the_config.config_dir, previous);

  write_host("c/OTHER/ZB.CFG", read_host("c/ZB/ZB.CFG"));
  for (char ch : std::string("C:\\OTHER")) console_script_key(static_cast<uint8_t>(ch));
  keys({KEY_ENTER, KEY_ENTER});
  ConfigDirectoryChooser again;
  again.handleEvent();
  expect_keys_used();
  EXPECT_EQ(again.cancelled, 0);
  EXPECT_EQ(the_config.config_dir, "C:\\OTHER");
}

// Configuration mode: the save asks for the directory; cancel writes nothing.
TEST_F(Saving, ConfigurationModeAsksTheDirectory) {
  the_install_state.first_install = 0;
  fs::create_directories(host("c/ZB/UTILS"));
  write_host("c/ZB/UTILS/ZB.DEF", "@echo off\r\n");
  keys({KEY_ESC, KEY_ENTER});
  SaveConfiguration cancelled_save;
  cancelled_save.handleEvent();
  expect_keys_used();
  EXPECT_EQ(cancelled_save.cancelled, 1);
  EXPECT_FALSE(fs::exists(host("c/ZB/ZB.CFG")));
  EXPECT_FALSE(fs::exists(host("c/ZB/ZB.BAT")));
  keys({KEY_ENTER, KEY_ENTER});
  SaveConfiguration save;
  save.handleEvent();
  expect_keys_used();
  EXPECT_EQ(save.cancelled, 0);
  EXPECT_TRUE(fs::exists(host("c/ZB/ZB.CFG")));
  EXPECT_TRUE(fs::exists(host("c/ZB/ZB.BAT")));
}
