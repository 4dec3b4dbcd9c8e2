// Diskettes and typeface files with random damage: every run ends with one of
// the documented codes, never an overrun (the sanitizer build judges that).
#include <gtest/gtest.h>

#include <map>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>

#include "typeface/tests/diskette_fixture.h"
#include "typeface/library.h"
#include "typeface/tests/typ_walker.h"
#include "typeface/typeface.h"
#include "typeface/tests/typeface_world.h"

namespace {

using MutationTest = TypefaceWorld;

// Damages a few bytes or words of `file`, mostly in its first kilobyte where
// the directories, counts and offsets live.
void damage(Bytes& file, std::mt19937& random) {
  // The draw below takes a remainder by the file size, so an empty file has to leave before it.
  if (file.empty()) return;
  int hits = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < hits; ++i) {
    // One draw in four may land anywhere in the file; the others stay within the first 1024 bytes.
    // For a file shorter than that, both choices span the whole file.
    size_t span = random() % 4 == 0 ? file.size() : std::min<size_t>(file.size(), 1024);
    size_t at = random() % span;
    switch (random() % 4) {
      case 0: file[at] = static_cast<uint8_t>(random()); break;
      // A word that would run over the end is dropped, not shortened: in a 100-byte file, position
      // 99 needs 101 bytes and nothing is written. A call can therefore change fewer places than
      // `hits`.
      case 1: if (at + 2 <= file.size()) put16(file, at, 0xFFFF); break;
      case 2: if (at + 4 <= file.size()) put32(file, at, static_cast<uint32_t>(random())); break;
      // Values from 0 to 1999 look like believable counts and offsets, so they can pass a plain
      // range check that 0xFFFF would not.
      default: if (at + 2 <= file.size()) put16(file, at, static_cast<uint16_t>(random() % 2000)); break;
    }
  }
}

TEST_F(MutationTest, DamagedDiskettesGiveALoaderCode) {
  const std::set<int> codes = {0,   99,  100, 101, 102, 103,  104,  105,  106, 109, 110,
                               111, 113, 115, 116, 121, 122,  123,  126,  1001, 1004, 1008};
  FixtureFont font = fixture_font(5130);
  font.threshold = true;
  font.threshold_x = 3;
  BuiltDiskette built = build_font_files(font);
  write_diskette(disk, {font});
  // The seed is fixed, so the damage repeats from run to run and the round number in a failure
  // message is enough to find the case again.
  std::mt19937 random(20261227);
  std::map<int, int> seen;
  for (int round = 0; round < 300; ++round) {
    // Each round starts from intact copies, so damage never adds up across rounds.
    Bytes display = built.display_file, attribute = built.attribute_file;
    // The remainder chooses the target: 0 damages only the display file, 1 only the attribute
    // file, 2 both.
    if (round % 3 != 1) damage(display, random);
    if (round % 3 != 0) damage(attribute, random);
    write_host_file(disk / font.display_name, display);
    write_host_file(disk / font.attribute_name, attribute);
    // Removed so that a library file left by an earlier round cannot stand in for this round's
    // result.
    std::filesystem::remove(lib / "LIB.TYP");
    int code = load(5130);
    EXPECT_TRUE(codes.count(code)) << "round " << round << ": " << code << "\n" << messages;
    ++seen[code];
    // A load that works wrote a file the layout accepts.
    if (code == 0) {
      WalkedTyp typ = walk_typ(lib_file());
      // The streamed message is evaluated only when the expectation fails, so `front()` is not
      // reached on an empty list.
      EXPECT_TRUE(typ.errors.empty()) << "round " << round << ": " << typ.errors.front();
    }
  }
  // The damage reaches past the first checks: loads that work and several kinds of failure.
  EXPECT_GT(seen[0], 0);
  // Code 0 takes one of the places, so at least four different failure codes must turn up as well.
  EXPECT_GE(seen.size(), 5u);
}

TEST_F(MutationTest, DamagedTypefaceFilesGiveALibraryCode) {
  const std::set<int> codes = {0, 300, 301, 302, 303, 304, 307, 308, 309};
  write_diskette(disk, {fixture_font(5130)});
  // An assertion, not an expectation: every round below is built from the file this load writes.
  ASSERT_EQ(load(5130), 0) << messages;
  const Bytes good = lib_file();
  std::mt19937 random(1227);
  std::map<int, int> seen;
  for (int round = 0; round < 400; ++round) {
    Bytes typ = good;
    damage(typ, random);
    // Most damage is aimed at the font directory, character directory and header.
    if (round % 2 == 0) put16(typ, 1056 + random() % 600, static_cast<uint16_t>(random()));
    // Set after the damage so that chance does not decide the type letter. Every fifth round gets
    // U, which is not among the four letters walk_typ accepts; the others keep D, so their damage
    // is not hidden behind a wrong letter.
    typ[0] = round % 5 == 0 ? 'U' : 'D';
    write_host_file(lib / "BAD.TYP", typ);
    FontEntry entries[READY_FILE_MAX_FONTS];
    char names[READY_FILE_MAX_FONTS][51];
    int count = 0;
    int code = read_typeface_file_by_name("C:\\BAD.TYP", entries, names, READY_FILE_MAX_FONTS, count);
    EXPECT_TRUE(codes.count(code)) << "round " << round << ": " << code;
    ++seen[code];
    // Checked whatever the code was: even a failed read may not report more fonts than the arrays
    // hold.
    EXPECT_LE(count, READY_FILE_MAX_FONTS);
    RecordSink sink;
    int n = 0;
    // Runs on the same damaged file, including those the read above refused, and must still return
    // 0.
    EXPECT_EQ(append_typeface_records(sink, "C:\\BAD.TYP", n), 0);
  }
  EXPECT_GT(seen[0], 0);
  // Success plus at least two different failure codes.
  EXPECT_GE(seen.size(), 3u);
}

