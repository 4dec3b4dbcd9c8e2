// The library layer: listings, adding and removing typefaces, the index
// files read back by an independent decoder.
#include <gtest/gtest.h>

#include <cstring>

#include "typeface/tests/diskette_fixture.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "typeface/library.h"
#include "typeface/tests/typ_walker.h"
#include "typeface/typeface.h"
#include "typeface/tests/typeface_world.h"

namespace fs = std::filesystem;

namespace {

// One 144-byte record of if.dsc: three 32-bit words, the name from byte 12 and the path from byte
// 63, both ended by a NUL. That leaves room for 50 characters of name and 80 of path.
struct DscRecord {
  uint32_t typeface, complement, size;
  std::string name, path;
};

std::vector<DscRecord> decode_dsc(const Bytes& b) {
  EXPECT_EQ(b.size() % 144, 0u);
  std::vector<DscRecord> out;
  for (size_t at = 0; at + 144 <= b.size(); at += 144)
    out.push_back({get32(b, at), get32(b, at + 4), get32(b, at + 8),
                   std::string(reinterpret_cast<const char*>(b.data() + at + 12)),
                   std::string(reinterpret_cast<const char*>(b.data() + at + 63))});
  return out;
}

// One 14-byte row of if.fnt with the path it refers to. pool_offset counts from the start of the
// pool of NUL-ended paths behind the last row, not from the start of the file.
struct FntEntry {
  uint32_t font;
  uint16_t pool_offset;
  uint32_t font_offset;
  uint16_t length;
  uint8_t style, flags;
  std::string path;
};

// An empty library is a file of zero bytes without even a count, hence the early return. With two
// entries the pool starts at 2 + 28 = 30.
std::vector<FntEntry> decode_fnt(const Bytes& b) {
  std::vector<FntEntry> out;
  if (b.empty()) return out;
  uint16_t n = get16(b, 0);
  size_t pool = 2 + 14 * n;
  for (size_t i = 0; i < n; ++i) {
    size_t at = 2 + 14 * i;
    FntEntry e{get32(b, at), get16(b, at + 4), get32(b, at + 6), get16(b, at + 10),
               b.at(at + 12), b.at(at + 13), {}};
    e.path = std::string(reinterpret_cast<const char*>(b.data() + pool + e.pool_offset));
    out.push_back(e);
  }
  return out;
}

struct LibraryTest : TypefaceWorld {
  void SetUp() override {
    TypefaceWorld::SetUp();
    fs::create_directories(lib / "TYPE");
  }
  Bytes dsc() { return read_host_file(lib / "TYPE" / "if.dsc"); }
  Bytes fnt() { return read_host_file(lib / "TYPE" / "if.fnt"); }
  // Lays out a diskette with one typeface and adds it as the front end would.
  int add_from_diskette(FixtureFont font) {
    write_diskette(disk, {font});
    uint32_t count = 0;
    // A null array asks for the count only; the second call fills an array of that size.
    EXPECT_EQ(list_diskette_typefaces("A:", count, nullptr), 0);
    std::vector<TypefaceRecord> records(count);
    EXPECT_EQ(list_diskette_typefaces("A:", count, records.data()), 0);
    EXPECT_EQ(count, 1u);
    // Taken after the listings, so the check measures add_typeface alone. Tests that expect an
    // error code come through here too, so failing paths answer for their handles as well.
    int files_before = open_files();
    int code = add_typeface(records.at(0), "C:\\TYPE", "C:\\TYPE");
    EXPECT_EQ(open_files(), files_before) << "a file was left open";
    return code;
  }
  FixtureFont named(uint32_t typeface, const std::string& name) {
    FixtureFont f = fixture_font(typeface);
    f.typeface_name = name;
    return f;
  }
};

TEST_F(LibraryTest, ListsAVendorDisketteWithoutWritingToIt) {
  // The trailing blanks must be gone from the listed name.
  FixtureFont a = named(5130, "Test Serif   ");
  FixtureFont b = named(77, "Other Face");
  b.complement = 3;
  write_diskette(disk, {a, b});
  // The third argument write-protects the drive, so the listing has to manage without creating a
  // file there.
  dos_map_drive(0, disk.string(), true);
  uint32_t count = 0;
  ASSERT_EQ(list_diskette_typefaces("A:", count, nullptr), 0);
  ASSERT_EQ(count, 2u);
  TypefaceRecord records[2];
  ASSERT_EQ(list_diskette_typefaces("A:", count, records), 0);
  EXPECT_EQ(records[0].typeface, 5130u);
  EXPECT_EQ(records[0].complement, 1u);
  EXPECT_STREQ(records[0].name, "Test Serif");
  EXPECT_STREQ(records[0].path, "A:");
  // For a diskette typeface the size is the sum of its two font files. Once added, the library
  // record carries the size of the .typ file instead, as the next test checks.
  uint32_t files = static_cast<uint32_t>(fs::file_size(disk / a.display_name) +
                                         fs::file_size(disk / a.attribute_name));
  EXPECT_EQ(records[0].size, files);
  EXPECT_EQ(records[1].typeface, 77u);
  EXPECT_EQ(records[1].complement, 3u);
  EXPECT_STREQ(records[1].name, "Other Face");
  fs::remove(disk / "FONTINDX.FI");
  EXPECT_EQ(list_diskette_typefaces("A:", count, records), 101);
}

TEST_F(LibraryTest, AddingFromADisketteWritesTheTypAndBothIndexFiles) {
  ASSERT_EQ(add_from_diskette(named(5130, "Test Serif")), 0);
  Bytes typ = read_host_file(lib / "TYPE" / "5130.typ");
  WalkedTyp walked = walk_typ(typ);
  ASSERT_TRUE(walked.errors.empty());
  ASSERT_EQ(walked.fonts.size(), 1u);
  std::vector<DscRecord> records = decode_dsc(dsc());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].typeface, 5130u);
  // The diskette record had complement 1; the library record is written with 0.
  EXPECT_EQ(records[0].complement, 0u);
  EXPECT_EQ(records[0].size, typ.size());
  EXPECT_EQ(records[0].name, "Test Serif");
  EXPECT_EQ(records[0].path, "C:\\TYPE\\5130.typ");
  std::vector<FntEntry> entries = decode_fnt(fnt());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].font, 5130u);
  EXPECT_EQ(entries[0].pool_offset, 0u);
  // In a type D file the header and font directory take 1056 bytes, and the first font begins
  // right behind them.
  EXPECT_EQ(entries[0].font_offset, 1056u);
  EXPECT_EQ(entries[0].length, walked.fonts[0].directory_length);
  // Typeface header row (20, 40, 20), then the HP alias entry: X 40, Y 50, Z 20.
  EXPECT_EQ(entries[0].style, 5);
  EXPECT_EQ(entries[0].flags, 0);
  EXPECT_EQ(entries[0].path, "C:\\TYPE\\5130.typ");
  // The work file must not outlive the add, while the message log stays: other tests read the
  // reason of a failure from it.
  EXPECT_FALSE(fs::exists(lib / "TYPE" / "5130.new"));
  EXPECT_TRUE(fs::exists(lib / "loader.tmp"));
}

