// FACEDESK's front end on the headless console: keys from the script, the
// screen read back from text video memory.
#include <gtest/gtest.h>

#include <cstring>

#include "diskette_fixture.h"
#include "facedesk.h"
#include "host/console.h"
#include "host/dos_path.h"
#include "typeface_world.h"

namespace fs = std::filesystem;

namespace {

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
  console_script_bytes("\r");
  EXPECT_EQ(prompt_text(5), nullptr);
  EXPECT_EQ(row(24), "FACEDESK.DAT not found.  Press ENTER.");
}

TEST_F(FacedeskTest, DirectoriesFromTheProgramPath) {
  struct Case { const char* path; const char* program; const char* library; };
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
  for (int i = 0; i < 12; ++i) deep += "\\DIRNAME" + std::to_string(i % 10);
  find_directories(deep + "\\UTILS\\FACEDESK.EXE");
  EXPECT_EQ(facedesk.program_dir.size(), 79u);
  EXPECT_EQ(facedesk.library_dir.size(), 79u);
}

TEST_F(FacedeskTest, LibraryPathShape) {
  struct Case { const char* path; bool ok; };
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
  write_host_file(type / "if.fnt", {});
  EXPECT_EQ(check_library_dir("C:\\ZB\\2D\\TYPE"), 0);
}

TEST_F(FacedeskTest, LineInput) {
  char buffer[80];
  console_script_bytes("ab\x08" "c\r");
  EXPECT_EQ(read_line(10, buffer), 0);
  EXPECT_STREQ(buffer, "ac");
  console_script_bytes("abc\r");
  EXPECT_EQ(read_line(2, buffer), 0);
  EXPECT_STREQ(buffer, "ab");
  console_script_bytes("xy");
  console_script_key(0x4300);  // F9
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
  fake_count = 20;
  ASSERT_EQ(show_typeface_list(fake_provider, "A:"), 0);
  EXPECT_EQ(row(3), " 1.  1000  Face 1");
  EXPECT_EQ(row(22), " 20.  1019  Face 20");
  EXPECT_EQ(row(24), "");
  fake_count = 21;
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
  for (uint32_t bad : {0u, 101u}) {
    fake_count = bad;
    console_script_bytes("\r");
    EXPECT_EQ(show_typeface_list(fake_provider, "A:"), 1) << bad;
    EXPECT_NE(row(24).find("too long. Press ENTER."), std::string::npos);
  }
  fake_count = 100;
  console_script_bytes("\r\r\r\r");
  EXPECT_EQ(show_typeface_list(fake_provider, "A:"), 0);
  EXPECT_EQ(row(22), " 100.  1099  Face 100");
}

TEST_F(FacedeskTest, AddFlowReplies) {
  write_host_file(type / "if.fnt", {});
  fake_count = 5;
  struct Case { const char* keys; bool escape; int result; };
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
    EXPECT_FALSE(console_script_pending()) << c.keys;
  }
  console_script_key(0x011B);  // ESC instead of inserting the diskette
  EXPECT_EQ(add_typefaces(fake_provider, true, 1), 1);
}

TEST_F(FacedeskTest, CopyTruncatesAndReportsFailure) {
  write_host_file(lib / "LONG.BIN", Bytes(70000, 'L'));
  write_host_file(lib / "SHORT.BIN", tagged(3, 100));
  EXPECT_EQ(copy_file("C:\\LONG.BIN", "C:\\SHORT.BIN"), 0);
  EXPECT_EQ(read_host_file(lib / "LONG.BIN"), tagged(3, 100));
  write_host_file(lib / "BIG.BIN", tagged(4, 130000));
  EXPECT_EQ(copy_file("C:\\COPY.BIN", "C:\\BIG.BIN"), 0);
  EXPECT_EQ(read_host_file(lib / "COPY.BIN"), tagged(4, 130000));
  // Onto itself, under another spelling of its name: the file stays whole.
  EXPECT_EQ(copy_file("c:\\long.bin", "C:\\LONG.BIN"), 0);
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
  EXPECT_EQ(install_base_files("C:\\ZB\\2D\\TYPE"), 1);
  EXPECT_TRUE(fs::exists(type / "IF.FNT"));
  EXPECT_EQ(read_host_file(type / "HQ3.FNT"), tagged(1, 10));
  EXPECT_FALSE(console_script_pending());
  // None: asked for the diskette again.
  fs::remove(disk / "IF.FNT");
  console_script_bytes("\r\r");
  console_script_key(0x011B);
  EXPECT_EQ(install_base_files("C:\\ZB\\2D\\TYPE"), 1);
  EXPECT_FALSE(console_script_pending());
  // All five.
  for (const char* name : {"IF.FNT", "IF.SS", "HQ3UPDT.TYQ", "PLUGIN.TYQ"})
    write_host_file(disk / name, tagged(2, 20));
  console_script_bytes("\r");
  EXPECT_EQ(install_base_files("C:\\ZB\\2D\\TYPE"), 0);
  EXPECT_EQ(read_host_file(type / "PLUGIN.TYQ"), tagged(2, 20));
}

