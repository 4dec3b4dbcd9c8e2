/*
 * Works out, from the path the program was started by, whether this is a first installation, and
 * keeps the language and file locations that follow from it. With an INSTALL.CFG beside the
 * program the constructor reads the language from it; otherwise it lists the language directories
 * in the root of the program's drive, for chooseLanguage to pick from. The path of INSTALL.CFG
 * comes from the_config, which must therefore be set up before this state is built.
 */
#include "install/install_state.h"

#include "install/install_part_table.h"

#include "host/dos/dos.h"
#include "install/install_config_file.h"
#include "textui/textui_dos.h"
#include "textui/textui_service.h"

namespace {

ServiceSlot<InstallState> state_slot;

// What a language directory may be called: a DOS name without extension.
bool language_name(const std::string& name) {
  // The name becomes part of the paths in findSourceFile, so a value read from INSTALL.CFG has to
  // pass the same test as a directory found on the disk.
  return !name.empty() && name.size() <= INSTALL_LANGUAGE_MAX && name.find('.') == std::string::npos &&
         dos_valid_name(name);
}

std::string on_drive(char drive, const std::string& rest) { return std::string(1, drive) + ":\\" + rest; }

}  // namespace

// Bound once, before the slot holds an object, so it may be used only between init and exit.
InstallState& the_install_state = state_slot.object();

void init_the_install_state() {
  state_slot.destroy();
  state_slot.build();
}

void exit_the_install_state() { state_slot.destroy(); }

// Changes A to Z only; other bytes, accented letters among them, stay as they are.
void downcase_string(std::string& text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
}

size_t setting_value_length(std::string_view text) { return value_length(text); }

// With the languages english, french, german, country 49 gives 2, while country 1 has no wanted
// name, skips the loop and gives 0. An empty list gives 0 too, an index chooseLanguage then
// refuses.
int language_index_for_country(const InstallState& state, int country_code) {
  const char* wanted = country_code == 33   ? "french"
                       : country_code == 34 ? "spanish"
                       : country_code == 39 ? "italian"
                       : country_code == 41 || country_code == 49 ? "german" : nullptr;
  for (int i = 0; wanted && i < state.language_count; ++i)
    if (state.languages[i] == wanted) return i;
  return 0;
}

InstallState::InstallState() {
  const std::string& program = dos_program_path();
  source_drive = program.empty() ? 'A' : program[0];
  size_t slash = program.find_last_of('\\');
  if (slash == std::string::npos) return;
  // The backslash is dropped: "C:\ZB\UTILS\INSTALL.EXE" gives "C:\ZB\UTILS" and "A:\INSTALL.EXE"
  // gives "A:", so each later path adds its own.
  program_dir = program.substr(0, slash);
  if (!program_dir.empty() && program_dir[0] >= 'a' && program_dir[0] <= 'z')
    program_dir[0] = static_cast<char>(program_dir[0] - 'a' + 'A');
  config_path = program_dir + "\\INSTALL.CFG";
  if (the_file_service.exists(config_path)) {
    first_install = 0;
    // The result can be ignored, since every failure leaves `language` at "english".
    readConfig();
    return;
  }
  part_table_select_always();
  if (collectLanguages() == 0) invalid = 1;
}

const char* InstallState::versionText() { return "9.0"; }

int InstallState::collectLanguages() {
  language_count = 0;
  if (program_dir.empty()) return 0;
  DosFindData found;
  for (bool more = dos_find_first(on_drive(program_dir[0], "*.*"), DOS_ATTR_DIRECTORY, found); more;
       more = dos_find_next(found)) {
    // A DOS search with the directory attribute returns ordinary files as well, so each entry's
    // attribute is tested.
    if (!(found.attributes & DOS_ATTR_DIRECTORY) || found.name == "." || found.name == "..") continue;
    if (!language_name(found.name)) continue;  // "FRENCH.OLD" is no language
    if (language_count == INSTALL_LANGUAGE_SLOTS) break;
    std::string name = found.name;
    downcase_string(name);
    languages[language_count++] = name;
  }
  return language_count;
}

void InstallState::chooseLanguage(int i) {
  if (invalid || i < 0 || i >= language_count) return;
  language = languages[i];
}

std::string InstallState::bootstrapCatalogPath() const { return program_dir + "\\" + "INST" + "." + "DAT"; }

std::string InstallState::mainCatalogPath() const {
  if (first_install) return findSourceFile("INSTALL.DAT");
  return program_dir + "\\INSTALL.DAT";
}

std::string InstallState::findSourceFile(const std::string& name) const {
  // For drive A: and "german" this tries A:\INSTALL.DAT, A:\german\INSTALL.DAT and
  // A:\english\INSTALL.DAT, so the language has to be chosen before the lookup.
  for (const std::string& place : {on_drive(source_drive, name), on_drive(source_drive, language + "\\" + name),
                                   on_drive(source_drive, "english\\" + name)})
    if (the_file_service.exists(place)) return place;
  return {};
}

std::string InstallState::findSourceArchive(const std::string& name) const { return findSourceFile(name + ".LZH"); }

std::string InstallState::configFilePath() {
  config_path = the_config.entries[ENTRY_UTILS].path + "\\INSTALL.CFG";
  return config_path;
}

bool InstallState::writeConfig() {
  const std::string path = configFilePath();
  std::string companion;
  DosStream* out = dos_fopen_companion(path, "w", companion);
  if (!out) return false;
  DosDate d = dos_get_date();
  bool ok = dos_fprintf(out, "; file          : INSTALL.CFG\n; description   : configuration file for ZEMBRIK INSTALL\n"
                             "; last update   : %04d.%02d.%02d\n", d.year, d.month, d.day) >= 0;
  ok = ok && dos_fprintf(out, "\n\n%s%s\n", "language=", language.c_str()) >= 0;
  // The close runs even after a failed write, and its own result counts: buffered text may reach
  // the disk only now.
  if (dos_fclose(out) != 0) ok = false;
  if (!ok) {
    dos_discard_companion(companion);
    return false;
  }
  return dos_put_in_place(companion, path);
}

bool InstallState::readConfig() {
  DosStream* in = dos_fopen(configFilePath(), "r");
  if (!in) return false;
  std::string line;
  bool found = false;
  while (!found && dos_getline(in, line)) found = line.find("language=") != std::string::npos;
  dos_fclose(in);
  if (!found) return false;
  // "language=" is nine characters, so "language=german" leaves "german". A bare "language="
  // leaves an empty value, which language_name refuses, and the language becomes "english".
  std::string_view rest = line.size() > 9 ? std::string_view(line).substr(9) : std::string_view();
  std::string value(rest.substr(0, setting_value_length(rest)));
  if (!language_name(value)) {
    language = "english";
    return false;
  }
  language = value;
  return true;
}