TEST_F(LibraryTest, InsertKeepsNameOrderAndAppendsThePath) {
  // Name order gives typefaces 30, 20, 10, which is neither ascending number order nor the order
  // of the adds, so a sort on the wrong key shows.
  ASSERT_EQ(add_from_diskette(named(30, "Alpha")), 0);
  ASSERT_EQ(add_from_diskette(named(10, "Gamma")), 0);
  // What is left after the count word and two 14-byte rows is the pool. A path such as
  // C:\TYPE\30.typ takes 14 characters and a NUL, so the pool is 30 bytes here and the file 60.
  size_t pool_before = fnt().size() - 2 - 2 * 14;
  ASSERT_EQ(add_from_diskette(named(20, "Beta")), 0);
  std::vector<DscRecord> records = decode_dsc(dsc());
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].name, "Alpha");
  EXPECT_EQ(records[1].name, "Beta");
  EXPECT_EQ(records[2].name, "Gamma");
  std::vector<FntEntry> entries = decode_fnt(fnt());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].font, 30u);
  EXPECT_EQ(entries[1].font, 20u);
  EXPECT_EQ(entries[2].font, 10u);
  // Beta's row goes into the middle but its path to the end of the pool, at offset 30, so the
  // offsets of the older rows need no change.
  EXPECT_EQ(entries[1].pool_offset, pool_before);
  EXPECT_EQ(entries[1].path, "C:\\TYPE\\20.typ");
}

