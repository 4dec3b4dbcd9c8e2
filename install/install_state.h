// One run of the installer: first installation or configuration, the
// language, the language directories of the distribution disk, where the
// catalogues and source files are found, and INSTALL.CFG.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int INSTALL_LANGUAGE_SLOTS = 10;
constexpr size_t INSTALL_LANGUAGE_MAX = 8;

class InstallState {
 public:
  uint16_t invalid = 0;          // a first installation without a language directory
  uint16_t first_install = 1;    // 0 when INSTALL.CFG lies beside the program
  uint16_t keep_user_data = 0;
  uint16_t use_us_data = 0;
  uint16_t install_pending = 1;
  std::string config_path;       // INSTALL.CFG
  std::string program_dir;
  char source_drive = 'A';
  std::string languages[INSTALL_LANGUAGE_SLOTS];
  uint16_t language_count = 0;
  std::string language = "english";

  // Reads the program path (dos_startup must have run) and the disk.
  InstallState();

  static const char* versionText();
  // The language directories of the program's drive, lower-cased: plain
  // DOS names of up to 8 characters, at most ten.
  int collectLanguages();
  // Entry i of `languages`; nothing for an index outside them.
  void chooseLanguage(int i);
  std::string bootstrapCatalogPath() const;
  std::string mainCatalogPath() const;
  // The first of root, language directory and "english" of the source
  // drive that holds the file (archive: the name and ".LZH"); "" for none.
  std::string findSourceFile(const std::string& name) const;
  std::string findSourceArchive(const std::string& name) const;
  // INSTALL.CFG in the UTILS directory of the_config; also sets config_path.
  std::string configFilePath();
  // All or nothing, as ZB.CFG.
  bool writeConfig();
  // The language from INSTALL.CFG; a value that is no language directory
  // name gives "english".
  bool readConfig();
};
extern InstallState& the_install_state;

// The language the country code suggests (33 french, 34 spanish, 39
// italian, 41 and 49 german) when the disk has it, else 0: the first.
int language_index_for_country(const InstallState& state, int country_code);

// Start-up entry, after init_the_config (builds the state anew), and exit.
void init_the_install_state();
void exit_the_install_state();

void downcase_string(std::string& text);
size_t setting_value_length(std::string_view text);
