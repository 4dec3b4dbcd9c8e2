// The installation state on temporary drive maps: first installation or
// configuration, languages, source look-up and INSTALL.CFG.
#include "install/install_config_file.h"
#include "install/tests/install_fixture.h"
#include "install/install_state.h"
#include "textui/textui_dos.h"

namespace {

// disk() has to come before start(): start() reads the languages while it sets up the state, and
// it maps B: only when the host directory b exists. A test that never calls disk() therefore runs
// with no B: at all, as an installed copy would.
struct State : InstallDrives {
  // A distribution disk in B: (a host directory of its own).
  void disk(const std::vector<std::string>& directories) {
    std::filesystem::create_directories(host("b"));
    for (const std::string& d : directories) std::filesystem::create_directories(host("b/" + d));
    write_host("b/INSTALL.EXE", "");
    // Drives are counted from 0 for A:, so 1 is B:.
    dos_map_drive(1, host("b"));
  }
  void start(const std::string& program) {
    start_as(program);
    if (std::filesystem::exists(host("b"))) dos_map_drive(1, host("b"));
    init_the_config();
    init_the_install_state();
  }
  void TearDown() override {
    // The state is closed first, while the temporary drives it was built on are still there.
    exit_the_install_state();
    InstallDrives::TearDown();
  }
};

// Only the first language_count entries of the array are valid, so the copy stops there.
std::vector<std::string> languages_of(const InstallState& s) {
  return std::vector<std::string>(s.languages, s.languages + s.language_count);
}

}  // namespace

// With the program in the root of B:, program_dir is "B:" with no backslash at its end, and the
// paths built from it add their own. The directory names come back in lower case.
TEST_F(State, FirstInstallationFromADisk) {
  disk({"ENGLISH", "GERMAN"});
  start("B:\\INSTALL.EXE");
  const InstallState& s = the_install_state;
  EXPECT_EQ(s.first_install, 1);
  EXPECT_EQ(s.invalid, 0);
  EXPECT_EQ(s.install_pending, 1);
  EXPECT_EQ(s.source_drive, 'B');
  EXPECT_EQ(s.program_dir, "B:");
  EXPECT_EQ(s.config_path, "B:\\INSTALL.CFG");
  EXPECT_EQ(languages_of(s), (std::vector<std::string>{"english", "german"}));
  EXPECT_EQ(s.language, "english");
  EXPECT_EQ(s.bootstrapCatalogPath(), "B:\\INST.DAT");
  EXPECT_STREQ(InstallState::versionText(), "9.0");
  EXPECT_EQ(the_config.base_dir, "B:");
}

TEST_F(State, ChooseLanguageIgnoresIndexesOutside) {
  disk({"ENGLISH", "GERMAN"});
  start("B:\\INSTALL.EXE");
  // With two languages the valid indexes are 0 and 1, so -1 and 2 are the nearest ones outside;
  // each must leave the language as it was.
  for (int i : {-1, 2, 99}) {
    the_install_state.chooseLanguage(i);
    EXPECT_EQ(the_install_state.language, "english") << i;
  }
  the_install_state.chooseLanguage(1);
  EXPECT_EQ(the_install_state.language, "german");
}

TEST_F(State, ElevenDirectoriesAndNamesWithExtensions) {
  std::vector<std::string> dirs;
  for (char c = 'A'; c <= 'K'; ++c) dirs.push_back(std::string("LANG") + c);
  dirs.push_back("FRENCH.OLD");
  disk(dirs);
  start("B:\\INSTALL.EXE");
  // The list holds ten names at most, so LANGK, the eleventh, is dropped. FRENCH.OLD is left out
  // for its extension and takes up no place: langa to langj all still fit.
  std::vector<std::string> expected;
  for (char c = 'a'; c <= 'j'; ++c) expected.push_back(std::string("lang") + c);
  EXPECT_EQ(languages_of(the_install_state), expected);
}

TEST_F(State, NoLanguageDirectoryIsInvalid) {
  disk({});
  write_host("b/README.TXT", "a file is no language");
  start("B:\\INSTALL.EXE");
  EXPECT_EQ(the_install_state.invalid, 1);
  EXPECT_EQ(the_install_state.language_count, 0);
  // With an empty list even index 0 is outside, so the language stays at its default, english.
  the_install_state.chooseLanguage(0);
  EXPECT_EQ(the_install_state.language, "english");
}