TEST_F(LibraryTest, ANameAlreadyInTheLibraryIsReportedAndChangesNothing) {
  ASSERT_EQ(add_from_diskette(named(30, "Alpha")), 0);
  Bytes dsc_before = dsc(), fnt_before = fnt();
  // The number is new but the name is not, and the name decides. The same number with the same
  // name counts as a replacement, as ReaddingATypefaceReplacesIt shows.
  EXPECT_EQ(add_from_diskette(named(40, "Alpha")), LIBRARY_NAME_TAKEN);
  // The reason stands with the messages of the load.
  Bytes log = read_host_file(lib / "loader.tmp");
  const std::string taken = "Typeface already in library\r\n";
  // Guards the subtraction below: a log shorter than the message would put the iterator before its
  // beginning.
  ASSERT_GE(log.size(), taken.size());
  EXPECT_EQ(std::string(log.end() - static_cast<long>(taken.size()), log.end()), taken);
  EXPECT_EQ(dsc(), dsc_before);
  EXPECT_EQ(fnt(), fnt_before);
  EXPECT_FALSE(fs::exists(lib / "TYPE" / "40.typ"));
  EXPECT_FALSE(fs::exists(lib / "TYPE" / "40.new"));
  // The same record inserted directly is refused as well.
  TypefaceRecord record;
  record.typeface = 30;
  std::strcpy(record.name, "Alpha");
  std::strcpy(record.path, "C:\\TYPE\\30.typ");
  // The number matches the entry here as well. Only add_typeface replaces an entry; a direct
  // insert of the same pair is refused.
  EXPECT_EQ(insert_library_entry(record, "C:\\TYPE"), LIBRARY_NAME_TAKEN);
  EXPECT_EQ(dsc(), dsc_before);
}

TEST_F(LibraryTest, ReaddingATypefaceReplacesIt) {
  ASSERT_EQ(add_from_diskette(named(30, "Alpha")), 0);
  ASSERT_EQ(add_from_diskette(named(30, "Alpha")), 0);
  EXPECT_EQ(decode_dsc(dsc()).size(), 1u);
  EXPECT_EQ(decode_fnt(fnt()).size(), 1u);
  EXPECT_TRUE(walk_typ(read_host_file(lib / "TYPE" / "30.typ")).errors.empty());
}

TEST_F(LibraryTest, AFailedLoadKeepsTheWorkingTypeface) {
  ASSERT_EQ(add_from_diskette(named(30, "Alpha")), 0);
  Bytes dsc_before = dsc(), fnt_before = fnt();
  Bytes typ_before = read_host_file(lib / "TYPE" / "30.typ");
  FixtureFont broken = named(30, "Alpha");
  // Segment 201 is required, so the load ends with code 115, which add_typeface hands on
  // unchanged.
  broken.omit.insert(201);
  EXPECT_EQ(add_from_diskette(broken), 115);
  EXPECT_EQ(dsc(), dsc_before);
  EXPECT_EQ(fnt(), fnt_before);
  EXPECT_EQ(read_host_file(lib / "TYPE" / "30.typ"), typ_before);
  EXPECT_FALSE(fs::exists(lib / "TYPE" / "30.new"));
  Bytes log = read_host_file(lib / "loader.tmp");
  std::string text(log.begin(), log.end());
  EXPECT_NE(text.find("Character Width Segment not found.\r\n"), std::string::npos);
}

TEST_F(LibraryTest, TheIndexFilesStayInStepWhenAWriteFails) {
  ASSERT_EQ(add_from_diskette(named(30, "Alpha")), 0);
  Bytes dsc_before = dsc(), fnt_before = fnt();
  // The description's work file cannot be made: the new font index goes back.
  fs::create_directories(lib / "TYPE" / "if.ds$");
  // A directory holds the name if.ds$, so no file of that name can be made. It stays there, and
  // the removal below meets the same obstacle.
  EXPECT_EQ(add_from_diskette(named(20, "Beta")), LIBRARY_NOT_CREATED);
  EXPECT_EQ(dsc(), dsc_before);
  EXPECT_EQ(fnt(), fnt_before);
  TypefaceRecord record;
  record.typeface = 30;
  // Two files must describe the same entries. When the second cannot be written the first is taken
  // back, for a removal just as for an add, so the pair still agrees.
  EXPECT_EQ(remove_library_entry(record, "C:\\TYPE", false), LIBRARY_NOT_CREATED);
  EXPECT_EQ(dsc(), dsc_before);
  EXPECT_EQ(fnt(), fnt_before);
}

