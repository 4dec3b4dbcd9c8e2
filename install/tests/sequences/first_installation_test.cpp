// The first installation, the part installation and the configuration,
// headless on the generated distribution disk in B:, a fresh C: without
// \ZB, and scripted keys for every dialog.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "host/console/console_keyboard.h"
#include "host/dos/dos.h"
#include "install/install_configure_drivers.h"
#include "install/install_driver_file_installer.h"
#include "install/install_first_installation.h"
#include "install/install_part_copier.h"
#include "install/install_part_installer.h"
#include "install/tests/parts/lha_tree_compare.h"
#include "install/tests/parts/parts_fixture.h"

namespace fs = std::filesystem;

namespace {

// A prompt nobody answers would wait for ever.
int prompts = 0;
void unanswered_prompt(PartCopier&) {
  if (++prompts > 4) {
    ADD_FAILURE() << "unanswered disk prompt";
    for (uint16_t k : {KEY_TAB, KEY_TAB, KEY_ENTER, KEY_ENTER}) console_script_key(k);
  }
}

// The questions' answers and which were asked.
int asked_keep = 0, asked_us = 0;
int answer_keep = 1, answer_us = 0;
int answer(uint16_t question) {
  if (question == 310) return ++asked_keep, answer_keep;
  return ++asked_us, answer_us;
}

}  // namespace

struct Sequence;
Sequence* the_world = nullptr;

struct Sequence : PartsWorld {
  void SetUp() override {
    PartsWorld::SetUp();
    fs::remove_all(host("c/ZB"));
    prompts = asked_keep = asked_us = 0;
    answer_keep = 1;
    answer_us = 0;
    PartCopier::prompt_hook = unanswered_prompt;
    PartInstaller::answer_hook = answer;
  }
  void TearDown() override {
    PartCopier::prompt_hook = nullptr;
    PartInstaller::answer_hook = nullptr;
    dos_set_full_after(2, -1);
    PartsWorld::TearDown();
  }
  // The keys of each step up to the configuration notes.
  static constexpr uint16_t NOTES[] = {KEY_ESC};
  static constexpr uint16_t BASE[] = {KEY_ENTER, KEY_ENTER};
  static constexpr uint16_t PARTS[] = {KEY_ENTER};  // OK is current
  static constexpr uint16_t POINTER[] = {KEY_ENTER};
  static constexpr uint16_t GRAPHICS[] = {KEY_ENTER};
  static constexpr uint16_t CONFIG_NOTES[] = {KEY_ESC};
  template <size_t N>
  static void step(const uint16_t (&list)[N]) {
    for (uint16_t k : list) console_script_key(k);
  }
  void complete_keys() {
    step(NOTES), step(BASE), step(PARTS), step(POINTER), step(GRAPHICS), step(CONFIG_NOTES);
  }
  int16_t run() {
    FirstInstallation installation;
    installation.run();
    return installation.cancelled;
  }
  bool written(const std::string& rel) const { return fs::exists(host(rel)); }
  // Nothing of a configuration: no INSTALL.CFG, ZB.CFG or batch file.
  void expect_nothing_written() const {
    EXPECT_FALSE(written("c/ZB/UTILS/INSTALL.CFG"));
    EXPECT_FALSE(written("c/ZB/ZB.CFG"));
    for (const char* bat : {"c/ZB/ZB.BAT", "c/ZB/INST.BAT", "c/ZB/DXF.BAT"}) EXPECT_FALSE(written(bat)) << bat;
    EXPECT_EQ(the_install_state.install_pending, 1);
  }
};

