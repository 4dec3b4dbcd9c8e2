// The add-on installer with the generated add-on diskette in A: and our
// archiver stand-in in UTILS; lhasa's extraction of the package judges.
#include <cstring>

#include "install/tests/extras_fixture.h"
#include "host/lha/tests/lha_raw.h"
#include "install/install_add_on_installer.h"
#include "install/install_part_copier.h"
#include "install/tests/parts/lha_tree_compare.h"

namespace {

int prompts = 0;
void count_prompt(PartCopier&) { ++prompts; }

struct AddOn : ExtrasWorld {
  void SetUp() override {
    ExtrasWorld::SetUp();
    std::filesystem::copy(ADDON_DIR, host("a"), std::filesystem::copy_options::recursive);
    write_host("c/ZB/UTILS/LHA.EXE", "MZ stub");
    setenv("ZB_BIN", (std::string(BUILD_DIR) + "/bin").c_str(), 1);
    prompts = 0;
    PartCopier::prompt_hook = count_prompt;
    the_install_state.first_install = 0;
  }
  void TearDown() override {
    PartCopier::prompt_hook = nullptr;
    unsetenv("ZB_BIN");
    ExtrasWorld::TearDown();
  }
  // Drive A: (the one floppy drive), the first package, then `entry`.
  void run(const std::string& entry, std::initializer_list<uint16_t> after = {}) {
    keys({K_ENTER, K_ENTER});
    for (char ch : entry) console_script_key(static_cast<uint8_t>(ch));
    keys({K_ENTER, K_ENTER});
    keys(after);
    AddOnInstaller installer;
    installer.handleEvent();
    all_keys_used();
  }
};

}  // namespace

// Into a new directory: made, and holding what lhasa unpacks.
TEST_F(AddOn, NewDirectoryHoldsLhasasExtraction) {
  run("C:\\SYMBOLS");
  auto ref = lhasa_tree(host("a/ZBSYMBOL.LZH"), host("ref"));
  ASSERT_FALSE(ref.empty());
  EXPECT_EQ(tree_of(host("c/SYMBOLS")), ref);
  EXPECT_EQ(prompts, 0);
  EXPECT_EQ(the_install_state.source_drive, 'A');
  EXPECT_EQ(the_install_state.keep_user_data, 0);
}

// A relative entry is made and unpacked in the same place: the directory
// the dialog accepted, with no disk prompt.
TEST_F(AddOn, RelativeEntryUnpacksWhereItWasMade) {
  std::filesystem::create_directories(host("c/WORK"));
  ASSERT_TRUE(dos_chdir("C:\\WORK"));
  run("EXTRA");
  EXPECT_EQ(prompts, 0);
  EXPECT_EQ(tree_of(host("c/WORK/EXTRA")), lhasa_tree(host("a/ZBSYMBOL.LZH"), host("ref")));
  EXPECT_FALSE(host_exists("c/ZB/EXTRA"));
  EXPECT_FALSE(host_exists("c/EXTRA"));
}

// An archive whose member climbs out of the target is refused whole:
// nothing is written, and cancel at the disk prompt ends the copy.
TEST_F(AddOn, HostileArchiveIsRefused) {
  std::filesystem::remove_all(host("a"));
  std::filesystem::create_directories(host("a"));
  write_host("a/EVIL.DOC", "   RESERVED   RESERVED   A package that climbs out\r\n");
  RawMember good, climbing;
  good.name = "GOOD.TXT";
  good.data = "fine";
  climbing.name = "..\\..\\EVIL.TXT";
  climbing.data = "climbed";
  write_host("a/EVIL.LZH", raw_archive({good, climbing}));
  std::filesystem::create_directories(host("c/TARGET"));
  const auto before = tree_of(root);
  run("C:\\TARGET", {K_TAB, K_ENTER});   // the disk prompt's cancel
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(tree_of(root), before);
}

// Every cancel ends the installation with nothing written.
TEST_F(AddOn, CancelsEndIt) {
  const auto before = tree_of(host("c"));
  keys({K_ESC, K_ENTER});   // the drive
  {
    AddOnInstaller installer;
    installer.handleEvent();
  }
  keys({K_ENTER, K_ESC, K_ENTER});   // the package list
  {
    AddOnInstaller installer;
    installer.handleEvent();
  }
  keys({K_ENTER, K_ENTER, K_ESC, K_ENTER});   // the directory
  {
    AddOnInstaller installer;
    installer.handleEvent();
  }
  all_keys_used();
  EXPECT_EQ(tree_of(host("c")), before);
}

TEST(AddOnNames, PackageBaseName) {
  EXPECT_STREQ(AddOnInstaller::packageBaseName("ZBSYMBOL.DOC"), "ZBSYMBOL");
  EXPECT_STREQ(AddOnInstaller::packageBaseName("ZBSYMBOL"), "ZBSYMBOL");
  EXPECT_STREQ(AddOnInstaller::packageBaseName("A.B.C"), "A");
  EXPECT_STREQ(AddOnInstaller::packageBaseName(""), "");
}

// A package's description line is read with the catalogue's bound, however
// long the line on the diskette.
TEST_F(AddOn, DescriptionLineIsBounded) {
  write_host("a/LONG.DOC", "   RESERVED   RESERVED   " + std::string(5000, 'L') + "\r\nmore\r\n");
  AddOnInstaller installer;
  ASSERT_EQ(installer.package_catalogue.loadMask("*.DOC", "A:\\"), 1);
  ASSERT_EQ(installer.package_catalogue.count, 2);
  for (int i = 0; i < installer.package_catalogue.count; ++i)
    EXPECT_LE(std::strlen(installer.package_catalogue.list_window.list.items[i]), DRIVER_DESCRIPTION_MAX);
  EXPECT_EQ(installer.package_catalogue.readDescription("LONG.DOC"), std::string(79, 'L'));
}

// Building, running and destroying the installer leave the screen above
// the help line as it was.
TEST_F(AddOn, ScreenIsRestored) {
  auto above_status = [] {
    Screen s = screen_now();
    s.pop_back();
    return s;
  };
  const Screen before = above_status();
  {
    AddOnInstaller installer;
    EXPECT_EQ(above_status(), before) << "built";
  }
  EXPECT_EQ(above_status(), before) << "destroyed";
  run("C:\\SYMBOLS");
  EXPECT_EQ(above_status(), before) << "run";
  EXPECT_TRUE(host_exists("c/SYMBOLS/ZBSYMBOL.TXT"));
}
