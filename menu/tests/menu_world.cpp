#include "menu/tests/menu_world.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/console/console.h"
#include "host/dos/dos.h"
#include "menu/menu.h"

namespace fs = std::filesystem;

void MenuWorld::SetUp() {
  // mkdtemp writes the final name into this array, so it cannot be a string literal.
  char pattern[] = "/tmp/menu_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root = pattern;
  dos_map_drive(2, root);
  ASSERT_TRUE(dos_set_drive(2));
  ASSERT_TRUE(dos_chdir("C:\\"));
  clock_use_fake(10 * 3600 * 1000);
  console_open(CONSOLE_HEADLESS);
  console_script_clear();
  bios_flush_keys();
  menu_configure(MENU_CONFIG_ZB_MENU);
  menu_last_shown = -2;
  menu_quit = 0;
  menu_command = 0;
  menu_option_mask = 0;
  menu_active_field = 0;
  menu_cursor_x = menu_cursor_y = 0;
}

void MenuWorld::TearDown() {
  console_script_clear();
  dos_unmap_drive(2);
  std::error_code ec;
  fs::remove_all(root, ec);
}

// Expects bare "\n": text that already has CR LF would get a second CR.
std::string test_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string test_read_file(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void test_key(uint16_t key_word) {
  console_script_key(key_word);
  console_script_pause(1);
}

void test_keys(const std::string& characters) {
  // unsigned char keeps characters above 0x7F from turning into key words with the high byte set.
  for (unsigned char c : characters) test_key(c);
}

void MenuWorld::write_bytes(const std::string& rel, const std::string& bytes) const {
  fs::path p = fs::path(root) / rel;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

void MenuWorld::write_text(const std::string& rel, const std::string& text) const {
  write_bytes(rel, crlf(text));
}

std::string MenuWorld::read_bytes(const std::string& rel) const {
  return test_read_file((fs::path(root) / rel).string());
}

bool MenuWorld::exists(const std::string& rel) const { return fs::exists(fs::path(root) / rel); }

void MenuWorld::load(const std::string& rel, const std::string& text) {
  write_text(rel, text);
  ASSERT_TRUE(menu_load_file(rel.c_str()));
}
