// ZB.CFG: the defaults, golden files, the reader's rules and the text helpers.
#include <cstdio>

#include "install/install_config_file.h"
#include "install/tests/install_fixture.h"

namespace {

// Writes the_config to ZB.CFG on a scratch drive, compares the bytes with golden files and reads
// them back, both with read() and with an independent INI parser. A table of altered files pins
// down what the reader accepts, and further tests cover the derived defaults, failed writes and
// the text helpers. A failed read must leave the object as it was and a failed write must leave
// the file as it was, so tests record the old state first. The path given to start_as decides
// where the file lies.
struct Config : InstallDrives {
  void SetUp() override {
    InstallDrives::SetUp();
    start_as("C:\\ZB\\UTILS\\INSTALL.EXE");
    // write() does not create its directory; it fails when config_dir is missing, as
    // WriteIsAllOrNothing shows.
    std::filesystem::create_directories(host("c/ZB"));
    init_the_config();
  }
};

// Every field, for comparing two objects.
std::string fields(const ConfigFile& c) {
  // Includes the directories, entry paths and section_read, so a refused read that touched any of
  // them shows up.
  std::string out = c.config_dir + "|" + c.pointer_driver + "|" + c.base_dir + "|" + std::to_string(c.text_screen_mode) +
                    "|" + std::to_string(c.plotter_port) + "|" + std::to_string(c.interrupt_vector);
  for (const ProgramEntry& e : c.entries)
    out += "\n" + std::to_string(e.section_read) + "|" + e.path + "|" + e.graphics + "|" + e.graphic_init + "|" +
           e.projection + "|" + e.projection_init + "|" + e.animation;
  return out;
}

// The fields the file holds.
std::string file_fields(const ConfigFile& c) {
  // Leaves out directories, paths and section_read, which the file does not store, so an object
  // that was read can equal the one that was written.
  std::string out = c.pointer_driver + "|" + std::to_string(c.text_screen_mode) + "|" +
                    std::to_string(c.plotter_port) + "|" + std::to_string(c.interrupt_vector);
  // Entries 0 to 3 are the ones with a section in the file: MENU, 2D, 3D and PAINT.
  for (int i = 0; i < 4; ++i) {
    const ProgramEntry& e = c.entries[i];
    out += "\n" + e.graphics + "|" + e.graphic_init + "|" + e.projection + "|" + e.projection_init + "|" + e.animation;
  }
  return out;
}

// Values differ from the defaults and from the table's good file, so a value that was kept can be
// told from one that was read.
void fill_full(ConfigFile& c) {
  c.pointer_driver = "DPOLOG";
  c.text_screen_mode = 0;
  c.plotter_port = 4;
  c.interrupt_vector = 0x7D;
  // The whole entry is replaced, so its own path is passed back in; the leading 1 is section_read.
  c.entries[0] = {1, c.entries[0].path, "DGRHERC", "HERC.INI", "", "", ""};
  c.entries[1] = {1, c.entries[1].path, "DGRVGA", "ABCDEFGH.INI", "", "", ""};
  // Both init names stay within the 12 characters the reader accepts; PHONG123.PRJ uses them all.
  c.entries[2] = {1, c.entries[2].path, "DGR8514", "A8514.INI", "D3DPHONG", "PHONG123.PRJ", "DANVGA"};
  // An entry without a graphics driver counts as not read, hence the 0.
  c.entries[3] = {0, c.entries[3].path, "", "", "", "", ""};
}

}  // namespace

TEST_F(Config, DefaultsMatchTheGoldenFile) {
  EXPECT_EQ(the_config.base_dir, "C:\\ZB");
  EXPECT_EQ(the_config.config_dir, "C:\\ZB");
  EXPECT_EQ(the_config.entries[ENTRY_MENU].path, "C:\\ZB");
  EXPECT_EQ(the_config.entries[ENTRY_UTILS].path, "C:\\ZB\\UTILS");
  EXPECT_EQ(the_config.entries[ENTRY_DRIVERS].path, "C:\\ZB\\DRIVERS");
  EXPECT_EQ(the_config.filePath(), "C:\\ZB\\ZB.CFG");
  ASSERT_TRUE(the_config.write());
  EXPECT_EQ(read_host("c/ZB/ZB.CFG"), golden("ZB_DEFAULT.CFG"));
  // No temporary file may remain beside the finished one.
  EXPECT_TRUE(only_names(names_in("c/ZB"), {"ZB.CFG"}));
}

