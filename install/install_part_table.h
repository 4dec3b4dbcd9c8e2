// The fourteen parts the suite is installed in: directory, archives and
// plain files of the distribution disks, and how each part is treated.
#pragma once
#include <cstdint>

struct PartRow {
  uint16_t selected;            // to be installed
  uint16_t keep_user_data;      // its directory holds user data kept over a reinstallation
  uint16_t optional;            // may be skipped at a disk prompt
  uint16_t name_msg;            // main_texts
  uint16_t desc_msg;            // main_texts
  const char* subdir;           // below the base directory; "" for the base directory
  const char* const* archives;  // without ".LZH", null-terminated
  const char* const* plain_files;  // null-terminated, or null
};

constexpr int PART_COUNT = 14;
constexpr int PART_UTILS = 0, PART_MENU = 1, PART_RENDER_1 = 10, PART_RENDER_2 = 11, PART_DRIVER_INIT = 12,
              PART_DRIVERS = 13;

extern PartRow part_table[PART_COUNT];

// Rows 0, 1 and 12: the parts every first installation installs.
void part_table_select_always();