TEST_F(LibraryTest, RemovingTheOnlyEntryEmptiesBothFiles) {
  ASSERT_EQ(add_from_diskette(named(30, "Alpha")), 0);
  TypefaceRecord record;
  // Only the number is filled in: it is enough to find the entry, and the path of the file to
  // delete comes from the index.
  record.typeface = 30;
  ASSERT_EQ(delete_library_entry(record, "C:\\TYPE"), 0);
  EXPECT_TRUE(fs::exists(lib / "TYPE" / "if.fnt"));
  // The files stay in place with zero bytes, not with a count of 0.
  EXPECT_EQ(fs::file_size(lib / "TYPE" / "if.fnt"), 0u);
  EXPECT_EQ(fs::file_size(lib / "TYPE" / "if.dsc"), 0u);
  EXPECT_FALSE(fs::exists(lib / "TYPE" / "30.typ"));
}

TEST_F(LibraryTest, RemovingTheMiddleEntryMovesThePoolDown) {
  ASSERT_EQ(add_from_diskette(named(30, "Alpha")), 0);
  ASSERT_EQ(add_from_diskette(named(20, "Beta")), 0);
  ASSERT_EQ(add_from_diskette(named(1000, "Gamma")), 0);
  TypefaceRecord record;
  // The three paths lie at 0, 15 and 30. Taking out the first 15 bytes moves the others to 0 and
  // 15, so each remaining row needs its offset lowered.
  record.typeface = 30;  // first path in the pool
  ASSERT_EQ(delete_library_entry(record, "C:\\TYPE"), 0);
  std::vector<FntEntry> entries = decode_fnt(fnt());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].path, "C:\\TYPE\\20.typ");
  EXPECT_EQ(entries[0].pool_offset, 0u);
  EXPECT_EQ(entries[1].path, "C:\\TYPE\\1000.typ");
  EXPECT_EQ(fnt().size(), 2 + 2 * 14 + std::strlen("C:\\TYPE\\20.typ") + 1 +
                              std::strlen("C:\\TYPE\\1000.typ") + 1);
  std::vector<DscRecord> records = decode_dsc(dsc());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "Beta");
}

TEST_F(LibraryTest, DeletionStaysInsideTheLibraryDirectory) {
  ASSERT_EQ(add_from_diskette(named(30, "Alpha")), 0);
  // A real file under the name the index will point to, so that its survival means something.
  write_host_file(lib / "PRECIOUS.TYP", Bytes(10, 1));
  // An index whose path points outside the library.
  Bytes index;
  append16(index, 1);
  append32(index, 30);
  append16(index, 0);
  append32(index, 1056);
  append16(index, 46);
  index.push_back(1);
  index.push_back(0);
  for (char c : std::string("C:\\PRECIOUS.TYP")) index.push_back(static_cast<uint8_t>(c));
  index.push_back(0);
  write_host_file(lib / "TYPE" / "if.fnt", index);
  TypefaceRecord record;
  record.typeface = 30;
  ASSERT_EQ(delete_library_entry(record, "C:\\TYPE"), 0);
  EXPECT_TRUE(fs::exists(lib / "PRECIOUS.TYP"));
  EXPECT_EQ(fs::file_size(lib / "TYPE" / "if.fnt"), 0u);
}