TEST_F(Config, FullConfigurationMatchesTheGoldenFileAndReadsBack) {
  // Set before the write, so that anything taken from the date comes out as the golden file has
  // it.
  set_date(2027, 1, 5);
  fill_full(the_config);
  ASSERT_TRUE(the_config.write());
  EXPECT_EQ(read_host("c/ZB/ZB.CFG"), golden("ZB_FULL.CFG"));
  // A second object shows that the values came through the file and were not just left in memory.
  // It needs its base directory first, as that is where read() looks.
  ConfigFile back;
  back.setBaseDirectory("C:\\ZB");
  ASSERT_TRUE(back.read());
  EXPECT_EQ(file_fields(back), file_fields(the_config));
  EXPECT_EQ(back.entries[0].section_read, 1);
  EXPECT_EQ(back.entries[3].section_read, 0);  // read, but with no graphics driver
  // and the defaults, empty names included
  init_the_config();
  // Empty names have to survive the round trip too, and the file now holding the full
  // configuration must be replaced completely.
  ASSERT_TRUE(the_config.write());
  ConfigFile again;
  again.setBaseDirectory("C:\\ZB");
  ASSERT_TRUE(again.read());
  EXPECT_EQ(file_fields(again), file_fields(the_config));
}

// The golden file as an INI reader with inline ';' comments sees it.
TEST_F(Config, AnIniReaderFindsTheSameValues) {
  // Python is optional on the build machine, so its absence skips the test instead of failing it.
  if (std::system("python3 -c 'import configparser' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  // By default configparser lowercases keys and gives '%' a meaning. Both are switched off, so
  // graphicInit keeps its capital and values pass unchanged; the ';' prefix strips the comments
  // behind the numbers.
  const std::string script =
      "import configparser, sys\n"
      "c = configparser.ConfigParser(inline_comment_prefixes=(';',), interpolation=None)\n"
      "c.optionxform = str\n"
      "c.read(sys.argv[1])\n"
      "for s in c.sections():\n"
      "    for k, v in c.items(s):\n"
      "        print(s + '.' + k + '=' + v)\n";
  std::ofstream(host("ini.py")) << script;
  std::string out = output_of("python3 " + host("ini.py") + " " + std::string(INSTALL_SOURCE_DIR) +
                                       "/tests/golden/ZB_FULL.CFG");
  // Sections and keys are printed in file order, so this comparison covers the order as well as
  // the values.
  EXPECT_EQ(out,
            "SYSTEM.pointer=DPOLOG\nSYSTEM.text-screen=0\nSYSTEM.plotter-port=4\nSYSTEM.interrupt=7D\n"
            "MENU.graphics=DGRHERC\nMENU.graphicInit=HERC.INI\nMENU.projection=\nMENU.projectionInit=\nMENU.animation=\n"
            "2D.graphics=DGRVGA\n2D.graphicInit=ABCDEFGH.INI\n2D.projection=\n2D.projectionInit=\n2D.animation=\n"
            "3D.graphics=DGR8514\n3D.graphicInit=A8514.INI\n3D.projection=D3DPHONG\n3D.projectionInit=PHONG123.PRJ\n"
            "3D.animation=DANVGA\n"
            "PAINT.graphics=\nPAINT.graphicInit=\nPAINT.projection=\nPAINT.projectionInit=\nPAINT.animation=\n");
}

TEST_F(Config, ReaderTable) {
  const std::string head = "; file          : ZB.CFG\r\n\r\n\r\n";
  // The reader wants these four keys in this order directly below [SYSTEM]; even an empty line in
  // between makes it refuse the file.
  const std::string system = "[SYSTEM]\r\npointer=DPOLOG\r\ntext-screen=1         ; comment\r\n"
                             "plotter-port=3        ; comment\r\ninterrupt=7C\r\n";
  // The five keys are needed in each section that is present, even with empty values: a section
  // missing graphicInit or cut off by the end of the file is refused.
  auto section = [](const char* name, const char* graphics, const char* init = "") {
    return std::string("\r\n") + name + "\r\ngraphics=" + graphics + "\r\ngraphicInit=" + init +
           "\r\nprojection=\r\nprojectionInit=\r\nanimation=\r\n";
  };
  const std::string sections = section("[MENU]", "DGRM") + section("[2D]", "DGR2") + section("[3D]", "DGR3") +
                               section("[PAINT]", "DGRP");
  // Only the first match is replaced, so a key that occurs in several sections needs its
  // surroundings in the search text, as in "DGR2\r\ngraphicInit=". The check reports a search text
  // that no longer occurs.
  auto with = [&](std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const std::string good = head + system + sections;
  struct Case {
    const char* what;
    // An empty text stands for a missing file, so the table cannot express a file of no bytes.
    std::string file;  // "" : no file at all
    bool ok;
    // Entry numbers stand for graphics, and readN and initN for section_read and graphic_init of
    // entry N. "1=" expects an empty name, which shows that a section absent from the file clears
    // what the entry held before.
    std::string check;  // "" or "field=value" pairs checked on success
  } cases[] = {
      {"a good file", good, true, "pointer=DPOLOG mode=1 port=3 vector=7C 0=DGRM 1=DGR2 2=DGR3 3=DGRP"},
      {"no file", "", false, ""},
      {"no [SYSTEM]", with(good, "[SYSTEM]", "[SYS]"), false, ""},
      {"missing pointer key", with(good, "pointer=", "pointr="), false, ""},
      {"keys out of order", with(with(good, "plotter-port=3", "XX"), "text-screen=1", "plotter-port=3"), false, ""},
      {"an empty line after [SYSTEM]", with(good, "[SYSTEM]\r\n", "[SYSTEM]\r\n\r\n"), false, ""},
      {"empty pointer empties it", with(good, "pointer=DPOLOG", "pointer="), true, "pointer="},
      {"empty text-screen keeps the mode", with(good, "text-screen=1", "text-screen="), true, "mode=2"},
      {"text-screen without digits is 0", with(good, "text-screen=1", "text-screen=x"), true, "mode=0"},
      {"text-screen 3", with(good, "text-screen=1", "text-screen=3"), false, ""},
      {"text-screen -1", with(good, "text-screen=1", "text-screen=-1"), false, ""},
      {"plotter-port 5", with(good, "plotter-port=3", "plotter-port=5"), false, ""},
      {"plotter-port 99999999999999999999", with(good, "plotter-port=3", "plotter-port=99999999999999999999"), false, ""},
      {"interrupt 7a fails", with(good, "interrupt=7C", "interrupt=7a"), false, ""},
      {"interrupt 07A passes", with(good, "interrupt=7C", "interrupt=07A"), true, "vector=7A"},
      {"interrupt 80", with(good, "interrupt=7C", "interrupt=80"), false, ""},
      {"interrupt 1007A wraps past 16 bits", with(good, "interrupt=7C", "interrupt=1007A"), true, "vector=7A"},
      {"empty interrupt keeps the vector", with(good, "interrupt=7C", "interrupt="), true, "vector=7A"},
      {"only [MENU] and [PAINT]", head + system + section("[MENU]", "DGRM") + section("[PAINT]", "DGRP"), true,
       "0=DGRM 1= 2= 3=DGRP read0=1 read1=0 read2=0 read3=1"},
      {"sections in any order, comments between", head + system + section("[PAINT]", "DGRP") + "; note\r\n" +
       section("[MENU]", "DGRM"), true, "0=DGRM 3=DGRP"},
      {"an empty graphics value", head + system + section("[2D]", ""), true, "1= read1=0"},
      {"a section missing a key", with(good, "[2D]\r\ngraphics=DGR2\r\ngraphicInit=\r\n", "[2D]\r\ngraphics=DGR2\r\n"),
       false, ""},
      {"a section cut by the end", head + system + "\r\n[MENU]\r\ngraphics=DGRM\r\n", false, ""},
      {"an init name of 12 characters", with(good, "DGR2\r\ngraphicInit=", "DGR2\r\ngraphicInit=ABCDEFGH.INI"), true,
       "init1=ABCDEFGH.INI"},
      {"an init name of 13 characters", with(good, "DGR2\r\ngraphicInit=", "DGR2\r\ngraphicInit=ABCDEFGHI.INI"), false,
       ""},
      {"a driver name of 9 characters", with(good, "graphics=DGR3", "graphics=DGR345678"), false, ""},
      {"a pointer of 9 characters", with(good, "pointer=DPOLOG", "pointer=DPOLOGGER"), false, ""},
      {"a value ends at a blank or ';'", with(good, "graphics=DGR3", "graphics=DGR3;x y"), true, "2=DGR3"},
      {"a long line is one line", with(good, "; file", std::string(300, ';')), true, "0=DGRM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    init_the_config();
    // Starts from a filled object: an absent section can then be seen to clear its entry, and a
    // refused file to change nothing.
    fill_full(the_config);
    // Neither 2 nor the vector 7A below occurs in the good file, which holds 1 and 7C. An empty
    // text-screen= or interrupt= can therefore be seen to keep the old value.
    the_config.text_screen_mode = 2;
    the_config.interrupt_vector = 0x7A;
    const std::string before = fields(the_config);
    std::error_code ec;
    // The previous case's file would otherwise be read in the "no file" case.
    std::filesystem::remove(host("c/ZB/ZB.CFG"), ec);
    if (!c.file.empty()) write_host("c/ZB/ZB.CFG", c.file);
    // Numbers out of range are refused, not clamped: text-screen 3 and -1, plotter-port 5 and
    // interrupt 80 all fail. Lower-case 7a fails as well, since it parses as 70 hex.
    ASSERT_EQ(the_config.read(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(fields(the_config), before);  // never a mixture
      continue;
    }
    std::istringstream checks(c.check);
    // Extraction splits at blanks, so a value to be checked cannot contain one.
    for (std::string check; checks >> check;) {
      std::string key = check.substr(0, check.find('=')), value = check.substr(check.find('=') + 1);
      std::string actual;
      char hex[8];
      // Upper-case hex without leading zeros, so both 07A and 1007A in the file compare as "7A".
      std::snprintf(hex, sizeof hex, "%X", the_config.interrupt_vector);
      // Full names and the read and init prefixes come first; whatever remains is taken as an
      // entry digit, so a mistyped key would index by its first character.
      if (key == "pointer") actual = the_config.pointer_driver;
      else if (key == "mode") actual = std::to_string(the_config.text_screen_mode);
      else if (key == "port") actual = std::to_string(the_config.plotter_port);
      else if (key == "vector") actual = hex;
      else if (key.rfind("read", 0) == 0) actual = std::to_string(the_config.entries[key[4] - '0'].section_read);
      else if (key.rfind("init", 0) == 0) actual = the_config.entries[key[4] - '0'].graphic_init;
      else actual = the_config.entries[key[0] - '0'].graphics;
      EXPECT_EQ(actual, value) << key;
    }
  }
}

TEST_F(Config, BaseDirectoryFromTheProgramPath) {
  // The file name goes, then a last directory that is exactly UTILS; MYUTILS stays. The result is
  // in upper case and has no closing backslash, so a program in the root gives "A:".
  struct Case { const char* program; const char* base; } cases[] = {
      {"C:\\ZB\\UTILS\\INSTALL.EXE", "C:\\ZB"},
      {"c:\\zb\\utils\\install.exe", "C:\\ZB"},
      {"A:\\INSTALL.EXE", "A:"},
      {"C:\\MYUTILS\\INSTALL.EXE", "C:\\MYUTILS"},
      {"C:\\UTILS\\INSTALL.EXE", "C:"},
      {"D:\\CAD\\ZB\\UTILS\\INSTALL.EXE", "D:\\CAD\\ZB"},
  };
  for (const Case& c : cases) {
    // The base is worked out inside init_the_config, so the path must be set before it.
    start_as(c.program);
    init_the_config();
    EXPECT_EQ(the_config.base_dir, c.base) << c.program;
  }
}

TEST_F(Config, DefaultVector) {
  // Only the addresses are used, as non-null vectors that mark an interrupt as taken.
  int resident[6];
  // With 7A taken, the search moves on to the next free vector, 7B.
  dos_set_vector(0x7A, &resident[0]);
  init_the_config();
  EXPECT_EQ(the_config.interrupt_vector, 0x7B);
  // Fills all six candidates, 7A to 7F, so that the search finds nothing and falls back to 7A.
  for (int v = 0x7A; v <= 0x7F; ++v) dos_set_vector(static_cast<uint8_t>(v), &resident[v - 0x7A]);
  init_the_config();
  EXPECT_EQ(the_config.interrupt_vector, 0x7A);  // never 80h, which the reader refuses
  ASSERT_TRUE(the_config.write());
  EXPECT_TRUE(the_config.read());
  the_config.interrupt_vector = 0x80;  // whoever set it, the file never holds it
  ASSERT_TRUE(the_config.write());
  // The line ends on both sides make this match the whole line, so a longer number such as 7A0
  // would not pass.
  EXPECT_NE(read_host("c/ZB/ZB.CFG").find("\r\ninterrupt=7A\r\n"), std::string::npos);
  EXPECT_TRUE(the_config.read());
}

TEST_F(Config, WriteIsAllOrNothing) {
  ASSERT_TRUE(the_config.write());
  const std::string old = read_host("c/ZB/ZB.CFG");
  fill_full(the_config);
  // Room for 0, 100 and 400 bytes stops the write before its first byte and at two later points;
  // the old file has to survive each time.
  for (long long room : {0LL, 100LL, 400LL}) {
    dos_set_full_after(2, room);
    EXPECT_FALSE(the_config.write()) << room;
    EXPECT_EQ(read_host("c/ZB/ZB.CFG"), old);
    // The partly written file must be gone as well, not just kept apart from ZB.CFG.
    EXPECT_TRUE(only_names(names_in("c/ZB"), {"ZB.CFG"}));
  }
  // The limit is lifted first, so the next failure can only come from the missing directory.
  dos_set_full_after(2, -1);
  the_config.config_dir = "C:\\NOWHERE";
  EXPECT_FALSE(the_config.write());
}

TEST(ConfigText, DriverNamesAndHelpers) {
  ConfigFile c;
  // A closing 'I' or 'i' marks the init variant of a driver and is cut off; a name without it,
  // such as DGRVG1, stays whole.
  c.setGraphicsDriver(1, "DGRVG1I");
  EXPECT_EQ(c.entries[1].graphics, "DGRVG1");
  c.setGraphicsDriver(1, "DGRVG1i");
  EXPECT_EQ(c.entries[1].graphics, "DGRVG1");
  c.setGraphicsDriver(1, "DGRVG1");
  EXPECT_EQ(c.entries[1].graphics, "DGRVG1");
  // Projection names lose a closing 'P' in the same way. D3DZBUF is special: with or without the
  // 'P' it is stored as an empty name.
  c.setProjectionDriver(2, "D3DPHONGP");
  EXPECT_EQ(c.entries[2].projection, "D3DPHONG");
  c.setProjectionDriver(2, "D3DZBUF");
  EXPECT_EQ(c.entries[2].projection, "");
  c.setProjectionDriver(2, "D3DZBUFP");
  EXPECT_EQ(c.entries[2].projection, "");
  c.setGraphicsDriver(9, "X");  // no such entry: nothing
  EXPECT_STREQ(ConfigFile::zbufferProjectionName(), "D3DZBUF");

  // Only 0-9 and A-F have a value; another character counts as a zero digit but still shifts, so
  // "7a" gives 70 hex and "G1" gives 01. The result keeps its low 16 bits, so "1007F" becomes
  // 007F.
  struct Hex { const char* text; uint16_t value; } hex[] = {
      {"7A", 0x7A}, {"7a", 0x70}, {"07A", 0x7A}, {"", 0}, {"G1", 0x01}, {"FFFF", 0xFFFF}, {"1007F", 0x007F}};
  for (const Hex& h : hex) EXPECT_EQ(parse_hex(h.text), h.value) << h.text;
  // A value ends at a blank, a ';' or a line end, but not at a tab: "A\tB" counts 3. A leading
  // blank means an empty value, so " X" gives 0.
  struct Length { const char* text; size_t n; } lengths[] = {
      {"DPOMSM", 6}, {"DPOMSM ; x", 6}, {"A;B", 1}, {"AB\n", 2}, {"", 0}, {" X", 0}, {"A\tB", 3}};
  for (const Length& l : lengths) EXPECT_EQ(value_length(l.text), l.n) << l.text;
  // Only letters change; the colon, backslashes, digit and hyphen pass through.
  EXPECT_EQ(dos_upper("c:\\zb\\Utils-1"), "C:\\ZB\\UTILS-1");
}
