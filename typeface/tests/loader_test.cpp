// The loader core against synthetic diskettes, judged by the independent
// .typ walker.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "typeface/tests/diskette_fixture.h"
#include "host/dos/dos_path.h"
#include "typeface/tests/typ_walker.h"
#include "typeface/typeface.h"
#include "typeface/tests/typeface_world.h"

namespace {

using LoaderTest = TypefaceWorld;

std::string errors_of(const WalkedTyp& typ) {
  std::string all;
  for (const std::string& e : typ.errors) all += e + "\n";
  return all;
}

Bytes slice(const Bytes& b, size_t from, size_t n) {
  return Bytes(b.begin() + from, b.begin() + from + n);
}

// A segment as the .typ file holds it: a 6-byte head, with the key first and the 32-bit length at
// byte 2, and then the data.
Bytes head_plus(uint16_t key, const Bytes& data) { return with_head(key, data); }

// Keeps the order in which the walker lists the segments, so a comparison pins their order as well
// as their presence.
std::vector<uint16_t> keys_of(const WalkedFont& font) {
  std::vector<uint16_t> keys;
  for (const WalkedSegment& s : font.segments) keys.push_back(s.key);
  return keys;
}

// The present characters of a fixture font, sorted by number.
std::vector<FixtureChar> present_chars(const FixtureFont& font) {
  std::vector<FixtureChar> out;
  // The loader's filter, written out a second time: a negative number or a size outside 12 to
  // 13312 keeps a character out, so the result is what a loaded font should contain.
  for (const FixtureChar& c : font.chars)
    if (!c.absent && c.number >= 0 && c.size >= 12 && c.size < 13313) out.push_back(c);
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.number < b.number; });
  return out;
}

// Position of a character in diskette order, or SIZE_MAX if it is not listed. The width and
// kerning tables have their rows in that order, absent characters included, so this finds the row
// of a character after the sort.
size_t gc_index(const FixtureFont& font, int16_t number) {
  for (size_t i = 0; i < font.chars.size(); ++i)
    if (font.chars[i].number == number) return i;
  return SIZE_MAX;
}

