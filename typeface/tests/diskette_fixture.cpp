/*
 * Assembles font diskettes in memory, low byte first, and writes them out as host files.
 * build_font_files turns a FixtureFont into a display file and an attribute file: it fills the
 * segments, hands them to segment_file for the directory and the offsets, then records each
 * segment with its final offset in a BuiltDiskette. write_diskette does this for a list of fonts
 * and adds the index that names both files of each. Filler comes from tagged, so a test can
 * compute the expected bytes again instead of storing them.
 */
#include "typeface/tests/diskette_fixture.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

// Stores 0x1357 as 57 13. at() throws std::out_of_range past the end; the buffer is not grown,
// which is what append16 is for.
void put16(Bytes& b, size_t at, uint16_t v) {
  b.at(at) = static_cast<uint8_t>(v);
  b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, static_cast<uint16_t>(v));
  put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
uint16_t get16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
// The cast before the shift keeps a high half of 0x8000 or more out of the sign bit of int.
uint32_t get32(const Bytes& b, size_t at) {
  return get16(b, at) | (static_cast<uint32_t>(get16(b, at + 2)) << 16);
}
void append16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void append32(Bytes& b, uint32_t v) {
  append16(b, static_cast<uint16_t>(v));
  append16(b, static_cast<uint16_t>(v >> 16));
}
Bytes tagged(uint8_t tag, size_t n) {
  Bytes b(n);
  // Values wrap at 8 bits: tag 3 starts 93, 100, 107. Steps of 7 alone would repeat after 256
  // bytes; i >> 8 moves each later block by one, so data that lands 256 bytes off does not compare
  // equal.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(tag * 31 + i * 7 + (i >> 8));
  return b;
}

static void append_bytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

Bytes with_head(uint16_t key, const Bytes& data) {
  Bytes b;
  append16(b, key);
  // The length counts the 6 head bytes too: 80 data bytes store 86.
  append32(b, static_cast<uint32_t>(data.size() + 6));
  append_bytes(b, data);
  return b;
}

// Lays the segments end to end in the order given, so segments of 86 and 100 bytes start at 512
// and 598 and the closing row holds 698. From byte 8 the directory has room for 84 rows of 6
// bytes, closing row included. Offsets are appended to the caller's vector, so it must start empty
// to be indexed like the segments.
Bytes segment_file(const std::vector<std::pair<uint16_t, Bytes>>& segments,
                   std::vector<uint32_t>* offsets) {
  Bytes file(512, 0);
  // The count includes the closing row, hence the extra one.
  put16(file, 6, static_cast<uint16_t>(segments.size() + 1));
  uint32_t at = 512;
  size_t row = 8;
  for (const auto& [key, bytes] : segments) {
    put16(file, row, key);
    put32(file, row + 2, at);
    if (offsets) offsets->push_back(at);
    row += 6;
    at += static_cast<uint32_t>(bytes.size());
    append_bytes(file, bytes);
  }
  put16(file, row, 0);
  put32(file, row + 2, at);
  return file;
}

FixtureFont fixture_font(uint32_t typeface) {
  FixtureFont f;
  f.typeface = typeface;
  // The remainder keeps the number to five digits, so the name fits the 8 bytes that fontindx
  // stores.
  f.display_name = "DSP" + std::to_string(typeface % 100000);
  f.attribute_name = "ATR" + std::to_string(typeface % 100000);
  f.header_fonts = {typeface};
  // Out of order on purpose, one absent and one with a negative number.
  f.chars = {{66, 40}, {65, 24}, {300, 12, true}, {-1, 20}, {33, 56}, {97, 32}};
  f.compounds = {{0x0201, 0x1111, 0x2222, {{65, 3, -4}, {97, -5, 6}}},
                 {0x0102, 0x3333, 0x4444, {{33, 1, 2}}}};
  f.complement_slots = {{97, 7}, {65, 5}, {33, 3}};
  // The typeface occurs in both tables under different names, and in HP behind another font, so a
  // lookup has to match the table as well as the font number.
  f.alias_tables = {{"PS", {{typeface, "Ignored Name", 1, 3, 2}}},
                    {"HP", {{typeface + 1, "Other", 0, 0, 0}, {typeface, "Alias Name", 1, 12, 3}}}};
  return f;
}

