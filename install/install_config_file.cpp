/*
 * Keeps the one configuration object, fills it with defaults and exchanges it with ZB.CFG. Reading
 * is strict about order: the four settings must follow [SYSTEM] line by line, and five driver
 * lines must follow each section heading, just as writeCompanion writes them. The file holds
 * neither base_dir nor the entries' paths, so init_the_config has to run first to set them. Both
 * directions are all or nothing: read fills a copy, and write goes through a companion file.
 */
#include "install/install_config_file.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "host/dos/dos.h"
#include "textui/textui_dos.h"
#include "textui/textui_screen.h"

namespace {

ConfigFile config_object;

// Indexed by ConfigEntry, so its order must match that enumeration; the menu entry lies in the
// base directory itself.
const char* const SUBDIRECTORIES[CONFIG_ENTRY_COUNT] = {"", "2D", "3D", "PAINT", "RMAN", "DRIVERS", "UTILS"};
// Only the first four entries have a section, in the order ENTRY_MENU to ENTRY_PAINT.
const char* const SECTIONS[4] = {"[MENU]", "[2D]", "[3D]", "[PAINT]"};
// Reader and writer both go through this table; its order is the order of lines in a section and
// must match the field lists in read_from and writeCompanion.
const char* const DRIVER_KEYS[5] = {"graphics=", "graphicInit=", "projection=", "projectionInit=", "animation="};

// The value of `key` on `line`: it starts the key's length from the start
// of the line (the key may stand anywhere on it) and must fit `limit`.
std::optional<std::string> value_of(const std::string& line, const char* key, size_t limit) {
  std::string_view k(key);
  if (line.find(k) == std::string::npos) return std::nullopt;
  std::string_view rest = line.size() > k.size() ? std::string_view(line).substr(k.size()) : std::string_view();
  // The value ends at the first blank or ';', so a line "text-screen=2         ; 0=none" gives
  // just "2". A value that is too long is refused, not cut.
  size_t n = value_length(rest);
  if (n > limit) return std::nullopt;
  return std::string(rest.substr(0, n));
}

// A decimal setting from 0 to `highest`; an empty value keeps `current`.
bool number_setting(const std::string& line, const char* key, uint16_t highest, uint16_t& current) {
  std::optional<std::string> value = value_of(line, key, 64);
  if (!value) return false;
  if (value->empty()) return true;
  long n = std::strtol(value->c_str(), nullptr, 10);  // no digits read as 0
  if (n < 0 || n > highest) return false;
  current = static_cast<uint16_t>(n);
  return true;
}

struct Lines {
  DosStream* in;
  bool next(std::string& line) { return dos_getline(in, line); }
};

bool read_from(ConfigFile& c, DosStream* in) {
  Lines lines{in};
  std::string line;
  // Skips whatever stands before the [SYSTEM] line, such as the comment lines at the top; a file
  // without that line is refused.
  do {
    if (!lines.next(line)) return false;
  } while (line.find("[SYSTEM]") == std::string::npos);

  // The settings are taken from consecutive lines, so a blank or comment line between them makes
  // the read fail.
  if (!lines.next(line)) return false;
  std::optional<std::string> pointer = value_of(line, "pointer=", CONFIG_DRIVER_MAX);
  if (!pointer) return false;
  c.pointer_driver = *pointer;
  if (!lines.next(line) || !number_setting(line, "text-screen=", 2, c.text_screen_mode)) return false;
  if (!lines.next(line) || !number_setting(line, "plotter-port=", 4, c.plotter_port)) return false;
  if (!lines.next(line)) return false;
  std::optional<std::string> vector = value_of(line, "interrupt=", 64);
  if (!vector) return false;
  if (!vector->empty()) {
    // "7F" gives 7 * 16 + 15 = 127 and is accepted. In "7f" the small letter counts 0, which gives
    // 70h and is refused.
    uint16_t v = parse_hex(*vector);
    if (v < 0x7A || v > 0x7F) return false;
    c.interrupt_vector = static_cast<uint8_t>(v);
  }

  // Cleared first, so a section absent from the file ends up empty and does not keep its earlier
  // drivers. The paths are left alone.
  for (int e = 0; e < 4; ++e) {
    ProgramEntry& p = c.entries[e];
    p.section_read = 0;
    p.graphics.clear();
    p.graphic_init.clear();
    p.projection.clear();
    p.projection_init.clear();
    p.animation.clear();
  }
  const size_t limits[5] = {CONFIG_DRIVER_MAX, CONFIG_INIT_MAX, CONFIG_DRIVER_MAX, CONFIG_INIT_MAX,
                            CONFIG_DRIVER_MAX};
  while (lines.next(line)) {
    // The loop below overwrites line with the driver lines, so the heading is kept for the
    // remaining section tests.
    const std::string section_line = line;
    for (int e = 0; e < 4; ++e) {
      if (section_line.find(SECTIONS[e]) == std::string::npos) continue;
      ProgramEntry& p = c.entries[e];
      p.section_read = 1;
      std::string* fields[5] = {&p.graphics, &p.graphic_init, &p.projection, &p.projection_init, &p.animation};
      for (int k = 0; k < 5; ++k) {
        if (!lines.next(line)) return false;
        std::optional<std::string> value = value_of(line, DRIVER_KEYS[k], limits[k]);
        if (!value) return false;
        *fields[k] = *value;
        // A section counts as read only if its graphics driver is named; an empty "graphics=" sets
        // the mark back to 0.
        if (k == 0) p.section_read = value->empty() ? 0 : 1;
      }
    }
  }
  // The loop also ends on a read error, which must not pass for the end of the file.
  return !dos_ferror(in);
}

}  // namespace