TEST_F(LoaderTest, CopiesEverySegmentOfATypefaceToWhereTheLayoutPutsIt) {
  FixtureFont font = fixture_font(5130);
  BuiltDiskette built = write_diskette(disk, {font})[0];
  ASSERT_EQ(load(5130), 0) << messages;
  EXPECT_NE(messages.find("Intellifont Loader Version 3.0-0174 Release 27-Nov-90\n"), std::string::npos);
  EXPECT_NE(messages.find(" Missing character number 300\n"), std::string::npos);
  // A negative number is passed over without a message, while a listed character without an
  // outline, such as 300, is logged.
  EXPECT_EQ(messages.find("Missing character number -1"), std::string::npos);

  WalkedTyp typ = walk_typ(lib_file());
  ASSERT_TRUE(typ.errors.empty()) << errors_of(typ);
  EXPECT_EQ(typ.type, 'D');
  ASSERT_EQ(typ.fonts.size(), 1u);
  const WalkedFont& f = typ.fonts[0];
  EXPECT_EQ(f.typeface, 5130u);
  EXPECT_EQ(f.offset, 1056u);
  // These are .typ keys, which differ from the diskette keys: 111 comes from diskette segment 101,
  // 104 from 201, 105 from 102 and 109 from 301.
  EXPECT_EQ(keys_of(f), (std::vector<uint16_t>{111, 104, 106, 105, 101, 102, 103, 107, 108, 109, 110}));

  // Outline records: as on the diskette, the first word replaced by the size.
  std::vector<FixtureChar> present = present_chars(font);
  ASSERT_EQ(f.characters.size(), present.size());
  for (size_t i = 0; i < present.size(); ++i) {
    EXPECT_EQ(f.characters[i].number, present[i].number);
    Bytes expected = built.outlines.at(present[i].number);
    put16(expected, 0, present[i].size);
    EXPECT_EQ(f.characters[i].record, expected) << "character " << present[i].number;
  }

  const Bytes& a101 = built.attribute.at(101).bytes;
  // Segment 111 is the start of diskette segment 101 including its head, so no new head is put in
  // front.
  EXPECT_EQ(f.segment(111)->bytes, slice(a101, 0, 62));

  // Widths follow their characters through the sort.
  Bytes widths;
  for (const FixtureChar& c : present) {
    size_t i = gc_index(font, c.number);
    Bytes row = slice(built.attribute.at(201).bytes, 6 + 4 * i, 4);
    EXPECT_EQ(get16(row, 0), static_cast<uint16_t>(c.number));
    widths.insert(widths.end(), row.begin(), row.end());
  }
  EXPECT_EQ(f.segment(104)->bytes, head_plus(104, widths));

  Bytes s106 = f.segment(106)->bytes;
  EXPECT_EQ(s106.size(), 10u);
  EXPECT_EQ(get16(s106, 6), 0u);
  EXPECT_EQ(get16(s106, 8), font.global_second_word);

  // 66 bytes after the head, the row giving 66 as the length.
  Bytes s105 = head_plus(105, slice(built.attribute.at(102).bytes, 6, 66));
  put32(s105, 2, 66);
  // Head and data make 72 bytes although the head says 66, so the comparison goes to the slot
  // rather than to bytes, here and for 109.
  EXPECT_EQ(slice(f.segment(105)->slot, 0, 72), s105);
  Bytes s109 = head_plus(109, slice(built.display.at(301).bytes, 6, 66));
  put32(s109, 2, 66);
  EXPECT_EQ(slice(f.segment(109)->slot, 0, 72), s109);
  EXPECT_EQ(f.segment(101)->bytes,
            head_plus(101, slice(built.attribute.at(213).bytes, 6, 2 + 10 * font.track_entries)));

  // Kerning: one byte a pair, value in the high nibble and class low.
  for (uint16_t key : {211, 212}) {
    const Bytes& source = built.attribute.at(key).bytes;
    // The diskette segment's own 6-byte head is carried along as data, so the packed pairs begin
    // 12 bytes into the new segment.
    Bytes data = slice(source, 0, 6);
    for (const FixtureChar& c : present) {
      size_t i = gc_index(font, c.number);
      // Four pairs of two words, 16 bytes for a character, shrink to 4 bytes.
      for (int pair = 0; pair < 4; ++pair) {
        int value = static_cast<int16_t>(get16(source, 6 + 16 * i + 4 * pair));
        int kind = get16(source, 6 + 16 * i + 4 * pair + 2);
        // A value of -3 with class 2 gives -48 + 2 = -46, stored as 0xD2: the high nibble D is -3
        // in four bits, the low nibble is 2.
        data.push_back(static_cast<uint8_t>(value * 16 + kind % 16));
      }
    }
    EXPECT_EQ(f.segment(key == 211 ? 102 : 103)->bytes, head_plus(key == 211 ? 102 : 103, data));
  }

  size_t fonts = font.header_fonts.size();
  EXPECT_EQ(f.segment(107)->bytes,
            head_plus(107, slice(built.attribute.at(103).bytes, 6, 92 + 12 * fonts)));

  // Compound characters sorted by id, pieces with their complement slots.
  Bytes compound;
  append16(compound, 2);
  for (uint16_t id : {0x0102, 0x0201}) {
    const FixtureCompound& c = *std::find_if(font.compounds.begin(), font.compounds.end(),
                                             [&](auto& x) { return x.id == id; });
    append16(compound, c.id);
    append16(compound, c.metric_a);
    append16(compound, c.metric_b);
    append16(compound, static_cast<uint16_t>(c.pieces.size()));
    for (const auto& p : c.pieces) {
      // The first word of a piece is looked up in the complement slots; a character without a slot
      // gives 0.
      uint16_t slot = 0;
      for (const auto& [number, s] : font.complement_slots)
        if (number == p[0]) slot = s;
      append16(compound, slot);
      append16(compound, static_cast<uint16_t>(p[1]));
      append16(compound, static_cast<uint16_t>(p[2]));
    }
  }
  EXPECT_EQ(f.segment(108)->bytes, head_plus(108, compound));

  const Bytes& a107 = built.attribute.at(107).bytes;
  // The last 6 bytes of the diskette segment are not part of what the loader copies.
  EXPECT_EQ(f.segment(110)->bytes, head_plus(110, slice(a107, 6, a107.size() - 6 - 6)));
}

