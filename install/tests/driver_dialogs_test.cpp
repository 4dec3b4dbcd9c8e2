// Driver catalogues, the init file chooser, the pointer and graphics
// dialogs and the response-file list, on the headless console with
// scripted keys.
#include <set>

#include "host/console/console.h"
#include "install/install_config_file.h"
#include "install/install_driver_catalogue.h"
#include "install/install_driver_file_installer.h"
#include "install/tests/install_fixture.h"
#include "install/install_graphics_dialog.h"
#include "install/install_init_file_chooser.h"
#include "install/install_pointer_ports_dialog.h"
#include "install/install_state.h"
#include "textui/textui.h"
#include "textui/textui_catalogue.h"

namespace {

// BIOS key words.
constexpr uint16_t ENTER = 0x1C0D, TAB = 0x0F09, ESC = 0x011B, SPACE = 0x3920, DOWN = 0x5000;

// A file that cannot be opened gives an empty string and no error; for the message catalogue, the
// count checked in SetUp catches that.
std::string source(const std::string& rel) {
  std::ifstream in(std::string(INSTALL_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Drivers : InstallDrives {
  void SetUp() override {
    InstallDrives::SetUp();
    write_host("c/ZB/UTILS/INSTALL.EXE", "");
    std::filesystem::create_directories(host("c/ZB/DRIVERS"));
    // Both distribution directories go flat into one DRIVERS directory. copy_file throws when the
    // target exists, so a name used in both directories stops the set-up instead of hiding one of
    // the files.
    for (const char* dir : {"dist/DRVDAT", "dist/DRVINIT"})
      for (auto& e : std::filesystem::directory_iterator(std::string(INSTALL_SOURCE_DIR) + "/" + dir))
        std::filesystem::copy_file(e.path(), host("c/ZB/DRIVERS/") + e.path().filename().string());
    write_host("c/INSTALL.DAT", source("dist/ENGLISH/INSTALL.DAT"));
    // init files: candidates, product extensions, no '.', lower case
    for (const char* f : {"SCENE.INI", "PAGE.dat", "README", "DRAW.D", "PART.CO", "COLORS.CFG", "notes.txt", "SET.LZH"})
      write_host(std::string("c/INIT/") + f, std::string("init data of ") + f);
    start_as("C:\\ZB\\UTILS\\INSTALL.EXE");
    init_the_config();
    init_the_install_state();
    // Configuration mode is the default for these tests: Cancel then ends a dialog without a
    // question, and a first graphics choice does not spread to other fields. Tests of the first
    // installation set this to 1 themselves.
    the_install_state.first_install = 0;
    textui_init(CONSOLE_HEADLESS);
    init_message_catalogues();
    ASSERT_GT(main_texts.load("C:\\INSTALL.DAT"), 100);
    console_script_clear();
  }
  void TearDown() override {
    exit_message_catalogues();
    textui_exit();
    exit_the_install_state();
    InstallDrives::TearDown();
  }
  static void keys(std::initializer_list<uint16_t> list) {
    for (uint16_t k : list) console_script_key(k);
  }
  static void type(const std::string& text) {
    for (char c : text) console_script_key(static_cast<uint8_t>(c));
  }
  // Checks the script from both sides: a key left over means the code asked for less than
  // expected, and an exhausted count above 0 means it asked for more. Call it after the dialog has
  // returned and before queuing keys for the next one.
  static void script_done() {
    EXPECT_FALSE(console_script_pending());
    EXPECT_EQ(console_script_exhausted_count(), 0);
  }
  // Down presses from the first row to the row of the description.
  static void to_row(const DriverCatalogue& catalogue, const char* description) {
    // The catalogue must be loaded and its cursor on the first row, since the presses are counted
    // from there. A none row is part of the items and so is counted too: a description at index 2
    // queues two presses.
    const char* const* items = catalogue.list_window.list.items;
    ASSERT_NE(items, nullptr);
    int row = 0;
    while (items[row] && std::string(items[row]) != description) ++row;
    // The list ends with a null pointer, so reaching it means the description is missing. The
    // assertion leaves this helper but not the calling test, which goes on with no Down keys
    // queued.
    ASSERT_NE(items[row], nullptr) << description;
    for (int i = 0; i < row; ++i) console_script_key(DOWN);
  }
};

}  // namespace

TEST(DriverDescription, Parsing) {
  // Longer than the 79 characters a description may have, so its case must come back cut to 79.
  // The case with exactly 79 characters and no line end must come back whole.
  const std::string long_text(100, 'x');
  struct Case {
    std::string text;
    bool matches;
    std::string description;
  } cases[] = {
      {"RESERVED RESERVED VGA 640 x 480\r\nmore text\r\n", true, "VGA 640 x 480"},
      {"\n\n\r\n  RESERVED RESERVED after blank lines\n", true, "after blank lines"},
      {" \t RESERVED   \t RESERVED    extra  blanks kept inside \n", true, "extra  blanks kept inside "},
      {"Super VGA 800 x 600\nRESERVED RESERVED later\n", false, ""},
      {"RESERVED NOTHING here\n", false, ""},
      {"reserved reserved lower case\n", false, ""},
      {"RESERVED RESERVED " + long_text + "\nnext\n", true, std::string(79, 'x')},
      {"RESERVED RESERVED " + std::string(79, 'y'), true, std::string(79, 'y')},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string d;
    EXPECT_EQ(parse_driver_description(c.text, d), c.matches) << c.text;
    // On a mismatch just the return value is fixed; the content of d is left open.
    if (c.matches) {
      EXPECT_EQ(d, c.description) << c.text;
    }
  }
}

TEST(InitFiles, CandidatesAndCompanions) {
  struct Case {
    const char* name;
    bool candidate;
  } candidates[] = {
      {"README", false}, {"SCENE.INI", true}, {"DRAW.D", false}, {"PART.CO", false}, {"COLORS.CFG", true},
      {"PAGE.DAT", false}, {"page.dat", false}, {"notes.txt", true}, {"X.EXE", false}, {"Y.000", false},
      {"Z.DCD", false}, {"A.B.C", true}, {"E.", false},
  };
  for (const Case& c : candidates) EXPECT_EQ(InitFileChooser::isCandidateFile(c.name), c.candidate) << c.name;
  struct Companion {
    const char* name;
    bool companion;
  } companions[] = {
      {"DGRUSI.DOC", true}, {"dgrpsi.doc", true}, {"D3DRAYP.DOC", true}, {"DGRVG1.DOC", false},
      {"DPOMSM.DOC", false}, {"D3DZBUF.DOC", false}, {"DGRI", false},
  };
  for (const Companion& c : companions) EXPECT_EQ(InitFileChooser::isInitCompanion(c.name), c.companion) << c.name;
}

TEST(DriverResponseList, FromConfigurations) {
  struct Case {
    const char* what;
    const char* pointer;
    const char* graphics[4];
    const char* projection;
    const char* animation;
    bool all_present;
    const char* list;
  } cases[] = {
      {"the pointer only", "DPOMSM", {"", "", "", ""}, "", "", false, "DPOMSM.*"},
      {"nothing to add", "DPOMSM", {"DGRVG1", "DGRVG1", "DGRVG1", "DGRVG1"}, "D3DRAY", "DFGFLI", true, ""},
      {"the same driver twice", "DPOMSM", {"DGRVG1", "DGRVG1", "DGRVG1", "DGRVG1"}, "", "", false, "DPOMSM.* DGRVG1*.*"},
      {"one name the start of another", "", {"DGRVG1", "DGRVG", "DGRVG1", "DGRVG"}, "", "", false,
       " DGRVG1*.* DGRVG*.*"},
      {"the longer name second", "", {"DGRVG", "DGRVG1", "", ""}, "", "", false, " DGRVG*.* DGRVG1*.*"},
      {"every field set", "DPOTAB", {"DGRVG1", "DGRUS", "DGRPS", "DGREGA"}, "D3DRAY", "DFGFLI", false,
       "DPOTAB.* DGRVG1*.* DGRUS*.* DGRPS*.* D3DRAY*.* DFGFLI.* DGREGA*.*"},
  };
  for (const Case& c : cases) {
    ConfigFile config;
    config.pointer_driver = c.pointer;
    for (int e = 0; e < 4; ++e) config.entries[e].graphics = c.graphics[e];
    config.entries[ENTRY_3D].projection = c.projection;
    config.entries[ENTRY_3D].animation = c.animation;
    auto present = c.all_present ? +[](const std::string&) { return true; } : +[](const std::string&) { return false; };
    EXPECT_EQ(driver_response_list(config, present), c.list) << c.what;
  }
}

TEST_F(Drivers, CatalogueListsDescriptionsInUpperCase) {
  DriverCatalogue catalogue("Graphics", "");
  ASSERT_EQ(catalogue.loadMask("DGR*.DOC", "C:\\ZB\\DRIVERS"), 1);
  EXPECT_EQ(catalogue.directory, "C:\\ZB\\DRIVERS\\");
  ASSERT_EQ(catalogue.count, 6);
  // Compared as a set, so the test does not depend on the order in which the directory gives its
  // files.
  std::set<std::string> shown(catalogue.list_window.list.items, catalogue.list_window.list.items + catalogue.count);
  for (const char* d : {"VGA 640 x 480, 16 colours", "VGA 320 x 200, 256 colours", " -- ??? -- ",
                        "Preview of PostScript output with a page file", "User-defined screen from an init file"})
    EXPECT_TRUE(shown.count(d)) << d;
  const std::string long_one = "EGA 640 x 350, 16 colours, for the adapters with 256 KB of memory and an enhanced";
  // The file's first line is longer than a description may be: the 81 characters above are
  // expected as 79, ending in "enhanc".
  EXPECT_TRUE(shown.count(long_one.substr(0, 79)));
  // the lower-case file: an upper-case name, still an init companion
  keys({});
  to_row(catalogue, "Preview of PostScript output with a page file");
  keys({ENTER});
  // With the init step switched off, Enter on a companion chooses it directly; otherwise the
  // directory dialog would open and ask for keys that are not queued.
  catalogue.with_init = 0;
  catalogue.handleEvent();
  script_done();
  ASSERT_STREQ(catalogue.chosenName(), "DGRPSI.DOC");
  EXPECT_TRUE(InitFileChooser::isInitCompanion(catalogue.chosenName()));
  // Directory and extension of the argument are replaced by the catalogue's own directory and
  // .DOC. A driver without a description file gives an empty path, and reading its description
  // gives the placeholder text.
  EXPECT_EQ(catalogue.docPath("C:\\X\\DGRPSI.EXE"), "C:\\ZB\\DRIVERS\\DGRPSI.DOC");
  EXPECT_EQ(catalogue.docPath("DGRNONE"), "");
  EXPECT_EQ(catalogue.readDescription("DGRNONE.DOC"), " -- ??? -- ");
}

TEST_F(Drivers, DirectoryBufferStaysWithinItsSize) {
  DriverCatalogue catalogue("", "");
  const std::string fits = "C:\\" + std::string(75, 'D');   // 78 with its "\" added: 79
  EXPECT_TRUE(catalogue.setDirectory(fits));
  EXPECT_EQ(catalogue.directory.size(), 79u);
  // One character more would need 80 with the backslash. The refusal also empties the directory,
  // so an earlier path is not kept by mistake, and loadMask reports the same refusal as 0.
  EXPECT_FALSE(catalogue.setDirectory(fits + "E"));
  EXPECT_EQ(catalogue.directory, "");
  EXPECT_EQ(catalogue.loadMask("DGR*.DOC", fits + "E"), 0);
}

TEST_F(Drivers, EmptyListGivesNull) {
  DriverCatalogue catalogue("", "");
  EXPECT_EQ(catalogue.selectedName(), nullptr);
  EXPECT_EQ(catalogue.chosenName(), nullptr);
  EXPECT_EQ(catalogue.chosenDescription(), nullptr);
  // The flag is forced without any rows behind it, so the accessors must look at the list as well
  // as at chosen. handleEvent then clears the flag before it returns, and does so without reading
  // a key.
  catalogue.chosen = 1;
  EXPECT_EQ(catalogue.chosenName(), nullptr);
  catalogue.handleEvent();  // nothing to choose: returns at once
  EXPECT_EQ(catalogue.chosen, 0);
  InitFileChooser chooser;
  chooser.chosen = 1;
  EXPECT_EQ(chooser.chosenFile(), nullptr);
  script_done();
}

TEST_F(Drivers, EnterInTheCatalogueChoosesAtOnce) {
  DriverCatalogue catalogue("Pointer", "");
  ASSERT_EQ(catalogue.loadMask("DPO*.DOC", "C:\\ZB\\DRIVERS"), 1);
  keys({DOWN, ENTER});
  catalogue.handleEvent();
  script_done();
  // chosen is a flag, not a row number: the second row was taken here and it is still 1.
  EXPECT_EQ(catalogue.chosen, 1);
  EXPECT_STREQ(catalogue.chosenName(), "DPOTAB.DOC");
  EXPECT_STREQ(catalogue.chosenDescription(), "Digitizing tablet with a 16-button cursor on COM1");
  // Esc moves to cancel, Enter there: no choice
  keys({ESC, ENTER});
  catalogue.handleEvent();
  script_done();
  // The same catalogue held a choice a moment ago; a cancelled run must clear it, or the caller
  // would take the old driver for a new choice.
  EXPECT_EQ(catalogue.chosen, 0);
  EXPECT_EQ(catalogue.chosenName(), nullptr);
}

TEST_F(Drivers, NoneRowGivesNull) {
  DriverCatalogue catalogue("Animation", "");
  // Set before loading, so that the row is built into the list and counted: one none row and two
  // drivers give 3.
  catalogue.with_none = 1;
  ASSERT_EQ(catalogue.loadMask("DFG*.DOC", "C:\\ZB\\DRIVERS"), 1);
  EXPECT_EQ(catalogue.count, 3);
  EXPECT_STREQ(catalogue.list_window.list.items[0], "(none)");
  EXPECT_STREQ(catalogue.list_window.list.items[2], "Slide show of single pictures");
  keys({ENTER});
  catalogue.handleEvent();
  script_done();
  // Taking the none row and cancelling both give a null name. The difference is in chosen, 1 here
  // and 0 after a cancel, so a caller has to test the flag before the name.
  EXPECT_EQ(catalogue.chosen, 1);
  EXPECT_EQ(catalogue.chosenName(), nullptr);
}

TEST_F(Drivers, EmptyCatalogueNoticeOnceThenSilent) {
  std::filesystem::remove(host("c/ZB/DRIVERS/DFGFLI.DOC"));
  std::filesystem::remove(host("c/ZB/DRIVERS/DFGSLD.DOC"));
  GraphicsDialog dialog;
  dialog.loadFromConfig();
  DriverNameField& animation = dialog.fields[4];
  keys({ENTER});  // the notice's OK
  EXPECT_FALSE(dialog.chooseAnimation(animation));
  script_done();
  // The first call used up the one queued key. If the notice came again it would have to ask for
  // another, which the exhausted count checked below would show.
  EXPECT_FALSE(dialog.chooseAnimation(animation));  // no notice, no key read
  script_done();
  EXPECT_STREQ(animation.text, "(none)");
}

TEST_F(Drivers, InitCompanionWaitsForAFileOrTheNoneRow) {
  DriverCatalogue catalogue("Graphics", "");
  catalogue.with_none = 1;
  catalogue.with_init = 1;
  ASSERT_EQ(catalogue.loadMask("DGR*.DOC", "C:\\ZB\\DRIVERS"), 1);
  // OK on the companion: the directory dialog is cancelled, the catalogue
  // stays open; then cancel
  to_row(catalogue, "User-defined screen from an init file");
  // Enter on the companion opens the directory dialog; Esc and Enter cancel that, and the second
  // Esc and Enter cancel the catalogue, which is still open.
  keys({ENTER, ESC, ENTER, ESC, ENTER});
  catalogue.handleEvent();
  script_done();
  EXPECT_EQ(catalogue.chosen, 0);
  // a directory without candidates: the notice, still open; then the none row of the chooser
  write_host("c/EMPTY/README", "");
  keys({ENTER});  // the list cursor stayed on the companion
  // Typing replaces the path the field opens with, so no keys are needed to clear it, neither here
  // nor at the second attempt below.
  type("C:\\EMPTY");
  keys({ENTER, ENTER, ENTER});   // to OK, OK, the notice
  keys({ENTER});                 // OK again: the chooser
  type("C:\\INIT");
  keys({ENTER, ENTER, ENTER});   // the none row
  catalogue.handleEvent();
  script_done();
  // A companion may be taken without an init file: the catalogue counts as chosen and names the
  // driver, while the chooser gives null for the file.
  EXPECT_EQ(catalogue.chosen, 1);
  EXPECT_STREQ(catalogue.chosenName(), "DGRUSI.DOC");
  EXPECT_EQ(catalogue.init_chooser.chosenFile(), nullptr);
}

TEST_F(Drivers, InitFileListedAndCopied) {
  DriverCatalogue catalogue("Graphics", "");
  catalogue.with_init = 1;
  ASSERT_EQ(catalogue.loadMask("DGR*.DOC", "C:\\ZB\\DRIVERS"), 1);
  to_row(catalogue, "User-defined screen from an init file");
  keys({ENTER});
  type("c:\\init");
  keys({ENTER, ENTER});
  // the list: none, then the candidates in directory order
  keys({DOWN, DOWN, ENTER});
  catalogue.handleEvent();
  script_done();
  const InitFileChooser& chooser = catalogue.init_chooser;
  ASSERT_EQ(catalogue.chosen, 1);
  // Of the eight files in C:\INIT three are candidates; with the none row in front the list has
  // four rows, and two Down presses reach NOTES.TXT.
  std::vector<std::string> listed(chooser.list_window.list.items, chooser.list_window.list.items + chooser.count);
  EXPECT_EQ(listed, (std::vector<std::string>{"(none)", "COLORS.CFG", "NOTES.TXT", "SCENE.INI"}));
  ASSERT_STREQ(chooser.chosenFile(), "NOTES.TXT");
  // The typed path comes back in upper case and, unlike the catalogue's own directory, without a
  // closing backslash.
  EXPECT_EQ(chooser.directory, "C:\\INIT");
  EXPECT_EQ(read_host("c/ZB/DRIVERS/NOTES.TXT"), "init data of notes.txt");
}

TEST_F(Drivers, ChoosingInsideDriversCopiesNothing) {
  write_host("c/ZB/DRIVERS/SCREEN.CFG", "own settings");
  DriverCatalogue catalogue("Graphics", "");
  catalogue.with_init = 1;
  ASSERT_EQ(catalogue.loadMask("DGR*.DOC", "C:\\ZB\\DRIVERS"), 1);
  to_row(catalogue, "User-defined screen from an init file");
  keys({ENTER, ENTER, ENTER, DOWN, ENTER});  // the preset DRIVERS path
  // Drives are counted from A: as 0, so 2 is C:. The chosen file already lies in DRIVERS, and
  // copying it would mean writing a file onto itself.
  dos_set_drive_read_only(2, true);          // a copy would fail here
  catalogue.handleEvent();
  dos_set_drive_read_only(2, false);
  script_done();
  EXPECT_EQ(catalogue.chosen, 1);
  EXPECT_STREQ(catalogue.init_chooser.chosenFile(), "SCREEN.CFG");
  EXPECT_EQ(read_host("c/ZB/DRIVERS/SCREEN.CFG"), "own settings");
}

TEST_F(Drivers, FailedInitCopyKeepsTheCatalogueOpen) {
  write_host("c/ZB/DRIVERS/SCENE.INI", "old");
  DriverCatalogue catalogue("Graphics", "");
  catalogue.with_init = 1;
  ASSERT_EQ(catalogue.loadMask("DGR*.DOC", "C:\\ZB\\DRIVERS"), 1);
  to_row(catalogue, "User-defined screen from an init file");
  keys({ENTER});
  type("C:\\INIT");
  keys({ENTER, ENTER, DOWN, DOWN, DOWN, ENTER});  // SCENE.INI
  // The failed copy shows no notice of its own here, so no key is queued for one; the next keys go
  // straight to the catalogue.
  keys({ESC, ENTER});                            // still open: cancel
  dos_set_full_after(2, 4);                      // the copy cannot be written whole
  catalogue.handleEvent();
  dos_set_full_after(2, -1);
  script_done();
  EXPECT_EQ(catalogue.chosen, 0);
  // The old file must survive a copy that breaks off, so the target may not be emptied before the
  // new content is known to be complete.
  EXPECT_EQ(read_host("c/ZB/DRIVERS/SCENE.INI"), "old");  // all or nothing
}

namespace {

constexpr uint16_t HOME = 0x4700;

std::string golden_path(const std::string& name) { return std::string(INSTALL_SOURCE_DIR) + "/tests/golden/" + name; }

// ZB.CFG as written, compared with its golden file (ZB_UPDATE_GOLDEN=1 writes it).
void expect_golden_config(const Drivers& t, const std::string& name) {
  ASSERT_TRUE(the_config.write());
  const std::string written = t.read_host("c/ZB/ZB.CFG");
  // The temporary stream is closed at the end of this statement, so the new golden file is
  // complete on disk before the comparison below reads it.
  if (getenv("ZB_UPDATE_GOLDEN")) std::ofstream(golden_path(name), std::ios::binary) << written;
  EXPECT_EQ(written, t.golden(name));
}

}  // namespace

TEST_F(Drivers, GraphicsFieldsFromAndToTheConfig) {
  struct Case {
    const char* graphics[4];
    const char* graphic_init[4];
    const char* projection;
    const char* projection_init;
    const char* animation;
    const char* texts[6];
    const char* stored_projection;
  } cases[] = {
      {{"DGRVG1", "DGRVG1", "DGRVG1", "DGRVG1"}, {"", "", "", ""}, "", "", "",
       {"VGA 640 x 480, 16 colours", "VGA 640 x 480, 16 colours", "VGA 640 x 480, 16 colours",
        "Z-buffer projection (the 3D program's own)", "(none)", "VGA 640 x 480, 16 colours"},
       ""},
      {{"DGRUS", "DGRPS", "DGRVG", ""}, {"SCREEN.USR", "PAGE.SET", "", ""}, "D3DRAY", "SCENE.INI", "DFGFLI",
       {"User-defined screen from an init file [ SCREEN.USR ]", "Preview of PostScript output with a page file [ PAGE.SET ]",
        "VGA 320 x 200, 256 colours", "Ray-traced projection with a scene file [ SCENE.INI ]",
        "Animation player for frame files", "(none)"},
       "D3DRAY"},
      {{"DGRSV", "DGRNONE", "DGRUS", "DGREGA"}, {"", "", "", ""}, "D3DZBUF", "", "DFGSLD",
       {" -- ??? -- ", " -- ??? -- ", " -- ??? -- ", "Z-buffer projection (the 3D program's own)",
        "Slide show of single pictures", "EGA 640 x 350, 16 colours, for the adapters with 256 KB of memory and an enhanc"},
       ""},
  };
  for (const Case& c : cases) {
    for (int e = 0; e < 4; ++e) {
      the_config.entries[e].graphics = c.graphics[e];
      the_config.entries[e].graphic_init = c.graphic_init[e];
    }
    the_config.entries[ENTRY_3D].projection = c.projection;
    the_config.entries[ENTRY_3D].projection_init = c.projection_init;
    the_config.entries[ENTRY_3D].animation = c.animation;
    GraphicsDialog dialog;
    dialog.loadFromConfig();
    for (int f = 0; f < 6; ++f) EXPECT_STREQ(dialog.fields[f].text, c.texts[f]) << f << " " << c.graphics[0];
    ConfigFile before = the_config;
    // Overwritten so that a name storeToConfig fails to write shows up as X. Drivers with the
    // placeholder text must come back under their own names too: not knowing the description may
    // not lose the setting.
    for (ProgramEntry& e : the_config.entries) e.graphics = e.graphic_init = e.projection = e.animation = "X";
    dialog.storeToConfig();
    for (int e = 0; e < 4; ++e) {
      EXPECT_EQ(the_config.entries[e].graphics, before.entries[e].graphics);
      EXPECT_EQ(the_config.entries[e].graphic_init, before.entries[e].graphic_init);
    }
    EXPECT_EQ(the_config.entries[ENTRY_3D].projection, c.stored_projection);
    EXPECT_EQ(the_config.entries[ENTRY_3D].projection_init, c.projection_init);
    EXPECT_EQ(the_config.entries[ENTRY_3D].animation, c.animation);
  }
}

TEST_F(Drivers, PointerAndPortsFromAndToTheConfig) {
  struct Case {
    uint16_t screen, port;
    uint16_t stored_screen, stored_port;
  } cases[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {7, 3, 2, 3}, {2, 4, 2, 4}, {1, 9, 1, 1}};
  for (const Case& c : cases) {
    the_config.text_screen_mode = c.screen;
    the_config.plotter_port = c.port;
    the_config.pointer_driver = "DPOTAB";
    PointerPortsDialog dialog;
    dialog.loadFromConfig();
    EXPECT_STREQ(dialog.pointer_field.text, "Digitizing tablet with a 16-button cursor on COM1");
    // Lies outside both ranges, so the values checked below can have come only from the dialog's
    // fields.
    the_config.text_screen_mode = the_config.plotter_port = 77;
    the_config.pointer_driver.clear();
    dialog.storeToConfig();
    EXPECT_EQ(the_config.text_screen_mode, c.stored_screen) << c.screen;
    EXPECT_EQ(the_config.plotter_port, c.stored_port) << c.port;
    EXPECT_EQ(the_config.pointer_driver, "DPOTAB");
  }
  the_config.pointer_driver.clear();
  PointerPortsDialog dialog;
  dialog.loadFromConfig();
  EXPECT_STREQ(dialog.pointer_field.text, "(none)");
}

TEST_F(Drivers, ChoicesRoundTripThroughZbCfg) {
  the_install_state.first_install = 0;
  {
    PointerPortsDialog pointer;
    pointer.loadFromConfig();
    pointer.pointer_catalogue.loadMask("DPO*.DOC", "");
    // The list was loaded by hand, so the flag is cleared to mark it as ready and keep the choice
    // from loading it again.
    pointer.pointer_catalogue.needs_load = 0;
    // The comma operator queues the keys before choosePointer reads them. The extra parentheses
    // keep the commas from being taken as separators of macro arguments.
    ASSERT_TRUE((keys({DOWN, ENTER}), pointer.choosePointer()));
    script_done();
    EXPECT_STREQ(pointer.pointer_field.text, "Digitizing tablet with a 16-button cursor on COM1");
    pointer.storeToConfig();
  }
  GraphicsDialog dialog;
  dialog.loadFromConfig();
  ASSERT_EQ(dialog.graphics_catalogue.loadMask("DGR*.DOC", ""), 1);
  dialog.graphics_catalogue.needs_load = 0;
  to_row(dialog.graphics_catalogue, "User-defined screen from an init file");
  keys({ENTER});
  type("C:\\INIT");
  keys({ENTER, ENTER, DOWN, DOWN, DOWN, ENTER});  // SCENE.INI
  ASSERT_TRUE(dialog.chooseGraphics(dialog.fields[1]));
  script_done();
  EXPECT_STREQ(dialog.fields[1].text, "User-defined screen from an init file [SCENE.INI]");
  // The field keeps the full companion name; the shortening to DGRUS happens in storeToConfig. The
  // text made by a choice has no blanks inside the brackets, while the one rebuilt from the file
  // further down has them.
  EXPECT_STREQ(dialog.fields[1].name, "DGRUSI");
  ASSERT_EQ(dialog.projection_catalogue.loadMask("D3D*.DOC", ""), 1);
  dialog.projection_catalogue.needs_load = 0;
  to_row(dialog.projection_catalogue, "Ray-traced projection with a scene file");
  keys({ENTER});
  type("C:\\INIT");
  keys({ENTER, ENTER, DOWN, ENTER});  // COLORS.CFG
  ASSERT_TRUE(dialog.chooseProjection(dialog.fields[3]));
  // This catalogue was not loaded by hand, so chooseAnimation has to load it. Its first row is the
  // none row, and one Down reaches the first driver.
  keys({DOWN, ENTER});
  ASSERT_TRUE(dialog.chooseAnimation(dialog.fields[4]));
  script_done();
  EXPECT_STREQ(dialog.fields[4].text, "Animation player for frame files");
  dialog.storeToConfig();
  EXPECT_EQ(the_config.entries[ENTRY_2D].graphics, "DGRUS");  // the I dropped
  EXPECT_EQ(the_config.entries[ENTRY_3D].projection, "D3DRAY");  // the P dropped
  expect_golden_config(*this, "ZB_DRIVERS.CFG");
  // back from the file: the fields rebuilt, with blanks inside the brackets
  init_the_config();
  ASSERT_TRUE(the_config.read());
  GraphicsDialog again;
  again.loadFromConfig();
  EXPECT_STREQ(again.fields[1].text, "User-defined screen from an init file [ SCENE.INI ]");
  EXPECT_STREQ(again.fields[3].text, "Ray-traced projection with a scene file [ COLORS.CFG ]");
  EXPECT_STREQ(again.fields[4].text, "Animation player for frame files");
  PointerPortsDialog pointer;
  pointer.loadFromConfig();
  EXPECT_STREQ(pointer.pointer_field.text, "Digitizing tablet with a 16-button cursor on COM1");
}

TEST_F(Drivers, FirstGraphicsChoiceServesTheLaterPrograms) {
  the_install_state.first_install = 1;
  GraphicsDialog dialog;
  dialog.loadFromConfig();
  ASSERT_EQ(dialog.graphics_catalogue.loadMask("DGR*.DOC", ""), 1);
  dialog.graphics_catalogue.needs_load = 0;
  keys({TAB, TAB, TAB, SPACE});  // OK, back, cancel, the menu shell's field
  to_row(dialog.graphics_catalogue, "VGA 320 x 200, 256 colours");
  keys({ENTER});
  // The first choice has already been copied to the later graphics fields and has cleared
  // first_choice_pending. This second choice must therefore stay in the 2D field, leaving the
  // others as they are.
  keys({TAB, SPACE, HOME, ENTER});  // the 2D field: the none row
  keys({ENTER, ENTER});             // to OK, OK
  dialog.handleEvent();
  script_done();
  EXPECT_EQ(dialog.confirmed, 1);
  EXPECT_EQ(dialog.first_choice_pending, 0);
  const char* expected[6] = {"VGA 320 x 200, 256 colours", "(none)", "VGA 320 x 200, 256 colours",
                             "Z-buffer projection (the 3D program's own)", "(none)", "VGA 320 x 200, 256 colours"};
  for (int f = 0; f < 6; ++f) EXPECT_STREQ(dialog.fields[f].text, expected[f]) << f;
  dialog.storeToConfig();
  EXPECT_EQ(the_config.entries[ENTRY_MENU].graphics, "DGRVG");
  EXPECT_EQ(the_config.entries[ENTRY_2D].graphics, "");
  EXPECT_EQ(the_config.entries[ENTRY_PAINT].graphics, "DGRVG");
}

TEST_F(Drivers, BackKeepsBothDialogsAndCancelStoresNothing) {
  the_config.text_screen_mode = 2;
  ASSERT_TRUE(the_config.write());
  const std::string saved = read_host("c/ZB/ZB.CFG");
  PointerPortsDialog pointer;
  GraphicsDialog graphics;
  pointer.loadFromConfig();
  graphics.loadFromConfig();
  // the pointer dialog: monochrome, OK; the graphics dialog: a driver, Back
  keys({TAB, TAB, DOWN, SPACE, ENTER, ENTER});
  pointer.handleEvent();
  script_done();
  ASSERT_EQ(pointer.confirmed, 1);
  ASSERT_EQ(graphics.graphics_catalogue.loadMask("DGR*.DOC", ""), 1);
  graphics.graphics_catalogue.needs_load = 0;
  keys({TAB, TAB, TAB, SPACE});
  to_row(graphics.graphics_catalogue, "VGA 320 x 200, 256 colours");
  // The ring has nine stops: OK, Back, Cancel and six fields. Three tabs lead from OK to the first
  // field; from there five pass the other fields, the sixth reaches OK and the seventh Back.
  keys({ENTER, TAB, TAB, TAB, TAB, TAB, TAB, TAB, ENTER});  // round to Back
  graphics.handleEvent();
  script_done();
  ASSERT_EQ(graphics.back, 1);
  EXPECT_EQ(graphics.confirmed, 0);
  EXPECT_STREQ(graphics.fields[0].text, "VGA 320 x 200, 256 colours");
  // the pointer dialog again, as it was left; then cancel (configuration mode: at once)
  EXPECT_EQ(pointer.screen_modes[1].state, 1);
  keys({ESC, ENTER});
  pointer.handleEvent();
  script_done();
  EXPECT_EQ(pointer.confirmed, 0);
  EXPECT_EQ(read_host("c/ZB/ZB.CFG"), saved);
  // handleEvent leaves the configuration alone whichever way it ends; changes reach it through
  // storeToConfig, which this test does not call.
  EXPECT_EQ(the_config.text_screen_mode, 2);
  EXPECT_EQ(the_config.entries[ENTRY_MENU].graphics, "DGRVG1");
}

TEST_F(Drivers, FirstInstallCancelAsksFirst) {
  the_install_state.first_install = 1;
  GraphicsDialog dialog;
  dialog.loadFromConfig();
  keys({ESC, ENTER, ESC, ENTER});  // cancel, and no in the box: the dialog stays open
  keys({ESC, ENTER, ENTER});       // cancel, and yes
  dialog.handleEvent();
  script_done();
  EXPECT_EQ(dialog.confirmed, 0);
  EXPECT_EQ(dialog.back, 0);
}

namespace {

std::string seen_response;   // what the extractor found in the response file
bool extract_result = true;

bool fake_extract(const std::string& mask) {
  // Replaces the "(not run)" mark at once, so a response file that cannot be opened gives an empty
  // string and is told apart from an extractor that was not called.
  seen_response.clear();
  EXPECT_EQ(mask, "@C:\\ZB\\DRIVERS\\ZBDRIVER.@@@");
  if (DosStream* in = dos_fopen(mask.substr(1), "rb")) {
    // c is an int so that the end mark -1 stays different from a byte of value 0xFF.
    for (int c; (c = dos_fgetc(in)) != -1;) seen_response += static_cast<char>(c);
    dos_fclose(in);
  }
  return extract_result;
}

struct FileStep : Drivers {
  DriverFileInstaller::Extractor kept = nullptr;
  void SetUp() override {
    Drivers::SetUp();
    // The extractor is a static member shared by the whole process, so it is kept here and put
    // back in TearDown, which runs after a failed test as well.
    kept = DriverFileInstaller::extractor;
    DriverFileInstaller::extractor = fake_extract;
    seen_response = "(not run)";
    extract_result = true;
    the_config.pointer_driver = "DPOMSM";
    for (ProgramEntry& e : the_config.entries) e.graphics = "DGRVG1";
    the_config.entries[ENTRY_3D].projection = "D3DRAY";
    the_config.entries[ENTRY_3D].animation = "DFGFLI";
  }
  void TearDown() override {
    DriverFileInstaller::extractor = kept;
    Drivers::TearDown();
  }
  void present(std::initializer_list<const char*> files) {
    for (const char* f : files) write_host(std::string("c/ZB/DRIVERS/") + f, "present");
  }
};

}  // namespace

TEST_F(FileStep, ConfiguredDriversPresentAskForNoDisk) {
  present({"DPOMSM.COM", "DGRVG1.EXE", "D3DRAY.EXE", "DFGFLI.EXE"});
  DriverFileInstaller step;
  step.handleEvent();
  script_done();
  // No keys were queued, so this also shows that the source drive dialog did not open. With an
  // empty list the step ends before the response file is written or the extractor called.
  EXPECT_EQ(step.cancelled, 0);
  EXPECT_EQ(seen_response, "(not run)");
  EXPECT_FALSE(host_exists("c/ZB/DRIVERS/ZBDRIVER.@@@"));
}

TEST_F(FileStep, MissingDriversListedAndTheListRemoved) {
  present({"DPOMSM.COM", "DGRVG1.EXE"});
  DriverFileInstaller step;
  keys({ENTER});  // the source drive: A:
  step.handleEvent();
  script_done();
  EXPECT_EQ(step.cancelled, 0);
  // The pointer driver is present and left out, which leaves the leading blank in front of D3DRAY.
  // The file holds one line, closed by CR and LF.
  EXPECT_EQ(seen_response, " D3DRAY*.* DFGFLI.*\r\n");
  EXPECT_EQ(the_install_state.source_drive, 'A');
  EXPECT_FALSE(host_exists("c/ZB/DRIVERS/ZBDRIVER.@@@"));
}

TEST_F(FileStep, FirstInstallationExtractsEveryDriverFromTheProgramDrive) {
  present({"DPOMSM.COM", "DGRVG1.EXE", "D3DRAY.EXE", "DFGFLI.EXE"});
  the_install_state.first_install = 1;
  DriverFileInstaller step;
  step.handleEvent();
  script_done();
  // On a first installation drivers already present are listed all the same. DGRVG1 serves four
  // entries but appears once, and the drive comes from the program's own path, C:, without a
  // dialog.
  EXPECT_EQ(seen_response, "DPOMSM.* DGRVG1*.* D3DRAY*.* DFGFLI.*\r\n");
  EXPECT_EQ(the_install_state.source_drive, 'C');
}

TEST_F(FileStep, AbortedOrCancelledEndsCancelled) {
  extract_result = false;
  DriverFileInstaller step;
  keys({ENTER});
  step.handleEvent();
  script_done();
  EXPECT_EQ(step.cancelled, 1);
  EXPECT_FALSE(host_exists("c/ZB/DRIVERS/ZBDRIVER.@@@"));
  // The mark is set again because the first run called the extractor. It must survive the second
  // run, which is cancelled at the source drive, before there is anything to extract.
  seen_response = "(not run)";
  keys({ESC, ENTER});  // the source drive dialog cancelled
  step.handleEvent();
  script_done();
  EXPECT_EQ(step.cancelled, 1);
  EXPECT_EQ(seen_response, "(not run)");
}

TEST_F(FileStep, UnwritableListIsReportedAndCancels) {
  DriverFileInstaller step;
  // C: takes no more data, so writing the list fails after the drive was chosen. The second key
  // answers the notice, and the extractor must not be started with an incomplete list.
  dos_set_full_after(2, 0);
  keys({ENTER, ENTER});  // the drive, the notice
  step.handleEvent();
  dos_set_full_after(2, -1);
  script_done();
  EXPECT_EQ(step.cancelled, 1);
  EXPECT_EQ(seen_response, "(not run)");
  EXPECT_FALSE(host_exists("c/ZB/DRIVERS/ZBDRIVER.@@@"));
  std::filesystem::remove_all(host("c/ZB/DRIVERS"));  // no directory to write it in
  keys({ENTER, ENTER});
  step.handleEvent();
  script_done();
  EXPECT_EQ(step.cancelled, 1);
}

TEST_F(Drivers, BuildingAndDestroyingDrawsNothing) {
  const std::string before = console_dump_text();
  {
    DriverCatalogue catalogue("Graphics", "");
    // Checked after building, after loading and, past the closing brace, after the destructor: a
    // dialog may hold catalogues it has not opened without disturbing the screen.
    EXPECT_EQ(console_dump_text(), before);
    ASSERT_EQ(catalogue.loadMask("DGR*.DOC", "C:\\ZB\\DRIVERS"), 1);
    EXPECT_EQ(console_dump_text(), before);
  }
  EXPECT_EQ(console_dump_text(), before);
}

TEST_F(Drivers, ClickOnAFieldOpensItsCatalogue) {
  GraphicsDialog dialog;
  dialog.loadFromConfig();
  ASSERT_EQ(dialog.graphics_catalogue.loadMask("DGR*.DOC", ""), 1);
  dialog.graphics_catalogue.needs_load = 0;
  const DriverNameField& field = dialog.fields[ENTRY_2D];
  console_script_pointer(field.column + 3, field.row, 1);  // press and release on the 2D field
  console_script_pointer(field.column + 3, field.row, 0);
  keys({DOWN, ENTER});  // the catalogue: the first driver
  // Cancelling does not undo the choice in the field's text; confirmed tells the caller not to
  // store it. The menu field stays as it was, because a choice spreads to later fields just on a
  // first installation.
  keys({ESC, ENTER});   // the dialog: cancel (configuration mode: at once)
  dialog.handleEvent();
  script_done();
  EXPECT_EQ(dialog.confirmed, 0);
  EXPECT_STREQ(dialog.fields[ENTRY_2D].text, "EGA 640 x 350, 16 colours, for the adapters with 256 KB of memory and an enhanc");
  EXPECT_STREQ(dialog.fields[ENTRY_MENU].text, "VGA 640 x 480, 16 colours");
}