TEST_F(LibraryTest, ACorruptFontIndexIsRefusedNotOverrun) {
  ASSERT_EQ(add_from_diskette(named(30, "Alpha")), 0);
  const Bytes first = fnt();
  Bytes index = first;
  // Byte 6 is the pool offset of the first row: 2 for the count and 4 for the font number.
  put16(index, 2 + 4, 5000);  // pool offset far past the file
  write_host_file(lib / "TYPE" / "if.fnt", index);
  TypefaceRecord record;
  record.typeface = 30;
  EXPECT_EQ(delete_library_entry(record, "C:\\TYPE"), LIBRARY_READ_SHORT);
  // 900 rows would need 12602 bytes, so the count has to be held against the file size before rows
  // are read.
  put16(index, 0, 900);  // more entries than bytes
  write_host_file(lib / "TYPE" / "if.fnt", index);
  EXPECT_EQ(delete_library_entry(record, "C:\\TYPE"), LIBRARY_READ_SHORT);
  EXPECT_TRUE(fs::exists(lib / "TYPE" / "30.typ"));

  // Two entries on one path, or one inside another's path: removing the
  // first would leave the second past the pool.
  write_host_file(lib / "TYPE" / "if.fnt", first);
  ASSERT_EQ(add_from_diskette(named(40, "Beta")), 0);
  const Bytes sound = fnt();
  ASSERT_EQ(decode_fnt(sound).size(), 2u);
  // The second path starts at 15. The first row is given 15, the very same path, and then 18, the
  // middle of it. The cast gives both list values one type.
  for (uint16_t offset : {decode_fnt(sound)[1].pool_offset, uint16_t(decode_fnt(sound)[1].pool_offset + 3)}) {
    index = sound;
    put16(index, 2 + 4, offset);
    write_host_file(lib / "TYPE" / "if.fnt", index);
    record.typeface = decode_fnt(index)[0].font;
    EXPECT_EQ(remove_library_entry(record, "C:\\TYPE", false), LIBRARY_READ_SHORT) << offset;
    EXPECT_EQ(rebuild_library_description("C:\\TYPE", "C:\\TYPE"), LIBRARY_READ_SHORT) << offset;
    EXPECT_EQ(fnt(), index);
  }
}

TEST_F(LibraryTest, LibraryListReadsTheDescription) {
  ASSERT_EQ(add_from_diskette(named(30, "Alpha")), 0);
  ASSERT_EQ(add_from_diskette(named(20, "Beta")), 0);
  uint32_t count = 0;
  ASSERT_EQ(list_library_typefaces("C:\\TYPE", count, nullptr), 0);
  ASSERT_EQ(count, 2u);
  TypefaceRecord records[2];
  ASSERT_EQ(list_library_typefaces("C:\\TYPE", count, records), 0);
  EXPECT_STREQ(records[1].name, "Beta");
  EXPECT_STREQ(records[1].path, "C:\\TYPE\\20.typ");
  count = 0;
  // Asking a missing library for its count gives zero and no error. Asking it to fill an array
  // fails, since the caller then expects records.
  EXPECT_EQ(list_library_typefaces("C:\\NOWHERE", count, nullptr), 0);
  EXPECT_EQ(count, 0u);
  count = 1;
  EXPECT_EQ(list_library_typefaces("C:\\NOWHERE", count, records), LIBRARY_LIST_NOT_OPENED);
}

struct ReadyBuiltTest : LibraryTest {
  // Builds .typ files through the loader into a directory on A:.
  Bytes make_typ(uint32_t typeface, const std::string& name, int fonts = 1) {
    // The source diskette goes on B:, so that A: is free to hold the finished files.
    fs::path saved_disk = root / "build";
    fs::create_directories(saved_disk);
    dos_map_drive(1, saved_disk.string());
    // Each call starts a new file. Inside the loop the file is kept, so with fonts = 2 the second
    // typeface joins the first in it.
    fs::remove(lib / "MADE.TYP");
    for (int i = 0; i < fonts; ++i) {
      FixtureFont f = named(typeface + i, name);
      write_diskette(saved_disk, {f});
      EXPECT_EQ(run_load({"C:\\MADE.TYP", std::to_string(typeface + i), "1", "/D=B:\\"}), 0)
          << messages;
    }
    return read_host_file(lib / "MADE.TYP");
  }
};