TEST_F(Sequence, CompleteFirstInstallation) {
  complete_keys();
  EXPECT_EQ(run(), 0) << screen_text();
  expect_keys_used();
  EXPECT_TRUE(written("c/ZB/UTILS/INSTALL.CFG"));
  EXPECT_TRUE(written("c/ZB/ZB.CFG"));
  EXPECT_TRUE(written("c/ZB/ZB.BAT"));
  EXPECT_EQ(the_install_state.install_pending, 0);
  EXPECT_EQ(asked_keep, 0);  // no ZB.BAT before
  EXPECT_EQ(asked_us, 1);
  // the files INSTALL writes, on the fixed clock; ZB_UPDATE_GOLDEN=1 writes them anew
  for (const char* name : {"ZB.CFG", "ZB.BAT", "INST.BAT", "DXF.BAT", "UTILS/INSTALL.CFG"}) {
    const std::string path = std::string(INSTALL_SOURCE_DIR) + "/tests/sequences/golden/" +
                             fs::path(name).filename().string();
    const std::string have = read_host(std::string("c/ZB/") + name);
    if (std::getenv("ZB_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << have;
    std::ifstream in(path, std::ios::binary);
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(have, want.str()) << name;
  }
}

namespace {

enum Step { AT_BASE, AT_PARTS, AT_POINTER, AT_GRAPHICS, AT_BACK_THEN_POINTER };

struct CancelCase {
  const char* name;
  Step at;
};

}  // namespace

// Each dialog's cancel ends the installation with no configuration file.
TEST_F(Sequence, EachCancelPointWritesNothing) {
  const CancelCase cases[] = {
      {"base directory", AT_BASE}, {"parts", AT_PARTS}, {"pointer", AT_POINTER},
      {"graphics", AT_GRAPHICS}, {"back, then cancel", AT_BACK_THEN_POINTER},
  };
  const ConfigFile before = the_config;
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(host("c/ZB"));
    the_config = before;
    console_script_clear();
    step(NOTES);
    if (c.at == AT_BASE) {
      keys({KEY_ESC, KEY_ENTER});
    } else {
      step(BASE);
      if (c.at == AT_PARTS) {
        keys({KEY_ESC, KEY_ENTER, KEY_ENTER});  // cancel, yes in the question
      } else {
        step(PARTS);
        if (c.at == AT_POINTER) keys({KEY_ESC, KEY_ENTER, KEY_ENTER});
        if (c.at == AT_GRAPHICS) keys({KEY_ENTER, KEY_ESC, KEY_ENTER, KEY_ENTER});
        // pointer: no screen driver (a change), OK; graphics: Back; pointer: cancel
        if (c.at == AT_BACK_THEN_POINTER)
          keys({KEY_TAB, KEY_TAB, KEY_DOWN, KEY_DOWN, KEY_SPACE, KEY_ENTER, KEY_ENTER, KEY_TAB, KEY_ENTER, KEY_ESC,
                KEY_ENTER, KEY_ENTER});
      }
    }
    EXPECT_EQ(run(), 1);
    expect_keys_used();
    expect_nothing_written();
    EXPECT_EQ(the_config.text_screen_mode, before.text_screen_mode);
    EXPECT_EQ(the_config.pointer_driver, before.pointer_driver);
    for (int e = 0; e < CONFIG_ENTRY_COUNT; ++e) EXPECT_EQ(the_config.entries[e].graphics, before.entries[e].graphics);
  }
}

// Cancel at a disk prompt: the parts copied so far stay, nothing else.
TEST_F(Sequence, CancelAtADiskPromptWritesNothing) {
  fs::remove(host("disk1/2DDAT.LZH"));
  PartCopier::prompt_hook = [](PartCopier&) {
    ++prompts;
    for (uint16_t k : {KEY_TAB, KEY_TAB, KEY_ENTER, KEY_ENTER}) console_script_key(k);  // cancel, yes
  };
  step(NOTES), step(BASE), step(PARTS);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(prompts, 1);
  expect_keys_used();
  expect_nothing_written();
  EXPECT_TRUE(written("c/ZB/UTILS/LHA.EXE"));
}

// A skipped first render archive drops the second without its prompt.
TEST_F(Sequence, SkippedRow10DropsRow11) {
  fs::remove(host("disk1/ZBRMAN1.LZH"));
  fs::remove(host("disk1/ZBRMAN2.LZH"));
  PartCopier::prompt_hook = [](PartCopier& c) {
    ++prompts;
    EXPECT_STREQ(c.archives[0], "ZBRMAN1");
    for (uint16_t k : {KEY_TAB, KEY_ENTER}) console_script_key(k);  // skip
    step(POINTER), step(GRAPHICS), step(CONFIG_NOTES);
  };
  step(NOTES), step(BASE), step(PARTS);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(prompts, 1);
  expect_keys_used();
  EXPECT_TRUE(written("c/ZB/ZB.CFG"));
}

// The old driver catalogues stay when the installation ends before the
// row that brings them back; that row replaces them.
TEST_F(Sequence, OldDriverCataloguesGoOnlyWithTheirRow) {
  fs::create_directories(host("c/ZB/DRIVERS"));
  write_host("c/ZB/DRIVERS/OLD.DOC", "old list");
  fs::remove(host("disk1/2DDAT.LZH"));
  PartCopier::prompt_hook = [](PartCopier&) {
    for (uint16_t k : {KEY_TAB, KEY_TAB, KEY_ENTER, KEY_ENTER}) console_script_key(k);
  };
  step(NOTES), step(BASE), step(PARTS);
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(written("c/ZB/DRIVERS/OLD.DOC"));

  fs::copy_file(dist + "/2DDAT.LZH", host("disk1/2DDAT.LZH"));
  PartCopier::prompt_hook = unanswered_prompt;
  console_script_clear();
  complete_keys();
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(written("c/ZB/DRIVERS/OLD.DOC"));
  bool catalogue = false;
  for (const std::string& n : names_in("c/ZB/DRIVERS"))
    if (n.size() > 4 && n.substr(n.size() - 4) == ".DOC") catalogue = true;
  EXPECT_TRUE(catalogue);
}

namespace {

struct QuestionCase {
  bool zb_bat;
  const char* language;
  bool keep_rows;
  int keep_asked, us_asked;
};

}  // namespace

// The keep-data and US-data questions: asked only with a selected row that
// keeps data; keep only over an earlier installation; US data only in
// english and only when the data is not kept.
TEST_F(Sequence, KeepAndUsDataQuestions) {
  const QuestionCase cases[] = {
      {false, "english", true, 0, 1}, {true, "english", true, 1, 0},  // kept: no US question
      {false, "german", true, 0, 0},  {true, "german", true, 1, 0},
      {false, "english", false, 0, 0}, {true, "english", false, 0, 0},
      {true, "german", false, 0, 0},
  };
  the_install_state.first_install = 0;
  dos_set_free_space(2, 100000000);
  for (const QuestionCase& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.zb_bat ? " ZB.BAT" : "") + (c.keep_rows ? " keep rows" : ""));
    fs::create_directories(host("c/ZB"));
    if (c.zb_bat) write_host("c/ZB/ZB.BAT", "@echo off\r\n");
    else fs::remove(host("c/ZB/ZB.BAT"));
    the_install_state.language = c.language;
    the_install_state.keep_user_data = 0;
    the_install_state.use_us_data = 7;
    asked_keep = asked_us = 0;
    for (int i = 0; i < PART_COUNT; ++i) part_table[i].selected = 0;
    console_script_clear();
    // the 2D program (keeps data) or the render box (keeps none), OK; the drive: cancel
    if (c.keep_rows) keys({KEY_TAB, KEY_TAB, KEY_SPACE, KEY_ENTER, KEY_ENTER});
    else keys({KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB, KEY_SPACE, KEY_ENTER, KEY_ENTER});
    keys({KEY_ESC, KEY_ENTER});
    PartInstaller installer;
    installer.handleEvent();
    expect_keys_used();
    EXPECT_EQ(installer.cancelled, 1);
    EXPECT_EQ(asked_keep, c.keep_asked);
    EXPECT_EQ(asked_us, c.us_asked);
    EXPECT_EQ(the_install_state.keep_user_data, c.keep_asked ? answer_keep : 0);
    EXPECT_EQ(the_install_state.use_us_data, c.us_asked ? answer_us : 7);
  }
}