TEST_F(LoaderTest, RequiredSegmentsMissingGiveTheirCodeAndMessage) {
  struct Case { uint16_t key; int code; const char* message; };
  const Case cases[] = {
      {101, 113, "Font Header Segment not found.\n"},
      {201, 115, "Character Width Segment not found.\n"},
      {102, 1004, "Attribute Header Segment not found.\n"},
      {103, 1008, "Typeface Header Segment not found.\n"},
      {301, 1001, "Display Header Segment not found.\n"},
  };
  for (const Case& c : cases) {
    FixtureFont font = fixture_font();
    // 301 lies in the display file and has its own switch in the fixture; the other four are
    // attribute segments.
    if (c.key == 301) font.omit_display_header = true;
    else font.omit.insert(c.key);
    write_diskette(disk, {font});
    // Clears what the case before may have left, so that each load begins a new file.
    std::filesystem::remove(lib / "LIB.TYP");
    EXPECT_EQ(load(5130), c.code) << c.key;
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.key << messages;
  }
}

TEST_F(LoaderTest, OptionalSegmentsMissingAreLeftOutWithTheirMessage) {
  // omit holds diskette keys, absent the .typ keys that disappear. Segment 108 draws on several
  // diskette segments, so losing the metrics (233), the complement header (104) or the pair 231
  // and 234 is enough to lose it.
  struct Case { std::set<uint16_t> omit; std::vector<const char*> lines; std::vector<uint16_t> absent; };
  const Case cases[] = {
      {{211, 212, 213},
       {"Track Kerning Segment not found.\n", "Text Kerning Segment not found.\n",
        "Design Kerning Segment not found.\n"},
       {101, 102, 103}},
      {{233}, {"Compound Character Metrics Segment not found.\n"}, {108}},
      {{104}, {"Complement Header Segment not found.\n"}, {108}},
      {{231, 234}, {"Compound Character Segment not found.\n", "Compound Character ID Segment not found.\n"}, {108}},
      {{107}, {"Font Alias Segment not found.\n"}, {110}},
  };
  for (const Case& c : cases) {
    FixtureFont font = fixture_font();
    font.omit = c.omit;
    write_diskette(disk, {font});
    std::filesystem::remove(lib / "LIB.TYP");
    ASSERT_EQ(load(5130), 0) << messages;
    for (const char* line : c.lines) EXPECT_NE(messages.find(line), std::string::npos) << line;
    WalkedTyp typ = walk_typ(lib_file());
    ASSERT_TRUE(typ.errors.empty()) << errors_of(typ);
    for (uint16_t key : c.absent) EXPECT_EQ(typ.fonts[0].segment(key), nullptr) << key;
  }
}

