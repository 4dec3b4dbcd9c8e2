// The language dialog driven by scripted keys on the headless console.
#include "host/console/console.h"
#include "install/install_config_file.h"
#include "install/tests/install_fixture.h"
#include "install/install_language_dialog.h"
#include "install/install_state.h"
#include "textui/textui.h"
#include "textui/textui_catalogue.h"

namespace {

// BIOS key words: scan code and character.
constexpr uint16_t ENTER = 0x1C0D, TAB = 0x0F09, ESC = 0x011B, UP = 0x4800, SPACE = 0x3920;

struct Dialog : InstallDrives {
  void SetUp() override {
    InstallDrives::SetUp();
    std::filesystem::create_directories(host("b"));
    for (const char* d : {"ENGLISH", "FRENCH", "GERMAN"}) std::filesystem::create_directories(host(std::string("b/") + d));
    write_host("b/INSTALL.EXE", "");
    write_host("b/INST.DAT", "; file          : INST.DAT\r\n010Choose the language \r\n020[ #Cancel ]\r\n"
                             "021[ #OK ]\r\n030Install in this language \r\n031Leave the installation \r\n"
                             "032The languages on this disk \r\n");
    start_as("B:\\INSTALL.EXE");
    init_the_config();
    init_the_install_state();
    textui_init(CONSOLE_HEADLESS);
    init_message_catalogues();
    ASSERT_EQ(bootstrap_texts.load(the_install_state.bootstrapCatalogPath()), 6);
    console_script_clear();
  }
  void TearDown() override {
    exit_message_catalogues();
    textui_exit();
    exit_the_install_state();
    dos_set_country_code(1);
    InstallDrives::TearDown();
  }
  // Runs a dialog on the keys; the index checked at its end.
  int run(std::initializer_list<uint16_t> keys, int16_t& accepted) {
    LanguageDialog dialog;
    for (uint16_t k : keys) console_script_key(k);
    dialog.handleEvent();
    accepted = dialog.accepted;
    EXPECT_FALSE(console_script_pending());
    EXPECT_EQ(console_script_exhausted_count(), 0);
    return dialog.checkedIndex();
  }
};

}  // namespace

TEST_F(Dialog, OpensOnTheLanguageOfTheCountry) {
  ASSERT_EQ(the_install_state.language_count, 3);
  dos_set_country_code(49);
  int16_t accepted = 0;
  int index = run({ENTER}, accepted);
  EXPECT_EQ(accepted, 1);
  ASSERT_EQ(index, 2);
  the_install_state.chooseLanguage(index);
  EXPECT_EQ(the_install_state.language, "german");
}

TEST_F(Dialog, AnotherLanguageChosenWithTheKeys) {
  dos_set_country_code(49);
  int16_t accepted = 0;
  // OK is current: Tab to cancel, Tab round to the languages, Up to french,
  // Space checks it alone, Enter moves to OK without choosing, Enter chooses
  EXPECT_EQ(run({TAB, TAB, UP, SPACE, ENTER, ENTER}, accepted), 1);
  EXPECT_EQ(accepted, 1);
}

TEST_F(Dialog, EscMovesToCancel) {
  int16_t accepted = 1;
  EXPECT_EQ(run({ESC, ENTER}, accepted), 0);  // a country without its directory: the first
  EXPECT_EQ(accepted, 0);
}

TEST_F(Dialog, LayoutAndLabels) {
  LanguageDialog dialog;
  EXPECT_EQ(dialog.width, 40);
  EXPECT_EQ(dialog.height, 3 + 8);
  EXPECT_EQ(dialog.languageLabel(1), "(#) french");
  EXPECT_EQ(dialog.languageLabel(3), "");
  EXPECT_EQ(dialog.checkedIndex(), -1);
  EXPECT_STREQ(dialog.ok_button.help_text, "Install in this language");  // the closing blank dropped
  // open, the screen shows the title and every language
  dialog.toggles.setCurrent(dialog.language_toggles[0]);
  dialog.toggles.checkAll();
  ASSERT_TRUE(dialog.open());
  std::string screen = console_dump_text();
  for (const char* text : {"Choose the language", "english", "french", "german", "OK", "Cancel"})
    EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  dialog.close();
}

TEST_F(Dialog, WithoutLanguagesNothingRuns) {
  std::filesystem::remove_all(host("b/ENGLISH"));
  std::filesystem::remove_all(host("b/FRENCH"));
  std::filesystem::remove_all(host("b/GERMAN"));
  init_the_install_state();
  ASSERT_EQ(the_install_state.invalid, 1);
  LanguageDialog dialog;
  dialog.accepted = 1;
  dialog.handleEvent();
  EXPECT_EQ(dialog.accepted, 0);
  EXPECT_EQ(dialog.checkedIndex(), -1);
}
