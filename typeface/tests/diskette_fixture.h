// Synthetic Intellifont font diskettes, assembled from the published layouts
// with tagged bytes so that tests can trace where each byte lands.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, size_t at, uint16_t v);
void put32(Bytes& b, size_t at, uint32_t v);
uint16_t get16(const Bytes& b, size_t at);
uint32_t get32(const Bytes& b, size_t at);
void append16(Bytes& b, uint16_t v);
void append32(Bytes& b, uint32_t v);
// `n` bytes whose values follow from the tag and their position.
Bytes tagged(uint8_t tag, size_t n);

struct FixtureChar {
  int16_t number;
  uint16_t size;          // outline size in bytes (distance to the next one)
  bool absent = false;    // offset 0xFFFFFFFF in GLOBALCHDATA
};

struct FixtureCompound {
  uint16_t id;
  uint16_t metric_a, metric_b;
  std::vector<std::array<int16_t, 3>> pieces;  // character number, dx, dy
};

struct FixtureAliasEntry {
  uint32_t font_number;
  std::string name16;  // at byte 35
  int code17, code19, code31;  // decimal texts at bytes 17, 19, 31
};

struct FixtureAliasTable {
  std::string name;  // blank-padded to 20
  std::vector<FixtureAliasEntry> entries;
};

struct FixtureFont {
  uint32_t typeface = 5130;
  uint32_t complement = 1;
  std::string display_name = "DSP5130";
  std::string attribute_name = "ATR5130";
  std::string typeface_name = "Test Serif";
  std::vector<FixtureChar> chars;
  uint16_t global_second_word = 0x1357;
  // Threshold data: the four array counts and the X word with its values.
  bool threshold = false;
  uint16_t threshold_p = 2, threshold_q = 1, threshold_r = 3, threshold_s = 2;
  uint16_t threshold_x = 0;
  // Attribute segments left out (keys), and the display header.
  std::set<uint16_t> omit;
  bool omit_display_header = false;
  uint16_t track_entries = 3;
  std::vector<uint32_t> header_fonts = {5130};        // typeface header font list
  std::vector<std::array<int8_t, 3>> style_rows = {{20, 40, 20}};  // X, Y, Z per font
  std::vector<FixtureCompound> compounds;
  std::vector<std::array<uint16_t, 2>> complement_slots;  // character number, slot
  std::vector<FixtureAliasTable> alias_tables;
  // Raw overrides applied after the build: segment key -> replacement bytes.
  std::map<uint16_t, Bytes> attribute_override;
};

// A typical small font: five characters, every segment present.
FixtureFont fixture_font(uint32_t typeface = 5130);

struct BuiltSegment {
  uint16_t key;
  uint32_t offset;  // in the file (HIQDATA1 sub-segments: in the file too)
  Bytes bytes;      // as stored, with the 6-byte head where the format has one
};

struct BuiltDiskette {
  std::map<uint16_t, BuiltSegment> attribute;
  std::map<uint16_t, BuiltSegment> display;  // 301, 502, and 5001-5003 inside HIQDATA1
  uint32_t hiq_offset = 0;
  std::map<int16_t, Bytes> outlines;  // by character number, as on the diskette
  Bytes display_file, attribute_file;
};

// A 512-byte segment directory with its segments after it, and a closing
// row whose offset is the end (so every length follows the next-offset rule).
Bytes segment_file(const std::vector<std::pair<uint16_t, Bytes>>& segments,
                   std::vector<uint32_t>* offsets = nullptr);
// A segment with its 6-byte head {key, length}.
Bytes with_head(uint16_t key, const Bytes& data);

BuiltDiskette build_font_files(const FixtureFont& font);
Bytes fontindx(const std::vector<FixtureFont>& fonts);
// Writes FONTINDX.FI and both files of every font into `dir`.
std::vector<BuiltDiskette> write_diskette(const std::filesystem::path& dir,
                                          const std::vector<FixtureFont>& fonts);

Bytes read_host_file(const std::filesystem::path& path);
void write_host_file(const std::filesystem::path& path, const Bytes& bytes);