// Text longer than n is cut, and no terminator is stored.
static Bytes blank_padded(const std::string& text, size_t n) {
  Bytes b(n, ' ');
  std::memcpy(b.data(), text.data(), std::min(n, text.size()));
  return b;
}

static Bytes alias_entry(const FixtureAliasEntry& e) {
  Bytes b = tagged(0x77, 104);
  auto text = [&](size_t at, const std::string& s) { std::memcpy(b.data() + at, s.data(), s.size()); };
  // A blank ends each number. The next field starts two bytes on, so code17 must be a single
  // digit: with two, code19 would overwrite the blank and the numbers would run together.
  text(17, std::to_string(e.code17) + " ");
  text(19, std::to_string(e.code19) + " ");
  text(31, std::to_string(e.code31) + " ");
  Bytes name = blank_padded(e.name16, 16);
  std::memcpy(b.data() + 35, name.data(), 16);
  put32(b, 100, e.font_number);
  return b;
}

BuiltDiskette build_font_files(const FixtureFont& font) {
  BuiltDiskette d;
  const size_t count = font.chars.size();

  // HIQDATA1: GLOBALCHDATA, CGCHARNUMS, threshold data, then the outlines.
  Bytes global(4 + 4 * (count + 1), 0);
  put16(global, 0, static_cast<uint16_t>(count));
  put16(global, 2, font.global_second_word);
  Bytes numbers;
  for (const FixtureChar& c : font.chars) append16(numbers, static_cast<uint16_t>(c.number));
  Bytes threshold;
  if (font.threshold) {
    auto array = [&](uint16_t n, int element) {
      append16(threshold, n);
      // Elements of 3 bytes can give an odd size, so a filler byte keeps the next word even: n = 3
      // gives 9 bytes, stored as 10, while the count word still says 3.
      size_t bytes = n * element;
      append_bytes(threshold, tagged(static_cast<uint8_t>(0x50 + n), bytes + (bytes & 1)));
    };
    array(font.threshold_p, 2);
    array(font.threshold_q, 2);
    array(font.threshold_r, 3);
    array(font.threshold_s, 3);
    append16(threshold, font.threshold_x);
    append_bytes(threshold, tagged(0x5D, 62));
  }
  // Outline offsets count from the start of HIQDATA1, whose own directory takes 512 bytes. The sum
  // must cover the segments that hiq_segments puts before the outlines. For fixture_font it is 512
  // + 32 + 12 + 0 = 556, so 66 starts at 556 and 65 at 596.
  uint32_t outline_base = static_cast<uint32_t>(512 + global.size() + numbers.size() + threshold.size());
  Bytes outlines;
  for (size_t i = 0; i < count; ++i) {
    const FixtureChar& c = font.chars[i];
    if (c.absent) {
      // An absent character keeps its row, so later rows still line up with the character numbers,
      // but it adds no outline bytes. The outline before it ends at the next real offset: 65 runs
      // from 596 to 620, past the row of 300.
      put32(global, 4 + 4 * i, 0xFFFFFFFFu);
      continue;
    }
    put32(global, 4 + 4 * i, outline_base + static_cast<uint32_t>(outlines.size()));
    Bytes record = tagged(static_cast<uint8_t>(c.number * 5 + 1), c.size);
    // A character with a negative number is still written to the file, but left out of the
    // expected outlines.
    if (c.number >= 0) d.outlines[c.number] = record;
    append_bytes(outlines, record);
  }
  put32(global, 4 + 4 * count, outline_base + static_cast<uint32_t>(outlines.size()));
  std::vector<std::pair<uint16_t, Bytes>> hiq_segments = {{5001, global}, {5002, numbers}};
  if (font.threshold) hiq_segments.push_back({5003, threshold});
  hiq_segments.push_back({5004, outlines});
  std::vector<uint32_t> hiq_offsets;
  Bytes hiq = segment_file(hiq_segments, &hiq_offsets);

  std::vector<std::pair<uint16_t, Bytes>> display_segments;
  if (!font.omit_display_header) display_segments.push_back({301, with_head(301, tagged(0x31, 80))});
  display_segments.push_back({502, hiq});
  std::vector<uint32_t> display_offsets;
  d.display_file = segment_file(display_segments, &display_offsets);
  for (size_t i = 0; i < display_segments.size(); ++i)
    d.display[display_segments[i].first] =
        BuiltSegment{display_segments[i].first, display_offsets[i], display_segments[i].second};
  d.hiq_offset = d.display.at(502).offset;
  // Nested offsets are relative to HIQDATA1, so its own offset is added. Behind the 86-byte header
  // segment it starts at 598, which puts 5001 at 598 + 512 = 1110.
  for (size_t i = 0; i < hiq_segments.size(); ++i)
    d.display[hiq_segments[i].first] = BuiltSegment{
        hiq_segments[i].first, d.hiq_offset + hiq_offsets[i], hiq_segments[i].second};

  // Attribute file.
  std::map<uint16_t, Bytes> attr;
  // The map sorts by key, so the segments reach the file in ascending order whatever the order of
  // filling.
  attr[101] = with_head(101, tagged(0x11, 70));
  attr[102] = with_head(102, tagged(0x12, 72));
  {
    Bytes data = tagged(0x13, 92);
    put16(data, 0, static_cast<uint16_t>(font.header_fonts.size()));
    Bytes name = blank_padded(font.typeface_name, 50);
    std::memcpy(data.data() + 2, name.data(), 50);
    // All font numbers come first, then the style rows in the same order, so entry i of one
    // belongs to entry i of the other.
    for (uint32_t number : font.header_fonts) append32(data, number);
    for (size_t i = 0; i < font.header_fonts.size(); ++i) {
      Bytes row = tagged(static_cast<uint8_t>(0x14 + i), 8);
      // A font without a style row of its own gets 10, 30, 10, so header_fonts may be longer than
      // style_rows.
      std::array<int8_t, 3> s = i < font.style_rows.size() ? font.style_rows[i]
                                                           : std::array<int8_t, 3>{10, 30, 10};
      row[0] = static_cast<uint8_t>(s[0]);
      row[2] = static_cast<uint8_t>(s[1]);
      row[3] = static_cast<uint8_t>(s[2]);
      append_bytes(data, row);
    }
    append_bytes(data, tagged(0x15, 10));  // beyond the counted rows: not copied
    attr[103] = with_head(103, data);
  }
  {
    Bytes data = tagged(0x16, 58);  // rows start at byte 64 of the segment
    for (const auto& [number, slot] : font.complement_slots) {
      Bytes row = tagged(0x17, 8);
      put16(row, 0, number);
      put16(row, 6, slot);
      append_bytes(data, row);
    }
    attr[104] = with_head(104, data);
  }
  // Without alias tables the segment is left out, not stored with a count of zero.
  if (!font.alias_tables.empty()) {
    Bytes data;
    append16(data, static_cast<uint16_t>(font.alias_tables.size()));
    for (const FixtureAliasTable& t : font.alias_tables) {
      append_bytes(data, blank_padded(t.name, 20));
      append16(data, static_cast<uint16_t>(t.entries.size()));
      for (const FixtureAliasEntry& e : t.entries) append_bytes(data, alias_entry(e));
    }
    append_bytes(data, tagged(0x18, 6));  // trailing bytes: not copied
    attr[107] = with_head(107, data);
  }
  {
    Bytes widths, text, design;
    for (const FixtureChar& c : font.chars) {
      Bytes w = {static_cast<uint8_t>(c.number), static_cast<uint8_t>(c.number >> 8), 0xA5, 0x5A};
      append_bytes(widths, w);
      for (int design_kind = 0; design_kind < 2; ++design_kind) {
        Bytes& row = design_kind ? design : text;
        for (int pair = 0; pair < 4; ++pair) {
          // Values vary with character, pair and kind, so mixed-up rows show. For 66 the text row
          // has 0, 1, 2, 3 here and the design row 1, 2, 3, 4; for -1 the remainder is negative
          // and the text row starts with -4, stored as 0xFFFC.
          append16(row, static_cast<uint16_t>(c.number % 7 - 3 + pair + design_kind));
          append16(row, static_cast<uint16_t>(pair * 5 + design_kind * 3 + 16));
        }
      }
    }
    attr[201] = with_head(201, widths);
    attr[211] = with_head(211, text);
    attr[212] = with_head(212, design);
  }
  {
    Bytes data;
    append16(data, font.track_entries);
    append_bytes(data, tagged(0x21, 10u * font.track_entries));
    append_bytes(data, tagged(0x22, 4));
    attr[213] = with_head(213, data);
  }
  {
    // Each compound adds to all three segments in the same order, so row i of the metrics and of
    // the ids belongs to compound i of the pieces.
    Bytes pieces, metrics, ids;
    append16(pieces, static_cast<uint16_t>(font.compounds.size()));
    for (const FixtureCompound& c : font.compounds) {
      append16(pieces, 0xBEEF);
      append16(pieces, static_cast<uint16_t>(c.pieces.size()));
      for (const auto& p : c.pieces)
        for (int16_t v : p) append16(pieces, static_cast<uint16_t>(v));
      Bytes m = tagged(0x23, 14);
      put16(m, 0, c.metric_a);
      put16(m, 2, c.metric_b);
      append_bytes(metrics, m);
      Bytes id = tagged(0x24, 6);
      put16(id, 0, c.id);
      append_bytes(ids, id);
    }
    attr[231] = with_head(231, pieces);
    attr[233] = with_head(233, metrics);
    attr[234] = with_head(234, ids);
  }
  // An override replaces the whole stored segment, head included, and may add a new key. Omission
  // comes afterwards, so a key that is in both stays out of the file.
  for (const auto& [key, bytes] : font.attribute_override) attr[key] = bytes;
  std::vector<std::pair<uint16_t, Bytes>> attribute_segments;
  for (const auto& [key, bytes] : attr)
    if (!font.omit.count(key)) attribute_segments.push_back({key, bytes});
  std::vector<uint32_t> attribute_offsets;
  d.attribute_file = segment_file(attribute_segments, &attribute_offsets);
  for (size_t i = 0; i < attribute_segments.size(); ++i)
    d.attribute[attribute_segments[i].first] = BuiltSegment{
        attribute_segments[i].first, attribute_offsets[i], attribute_segments[i].second};
  return d;
}