TEST_F(ReadyBuiltTest, ListsOnlyOneFontTypefaceFilesAndWritesNothing) {
  write_host_file(disk / "30.TYP", make_typ(30, "Alpha"));
  write_host_file(disk / "40.TYP", make_typ(40, "Beta"));
  // Three kinds of file must be passed over: a valid one with two fonts, one with another
  // extension, and one of three bytes that ends inside its header.
  write_host_file(disk / "50.TYP", make_typ(50, "Two Fonts", 2));
  write_host_file(disk / "README.TXT", Bytes(300, 'x'));
  write_host_file(disk / "SHORT.TYP", Bytes{'D', 0, 1});
  dos_map_drive(0, disk.string(), true);
  size_t files_before = std::distance(fs::directory_iterator(disk), fs::directory_iterator());
  uint32_t count = 0;
  ASSERT_EQ(list_typeface_files("A:", count, nullptr), 0);
  ASSERT_EQ(count, 2u);
  TypefaceRecord records[2];
  ASSERT_EQ(list_typeface_files("A:", count, records), 0);
  EXPECT_EQ(records[0].typeface, 30u);
  EXPECT_EQ(records[0].complement, 0u);
  EXPECT_EQ(records[0].size, fs::file_size(disk / "30.TYP"));
  EXPECT_STREQ(records[0].name, "Alpha");
  EXPECT_STREQ(records[0].path, "A:\\30.TYP");
  EXPECT_EQ(records[1].typeface, 40u);
  EXPECT_EQ(std::distance(fs::directory_iterator(disk), fs::directory_iterator()),
            static_cast<long>(files_before));
  fs::create_directories(root / "empty");
  dos_map_drive(3, (root / "empty").string());
  EXPECT_EQ(list_typeface_files("D:", count, records), LIBRARY_NO_READY_FILES);
}

TEST_F(ReadyBuiltTest, ThePathBudgetHoldsPerListing) {
  // Paths of 69 characters and their NUL: 42 of them fit 3000 bytes.
  std::string deep = "A:";
  fs::path host = disk;
  for (int i = 0; i < 6; ++i) {
    deep += "\\DIRECTRY";
    host /= "DIRECTRY";
  }
  fs::create_directories(host);
  Bytes typ = make_typ(30, "Alpha");
  for (int i = 0; i < 50; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%08d.TYP", i);
    write_host_file(host / name, typ);
  }
  ASSERT_EQ(deep.size() + 1 + 12, 69u);
  // After 42 paths 60 of the 3000 bytes are left, too few for another, so a total carried over
  // would give the second listing a count of 0.
  for (int listing = 0; listing < 2; ++listing) {
    uint32_t count = 0;
    ASSERT_EQ(list_typeface_files(deep, count, nullptr), 0);
    EXPECT_EQ(count, 3000u / 70u) << "listing " << listing;
  }
}

TEST_F(ReadyBuiltTest, AddingAReadyBuiltFileTakesItAsItIs) {
  Bytes typ = make_typ(30, "Alpha");
  write_host_file(lib / "TYPE" / "30.TYP", typ);
  TypefaceRecord record;
  record.typeface = 30;
  std::strcpy(record.name, "Alpha");
  // This path names a file, where a diskette record names a drive such as A:. The file already
  // lies in the library directory and its bytes must not change.
  std::strcpy(record.path, "C:\\TYPE\\30.TYP");
  ASSERT_EQ(add_typeface(record, "A:", "C:\\TYPE"), 0);
  EXPECT_EQ(read_host_file(lib / "TYPE" / "30.TYP"), typ);
  ASSERT_EQ(decode_fnt(fnt()).size(), 1u);
  EXPECT_EQ(decode_fnt(fnt())[0].path, "C:\\TYPE\\30.TYP");
  // A file that is no typeface file leaves the library as it was.
  write_host_file(lib / "TYPE" / "31.TYP", Bytes(64, 'x'));
  record.typeface = 31;
  std::strcpy(record.name, "Broken");
  std::strcpy(record.path, "C:\\TYPE\\31.TYP");
  Bytes before = fnt();
  EXPECT_EQ(add_typeface(record, "A:", "C:\\TYPE"), LIBRARY_NOT_TYPEFACE_FILE);
  EXPECT_EQ(fnt(), before);
}