ConfigFile& the_config = config_object;

void init_the_config() {
  the_config = ConfigFile{};
  the_config.setDefaults();
}

size_t value_length(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && text[n] != ' ' && text[n] != ';' && text[n] != '\n' && text[n] != '\0') ++n;
  return n;
}

// "7A" is summed from the right: 10 * 1 + 7 * 16 = 122.
uint16_t parse_hex(std::string_view text) {
  uint32_t value = 0, weight = 1;
  for (size_t i = text.size(); i-- > 0; weight *= 16) {
    char ch = text[i];
    uint32_t digit = ch >= '0' && ch <= '9' ? static_cast<uint32_t>(ch - '0')
                   : ch >= 'A' && ch <= 'F' ? static_cast<uint32_t>(ch - 'A' + 10) : 0;
    value += digit * weight;
    if (weight > 0xFFFF) weight = 0x10000;  // higher places fall out of 16 bits
  }
  return static_cast<uint16_t>(value);
}

void ConfigFile::setDefaults() {
  for (int e = 0; e < CONFIG_ENTRY_COUNT; ++e) {
    entries[e].section_read = 0;
    entries[e].graphics = "DGRVG1";
    entries[e].graphic_init.clear();
  }
  entries[ENTRY_3D].projection.clear();
  entries[ENTRY_3D].projection_init.clear();
  entries[ENTRY_3D].animation.clear();
  pointer_driver = "DPOMSM";

  // C:\ZB\UTILS\INSTALL.EXE gives C:\ZB; only a whole UTILS directory counts
  std::string program = dos_program_path();
  // The search for "\UTILS\" below is case-sensitive, so the path is brought to upper case first.
  program = dos_upper(program);
  std::string base = "C:\\ZB";
  size_t last = program.find_last_of('\\');
  if (last != std::string::npos) {
    size_t utils = program.find("\\UTILS\\");
    // Without a UTILS directory the program's own directory is the base: C:\TOOLS\INSTALL.EXE
    // gives C:\TOOLS. From a root, C:\INSTALL.EXE gives "C:", to which setBaseDirectory adds the
    // backslash.
    base = program.substr(0, utils != std::string::npos ? utils : last);
  }
  setBaseDirectory(base);

  text_screen_mode = screen_initialised && the_screen.monochrome ? 1 : 2;
  plotter_port = 1;
  // the reader takes 7Ah to 7Fh only: with all in use 7Ah stays
  int vector = the_system_service.findFreeVector(0x7A, 0x7F);
  interrupt_vector = static_cast<uint8_t>(vector <= 0x7F ? vector : 0x7A);
}

// Moves the whole layout, config_dir included: "C:\ZB" gives C:\ZB\2D, C:\ZB\DRIVERS and so on.
// The directory is expected without a trailing backslash, because one is added before each
// subdirectory.
void ConfigFile::setBaseDirectory(const std::string& dir) {
  base_dir = dir;
  config_dir = dir;
  for (int e = 0; e < CONFIG_ENTRY_COUNT; ++e)
    entries[e].path = e == 0 ? dir : dir + "\\" + SUBDIRECTORIES[e];
}

