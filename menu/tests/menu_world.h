// A temporary DOS world for the menu tests: C: is a fresh host directory,
// the console is headless with a fake clock, the tables are ZB_MENU's.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include <string>

// Whole files, byte for byte, and "\n" text as CR LF.
std::string test_read_file(const std::string& host_path);
std::string test_crlf(const std::string& text);
// Keys one at a time through the scripted console: the BIOS buffer holds 15.
void test_key(uint16_t key_word);
void test_keys(const std::string& characters);

struct MenuWorld : ::testing::Test {
  std::string root;
  void SetUp() override;
  void TearDown() override;
  // Text files are given with "\n" line ends and stored with CR LF.
  void write_text(const std::string& rel, const std::string& text) const;
  void write_bytes(const std::string& rel, const std::string& bytes) const;
  std::string read_bytes(const std::string& rel) const;
  bool exists(const std::string& rel) const;
  static std::string crlf(const std::string& text) { return test_crlf(text); }
  // Loads a menu file written from `text` under the name `rel`.
  void load(const std::string& rel, const std::string& text);
};