TEST_F(ReadyBuiltTest, StyleClassification) {
  Bytes typ = make_typ(30, "Alpha");
  WalkedTyp walked = walk_typ(typ);
  ASSERT_TRUE(walked.errors.empty());
  const WalkedFont& font = walked.fonts[0];
  // Finds the font header row of a segment so that a test can hide it.
  auto hide = [&](Bytes& file, uint16_t key) {
    // Rows of 8 bytes start 6 bytes into the font header and end at key 0xFFFF. Changing the key
    // hides a segment while the offsets and data stay where they are.
    for (uint32_t at = font.header_offset + 6;; at += 8) {
      uint16_t k = get16(file, at);
      // A key that is not there would run into the end mark; the assertion then leaves the lambda
      // instead of reading on.
      ASSERT_NE(k, 0xFFFF);
      if (k == key) {
        put16(file, at, 0x7777);
        return;
      }
    }
  };
  // The name is taken from the typeface header if that is present, otherwise from the alias
  // segment; with neither it is empty and the call still returns 0. The style is 5 with the
  // typeface header and 2 without it.
  struct Case { bool typeface_header, alias; int style; const char* name; int code; };
  const Case cases[] = {
      {true, true, 5, "Alpha", 0},           // alias values (40, 50, 20)
      {true, false, 5, "Alpha", 0},          // style row (20, 40, 20)
      {false, true, 2, "Alias Name", 0},     // name from the alias, (10, 30, 10)
      {false, false, 2, "", 0},
  };
  for (const Case& c : cases) {
    Bytes file = typ;
    if (!c.typeface_header) hide(file, 107);
    if (!c.alias) hide(file, 110);
    write_host_file(lib / "X.TYP", file);
    FontEntry entry;
    char names[1][51];
    int count = 0;
    ASSERT_EQ(read_typeface_file_by_name("C:\\X.TYP", &entry, names, 1, count), c.code);
    EXPECT_EQ(entry.style_class, c.style) << c.typeface_header << c.alias;
    EXPECT_STREQ(names[0], c.name);
  }
  // A font number missing from the typeface header, and from the HP alias table.
  Bytes file = typ;
  const WalkedSegment* header = font.segment(107);
  // Behind the 6-byte segment head come 92 bytes and then the font rows, so this overwrites the
  // font number of the first row.
  put32(file, font.header_offset + header->offset + 6 + 92, 999);
  write_host_file(lib / "X.TYP", file);
  FontEntry entry;
  char names[1][51];
  int count = 0;
  EXPECT_EQ(read_typeface_file_by_name("C:\\X.TYP", &entry, names, 1, count),
            LIBRARY_FONT_NOT_IN_HEADER);
  file = typ;
  const WalkedSegment* alias = font.segment(110);
  // The HP table is the second; its entries both get other numbers.
  uint32_t hp = font.header_offset + alias->offset + 8 + 22 + 104;
  // The sum in hp is 6 for the segment head, 2 for the table count, 22 for the first table's name
  // and entry count, and 104 for its one entry. An entry keeps its font number 100 bytes in.
  put32(file, hp + 22 + 100, 1);
  put32(file, hp + 22 + 104 + 100, 2);
  write_host_file(lib / "X.TYP", file);
  EXPECT_EQ(read_typeface_file_by_name("C:\\X.TYP", &entry, names, 1, count), LIBRARY_NO_HP_ALIAS);
  // Type letters: C is refused, U is flagged.
  file = typ;
  put16(file, 0, 'C');
  write_host_file(lib / "X.TYP", file);
  EXPECT_EQ(read_typeface_file_by_name("C:\\X.TYP", &entry, names, 1, count), LIBRARY_TYP_READ_SHORT);
  put16(file, 0, 'U');
  write_host_file(lib / "X.TYP", file);
  ASSERT_EQ(read_typeface_file_by_name("C:\\X.TYP", &entry, names, 1, count), 0);
  EXPECT_EQ(entry.flags, 0x20);
  // N is refused with a code of its own, unlike C, which is reported as a short read.
  put16(file, 0, 'N');
  write_host_file(lib / "X.TYP", file);
  EXPECT_EQ(read_typeface_file_by_name("C:\\X.TYP", &entry, names, 1, count),
            LIBRARY_NOT_TYPEFACE_FILE);
}

