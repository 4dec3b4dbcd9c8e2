// ZB.CFG: the suite's drivers, text screen, plotter port and interrupt
// vector, and the directory layout of the installation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Longest values of the fields, as the file holds them.
constexpr size_t CONFIG_PATH_MAX = 79;
constexpr size_t CONFIG_DRIVER_MAX = 8;
constexpr size_t CONFIG_INIT_MAX = 12;  // a full 8.3 name

struct ProgramEntry {
  uint16_t section_read = 0;
  std::string path;
  std::string graphics;
  std::string graphic_init;
  std::string projection;
  std::string projection_init;
  std::string animation;
};

// Directory indexes of `entries`.
enum ConfigEntry : int {
  ENTRY_MENU = 0, ENTRY_2D = 1, ENTRY_3D = 2, ENTRY_PAINT = 3, ENTRY_RMAN = 4, ENTRY_DRIVERS = 5, ENTRY_UTILS = 6,
};
constexpr int CONFIG_ENTRY_COUNT = 7;

class ConfigFile {
 public:
  ProgramEntry entries[CONFIG_ENTRY_COUNT];
  std::string config_dir;
  std::string pointer_driver;
  std::string base_dir;
  uint16_t text_screen_mode = 0;  // 0 none, 1 monochrome, 2 colour
  uint16_t plotter_port = 0;      // 0 none, 1 COM2, 2 LPT1, 3 LPT2, 4 LPT3
  uint8_t interrupt_vector = 0x7A;

  void setDefaults();
  void setBaseDirectory(const std::string& dir);
  static const char* fileName();
  std::string filePath() const;
  // All or nothing: the file is written beside ZB.CFG and put in its place
  // only when every write and the close succeeded.
  bool write() const;
  // The complete file as a companion of filePath(), left for the caller to
  // put in place; false (and nothing left behind) on any failure.
  bool writeCompanion(std::string& companion) const;
  // On any deviation false, with the object as it was.
  bool read();
  void setGraphicsDriver(int entry, const std::string& name);
  void setProjectionDriver(int entry, const std::string& name);
  static const char* zbufferProjectionName();
};
extern ConfigFile& the_config;

// Start-up entry (after dos_startup): the defaults.
void init_the_config();

// Characters before the first blank, ';', newline or the end.
size_t value_length(std::string_view text);
// Hexadecimal digits 0-9 and A-F by position from the end; any other
// character counts 0 but keeps its place. 16 bits.
uint16_t parse_hex(std::string_view text);