// Install parts (2D) from B: over the installed tree, keeping the data:
// the user's changed D*.DBN and .DTL in 2D survive the copy.
TEST_F(Sequence, InstallPartsOverTheInstalledTreeKeepsUserData) {
  complete_keys();
  ASSERT_EQ(run(), 0);
  ASSERT_TRUE(written("c/ZB/2D/DSYMBOL.DBN"));
  ASSERT_TRUE(written("c/ZB/2D/SAMPLE.DTL"));
  write_host("c/ZB/2D/DSYMBOL.DBN", "the user's symbols");
  write_host("c/ZB/2D/SAMPLE.DTL", "the user's drawing");
  the_install_state.first_install = 0;
  for (int i = 0; i < PART_COUNT; ++i) part_table[i].selected = 0;
  dos_set_free_space(2, 100000000);
  asked_keep = asked_us = 0;
  answer_keep = 1;
  console_script_clear();
  keys({KEY_TAB, KEY_TAB, KEY_SPACE, KEY_ENTER, KEY_ENTER});  // the 2D program, OK
  keys({KEY_TAB, KEY_ENTER});                                 // drive B:
  PartInstaller installer;
  installer.handleEvent();
  expect_keys_used();
  EXPECT_EQ(installer.cancelled, 0);
  EXPECT_EQ(asked_keep, 1);
  EXPECT_EQ(asked_us, 0);
  EXPECT_EQ(the_install_state.source_drive, 'B');
  EXPECT_EQ(read_host("c/ZB/2D/DSYMBOL.DBN"), "the user's symbols");
  EXPECT_EQ(read_host("c/ZB/2D/SAMPLE.DTL"), "the user's drawing");
}