const char* ConfigFile::fileName() { return "ZB.CFG"; }

std::string ConfigFile::filePath() const {
  std::string path = config_dir;
  // An empty config_dir gives "\ZB.CFG", the root of the current drive.
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + fileName();
}

bool ConfigFile::write() const {
  std::string companion;
  return writeCompanion(companion) && dos_put_in_place(companion, filePath());
}

bool ConfigFile::writeCompanion(std::string& companion) const {
  const std::string path = filePath();
  companion.clear();
  DosStream* out = dos_fopen_companion(path, "w", companion);
  if (!out) return false;
  DosDate d = dos_get_date();
  // From here on ok guards each write, so the first failure stops all later output and leads to
  // the discard at the end.
  bool ok = dos_fprintf(out, "; file          : ZB.CFG\n; description   : configuration file for ZEMBRIK MAKO\n"
                             "; last update   : %04d.%02d.%02d\n", d.year, d.month, d.day) >= 0;
  ok = ok && dos_fprintf(out, "\n\n%s\n", "[SYSTEM]") >= 0;
  ok = ok && dos_fprintf(out, "%s%s\n", "pointer=", pointer_driver.c_str()) >= 0;
  // The blanks after the number matter: value_length stops at the first one, which keeps the
  // remark out of the value.
  ok = ok && dos_fprintf(out, "%s%d         %s\n", "text-screen=", text_screen_mode,
                         "; 0=none (ZBHUM)   1=monochrome   2=color") >= 0;
  ok = ok && dos_fprintf(out, "%s%d        %s\n", "plotter-port=", plotter_port,
                         "; 0=none   1=COM2   2=LPT1   3=LPT2   4=LPT3") >= 0;
  // never a vector the reader refuses: outside 7Ah to 7Fh the default 7Ah
  const unsigned vector = interrupt_vector >= 0x7A && interrupt_vector <= 0x7F ? interrupt_vector : 0x7A;
  ok = ok && dos_fprintf(out, "%s%0X\n", "interrupt=", vector) >= 0;
  for (int e = 0; e < 4 && ok; ++e) {
    const ProgramEntry& p = entries[e];
    const std::string* values[5] = {&p.graphics, &p.graphic_init, &p.projection, &p.projection_init, &p.animation};
    ok = dos_fprintf(out, "\n\n%s\n", SECTIONS[e]) >= 0;
    for (int k = 0; k < 5 && ok; ++k) ok = dos_fprintf(out, "%s%s\n", DRIVER_KEYS[k], values[k]->c_str()) >= 0;
  }
  if (dos_fclose(out) != 0) ok = false;
  if (!ok) {
    dos_discard_companion(companion);
    companion.clear();
    return false;
  }
  return true;
}

bool ConfigFile::read() {
  DosStream* in = dos_fopen(filePath(), "r");
  if (!in) return false;
  ConfigFile copy = *this;  // taken only when the whole file reads
  bool ok = read_from(copy, in);
  dos_fclose(in);
  if (ok) *this = copy;
  return ok;
}

void ConfigFile::setGraphicsDriver(int entry, const std::string& name) {
  if (entry < 0 || entry >= CONFIG_ENTRY_COUNT) return;
  std::string n = name;
  // The name may be that of the init program: "DGRVG1i" is stored as "DGRVG1", and
  // format_graphics_init_command adds the 'i' again.
  if (!n.empty() && (n.back() == 'i' || n.back() == 'I')) n.pop_back();
  entries[entry].graphics = n;
}

void ConfigFile::setProjectionDriver(int entry, const std::string& name) {
  if (entry < 0 || entry >= CONFIG_ENTRY_COUNT) return;
  std::string n = name;
  if (!n.empty() && (n.back() == 'p' || n.back() == 'P')) n.pop_back();
  // The Z-buffer driver is stored as an empty name: "D3DZBUFp" loses its 'p', matches, and becomes
  // "", for which format_driver_command gives no command.
  entries[entry].projection = n == zbufferProjectionName() ? "" : n;
}

const char* ConfigFile::zbufferProjectionName() { return "D3DZBUF"; }