TEST_F(FacedeskTest, CommandLineDispatch) {
  const char* unknown[] = {"C:\\ZB\\UTILS\\FACEDESK.EXE", "/X"};
  EXPECT_EQ(facedesk_main(2, unknown), 1);
  // "/l b:" adds from drive B; with no if.fnt the check fails at once.
  const char* add[] = {"C:\\ZB\\UTILS\\FACEDESK.EXE", "/l", "b:"};
  console_script_bytes("\r");
  EXPECT_EQ(facedesk_main(3, add), 1);
  EXPECT_EQ(facedesk.source_drive, "B:");
  // The main menu: quit at once.
  write_host_file(type / "if.fnt", {});
  const char* menu[] = {"C:\\ZB\\UTILS\\FACEDESK.EXE"};
  console_script_bytes("x0");
  EXPECT_EQ(facedesk_main(1, menu), 0);
}

}  // namespace

namespace {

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
  dos_map_drive(1, (root / "b").string());
  FixtureFont font = fixture_font(30);
  font.typeface_name = "Alpha";
  write_diskette(root / "b", {font});
  ASSERT_EQ(run_load({"C:\\MADE.TYP", "30", "1", "/D=B:\\"}), 0) << messages;
  fs::copy_file(lib / "MADE.TYP", disk / "FACE.TYP");
  write_host_file(type / "FACE.TYP", Bytes(5000, 'o'));  // an older, longer file
  console_script_bytes("\r1\r0\r");
  ASSERT_EQ(add_typefaces(one_ready_file, true, 0), 0);
  EXPECT_EQ(read_host_file(type / "FACE.TYP"), read_host_file(lib / "MADE.TYP"));
  uint32_t count = 0;
  ASSERT_EQ(list_library_typefaces("C:\\ZB\\2D\\TYPE", count, nullptr), 0);
  ASSERT_EQ(count, 1u);
  TypefaceRecord record;
  ASSERT_EQ(list_library_typefaces("C:\\ZB\\2D\\TYPE", count, &record), 0);
  EXPECT_STREQ(record.path, "C:\\ZB\\2D\\TYPE\\FACE.TYP");

  // A copy that fails is reported and registers nothing.
  ready_path = "A:\\GONE.TYP";
  Bytes index = read_host_file(type / "if.fnt");
  console_script_bytes("\r1\r\r");
  EXPECT_EQ(add_typefaces(one_ready_file, true, 0), 1);
  EXPECT_NE(row(24).find("Adding the typeface failed."), std::string::npos);
  EXPECT_EQ(read_host_file(type / "if.fnt"), index);
  ready_path = "A:\\FACE.TYP";
}

}  // namespace

namespace {

TEST_F(FacedeskTest, MenuChangesTheLibraryPathWithinItsBuffer) {
  write_host_file(type / "if.fnt", {});
  console_script_bytes("6C:\\OTHER\r\r");  // no if.fnt there: prompt 7, Enter
  console_script_bytes("6" + std::string(100, 'x') + "\r\r");
  console_script_bytes("6\r");              // an empty reply keeps the path
  console_script_bytes("\r0");              // prompt 7 again, then quit
  EXPECT_EQ(main_menu(), 0);
  EXPECT_EQ(facedesk.library_dir, std::string(79, 'x'));
  EXPECT_FALSE(console_script_pending());
}

}  // namespace