TEST_F(State, SourceFilesRootThenLanguageThenEnglish) {
  disk({"ENGLISH", "GERMAN"});
  write_host("b/SHARED.DAT", "root");
  write_host("b/GERMAN/SHARED.DAT", "german");
  write_host("b/GERMAN/ONLY.DAT", "german");
  write_host("b/ENGLISH/ONLY.DAT", "english");
  write_host("b/ENGLISH/FALLBACK.DAT", "english");
  write_host("b/ENGLISH/INSTALL.DAT", "english");
  write_host("b/GERMAN/PART2D.LZH", "archive");
  start("B:\\INSTALL.EXE");
  InstallState& s = the_install_state;
  // German is chosen, so SHARED.DAT shows the root winning over the language directory, ONLY.DAT
  // shows german winning over english, and FALLBACK.DAT is found in english alone. A file found
  // nowhere gives an empty string.
  s.chooseLanguage(1);
  EXPECT_EQ(s.findSourceFile("SHARED.DAT"), "B:\\SHARED.DAT");
  EXPECT_EQ(s.findSourceFile("ONLY.DAT"), "B:\\german\\ONLY.DAT");
  EXPECT_EQ(s.findSourceFile("FALLBACK.DAT"), "B:\\english\\FALLBACK.DAT");
  EXPECT_EQ(s.findSourceFile("NONE.DAT"), "");
  EXPECT_EQ(s.findSourceArchive("PART2D"), "B:\\german\\PART2D.LZH");
  EXPECT_EQ(s.findSourceArchive("PART3D"), "");
  EXPECT_EQ(s.mainCatalogPath(), "B:\\english\\INSTALL.DAT");
}

TEST_F(State, InstalledCopyConfigures) {
  write_host("c/ZB/UTILS/INSTALL.EXE", "");
  write_host("c/ZB/UTILS/INSTALL.CFG", "; file          : INSTALL.CFG\r\n\r\n\r\nlanguage=german ; chosen\r\n");
  start("C:\\ZB\\UTILS\\INSTALL.EXE");
  const InstallState& s = the_install_state;
  EXPECT_EQ(s.first_install, 0);
  EXPECT_EQ(s.language, "german");
  EXPECT_EQ(s.program_dir, "C:\\ZB\\UTILS");
  // The test creates no INSTALL.DAT, so this path is given without the file having to exist.
  EXPECT_EQ(s.mainCatalogPath(), "C:\\ZB\\UTILS\\INSTALL.DAT");
  EXPECT_EQ(s.config_path, "C:\\ZB\\UTILS\\INSTALL.CFG");
}

TEST_F(State, ReadConfigTable) {
  write_host("c/ZB/UTILS/INSTALL.EXE", "");
  start("C:\\ZB\\UTILS\\INSTALL.EXE");
  struct Case { const char* file; bool ok; const char* language; } cases[] = {
      {"language=german\r\n", true, "german"},
      {"; x\r\nlanguage=french;comment\r\n", true, "french"},
      {"  language=spanish\r\n", false, "english"},  // the value is counted from the line start: "e=spanish"
      {"language=\r\n", false, "english"},
      {"language=toolonglanguage\r\n", false, "english"},
      {"language=..\\x\r\n", false, "english"},
      {"language=a.b\r\n", false, "english"},
      {"; no key\r\n", false, "italian"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write_host("c/ZB/UTILS/INSTALL.CFG", c.file);
    // A value no row contains tells the two failures apart: a language line with an unusable value
    // sets english, while a file without the key leaves italian in place.
    the_install_state.language = "italian";
    EXPECT_EQ(the_install_state.readConfig(), c.ok);
    EXPECT_EQ(the_install_state.language, c.language);
  }
}

TEST_F(State, WriteConfigGoldenAndAllOrNothing) {
  disk({"ENGLISH"});
  start("B:\\INSTALL.EXE");
  // The new base directory moves the target of the write: config_path was B:\INSTALL.CFG after the
  // start and is under C:\ZB\UTILS once writeConfig() has run.
  the_config.setBaseDirectory("C:\\ZB");
  std::filesystem::create_directories(host("c/ZB/UTILS"));
  the_install_state.language = "german";
  ASSERT_TRUE(the_install_state.writeConfig());
  EXPECT_EQ(the_install_state.config_path, "C:\\ZB\\UTILS\\INSTALL.CFG");
  EXPECT_EQ(read_host("c/ZB/UTILS/INSTALL.CFG"), golden("INSTALL.CFG"));
  // The language is changed in memory first, so that german can only come back from the file.
  the_install_state.language = "english";
  ASSERT_TRUE(the_install_state.readConfig());
  EXPECT_EQ(the_install_state.language, "german");
  // Drive C: now fills up partway through the write. The failed save must leave the earlier file
  // whole and no partial file beside it.
  dos_set_full_after(2, 50);
  the_install_state.language = "french";
  EXPECT_FALSE(the_install_state.writeConfig());
  dos_set_full_after(2, -1);
  EXPECT_EQ(read_host("c/ZB/UTILS/INSTALL.CFG"), golden("INSTALL.CFG"));
  EXPECT_TRUE(only_names(names_in("c/ZB/UTILS"), {"INSTALL.CFG"}));
}

TEST_F(State, CountryCodeSuggestsALanguage) {
  disk({"ENGLISH", "FRENCH", "GERMAN"});
  start("B:\\INSTALL.EXE");
  // The indexes follow the list english 0, french 1, german 2. Codes with no matching directory on
  // the disk, and the invalid -1, fall back to 0.
  struct Case { int country; int index; } cases[] = {{49, 2}, {41, 2}, {33, 1}, {34, 0}, {39, 0}, {1, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(language_index_for_country(the_install_state, c.country), c.index) << c.country;
  dos_set_country_code(49);
  EXPECT_EQ(language_index_for_country(the_install_state, the_system_service.countryCode()), 2);
}
