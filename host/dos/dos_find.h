// Directory search (int 21h 4Eh/4Fh): DOS wildcards, attributes, only names
// valid in 8.3 form, in a stable (sorted) order.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct DosFindState;

struct DosFindData {
  std::string name;      // as stored on disk (8.3)
  uint8_t attributes = 0;
  uint16_t time = 0, date = 0;  // DOS packed
  uint32_t size = 0;
  std::shared_ptr<DosFindState> state;  // search position
};

// `attributes`: as DOS, hidden/system/directory entries are returned only when
// asked for; plain files always. "*.*" matches names without extension.
bool dos_find_first(const std::string& pattern, uint8_t attributes, DosFindData& found);
bool dos_find_next(DosFindData& found);
// DOS wildcard match of one 8.3 name ('?' and '*', per base and extension).
bool dos_wildcard_match(const std::string& pattern, const std::string& name);