// A second first installation over the installed tree, keeping the data:
// the user's CFNTDATA.DBN and changed CUNITS.DBN in UTILS survive.
TEST_F(Sequence, SecondFirstInstallationKeepsUserData) {
  complete_keys();
  ASSERT_EQ(run(), 0);
  write_host("c/ZB/UTILS/CFNTDATA.DBN", "the user's stroke font");
  write_host("c/ZB/UTILS/CUNITS.DBN", "the user's units");
  asked_keep = asked_us = 0;
  answer_keep = 1;
  console_script_clear();
  complete_keys();
  EXPECT_EQ(run(), 0);
  expect_keys_used();
  EXPECT_EQ(asked_keep, 1);
  EXPECT_EQ(asked_us, 0);
  EXPECT_EQ(read_host("c/ZB/UTILS/CFNTDATA.DBN"), "the user's stroke font");
  EXPECT_EQ(read_host("c/ZB/UTILS/CUNITS.DBN"), "the user's units");
  EXPECT_TRUE(written("c/ZB/ZB.BAC"));
}

// Configure with another graphics driver for the menu shell: ZB.CFG and
// ZB.BAT change, ZB.BAC holds the previous ZB.BAT, and only the new
// driver's files come from the disk.
TEST_F(Sequence, ConfigureAnotherGraphicsDriver) {
  complete_keys();
  ASSERT_EQ(run(), 0);
  const std::string old_bat = read_host("c/ZB/ZB.BAT");
  const std::string old_cfg = read_host("c/ZB/ZB.CFG");
  const auto old_drivers = names_in("c/ZB/DRIVERS");
  the_install_state.first_install = 0;
  console_script_clear();
  keys({KEY_ENTER});                                      // pointer: as it is
  keys({KEY_TAB, KEY_TAB, KEY_TAB, KEY_SPACE, KEY_DOWN, KEY_ENTER});  // the menu shell's field: the next driver
  keys({KEY_ENTER, KEY_ENTER});                           // to OK, OK
  keys({KEY_TAB, KEY_ENTER});                             // the drivers' disk in B:
  keys({KEY_ENTER, KEY_ENTER});                           // ZB.CFG's directory as it is
  ConfigureDrivers configure;
  configure.handleEvent();
  expect_keys_used();
  EXPECT_EQ(configure.cancelled, 0) << screen_text();
  EXPECT_NE(read_host("c/ZB/ZB.CFG"), old_cfg);
  EXPECT_NE(read_host("c/ZB/ZB.BAT"), old_bat);
  EXPECT_EQ(read_host("c/ZB/ZB.BAC"), old_bat);
  const std::string menu_driver = the_config.entries[ENTRY_MENU].graphics;
  EXPECT_NE(menu_driver, "DGRVG1");
  auto now = names_in("c/ZB/DRIVERS");
  for (const std::string& n : now) {
    if (std::find(old_drivers.begin(), old_drivers.end(), n) != old_drivers.end()) continue;
    EXPECT_EQ(n.rfind(menu_driver, 0), 0u) << n;  // a new file belongs to the new driver
  }
  EXPECT_GT(now.size(), old_drivers.size());
}