TEST_F(LoaderTest, ThresholdRule) {
  // x is the X word in the font's threshold data. Below 11 it yields 210, otherwise it is used
  // itself, and a threshold option overrides both, given as /o=55 or as a plain number.
  struct Case { uint16_t x; std::vector<std::string> options; uint16_t threshold; };
  const Case cases[] = {
      {0, {"/D=A:\\"}, 210},
      {0, {"/o=55", "/D=A:\\"}, 55},
      {3, {"/D=A:\\"}, 210},
      {10, {"/D=A:\\"}, 210},
      {300, {"/D=A:\\"}, 300},
      {300, {"77", "/d=A:\\"}, 77},
  };
  for (const Case& c : cases) {
    FixtureFont font = fixture_font();
    font.threshold = true;
    font.threshold_x = c.x;
    BuiltDiskette built = write_diskette(disk, {font})[0];
    std::filesystem::remove(lib / "LIB.TYP");
    ASSERT_EQ(load(5130, 1, "", c.options), 0) << messages;
    WalkedTyp typ = walk_typ(lib_file());
    ASSERT_TRUE(typ.errors.empty()) << errors_of(typ);
    const WalkedFont& f = typ.fonts[0];
    EXPECT_EQ(get16(f.segment(106)->bytes, 6), c.threshold) << c.x;
    // Independent walk of the four arrays to the X word.
    Bytes source = built.display.at(5003).bytes;
    // Each array is a count word and its entries, padded to an even length: five 3-byte entries
    // take 2 + 15 + 1 = 18 bytes. After four arrays at stands on the X word.
    size_t at = 0;
    const int sizes[4] = {2, 2, 3, 3};
    for (int s : sizes) {
      size_t bytes = get16(source, at) * s;
      at += 2 + bytes + (bytes & 1);
    }
    size_t p = font.threshold_p, q = font.threshold_q, r = font.threshold_r, s = font.threshold_s;
    // The 24 is four count words and the 16 bytes from the X word on, which is why the walk must
    // end 16 short of this sum.
    size_t formula = 2 * p + 2 * q + 3 * r + (r & 1) + 3 * s + (s & 1) + 24;
    ASSERT_EQ(at + 16, formula);
    Bytes expected = slice(source, 0, formula);
    // The option reaches only segment 106. In segment 100 the X word becomes 210 for a small x and
    // otherwise stays as read, so with x = 300 and option 77 it is still 300.
    if (c.x < 11) put16(expected, at, 210);
    // For x from 1 to 10 the 12 bytes that start 4 behind the X word come from further on: with x
    // = 3, bytes 16 to 27 after at move to 4 to 15. Other values of x leave them alone.
    if (c.x >= 1 && c.x <= 10)
      for (size_t k = 0; k < 12; ++k) expected[at + 4 + k] = source[at + 4 * c.x + 4 + k];
    EXPECT_EQ(f.segment(100)->bytes, expected) << c.x;
    EXPECT_EQ(keys_of(f)[1], 100);
  }
}

TEST_F(LoaderTest, CharacterSizeLimits) {
  FixtureFont font = fixture_font();
  // The sizes sit on both sides of each limit: 11 and 13313 are out, 12 and 13312 are in. -5 has a
  // fitting size and is dropped for its number.
  font.chars = {{40, 11}, {41, 12}, {42, 13312}, {43, 13313}, {44, 20}, {-5, 30}};
  write_diskette(disk, {font});
  ASSERT_EQ(load(5130), 0) << messages;
  WalkedTyp typ = walk_typ(lib_file());
  ASSERT_TRUE(typ.errors.empty()) << errors_of(typ);
  std::vector<int16_t> numbers;
  for (const WalkedCharacter& c : typ.fonts[0].characters) numbers.push_back(c.number);
  EXPECT_EQ(numbers, (std::vector<int16_t>{41, 42, 44}));
  EXPECT_NE(messages.find(" Missing character number 40\n"), std::string::npos);
  EXPECT_NE(messages.find(" Missing character number 43\n"), std::string::npos);
  EXPECT_EQ(messages.find("number -5"), std::string::npos);
}

TEST_F(LoaderTest, TypeSuffixes) {
  write_diskette(disk, {fixture_font()});
  struct Case { const char* suffix; int code; char type; };
  // Letters count in either case, and no suffix means type D. An illegal type is refused without
  // creating the library file.
  const Case cases[] = {{"", 0, 'D'}, {"/d", 0, 'D'}, {"/c", 0, 'C'}, {"/n", 0, 'N'},
                        {"/V", 0, 'V'}, {"/m", 101, 0}, {"/x", 101, 0}};
  for (const Case& c : cases) {
    std::filesystem::remove(lib / "LIB.TYP");
    EXPECT_EQ(load(5130, 1, c.suffix), c.code) << c.suffix;
    if (c.code != 0) {
      EXPECT_NE(messages.find("Illegal library type\n"), std::string::npos);
      EXPECT_FALSE(std::filesystem::exists(lib / "LIB.TYP"));
      continue;
    }
    WalkedTyp typ = walk_typ(lib_file());
    EXPECT_TRUE(typ.errors.empty()) << c.suffix << errors_of(typ);
    EXPECT_EQ(typ.type, c.type);
    // Types N and V have a 96-byte header, D and C one of 1056 bytes.
    EXPECT_EQ(typ.fonts.at(0).offset, c.type == 'N' || c.type == 'V' ? 96u : 1056u);
  }
}

