// A strict reader of the printers' byte streams, written from the printer
// languages, not from the drivers: PCL (every escape parsed, combined forms
// too, anything unknown or malformed rejected) rendered into dot planes, and
// the QuadJet's graphics rows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PclCommand {
  char parameterized = 0;  // '&', '*' ... or 0 for a two-character escape
  char group = 0;          // 'l', 'r', 't' ...
  char parameter = 0;      // upper case
  bool has_value = false;
  double value = 0;
  std::vector<uint8_t> data;
  std::string text() const;  // "*b300V", "E", ...
};

struct PclPage {
  // Raster rows; each row holds its planes as sent (bytes).
  std::vector<std::vector<std::vector<uint8_t>>> rows;
};

struct PclStream {
  bool ok = false;
  std::string error;
  std::vector<PclCommand> commands;  // in order; a form feed is "\f"
  std::vector<PclPage> pages;        // raster rows of each page, ended by a form feed
};

PclStream pcl_read(const std::string& bytes);

// QuadJet: ESC C P and three planes of 80 bytes a dot row, nothing else.
struct QuadStream {
  bool ok = false;
  std::string error;
  std::vector<std::vector<std::vector<uint8_t>>> rows;  // rows x 3 planes x 80 bytes
};
QuadStream quad_read(const std::string& bytes);