// The installed tree is what lhasa extracts from the chosen archives (of
// DRIVERS only the configured drivers' members), the plain files of the
// disk, and the files INSTALL writes; names compared without case.
TEST_F(Sequence, InstalledTreeIsWhatLhasaExtracts) {
  complete_keys();
  ASSERT_EQ(run(), 0);
  // the driver step's masks: "NAME.*" and "NAME*.*", as prefixes
  std::vector<std::string> prefixes;
  std::istringstream masks(driver_response_list(the_config, nullptr));
  for (std::string m; masks >> m;) prefixes.push_back(m.substr(0, m.find('*')));
  ASSERT_FALSE(prefixes.empty());
  auto configured = [&](const std::string& name) {
    for (const std::string& p : prefixes)
      if (name.rfind(p, 0) == 0) return true;
    return false;
  };
  std::map<std::string, std::string> reference;
  for (int row = 0; row < PART_COUNT; ++row) {
    const PartRow& r = part_table[row];
    // DRIVERS comes through the driver file step, every other row as chosen (all)
    ASSERT_TRUE(r.selected || row == PART_DRIVERS) << row;
    const std::string prefix = std::string(r.subdir).empty() ? "" : tree_upper(r.subdir) + "/";
    for (const char* const* a = r.archives; a && *a; ++a) {
      auto tree = lhasa_tree(dist + "/" + *a + ".LZH", host("ref"));
      ASSERT_FALSE(tree.empty()) << *a;
      for (auto& [name, bytes] : tree) {
        if (std::string(*a) == "DRIVERS" && bytes != "<dir>" && !configured(name)) continue;
        reference[prefix + name] = bytes;
      }
    }
    for (const char* const* f = r.plain_files; f && *f; ++f) {
      const std::string at_root = dist + "/" + *f, in_language = dist + "/ENGLISH/" + *f;
      std::ifstream in(fs::exists(at_root) ? at_root : in_language, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      reference[prefix + tree_upper(*f)] = bytes.str();
    }
  }
  for (const char* dir : {"UTILS", "DRIVERS", "2D", "3D", "PAINT"}) reference[dir] = "<dir>";
  auto installed = tree_of(host("c/ZB"));
  for (const char* written_by_install : {"ZB.CFG", "ZB.BAT", "INST.BAT", "DXF.BAT", "UTILS/INSTALL.CFG"}) {
    EXPECT_TRUE(installed.erase(written_by_install)) << written_by_install;
  }
  for (auto& [name, bytes] : reference) {
    auto it = installed.find(name);
    ASSERT_TRUE(it != installed.end()) << name;
    EXPECT_EQ(it->second, bytes) << name;
  }
  for (auto& [name, bytes] : installed) EXPECT_TRUE(reference.count(name)) << "not from the disk: " << name;
}

// The set split over two disks: the prompt for the second disk, the swap,
// Retry, and the installation goes on to its end.
TEST_F(Sequence, TheSetSplitOverTwoDisks) {
  for (const char* a : {"3D", "3DDAT", "3DMAC", "3DTB", "3DTBDAT", "PAINT", "PAINTDAT", "DPI", "ZBRMAN1", "ZBRMAN2",
                        "DRVINIT", "DRVDAT", "DRIVERS"})
    fs::rename(host(std::string("disk1/") + a + ".LZH"), host(std::string("disk2/") + a + ".LZH"));
  PartCopier::prompt_hook = [](PartCopier& c) {
    ++prompts;
    EXPECT_STREQ(c.archives[0], "3D");
    if (prompts > 1) {
      for (uint16_t k : {KEY_TAB, KEY_TAB, KEY_ENTER, KEY_ENTER}) console_script_key(k);
      return;
    }
    the_world->insert("disk2");
    console_script_key(KEY_ENTER);  // Continue
    step(POINTER), step(GRAPHICS), step(CONFIG_NOTES);
  };
  the_world = this;
  step(NOTES), step(BASE), step(PARTS);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(prompts, 1);
  expect_keys_used();
  EXPECT_FALSE(names_in("c/ZB/3D").empty());
  EXPECT_FALSE(names_in("c/ZB/PAINT").empty());
  EXPECT_TRUE(written("c/ZB/ZB.CFG"));
  EXPECT_TRUE(written("c/ZB/UTILS/INSTALL.CFG"));
}