TEST_F(LoaderTest, ArgumentErrorsPrintUsage) {
  write_diskette(disk, {fixture_font()});
  EXPECT_EQ(run_load({"C:\\LIB.TYP", "5130"}), 99);
  EXPECT_NE(messages.find("Invalid input argument(s)\nProgram usage:\nLOADER Library[/D/N/V/M] "
                          "Typeface Complement [/O=orThreshold] [/D=FAISdrive] [errfile]\n"),
            std::string::npos);
  EXPECT_EQ(run_load({"C:\\LIB.TYP", "5130", "1", "/X=3"}), 99);
  EXPECT_NE(messages.find("[/D=FAISdrive]\n"), std::string::npos);
  EXPECT_EQ(messages.find("[errfile]"), std::string::npos);
  // With two options the first must be a threshold and the second the directory.
  EXPECT_EQ(run_load({"C:\\LIB.TYP", "5130", "1", "/D=A:\\", "5"}), 99);
  // Eight arguments: the options are not looked at (the default drive A:\ is used).
  EXPECT_EQ(run_load({"C:\\LIB.TYP", "5130", "1", "junk", "junk", "junk"}), 0) << messages;
  EXPECT_FALSE(std::filesystem::exists(lib / "MESSAGES.TXT"));
  // A message handle that is not one: the messages are dropped, the run goes on.
  std::filesystem::remove(lib / "LIB.TYP");
  const char* argv[] = {"loader", "C:\\LIB.TYP", "5130", "1", "/D=A:\\", "-1"};
  // The count of six includes the program name in front and the message handle at the end.
  EXPECT_EQ(load_typeface(6, argv), 0);
  EXPECT_TRUE(walk_typ(lib_file()).errors.empty());
}

TEST_F(LoaderTest, AFontDirectoryWithoutEndMarkIsFull) {
  write_diskette(disk, {fixture_font()});
  // The size of a type D header. 51 rows of 10 bytes from 544 fill the directory up to 1054, so
  // the last row, which should hold the 0xFFFFFFFF end mark, names a font too.
  Bytes typ(1056, 0);
  put16(typ, 0, 'D');
  for (int row = 0; row < 51; ++row) put32(typ, 544 + 10 * row, 100 + row);
  write_host_file(lib / "LIB.TYP", typ);
  EXPECT_EQ(load(5130), 123);
  EXPECT_EQ(lib_file(), typ);
  // Shorter than the header, so this is a failed read and not a full directory.
  write_host_file(lib / "LIB.TYP", Bytes(100, 0));
  EXPECT_EQ(load(5130), 122);
  EXPECT_NE(messages.find("Error Reading C:\\LIB.TYP.\n"), std::string::npos);
}

TEST_F(LoaderTest, DiskIndexFailures) {
  EXPECT_EQ(load(5130), 102);
  EXPECT_NE(messages.find("Cg font diskette file A:\\FONTINDX.FI not found\n"), std::string::npos);
  write_host_file(disk / "FONTINDX.FI", Bytes(6, 0));
  EXPECT_EQ(load(5130), 103);
  EXPECT_NE(messages.find("Reading Cg font disk A:\\FONTINDX.FI\n"), std::string::npos);
  Bytes index = fontindx({fixture_font()});
  put16(index, 10, 33);
  write_host_file(disk / "FONTINDX.FI", index);
  EXPECT_EQ(load(5130), 104);
  EXPECT_NE(messages.find("Maximum files limit exceeded\n"), std::string::npos);
  write_diskette(disk, {fixture_font()});
  EXPECT_EQ(load(9999), 105);
  EXPECT_NE(messages.find("Typeface/Complement number not found\n"), std::string::npos);
  // The typeface is there with complement 1 only, and both numbers have to match.
  EXPECT_EQ(load(5130, 2), 105);
  std::filesystem::remove(disk / "ATR5130");
  EXPECT_EQ(load(5130), 106);
  EXPECT_NE(messages.find("Can not open font file\n"), std::string::npos);
}