Bytes fontindx(const std::vector<FixtureFont>& fonts) {
  // A 12-byte head and 32 entries of 56 bytes make 1804. Each font takes two entries, so at most
  // 16 fonts fit.
  Bytes index(1804, 0);
  size_t entries = 0;
  auto entry = [&](const FixtureFont& f, char kind, const std::string& name) {
    size_t at = 12 + 56 * entries++;
    char number[16];
    // The format pads to six characters but does not cut longer numbers, hence the larger buffer
    // and the copy of exactly six.
    std::snprintf(number, sizeof number, "%-6u", static_cast<unsigned>(f.typeface));
    std::memcpy(index.data() + at, number, 6);
    std::snprintf(number, sizeof number, "%-6u", static_cast<unsigned>(f.complement));
    std::memcpy(index.data() + at + 6, number, 6);
    index[at + 35] = 'F';
    index[at + 36] = static_cast<uint8_t>(kind);
    std::memcpy(index.data() + at + 48, name.data(), std::min<size_t>(8, name.size()));
  };
  for (const FixtureFont& f : fonts) {
    entry(f, 'D', f.display_name);
    entry(f, 'A', f.attribute_name);
  }
  put16(index, 10, static_cast<uint16_t>(entries));
  return index;
}

Bytes read_host_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty result, the same as an empty file.
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_host_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<BuiltDiskette> write_diskette(const std::filesystem::path& dir,
                                          const std::vector<FixtureFont>& fonts) {
  std::filesystem::create_directories(dir);
  write_host_file(dir / "FONTINDX.FI", fontindx(fonts));
  std::vector<BuiltDiskette> built;
  for (const FixtureFont& f : fonts) {
    // Results follow the order of the fonts. Files are named by the font, so the fonts of one call
    // need different names.
    built.push_back(build_font_files(f));
    write_host_file(dir / f.display_name, built.back().display_file);
    write_host_file(dir / f.attribute_name, built.back().attribute_file);
  }
  return built;
}