// An if.fnt whose every entry names a NUL-terminated path inside its pool.
bool index_sound(const Bytes& b) {
  // An empty file has no entries to be wrong, so it passes.
  if (b.empty()) return true;
  if (b.size() < 2) return false;
  // A two-byte count, then 14 bytes per entry, then the pool of paths: three entries put the pool
  // at 44.
  size_t pool = 2 + 14 * static_cast<size_t>(get16(b, 0));
  if (pool > b.size()) return false;
  for (size_t i = 0; i < get16(b, 0); ++i) {
    // The word at byte 4 of an entry is the path's offset from the pool start, not from the file
    // start.
    size_t at = pool + get16(b, 2 + 14 * i + 4);
    while (at < b.size() && b[at] != 0) ++at;
    // Catches a path without a NUL and also an offset past the end, for which the scan never
    // starts.
    if (at >= b.size()) return false;
  }
  return true;
}

TEST_F(MutationTest, DamagedIndexFilesGiveALibraryCode) {
  const std::set<int> codes = {0, 99, 116, 200, 201, 202, 203, 204, 205,
                               300, 301, 302, 303, 304, 307, 308, 309};
  std::filesystem::create_directories(lib / "TYPE");
  std::vector<TypefaceRecord> added;
  for (auto [number, name] : {std::pair<uint32_t, const char*>{30, "Alpha"}, {40, "Beta"}, {50, "Gamma"}}) {
    FixtureFont font = fixture_font(number);
    font.typeface_name = name;
    write_diskette(disk, {font});
    TypefaceRecord record;
    record.typeface = number;
    record.complement = 1;
    std::snprintf(record.name, sizeof record.name, "%s", name);
    std::snprintf(record.path, sizeof record.path, "A:");
    ASSERT_EQ(add_typeface(record, "C:\\TYPE", "C:\\TYPE"), 0);
    // The record was added from the diskette; it is now changed to name the stored .typ file, the
    // form the removal and insertion rounds pass on.
    record.complement = 0;
    std::snprintf(record.path, sizeof record.path, "C:\\TYPE\\%u.typ", static_cast<unsigned>(number));
    added.push_back(record);
  }
  const Bytes index = read_host_file(lib / "TYPE" / "if.fnt");
  const Bytes description = read_host_file(lib / "TYPE" / "if.dsc");
  std::mt19937 random(2712);
  for (int round = 0; round < 300; ++round) {
    Bytes fnt = index, dsc = description;
    if (round % 3 != 1) damage(fnt, random);
    if (round % 3 != 0) damage(dsc, random);
    write_host_file(lib / "TYPE" / "if.fnt", fnt);
    write_host_file(lib / "TYPE" / "if.dsc", dsc);
    const TypefaceRecord& record = added[static_cast<size_t>(round) % added.size()];
    int code = 0;
    // The remainder that chose the damage also chooses the operation: removal meets a damaged
    // if.fnt, insertion a damaged if.dsc, and the rebuild meets both damaged.
    switch (round % 3) {
      case 0: code = remove_library_entry(record, "C:\\TYPE", false); break;
      case 1: code = insert_library_entry(record, "C:\\TYPE"); break;
      default: code = rebuild_library_description("C:\\TYPE", "C:\\TYPE"); break;
    }
    EXPECT_TRUE(codes.count(code)) << "round " << round << ": " << code;
    // Only a call that reports success has to leave a sound index; after a failure the damaged one
    // may still be there.
    if (code == 0) {
      EXPECT_TRUE(index_sound(read_host_file(lib / "TYPE" / "if.fnt"))) << round;
    }
    // The typeface files must survive every operation, whatever its code. Rounds rewrite only the
    // two index files, so a lost .typ would fail every later round too.
    for (int n : {30, 40, 50})
      EXPECT_TRUE(std::filesystem::exists(lib / "TYPE" / (std::to_string(n) + ".typ"))) << round;
  }
}

TEST_F(MutationTest, DamagedDisketteListingsGiveAListCode) {
  const std::set<int> codes = {0, 100, 101, 102};
  FixtureFont second = fixture_font(77);
  second.display_name = "DSP77";
  second.attribute_name = "ATR77";
  std::vector<BuiltDiskette> built = write_diskette(disk, {fixture_font(5130), second});
  const Bytes index = read_host_file(disk / "FONTINDX.FI");
  std::mt19937 random(5130);
  for (int round = 0; round < 300; ++round) {
    // Even rounds damage the index and odd rounds the attribute file; the other one is written
    // back intact.
    Bytes fi = index, attribute = built[0].attribute_file;
    if (round % 2 == 0) damage(fi, random);
    else damage(attribute, random);
    write_host_file(disk / "FONTINDX.FI", fi);
    write_host_file(disk / "ATR5130", attribute);
    uint32_t count = 0;
    int code = list_diskette_typefaces("A:", count, nullptr);
    EXPECT_TRUE(codes.count(code)) << "round " << round << ": " << code;
    // The count may come from damaged data, so it is bounded before it sizes the vector. Zero is
    // skipped because an empty vector's `data()` may be null, which is how the first call asks for
    // the count alone.
    if (code != 0 || count == 0 || count > 32) continue;
    std::vector<TypefaceRecord> records(count);
    code = list_diskette_typefaces("A:", count, records.data());
    EXPECT_TRUE(codes.count(code)) << "round " << round << ": " << code;
    if (code != 0) continue;
    for (const TypefaceRecord& r : records) {
      EXPECT_LT(std::strlen(r.name), sizeof r.name) << round;
      EXPECT_STREQ(r.path, "A:") << round;
    }
  }
}

}  // namespace