TEST_F(LoaderTest, IndexNamesCannotReachOutsideTheDisketteDirectory) {
  FixtureFont font = fixture_font();
  std::filesystem::create_directories(disk / "sub");
  font.display_name = "..\\DSP";
  write_diskette(disk / "sub", {font});
  // The file the name points to exists one level up and is a sound display file, so 106 comes from
  // refusing the name and not from a missing file.
  write_host_file(disk / "DSP", build_font_files(font).display_file);
  EXPECT_EQ(load(5130, 1, "", {"/D=A:\\SUB\\"}), 106) << messages;
}

TEST_F(LoaderTest, ReadsAWriteProtectedDiskette) {
  write_diskette(disk, {fixture_font()});
  dos_map_drive(0, disk.string(), true);
  EXPECT_EQ(load(5130), 0) << messages;
  EXPECT_TRUE(walk_typ(lib_file()).errors.empty());
}

TEST_F(LoaderTest, ATypefaceAlreadyInTheFileFailsAndLeavesItUnchanged) {
  write_diskette(disk, {fixture_font()});
  ASSERT_EQ(load(5130), 0);
  Bytes before = lib_file();
  // The loader itself does not replace a typeface; that is left to add_typeface.
  EXPECT_EQ(load(5130), 116);
  EXPECT_NE(messages.find("Typeface already in library\n"), std::string::npos);
  EXPECT_EQ(lib_file(), before);
}

TEST_F(LoaderTest, FontDirectoryCapacity) {
  struct Case { const char* suffix; int fonts; };
  // A type D file takes 50 fonts and a type N file 2. In type D that is one less than the 51 rows,
  // since one must hold the end mark.
  for (const Case& c : {Case{"", 50}, Case{"/n", 2}}) {
    std::filesystem::remove(lib / "LIB.TYP");
    // Numbers added out of order: the directory must still come out sorted.
    for (int i = 0; i < c.fonts; ++i) {
      // 37 and 50 share no factor, so each number from 1000 to 1049 comes up once: 1000, 1037,
      // 1024, 1011 and so on. A repeated number would fail with 116.
      uint32_t number = 1000 + static_cast<uint32_t>((i * 37) % c.fonts);
      write_diskette(disk, {fixture_font(number)});
      ASSERT_EQ(load(number, 1, c.suffix), 0) << i << messages;
    }
    WalkedTyp typ = walk_typ(lib_file());
    ASSERT_TRUE(typ.errors.empty()) << errors_of(typ);
    EXPECT_EQ(typ.fonts.size(), static_cast<size_t>(c.fonts));
    Bytes before = lib_file();
    // 7 would sort in front of the rest, so moving rows before checking for room would show as a
    // changed file.
    write_diskette(disk, {fixture_font(7)});
    EXPECT_EQ(load(7, 1, c.suffix), 123) << c.suffix;
    EXPECT_NE(messages.find("File directory space exhausted\n"), std::string::npos);
    EXPECT_EQ(lib_file(), before);
  }
}

TEST_F(LoaderTest, AddingToATypeNFileRewritesOnlyItsHeaderFields) {
  write_diskette(disk, {fixture_font(20)});
  ASSERT_EQ(load(20, 1, "/n"), 0);
  Bytes first = lib_file();
  // The smaller number, added second, must come first in the directory while the data of the first
  // font stays where it is.
  write_diskette(disk, {fixture_font(10)});
  ASSERT_EQ(load(10, 1, "/N"), 0) << messages;
  Bytes both = lib_file();
  WalkedTyp typ = walk_typ(both);
  ASSERT_TRUE(typ.errors.empty()) << errors_of(typ);
  ASSERT_EQ(typ.fonts.size(), 2u);
  EXPECT_EQ(typ.fonts[0].typeface, 10u);
  // The first font's bytes are untouched behind the 96-byte header.
  EXPECT_TRUE(std::equal(first.begin() + 96, first.end(), both.begin() + 96));
}