// Segment offsets near 2^32 in a font header must fail the bounds check
// (303), not wrap inside it; the file is left out of a listing.
TEST_F(ReadyBuiltTest, HeaderOffsetsNearTheTopAreShortReads) {
  const Bytes typ = make_typ(30, "Alpha");
  WalkedTyp walked = walk_typ(typ);
  ASSERT_TRUE(walked.errors.empty());
  const uint32_t header = walked.fonts[0].header_offset;
  // Near 2^32 a small addition wraps: 0xFFFFFFFA plus the 6-byte segment head is 0 in 32 bits, and
  // so is 0xFFFFFFF8 plus 8. Such a sum would look like a place at the font header. 0x7FFFFFFF
  // does not wrap and is simply far past the file.
  struct Case { uint16_t key; uint32_t offset; } cases[] = {
      {107, 0xFFFFFFF0u}, {110, 0xFFFFFFF8u}, {107, 0xFFFFFFFAu}, {110, 0xFFFFFFFAu},
      {107, 0xFFFFFFA6u}, {110, 0xFFFFFFFFu}, {107, 0x7FFFFFFFu},
  };
  for (const Case& c : cases) {
    Bytes file = typ;
    bool set = false;
    for (uint32_t at = header + 6; get16(file, at) != 0xFFFF; at += 8)
      if (get16(file, at) == c.key) {
        put32(file, at + 2, c.offset);
        set = true;
        break;
      }
    // Without the row the file would still be sound and the case would prove nothing.
    ASSERT_TRUE(set);
    write_host_file(lib / "X.TYP", file);
    FontEntry entry;
    char names[1][51];
    int count = 0;
    EXPECT_EQ(read_typeface_file_by_name("C:\\X.TYP", &entry, names, 1, count), LIBRARY_TYP_READ_SHORT)
        << c.key << " at " << std::hex << c.offset;
    // A ready-built source holding it and a sound file lists the sound one.
    fs::path source = root / "ready";
    fs::remove_all(source);
    fs::create_directories(source);
    write_host_file(source / "30.TYP", file);
    write_host_file(source / "40.TYP", typ);
    dos_map_drive(3, source.string());
    uint32_t listed = 0;
    ASSERT_EQ(list_typeface_files("D:", listed, nullptr), 0);
    // One unreadable file costs only its own place in the listing, not the whole call.
    EXPECT_EQ(listed, 1u) << c.key << " at " << std::hex << c.offset;
  }
}

TEST_F(LibraryTest, PathsThatDoNotFitTheirFieldsAreRefused) {
  std::string long_dir = "C:\\" + std::string(8, 'L');
  for (int i = 0; i < 7; ++i) long_dir += "\\" + std::string(8, 'L');
  // The directory has 74 characters. With \30.typ the path has 81, one more than the path field of
  // if.dsc can hold beside its NUL, so it must be refused and not cut short.
  ASSERT_GT(long_dir.size() + 9, 80u);
  FixtureFont font = named(30, "Alpha");
  write_diskette(disk, {font});
  TypefaceRecord record;
  record.typeface = 30;
  record.complement = 1;
  std::strcpy(record.name, "Alpha");
  std::strcpy(record.path, "A:");
  EXPECT_EQ(add_typeface(record, long_dir, long_dir), LIBRARY_NOT_CREATED);
  record.typeface = 123456789;  // no 8.3 name holds it
  EXPECT_EQ(add_typeface(record, "C:\\TYPE", "C:\\TYPE"), LIBRARY_NOT_CREATED);
  uint32_t count = 0;
  EXPECT_EQ(list_diskette_typefaces(std::string(90, 'A'), count, nullptr), LIBRARY_INDEX_NOT_OPENED);
}

TEST_F(LibraryTest, RebuildDropsEntriesWhoseFileIsGone) {
  ASSERT_EQ(add_from_diskette(named(30, "Alpha")), 0);
  ASSERT_EQ(add_from_diskette(named(20, "Beta")), 0);
  fs::remove(lib / "TYPE" / "30.typ");
  ASSERT_EQ(rebuild_library_description("C:\\TYPE", "C:\\TYPE"), 0);
  std::vector<DscRecord> records = decode_dsc(dsc());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "Beta");
  std::vector<FntEntry> entries = decode_fnt(fnt());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].font, 20u);
  // Beta's path was at 15 and has moved to the start, so the rebuild writes the font index again
  // and not only the description.
  EXPECT_EQ(entries[0].pool_offset, 0u);
  fs::remove(lib / "TYPE" / "20.typ");
  // Dropping the last entry is a success; only the next rebuild, which starts from an index with
  // no entries, reports LIBRARY_EMPTY.
  ASSERT_EQ(rebuild_library_description("C:\\TYPE", "C:\\TYPE"), 0);
  EXPECT_EQ(fs::file_size(lib / "TYPE" / "if.fnt"), 0u);
  EXPECT_EQ(rebuild_library_description("C:\\TYPE", "C:\\TYPE"), LIBRARY_EMPTY);
}

}  // namespace
