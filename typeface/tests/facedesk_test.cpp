// FACEDESK's front end on the headless console: keys from the script, the
// screen read back from text video memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "typeface/tests/diskette_fixture.h"
#include "typeface/facedesk.h"
#include "typeface/library.h"
#include "host/console/console.h"
#include "host/dos/dos_path.h"
#include "typeface/tests/typeface_world.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh console, prompt file and FacedeskState, with `utils` and `type` as the
// host side of C:\ZB\UTILS and C:\ZB\2D\TYPE. A script supplies just the keys a flow should take:
// TearDown catches a wait that found none left, and tests that care about leftovers check
// console_script_pending.
struct FacedeskTest : TypefaceWorld {
  fs::path utils, type;
  int exhausted_before = 0;
  void SetUp() override {
    TypefaceWorld::SetUp();
    console_close();
    console_open(CONSOLE_HEADLESS);
    console_script_clear();
    video_set_mode(VIDEO_MODE_COLOUR);
    utils = lib / "ZB" / "UTILS";
    type = lib / "ZB" / "2D" / "TYPE";
    fs::create_directories(utils);
    fs::create_directories(type);
    fs::copy_file(PROMPT_FILE, utils / "FACEDESK.DAT");
    // The state is global, so what an earlier test left in it has to go before find_directories
    // fills in the paths again.
    facedesk = FacedeskState{};
    find_directories("C:\\ZB\\UTILS\\FACEDESK.EXE");
    exhausted_before = console_script_exhausted_count();
  }
  void TearDown() override {
    EXPECT_EQ(console_script_exhausted_count(), exhausted_before) << "a wait ran out of scripted keys";
    console_script_clear();
    console_close();
    TypefaceWorld::TearDown();
  }
  // Rows count from 1, and trailing blanks are dropped so that an expected string can end at its
  // last visible character. The number must lie within the dump: past the last line the search
  // would start again at the top.
  static std::string row(int number) {
    std::string text = console_dump_text();
    size_t at = 0;
    for (int i = 1; i < number; ++i) at = text.find('\n', at) + 1;
    std::string line = text.substr(at, text.find('\n', at) - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
};

TEST_F(FacedeskTest, PromptLookup) {
  // Each line covers a parsing rule. The number field is three wide and may hold blanks; the last
  // apostrophe ends the text, so prompt 7 keeps its inner one. The long line is split after 79
  // characters, 3 digits and 76 letters, and the rest is read as a line with its own number, 011.
  // Of the two lines for 5 the first wins, and 1x2 counts as 1.
  std::string long_line = "010" + std::string(76, 'x') + "011Continued'\n";
  std::string file = "  5Five'\n007Seven ' tail'\n009No apostrophe\r\n" + long_line +
                     "005Second'\n1x2Broken'\n";
  write_host_file(utils / "FACEDESK.DAT", Bytes(file.begin(), file.end()));
  struct Case { int number; const char* text; };
  const Case cases[] = {{5, "Five"},  {7, "Seven ' tail"},      {9, "No apostrophe"},
                        {11, "Continued"}, {12, "Prompt not found. "}, {1, "Broken"}};
  for (const Case& c : cases) EXPECT_STREQ(prompt_text(c.number), c.text) << c.number;
  EXPECT_EQ(std::string(prompt_text(10)), std::string(76, 'x'));
  fs::remove(utils / "FACEDESK.DAT");
  // The missing file is reported with a wait for Enter before the null result comes back.
  console_script_bytes("\r");
  EXPECT_EQ(prompt_text(5), nullptr);
  EXPECT_EQ(row(24), "FACEDESK.DAT not found.  Press ENTER.");
}

TEST_F(FacedeskTest, DirectoriesFromTheProgramPath) {
  struct Case { const char* path; const char* program; const char* library; };
  // A program in a UTILS directory has its library beside that directory; one elsewhere falls back
  // to \ZB\2D\TYPE on its own drive. Lower case comes back as upper case.
  const Case cases[] = {
      {"C:\\ZB\\UTILS\\FACEDESK.EXE", "C:\\ZB\\UTILS", "C:\\ZB\\2D\\TYPE"},
      {"d:\\cad\\utils\\facedesk.exe", "D:\\CAD\\UTILS", "D:\\CAD\\2D\\TYPE"},
      {"E:\\TOOLS\\FACEDESK.EXE", "E:\\TOOLS", "E:\\ZB\\2D\\TYPE"},
  };
  for (const Case& c : cases) {
    find_directories(c.path);
    EXPECT_EQ(facedesk.program_dir, c.program);
    EXPECT_EQ(facedesk.library_dir, c.library);
  }
  // Long paths stay inside the 79-character buffers.
  std::string deep = "C:";
  // Twelve parts of 9 characters after the drive make 110, so without the cut the program path
  // would have 116 characters and the library path 118.
  for (int i = 0; i < 12; ++i) deep += "\\DIRNAME" + std::to_string(i % 10);
  find_directories(deep + "\\UTILS\\FACEDESK.EXE");
  EXPECT_EQ(facedesk.program_dir.size(), 79u);
  EXPECT_EQ(facedesk.library_dir.size(), 79u);
}

TEST_F(FacedeskTest, LibraryPathShape) {
  struct Case { const char* path; bool ok; };
  // Just the text is judged, so a path passes without existing. Nine characters are too many for a
  // directory in the middle but not for the last part; a path without a backslash passes at 10 and
  // fails at 11.
  const Case cases[] = {
      {"C:\\ZB\\2D\\TYPE", true},      {"C:\\ZB\\2D\\ABCDEFGHI", true},
      {"C:\\ABCDEFGHI\\TYPE", false},  {"C:\\ABCDEFGH\\TYPE", true},
      {"ABCDEFGHIJ", true},            {"ABCDEFGHIJK", false},
  };
  for (const Case& c : cases) EXPECT_EQ(library_dir_shape_ok(c.path), c.ok) << c.path;
  // The check also wants an if.fnt; its failure waits for Enter.
  console_script_bytes("\r");
  EXPECT_EQ(check_library_dir("C:\\ZB\\2D\\TYPE"), 1);
  EXPECT_NE(row(24).find("not valid"), std::string::npos);
  // An empty if.fnt is enough. No key is scripted for the second check, so a wait there would fail
  // the test in TearDown.
  write_host_file(type / "if.fnt", {});
  EXPECT_EQ(check_library_dir("C:\\ZB\\2D\\TYPE"), 0);
}

TEST_F(FacedeskTest, LineInput) {
  char buffer[80];
  // The literal is split because \x08c would be read as one hex escape. Backspace takes back the
  // b.
  console_script_bytes("ab\x08" "c\r");
  EXPECT_EQ(read_line(10, buffer), 0);
  EXPECT_STREQ(buffer, "ac");
  // With room for two characters the c is dropped, and Enter still ends the line.
  console_script_bytes("abc\r");
  EXPECT_EQ(read_line(2, buffer), 0);
  EXPECT_STREQ(buffer, "ab");
  console_script_bytes("xy");
  console_script_key(0x4300);  // F9
  // F9 cancels like ESC: the result is ESC's character code, 27, and the typed xy is thrown away.
  EXPECT_EQ(read_line(5, buffer), 27);
  EXPECT_STREQ(buffer, "");
  console_script_bytes("q");
  console_script_key(0x011B);
  EXPECT_EQ(read_line(5, buffer), 27);
  console_script_bytes("zz\r");
  EXPECT_EQ(read_line(0, buffer), 0);  // waiting only for Enter
  EXPECT_STREQ(buffer, "");
}

uint32_t fake_count = 0;
// A provider is called twice: with a count of zero it reports how many typefaces there are, then
// with that count it fills the caller's array. Numbers and names both follow the index, so a
// screen row tells which record it shows.
int fake_provider(const std::string&, uint32_t& count, TypefaceRecord* records) {
  if (count == 0) {
    count = fake_count;
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    records[i] = TypefaceRecord{};
    records[i].typeface = 1000 + i;
    std::snprintf(records[i].name, sizeof records[i].name, "Face %u", i + 1);
  }
  return 0;
}

TEST_F(FacedeskTest, ListsPageByPage) {
  // Twenty entries fill rows 3 to 22 exactly, so no page wait is expected and no key is scripted.
  fake_count = 20;
  ASSERT_EQ(show_typeface_list(fake_provider, "A:"), 0);
  EXPECT_EQ(row(3), " 1.  1000  Face 1");
  EXPECT_EQ(row(22), " 20.  1019  Face 20");
  EXPECT_EQ(row(24), "");
  fake_count = 21;
  // One entry more than a page: Enter at the page end clears the list, and number 21 stands alone
  // in row 3.
  console_script_bytes("\r");
  ASSERT_EQ(show_typeface_list(fake_provider, "A:"), 0);
  EXPECT_EQ(row(3), " 21.  1020  Face 21");
  EXPECT_EQ(row(4), "");
  EXPECT_NE(row(24).find("next page"), std::string::npos);
  // ESC at the page end stops the listing but keeps the records.
  fake_count = 45;
  console_script_key(0x011B);
  ASSERT_EQ(show_typeface_list(fake_provider, "A:"), 0);
  EXPECT_EQ(row(22), " 20.  1019  Face 20");
  EXPECT_EQ(facedesk.list_count, 45u);
  // Just outside the range of 1 to 100, both counts fail with the same message and a wait for
  // Enter.
  for (uint32_t bad : {0u, 101u}) {
    fake_count = bad;
    console_script_bytes("\r");
    EXPECT_EQ(show_typeface_list(fake_provider, "A:"), 1) << bad;
    EXPECT_NE(row(24).find("too long. Press ENTER."), std::string::npos);
  }
  fake_count = 100;
  // A hundred entries make five pages with four waits between them; the last page holds 81 to 100.
  console_script_bytes("\r\r\r\r");
  EXPECT_EQ(show_typeface_list(fake_provider, "A:"), 0);
  EXPECT_EQ(row(22), " 100.  1099  Face 100");
}

TEST_F(FacedeskTest, AddFlowReplies) {
  write_host_file(type / "if.fnt", {});
  fake_count = 5;
  struct Case { const char* keys; bool escape; int result; };
  // The first Enter answers the request for the diskette, the rest are replies to the number
  // question. The second script runs: diskette, empty reply, 99 with five typefaces listed, then
  // 0.
  const Case cases[] = {
      {"\r0\r", false, 0},          // 0 ends the flow
      {"\r\r99\r0\r", false, 0},    // empty and too large: asked again
      {"\r7x\r0\r", false, 0},      // not a number: asked again
      {"\r", true, 1},              // ESC at the number
  };
  for (const Case& c : cases) {
    console_script_bytes(c.keys);
    if (c.escape) console_script_key(0x011B);
    EXPECT_EQ(add_typefaces(fake_provider, true, 1), c.result) << c.keys;
    // Leftover keys would mean that the flow ended early, and missing ones show up in TearDown, so
    // together they fix how many questions are asked.
    EXPECT_FALSE(console_script_pending()) << c.keys;
  }
  console_script_key(0x011B);  // ESC instead of inserting the diskette
  EXPECT_EQ(add_typefaces(fake_provider, true, 1), 1);
}

TEST_F(FacedeskTest, CopyTruncatesAndReportsFailure) {
  // The target starts longer than the source, so a copy that did not truncate would leave 69900
  // old bytes behind.
  write_host_file(lib / "LONG.BIN", Bytes(70000, 'L'));
  write_host_file(lib / "SHORT.BIN", tagged(3, 100));
  EXPECT_EQ(copy_file("C:\\LONG.BIN", "C:\\SHORT.BIN"), 0);
  EXPECT_EQ(read_host_file(lib / "LONG.BIN"), tagged(3, 100));
  // The size does not fit in 16 bits, so a copy that counted in one word would come out short.
  write_host_file(lib / "BIG.BIN", tagged(4, 130000));
  EXPECT_EQ(copy_file("C:\\COPY.BIN", "C:\\BIG.BIN"), 0);
  EXPECT_EQ(read_host_file(lib / "COPY.BIN"), tagged(4, 130000));
  // Onto itself, under another spelling of its name: the file stays whole.
  EXPECT_EQ(copy_file("c:\\long.bin", "C:\\LONG.BIN"), 0);
  // The two names differ in case alone. Opening the target for writing first would have emptied
  // the source before it was read.
  EXPECT_EQ(read_host_file(lib / "LONG.BIN"), tagged(3, 100));
  EXPECT_EQ(copy_file("C:\\X.BIN", "C:\\MISSING.BIN"), 1);
  EXPECT_EQ(copy_file("C:\\NODIR\\X.BIN", "C:\\SHORT.BIN"), 1);
}

TEST_F(FacedeskTest, BaseFiles) {
  facedesk.source_drive = "A:";
  write_host_file(disk / "IF.FNT", {});
  write_host_file(disk / "HQ3.FNT", tagged(1, 10));
  // Two of five: both copied, then prompt 5 and the end.
  console_script_bytes("\r\r");
  // What is there gets copied, but an incomplete set still returns 1.
  EXPECT_EQ(install_base_files("C:\\ZB\\2D\\TYPE"), 1);
  EXPECT_TRUE(fs::exists(type / "IF.FNT"));
  EXPECT_EQ(read_host_file(type / "HQ3.FNT"), tagged(1, 10));
  EXPECT_FALSE(console_script_pending());
  // None: asked for the diskette again.
  fs::remove(disk / "IF.FNT");
  // HQ3.FNT is still on the diskette, so it is the lack of IF.FNT that brings the request back;
  // ESC then gives up.
  console_script_bytes("\r\r");
  console_script_key(0x011B);
  EXPECT_EQ(install_base_files("C:\\ZB\\2D\\TYPE"), 1);
  EXPECT_FALSE(console_script_pending());
  // All five.
  for (const char* name : {"IF.FNT", "IF.SS", "HQ3UPDT.TYQ", "PLUGIN.TYQ"})
    write_host_file(disk / name, tagged(2, 20));
  // HQ3.FNT from the start of the test makes the fifth file, so one Enter for the diskette is
  // enough.
  console_script_bytes("\r");
  EXPECT_EQ(install_base_files("C:\\ZB\\2D\\TYPE"), 0);
  EXPECT_EQ(read_host_file(type / "PLUGIN.TYQ"), tagged(2, 20));
}

TEST_F(FacedeskTest, CommandLineDispatch) {
  const char* unknown[] = {"C:\\ZB\\UTILS\\FACEDESK.EXE", "/X"};
  EXPECT_EQ(facedesk_main(2, unknown), 1);
  // "/l b:" adds from drive B; with no if.fnt the check fails at once.
  const char* add[] = {"C:\\ZB\\UTILS\\FACEDESK.EXE", "/l", "b:"};
  // This Enter answers the message about the library path. The source drive is set, in upper case,
  // even though the check fails.
  console_script_bytes("\r");
  EXPECT_EQ(facedesk_main(3, add), 1);
  EXPECT_EQ(facedesk.source_drive, "B:");
  // The main menu: quit at once.
  write_host_file(type / "if.fnt", {});
  const char* menu[] = {"C:\\ZB\\UTILS\\FACEDESK.EXE"};
  // Menu choices are single keys without Enter; x is not one of them and is passed over before 0
  // quits.
  console_script_bytes("x0");
  EXPECT_EQ(facedesk_main(1, menu), 0);
}

}  // namespace

namespace {

// A variable, so that a test can point the provider below at another file. It outlives the test,
// which therefore has to put the old path back.
const char* ready_path = "A:\\FACE.TYP";
int one_ready_file(const std::string&, uint32_t& count, TypefaceRecord* records) {
  if (count == 0) {
    count = 1;
    return 0;
  }
  records[0] = TypefaceRecord{};
  records[0].typeface = 30;
  std::strcpy(records[0].name, "Alpha");
  std::strcpy(records[0].path, ready_path);
  return 0;
}

TEST_F(FacedeskTest, AReadyBuiltFileIsCopiedFromWhereTheListingFoundIt) {
  write_host_file(type / "if.fnt", {});
  // A ready-built file whose name is not its typeface number.
  fs::create_directories(root / "b");
  // Drive 1 is B:. The loader reads the font from there, which leaves A: for the ready-built file.
  dos_map_drive(1, (root / "b").string());
  FixtureFont font = fixture_font(30);
  font.typeface_name = "Alpha";
  write_diskette(root / "b", {font});
  ASSERT_EQ(run_load({"C:\\MADE.TYP", "30", "1", "/D=B:\\"}), 0) << messages;
  fs::copy_file(lib / "MADE.TYP", disk / "FACE.TYP");
  write_host_file(type / "FACE.TYP", Bytes(5000, 'o'));  // an older, longer file
  // Enter for the diskette, 1 for the listed file, 0 to end the flow.
  console_script_bytes("\r1\r0\r");
  ASSERT_EQ(add_typefaces(one_ready_file, true, 0), 0);
  EXPECT_EQ(read_host_file(type / "FACE.TYP"), read_host_file(lib / "MADE.TYP"));
  uint32_t count = 0;
  // As with the providers, a zero count asks for the number of typefaces, so no array is needed
  // yet.
  ASSERT_EQ(list_library_typefaces("C:\\ZB\\2D\\TYPE", count, nullptr), 0);
  ASSERT_EQ(count, 1u);
  TypefaceRecord record;
  ASSERT_EQ(list_library_typefaces("C:\\ZB\\2D\\TYPE", count, &record), 0);
  // The library entry names the copy, not the A: path that the provider gave.
  EXPECT_STREQ(record.path, "C:\\ZB\\2D\\TYPE\\FACE.TYP");

  // A copy that fails is reported and registers nothing.
  ready_path = "A:\\GONE.TYP";
  // Taken after the good copy, so the index already holds an entry and a change made by the
  // failing run would show.
  Bytes index = read_host_file(type / "if.fnt");
  // The last Enter answers the failure message, after which the flow ends instead of asking for
  // another number.
  console_script_bytes("\r1\r\r");
  EXPECT_EQ(add_typefaces(one_ready_file, true, 0), 1);
  EXPECT_NE(row(24).find("Adding the typeface failed."), std::string::npos);
  EXPECT_EQ(read_host_file(type / "if.fnt"), index);
  ready_path = "A:\\FACE.TYP";
}

}  // namespace

namespace {

// if.fnt and if.dsc read here from their layouts: the font numbers and
// paths in if.fnt order, and the typeface numbers and paths of if.dsc.
std::vector<std::pair<uint32_t, std::string>> font_index(const Bytes& b) {
  // A count word is followed by rows of 14 bytes, with the font number at 0 and a path offset at
  // 4, then by a pool of zero-terminated paths. Offsets count from the pool: with two fonts it
  // starts at 2 + 14 * 2 = 30, so offset 5 means byte 35. An empty file gives an empty list.
  std::vector<std::pair<uint32_t, std::string>> out;
  if (b.size() < 2) return out;
  size_t count = get16(b, 0), pool = 2 + 14 * count;
  for (size_t i = 0; i < count && pool <= b.size(); ++i) {
    size_t at = pool + get16(b, 2 + 14 * i + 4);
    std::string path;
    while (at < b.size() && b[at] != 0) path += static_cast<char>(b[at++]);
    out.push_back({get32(b, 2 + 14 * i), path});
  }
  return out;
}
std::vector<std::pair<uint32_t, std::string>> description(const Bytes& b) {
  std::vector<std::pair<uint32_t, std::string>> out;
  // Records are 144 bytes, with the number at 0 and a zero-terminated path at 63. A partial record
  // at the end is ignored.
  for (size_t at = 0; at + 144 <= b.size(); at += 144)
    out.push_back({get32(b, at), std::string(reinterpret_cast<const char*>(b.data() + at + 63))});
  return out;
}

struct LibraryFixture : FacedeskTest {
  // Fonts 30 Alpha, 40 Beta and 50 Gamma on a diskette in B:; `in_library`
  // of them loaded into the library and listed in both index files.
  void make_library(const std::vector<uint32_t>& in_library) {
    fs::create_directories(root / "b");
    dos_map_drive(1, (root / "b").string());
    std::vector<FixtureFont> fonts;
    for (auto [number, name] : {std::pair<uint32_t, const char*>{30, "Alpha"}, {40, "Beta"}, {50, "Gamma"}}) {
      FixtureFont font = fixture_font(number);
      // The names must differ, since the library refuses a name it already holds.
      font.typeface_name = name;
      font.display_name = "DSP" + std::to_string(number);
      font.attribute_name = "ATR" + std::to_string(number);
      fonts.push_back(font);
    }
    write_diskette(root / "b", fonts);
    for (const FixtureFont& font : fonts) {
      std::string typ = "C:\\ZB\\2D\\TYPE\\" + std::to_string(font.typeface) + ".TYP";
      // A failed ASSERT leaves this helper but not the calling test, which then goes on with a
      // part-made library.
      ASSERT_EQ(run_load({typ, std::to_string(font.typeface), "1", "/D=B:\\"}), 0) << messages;
      // Each font is first built in the library directory. One that is not wanted there moves to
      // A:, so {30, 50} leaves 40.TYP on the diskette and out of both index files.
      bool keep = std::find(in_library.begin(), in_library.end(), font.typeface) != in_library.end();
      if (!keep) {
        // A ready-built file on A: instead.
        fs::rename(type / (std::to_string(font.typeface) + ".TYP"), disk / (std::to_string(font.typeface) + ".TYP"));
        continue;
      }
      TypefaceRecord record;
      record.typeface = font.typeface;
      std::strcpy(record.name, font.typeface_name.c_str());
      std::strcpy(record.path, typ.c_str());
      ASSERT_EQ(insert_library_entry(record, "C:\\ZB\\2D\\TYPE"), 0);
    }
  }
  void expect_in_step(const std::vector<uint32_t>& typefaces) {
    auto index = font_index(read_host_file(type / "if.fnt"));
    auto records = description(read_host_file(type / "if.dsc"));
    // Compared before sorting, so both files must hold the same numbers and paths in the same
    // order. The argument is held against the sorted numbers and has to be ascending.
    EXPECT_EQ(index, records);
    std::vector<uint32_t> numbers;
    for (auto& r : records) numbers.push_back(r.first);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, typefaces);
  }
};

// "/I" over a library that already holds typefaces: the base IF.FNT takes
// the place of if.fnt, and the two index files still agree afterwards.
TEST_F(LibraryFixture, FirstInstallOverALibraryKeepsBothIndexFilesInStep) {
  // Typeface 40 lies on A: as a ready-built file. With the full set of base files the install goes
  // on to add it; with IF.FNT alone it ends with 1 and the library keeps 30 and 50.
  struct Row { const char* what; bool all_base_files; int status; std::vector<uint32_t> after; } rows[] = {
      {"all base files", true, 0, {30, 40, 50}},
      {"only IF.FNT on the diskette", false, 1, {30, 50}},
  };
  for (const Row& r : rows) {
    // Both rows run in one test, so what the first pass left in the library and on A: must go
    // before the second.
    fs::remove_all(type);
    fs::create_directories(type);
    for (auto& entry : fs::directory_iterator(disk)) fs::remove_all(entry.path());
    make_library({30, 50});
    expect_in_step({30, 50});
    // An empty IF.FNT lists no fonts, so once it has replaced the index, 30 and 50 must be entered
    // again to pass the final check.
    write_host_file(disk / "IF.FNT", {});
    if (r.all_base_files)
      for (const char* name : {"HQ3.FNT", "IF.SS", "HQ3UPDT.TYQ", "PLUGIN.TYQ"}) write_host_file(disk / name, Bytes(20, 0x11));
    const char* install[] = {"C:\\ZB\\UTILS\\FACEDESK.EXE", "/I", "A:"};
    console_script_bytes(r.all_base_files ? "+\r\r" : "+\r\r\r");
    EXPECT_EQ(facedesk_main(3, install), r.status) << r.what;
    expect_in_step(r.after);
  }
}

// A typeface whose name the library already holds is refused with the
// loader's reason on the status line.
TEST_F(LibraryFixture, ANameAlreadyInTheLibraryShowsTheReason) {
  make_library({30});
  facedesk.source_drive = "A:";
  // Offers 40.TYP, new by its number, under the name that 30 already has, so the name alone gets
  // it refused.
  auto alpha_again = [](const std::string&, uint32_t& count, TypefaceRecord* records) {
    if (count == 0) {
      count = 1;
      return 0;
    }
    records[0] = TypefaceRecord{};
    records[0].typeface = 40;
    std::strcpy(records[0].name, "Alpha");
    std::strcpy(records[0].path, "A:\\40.TYP");
    return 0;
  };
  console_script_bytes("\r1\r\r");
  EXPECT_EQ(add_typefaces(alpha_again, true, 0), 1);
  EXPECT_NE(row(24).find("Adding the typeface failed. Typeface already in library."), std::string::npos)
      << row(24);
  expect_in_step({30});
}

TEST_F(FacedeskTest, MenuChangesTheLibraryPathWithinItsBuffer) {
  write_host_file(type / "if.fnt", {});
  console_script_bytes("6C:\\OTHER\r\r");  // no if.fnt there: prompt 7, Enter
  // The reply is cut to 79 characters. The second Enter answers the message about the path, which
  // stays in force although it is not valid.
  console_script_bytes("6" + std::string(100, 'x') + "\r\r");
  console_script_bytes("6\r");              // an empty reply keeps the path
  console_script_bytes("\r0");              // prompt 7 again, then quit
  EXPECT_EQ(main_menu(), 0);
  EXPECT_EQ(facedesk.library_dir, std::string(79, 'x'));
  EXPECT_FALSE(console_script_pending());
}

}  // namespace