TEST_F(LoaderTest, ADifferentTypeIsRefused) {
  write_diskette(disk, {fixture_font(20)});
  ASSERT_EQ(load(20, 1, "/n"), 0);
  write_diskette(disk, {fixture_font(21)});
  EXPECT_EQ(load(21, 1, "/v"), 122);
  EXPECT_NE(messages.find("Trying to add to existing file of a different type\n"), std::string::npos);
}

TEST_F(LoaderTest, AFailedAddNeverLeavesADirectoryRowForIt) {
  write_diskette(disk, {fixture_font(20)});
  ASSERT_EQ(load(20), 0);
  FixtureFont broken = fixture_font(30);
  // Put last so that its outline is the one to be cut: of its 40 bytes only 30 can be read.
  broken.chars.push_back({120, 40});
  BuiltDiskette built = write_diskette(disk, {broken})[0];
  // Cut the display file inside the last outline.
  Bytes display = built.display_file;
  display.resize(display.size() - 10);
  write_host_file(disk / broken.display_name, display);
  EXPECT_EQ(load(30), 121);
  EXPECT_NE(messages.find("Error reading characters.\n"), std::string::npos);
  // Only the 1056-byte header is judged here, not the data behind it: it must still describe
  // typeface 20 alone.
  Bytes after = lib_file();
  WalkedTyp typ = walk_typ(Bytes(after.begin(), after.begin() + 1056));
  ASSERT_GE(after.size(), 1056u);
  EXPECT_EQ(get32(after, 544 + 10), 0xFFFFFFFFu);  // still one row
  // Behind the type word come 8-byte rows with the length at byte 6, and this is the second row.
  // One font row and the end row, 10 bytes each, make 20.
  EXPECT_EQ(get16(after, 2 + 8 + 6), 20u);           // segment 2 length for one font
  // A new file whose load fails names no font either.
  std::filesystem::remove(lib / "LIB.TYP");
  // Even the first font of a new file must get no row when its data is incomplete, so the
  // directory begins with the end mark.
  EXPECT_EQ(load(30), 121);
  Bytes fresh = lib_file();
  ASSERT_GE(fresh.size(), 1056u);
  EXPECT_EQ(get32(fresh, 544), 0xFFFFFFFFu);
}

