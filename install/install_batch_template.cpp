/*
 * Turns template files into batch files by replacing numbered brace groups with values of the
 * configuration. write_batch_file has write_batch_companion read the template line by line; lines
 * that start with ';' are dropped, the others go through expand_batch_template, which looks up
 * each number with get_batch_variable. The result grows in a companion file and replaces the batch
 * file only when complete. Paths and driver names are taken from the_config during expansion, so
 * it must be up to date before a template is written.
 */
#include "install/install_batch_template.h"

#include <cstdio>
#include <cstdlib>

#include "host/dos/dos.h"
#include "install/install_config_file.h"
#include "textui/textui_dos.h"

namespace {

std::string hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

const std::string& drivers_path() { return the_config.entries[ENTRY_DRIVERS].path; }

bool new_echo() {
  DosVersion v = dos_version();
  return v.major > 3 || (v.major == 3 && v.minor >= 20);  // "@" came with DOS 3.20
}

// "C:\ZB" gives "C:"; an empty path gives an empty string.
std::string drive_of(const std::string& path) { return path.substr(0, 2); }

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The number of a group's number text: blanks, a sign, digits.
int group_number(const std::string& text) {
  // Reading stops at the first character that does not fit, so "12A" gives 12. Text without digits
  // gives 0, and the expander drops such a group.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  // From 100000 on, further digits are passed over without being added, so the value never exceeds
  // 999999 and a long run of digits cannot overflow.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (value < 100000) value = value * 10 + (text[i] - '0');
  return static_cast<int>(negative ? -value : value);
}

// Fields 0 to 4 exist for each entry passed here, 5 to 10 only for ENTRY_3D. An unset driver gives
// an empty string, which still counts as a value; only an unknown field gives none.
std::optional<std::string> entry_variable(int entry, int field) {
  const ProgramEntry& e = the_config.entries[entry];
  switch (field) {
    case 0: return e.path;
    case 1: return format_driver_command(e.graphics);
    case 2: return e.graphics;
    case 3: return format_graphics_init_command(entry);
    case 4: return e.graphic_init;
  }
  if (entry != ENTRY_3D) return std::nullopt;
  switch (field) {
    case 5: return format_driver_command(e.projection);
    case 6: return e.projection;
    case 7: return format_projection_init_command(entry);
    case 8: return e.projection_init;
    case 9: return format_driver_command(e.animation);
    case 10: return e.animation;
  }
  return std::nullopt;
}

// Reads one line with its newline, whatever its length; false at the end.
bool read_template_line(DosStream* in, std::string& line) {
  line.clear();
  int c;
  while ((c = dos_fgetc(in)) != -1) {
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  // A last line without a newline is still delivered; false means that nothing at all was read.
  return !line.empty();
}

}  // namespace

std::string format_vector() { return hex(the_config.interrupt_vector); }

// With drivers in C:\ZB\DRIVERS and vector 7Ah, "DPOMSM" gives "C:\ZB\DRIVERS\DPOMSM 7A".
std::string format_driver_command(const std::string& name) {
  if (name.empty()) return {};
  return drivers_path() + "\\" + name + " " + format_vector();
}

std::string format_graphics_init_command(int entry) {
  if (entry < 0 || entry >= CONFIG_ENTRY_COUNT) return {};
  const ProgramEntry& e = the_config.entries[entry];
  if (e.graphic_init.empty()) return {};
  // The init program is named like the driver with an 'i' added. ConfigFile::setGraphicsDriver
  // removes that letter from the stored name, so the two must change together.
  return drivers_path() + "\\" + e.graphics + "i " + drivers_path() + "\\" + e.graphic_init + " " + format_vector();
}

std::string format_projection_init_command(int entry) {
  if (entry < 0 || entry >= CONFIG_ENTRY_COUNT) return {};
  const ProgramEntry& e = the_config.entries[entry];
  if (e.projection_init.empty()) return {};
  // Here the added letter is 'p', which setProjectionDriver removes, and no vector follows the
  // init file.
  return drivers_path() + "\\" + e.projection + "p " + drivers_path() + "\\" + e.projection_init;
}

// Having no value differs from having an empty one: the '?' and '!' tests of a brace group ask
// only whether a value exists.
std::optional<std::string> get_batch_variable(int number) {
  const ConfigFile& c = the_config;
  static const char* const PORTS[] = {"COM2", "LPT1", "LPT2", "LPT3"};
  switch (number) {
    case 1: return std::string(new_echo() ? "@echo on" : "echo on");
    case 2: return std::string(new_echo() ? "@echo off" : "echo off");
    case 3: return c.text_screen_mode == 1 ? std::optional<std::string>("mode mono") : std::nullopt;
    // Only port 1, COM2, gets a MODE line; for the LPT ports variable 4 has no value.
    case 4: return c.plotter_port == 1 ? std::optional<std::string>("MODE COM2:2400,N,8,2,P") : std::nullopt;
    // Port 0 means none, so the table starts at port 1: plotter_port 2 takes PORTS[1], "LPT1".
    case 5: return c.plotter_port >= 1 && c.plotter_port <= 4 ? std::optional<std::string>(PORTS[c.plotter_port - 1])
                                                                : std::nullopt;
    case 6: return format_vector();
    case 7: return c.base_dir;
    case 8: return drive_of(c.base_dir);
    case 9: return c.config_dir;
    case 10: return drive_of(c.config_dir);
    case 11: return drivers_path();
    case 12: return c.entries[ENTRY_UTILS].path;
    case 13: return format_driver_command("DDCHON");
    case 14: return format_driver_command("DDCHOFF");
    case 15: return c.text_screen_mode == 0 ? std::optional<std::string>(format_driver_command("ZBHUM")) : std::nullopt;
    case 16: return format_driver_command(c.pointer_driver);
    case 17: return c.pointer_driver;
  }
  // The distance from the start of a block is the field: 33 is field 3 of ENTRY_3D, its graphics
  // init command.
  if (number >= 20 && number <= 24) return entry_variable(ENTRY_2D, number - 20);
  if (number >= 30 && number <= 40) return entry_variable(ENTRY_3D, number - 30);
  if (number >= 50 && number <= 54) return entry_variable(ENTRY_PAINT, number - 50);
  if (number >= 60 && number <= 64) return entry_variable(ENTRY_MENU, number - 60);
  return std::nullopt;
}

// Copies the text between groups and lets each group insert a value, vanish, or end the line. With
// plotter_port 2, "{5=LPT1}" vanishes and the rest of the line stays; with port 1 the line ends
// there. With port 0 variable 5 has no value, so the group vanishes without a comparison, while
// "{5?=LPT1}" ends the line.
std::string expand_batch_template(const std::string& line) {
  std::string out;
  size_t at = 0;
  // Ends the line at a failed test: text already written is kept and gets its newline back, while
  // a line with nothing before the group disappears entirely.
  auto cut = [&out]() { return out.empty() ? std::string() : out + "\n"; };
  for (;;) {
    size_t brace = line.find('{', at);
    out.append(line, at, brace == std::string::npos ? std::string::npos : brace - at);
    if (brace == std::string::npos) return out;
    size_t close = line.find('}', brace + 1);
    if (close == std::string::npos) return out;  // the line's newline lay inside the group
    bool has_value_test = false, no_value_test = false;
    std::string number_text, equal_text, unequal_text;
    bool equal = false, unequal = false;
    for (size_t i = brace + 1; i < close; ++i) {
      char ch = line[i];
      if (ch == '?') has_value_test = true;
      else if (ch == '!') no_value_test = true;
      else if (ch == '=') {
        // Everything up to the closing brace is comparison text, so '?' and '!' have an effect
        // only before the '='. With nothing after the '=', the group is treated as if the sign
        // were absent.
        equal_text = line.substr(i + 1, close - i - 1);
        equal = !equal_text.empty();
        break;
      } else if (ch == '<' && i + 1 < close && line[i + 1] == '>') {
        unequal_text = line.substr(i + 2, close - i - 2);
        unequal = !unequal_text.empty();
        break;
      } else {
        number_text += ch;  // a '<' without '>' too
      }
    }
    // Moved past the group before any of the continue statements below; otherwise the same group
    // would be found again without end.
    at = close + 1;
    int number = group_number(number_text);
    if (number == 0) continue;
    std::optional<std::string> value = get_batch_variable(number);
    if (!value) {
      if (has_value_test) return cut();
      continue;
    }
    if (no_value_test) return cut();
    if (equal) {
      if (!equal_ignoring_case(*value, equal_text)) return cut();
      continue;
    }
    if (unequal) {
      // This comparison is case-sensitive, while the one for '=' is not.
      if (*value == unequal_text) return cut();
      continue;
    }
    // A passed '?' test inserts nothing; the value needs a group of its own.
    if (has_value_test) continue;
    for (char ch : *value) {
      out += ch;
      if (ch == '%') out += '%';  // the batch file names the same directory
    }
  }
}

std::string make_batch_path(const std::string& template_path) {
  std::string dir = the_config.config_dir;
  if (dir.empty() || !the_file_service.exists(template_path)) return {};
  // The separator is added again below, so a root "C:\" gives "C:\NAME.BAT" with a single
  // backslash.
  if (dir.back() == '\\') dir.pop_back();
  return dir + "\\" + dos_split_path(template_path).name + ".BAT";
}

bool write_batch_companion(const std::string& template_path, std::string& batch, std::string& companion) {
  batch = make_batch_path(template_path);
  companion.clear();
  if (batch.empty()) return false;
  DosStream* in = dos_fopen(template_path, "r");
  if (!in) return false;
  DosStream* out = dos_fopen_companion(batch, "w", companion);
  if (!out) {
    dos_fclose(in);
    return false;
  }
  bool ok = true;
  std::string line;
  while (ok && read_template_line(in, line)) {
    // line[0] exists, because read_template_line returns true only for a line that is not empty.
    if (line[0] == ';') continue;
    std::string expanded = expand_batch_template(line);
    if (!expanded.empty()) ok = dos_fwrite(expanded.data(), 1, expanded.size(), out) == expanded.size();
  }
  // A read error ends the loop just like the end of the file, so it has to be asked for
  // separately; otherwise a shortened batch file would pass as complete.
  if (dos_ferror(in)) ok = false;
  dos_fclose(in);
  // The close is part of the write: if it fails, the companion is discarded as well.
  if (dos_fclose(out) != 0) ok = false;
  if (!ok) {
    dos_discard_companion(companion);
    companion.clear();
    return false;
  }
  return true;
}

bool write_batch_file(const std::string& template_path) {
  std::string batch, companion;
  if (!write_batch_companion(template_path, batch, companion)) return false;
  DosPathParts parts = dos_split_path(batch);
  return dos_put_in_place(companion, batch, parts.drive + parts.dir + parts.name + ".BAC");
}