// Counts, offsets and lengths from the diskette are checked, never trusted.
TEST_F(LoaderTest, BadDisketteDataGivesReadErrorsNotOverruns) {
  struct Case {
    const char* what;
    // Called twice for each case. The first call gets an empty BuiltDiskette and can change the
    // font before the files are built; the second gets the built files and can patch their bytes.
    // A patch therefore tests for its segment first, and a change to the font must bear being made
    // twice.
    void (*spoil)(FixtureFont&, BuiltDiskette&);  // font first, then the built files
    int code;
  };
  const Case cases[] = {
      {"GLOBALCHDATA count past 1000",
       [](FixtureFont&, BuiltDiskette& d) {
         if (d.display.count(5001)) put16(d.display_file, d.display.at(5001).offset, 1500);
       },
       109},
      {"GLOBALCHDATA count past its segment",
       [](FixtureFont& f, BuiltDiskette& d) {
         if (d.display.count(5001))
           put16(d.display_file, d.display.at(5001).offset, static_cast<uint16_t>(f.chars.size() + 3));
       },
       109},
      {"HIQDATA1 row without a sane successor",
       [](FixtureFont&, BuiltDiskette& d) {
         // 502 is the second row; its successor's offset goes backwards.
         if (!d.display_file.empty()) put32(d.display_file, 8 + 6 * 2 + 2, 3);
       },
       109},
      {"width segment short",
       [](FixtureFont& f, BuiltDiskette&) {
         // One 4-byte row less than there are characters.
         f.attribute_override[201] = with_head(201, tagged(1, 4 * f.chars.size() - 4));
       },
       111},
      {"kerning segment short",
       [](FixtureFont& f, BuiltDiskette&) {
         // Four pairs of 4 bytes for each character, less a single byte.
         f.attribute_override[212] = with_head(212, tagged(1, 16 * f.chars.size() - 1));
       },
       111},
      {"compound with 11 pieces",
       [](FixtureFont& f, BuiltDiskette&) {
         f.compounds[0].pieces.assign(11, {65, 1, 1});
       },
       111},
      {"compound piece count past its segment",
       [](FixtureFont& f, BuiltDiskette&) {
         // Nine pieces need 54 bytes and 6 are there, so the count has to be checked against the
         // segment before the pieces are read.
         Bytes pieces;
         append16(pieces, 1);
         append16(pieces, 0);
         append16(pieces, 9);  // nine pieces announced, one stored
         append16(pieces, 65);
         append32(pieces, 0);
         f.attribute_override[231] = with_head(231, pieces);
       },
       111},
      {"more compound records than ids",
       [](FixtureFont& f, BuiltDiskette&) {
         f.attribute_override[234] = with_head(234, tagged(3, 6));
       },
       111},
      {"compound segment too big",
       [](FixtureFont& f, BuiltDiskette&) {
         f.attribute_override[233] = with_head(233, tagged(3, 16010));
       },
       100},
      {"track kerning count past its segment",
       [](FixtureFont& f, BuiltDiskette&) {
         // 40 entries of 10 bytes are announced and none follows.
         Bytes data;
         append16(data, 40);
         append16(data, 0);
         f.attribute_override[213] = with_head(213, data);
       },
       111},
      {"typeface header count beyond the header buffer",
       [](FixtureFont& f, BuiltDiskette&) {
         // A count too big for the buffer gives 100, where one that only exceeds its segment gives
         // 111.
         Bytes data = tagged(4, 100);
         put16(data, 0, 60000);
         f.attribute_override[103] = with_head(103, data);
       },
       100},
      {"alias table count past its segment",
       [](FixtureFont& f, BuiltDiskette&) {
         Bytes data;
         append16(data, 1);
         Bytes name(20, ' ');
         data.insert(data.end(), name.begin(), name.end());
         append16(data, 5);
         f.attribute_override[107] = with_head(107, data);
       },
       111},
      {"alias table count past its tables",
       [](FixtureFont& f, BuiltDiskette&) {
         Bytes data;
         append16(data, 2);  // two tables counted, one stored
         Bytes name(20, ' ');
         data.insert(data.end(), name.begin(), name.end());
         append16(data, 0);
         f.attribute_override[107] = with_head(107, data);
       },
       111},
      {"character offset wrapping to before HIQDATA1",
       [](FixtureFont&, BuiltDiskette& d) {
         if (!d.display.count(5001)) return;
         // The second character's offset plus the segment's start wraps to
         // byte 16 of the file; its size (to the next offset) stays plausible.
         uint32_t at = d.display.at(5001).offset + 4;
         // The unsigned subtraction wraps: with the segment at 200, 16 - 200 is 0xFFFFFF48, and
         // adding 200 in 32 bits leads back to 16.
         uint32_t wrapped = 16u - d.hiq_offset;
         uint16_t size = static_cast<uint16_t>(get32(d.display_file, at + 8) - wrapped);
         // Outside this range the character would be passed over as missing, and the bad offset
         // would never be used.
         ASSERT_GE(size, 12);
         ASSERT_LT(size, 13313);
         put32(d.display_file, at + 4, wrapped);
       },
       121},
      {"threshold arrays past their segment",
       [](FixtureFont& f, BuiltDiskette& d) {
         // Set in the first call so that the build includes segment 5003. 30000 entries of 2 bytes
         // then run far past its end.
         f.threshold = true;
         if (d.display.count(5003)) put16(d.display_file, d.display.at(5003).offset, 30000);
       },
       111},
  };
  for (const Case& c : cases) {
    FixtureFont font = fixture_font();
    BuiltDiskette none;
    c.spoil(font, none);
    BuiltDiskette built = build_font_files(font);
    c.spoil(font, built);
    // This writes the disk index and unpatched font files. The two writes below replace the font
    // files, so they have to come after it.
    write_diskette(disk, {font});
    write_host_file(disk / font.display_name, built.display_file);
    write_host_file(disk / font.attribute_name, built.attribute_file);
    std::filesystem::remove(lib / "LIB.TYP");
    EXPECT_EQ(load(5130), c.code) << c.what << "\n" << messages;
  }
}

}  // namespace
