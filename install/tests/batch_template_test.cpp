// Template expansion: the brace groups, the variables, and the mends.
#include "install/install_batch_template.h"
#include "install/install_config_file.h"
#include "install/tests/install_fixture.h"

namespace {

// Checks how template lines become batch lines, first in memory through expand_batch_template and
// get_batch_variable, then on the scratch drive through make_batch_path and write_batch_file.
// Variables draw their values from the shared the_config and the DOS version, so tests set these
// before expanding. The file tests also cover the backup, a full disk and a link in place of the
// target.
struct Batch : InstallDrives {
  void SetUp() override {
    InstallDrives::SetUp();
    // Comes before init_the_config, which derives C:\ZB from this path; the expected paths in the
    // table rest on it.
    start_as("C:\\ZB\\UTILS\\INSTALL.EXE");
    init_the_config();
    dos_set_version({5, 0});
  }
  void TearDown() override {
    // EchoLinesByDosVersion leaves version 2.11 behind, and the setting is global.
    dos_set_version({5, 0});
    InstallDrives::TearDown();
  }
};

}  // namespace

// A failed test ends the line where it stands. Text already put out stays and gets its newline, so
// "a{36=x}ok" gives "a"; with nothing put out, the line vanishes, newline included. An empty value
// is still a value: {?35} passes with no driver set, while {?18} fails because that variable does
// not exist.
TEST_F(Batch, ExpansionTable) {
  struct Case {
    const char* what;
    // Comparisons differ in case handling: with D3DZBUF set, both {36=d3dzbuf} and {36<>d3dzbuf}
    // pass, as only '=' ignores case. They also see the raw value, so {7=c:\zb%1} matches although
    // {7} puts out C:\ZB%%1.
    std::string line;
    std::string out;
    // Null leaves the defaults in place: vector 7A, COM2 and a colour text screen.
    void (*set)(ConfigFile&);
  } cases[] = {
      {"text is copied", "echo hello\n", "echo hello\n", nullptr},
      {"an empty line stays", "\n", "\n", nullptr},
      {"mono: {?3}{3}", "{?3}{3}\n", "mode mono\n", [](ConfigFile& c) { c.text_screen_mode = 1; }},
      {"colour: {?3}{3} leaves the line out", "{?3}{3}\n", "", nullptr},
      {"{!15}rem with a text screen", "{!15}rem\n", "rem\n", nullptr},
      {"{!15}rem without", "{!15}rem\n", "", [](ConfigFile& c) { c.text_screen_mode = 0; }},
      {"{15} without a text screen", "{15}\n", "C:\\ZB\\DRIVERS\\ZBHUM 7A\n", [](ConfigFile& c) { c.text_screen_mode = 0; }},
      {"{17?} passes for an empty name", "{17?}x\n", "x\n", [](ConfigFile& c) { c.pointer_driver.clear(); }},
      {"{36=d3dzbuf} ignores case", "{36=d3dzbuf}ok\n", "ok\n", [](ConfigFile& c) { c.entries[2].projection = "D3DZBUF"; }},
      {"{36<>d3dzbuf} respects case", "{36<>d3dzbuf}ok\n", "ok\n", [](ConfigFile& c) { c.entries[2].projection = "D3DZBUF"; }},
      {"{36<>d3dzbuf} fails on the same text", "{36<>d3dzbuf}ok\n", "", [](ConfigFile& c) { c.entries[2].projection = "d3dzbuf"; }},
      {"{36=x} fails", "a{36=x}ok\n", "a\n", nullptr},
      {"a failed test after text keeps the text", "SET X={!6}\n", "SET X=\n", nullptr},
      {"unknown variables insert nothing", "{18}{25}{65}{-3}x\n", "x\n", nullptr},
      {"and fail '?'", "{?18}x\n", "", nullptr},
      {"no value passes '!'", "{!25}x\n", "x\n", nullptr},
      {"{0} and {} are ignored", "{0}{}{ }x\n", "x\n", nullptr},
      {"blanks and a sign before the number", "{ 6}{+6}\n", "7A7A\n", nullptr},
      {"a '<' without '>' is number text", "{6<1}|{<6}|{6<}\n", "7A||7A\n", nullptr},
      {"empty comparison texts set no test", "{6=}{6<>}\n", "7A7A\n", nullptr},
      {"an open group ends the line without newline", "abc{6\n", "abc", nullptr},
      {"a closing brace alone is text", "a}b\n", "a}b\n", nullptr},
      {"paths", "{7}|{8}|{9}|{10}|{11}|{12}\n", "C:\\ZB|C:|C:\\ZB|C:|C:\\ZB\\DRIVERS|C:\\ZB\\UTILS\n", nullptr},
      {"entry paths", "{20}|{30}|{50}|{60}\n", "C:\\ZB\\2D|C:\\ZB\\3D|C:\\ZB\\PAINT|C:\\ZB\n", nullptr},
      {"driver commands", "{13}|{14}|{16}|{17}\n",
       "C:\\ZB\\DRIVERS\\DDCHON 7A|C:\\ZB\\DRIVERS\\DDCHOFF 7A|C:\\ZB\\DRIVERS\\DPOMSM 7A|DPOMSM\n", nullptr},
      {"graphics of the entries", "{21}|{22}|{31}|{51}|{61}|{62}\n",
       "C:\\ZB\\DRIVERS\\DGRVGA 7C|DGRVGA|C:\\ZB\\DRIVERS\\DGRVG1 7C|C:\\ZB\\DRIVERS\\DGRVG1 7C|"
       "C:\\ZB\\DRIVERS\\DGRVG1 7C|DGRVG1\n",
       [](ConfigFile& c) { c.entries[1].graphics = "DGRVGA"; c.interrupt_vector = 0x7C; }},
      {"init commands", "{23}|{24}|{33}|{37}|{38}\n",
       "C:\\ZB\\DRIVERS\\DGRVGAi C:\\ZB\\DRIVERS\\VGA.INI 7A|VGA.INI||C:\\ZB\\DRIVERS\\D3DPHONGp "
       "C:\\ZB\\DRIVERS\\PHONG.PRJ|PHONG.PRJ\n",
       [](ConfigFile& c) {
         // Variables in the twenties read entry 1 and those in the thirties entry 2. An init
         // command is the driver name with an 'i' added, the init file and the vector; {33} stays
         // empty because entry 2 gets no init name.
         c.entries[1].graphics = "DGRVGA";
         c.entries[1].graphic_init = "VGA.INI";
         // The projection init command takes a 'p' after the driver name and, unlike the graphics
         // one, no vector.
         c.entries[2].projection = "D3DPHONG";
         c.entries[2].projection_init = "PHONG.PRJ";
       }},
      {"an empty driver gives an empty command, which is a value", "{?35}x{35}y\n", "xy\n", nullptr},
      {"animation", "{39}|{40}\n", "C:\\ZB\\DRIVERS\\DANVGA 7A|DANVGA\n",
       [](ConfigFile& c) { c.entries[2].animation = "DANVGA"; }},
      {"ports", "{?4}{4}|{5}\n", "MODE COM2:2400,N,8,2,P|COM2\n", nullptr},
      {"port LPT3", "{?4}{4}|{5}\n", "", [](ConfigFile& c) { c.plotter_port = 4; }},
      {"port LPT3 name", "{5}\n", "LPT3\n", [](ConfigFile& c) { c.plotter_port = 4; }},
      {"no port", "{!5}none\n", "none\n", [](ConfigFile& c) { c.plotter_port = 0; }},
      {"a '%' in a path is doubled", "CD {7}\n", "CD C:\\ZB%%1\n", [](ConfigFile& c) { c.setBaseDirectory("C:\\ZB%1"); }},
      {"but compared as it is", "{7=c:\\zb%1}yes\n", "yes\n", [](ConfigFile& c) { c.setBaseDirectory("C:\\ZB%1"); }},
      {"a long line is expanded whole",
       std::string(120, 'x') + "{6}" + std::string(20, 'y') + "{!6}" + std::string(20, 'z') + "\n",
       std::string(120, 'x') + "7A" + std::string(20, 'y') + "\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from fresh defaults, so what one case sets never reaches the next.
    init_the_config();
    if (c.set) c.set(the_config);
    EXPECT_EQ(expand_batch_template(c.line), c.out);
  }
}

TEST_F(Batch, EchoLinesByDosVersion) {
  // The '@' form starts between 3.10 and 3.20, so the minor number has to be compared too.
  struct Case { uint8_t major, minor; const char* on; } cases[] = {
      {5, 0, "@echo on"}, {4, 0, "@echo on"}, {3, 30, "@echo on"}, {3, 20, "@echo on"},
      {3, 10, "echo on"}, {3, 0, "echo on"}, {2, 20, "echo on"}, {2, 11, "echo on"}};
  for (const Case& c : cases) {
    dos_set_version({c.major, c.minor});
    // A variable without a value turns into "-", which matches no expected text and so fails the
    // check. The int casts print the version as numbers instead of characters.
    EXPECT_EQ(get_batch_variable(1).value_or("-"), c.on) << int(c.major) << "." << int(c.minor);
    // The expected "off" line comes from the "on" line: "@echo on" becomes "@echo off".
    EXPECT_EQ(get_batch_variable(2).value_or("-"), std::string(c.on).replace(std::string(c.on).find("on"), 2, "off"));
  }
}

TEST_F(Batch, BatchPathFromTheTemplate) {
  // The template has to exist, since a missing one such as NONE.DEF yields an empty path.
  write_host("c/ZB/UTILS/ZB.DEF", "x\n");
  EXPECT_EQ(make_batch_path("C:\\ZB\\UTILS\\ZB.DEF"), "C:\\ZB\\ZB.BAT");
  // A closing backslash must not lead to a doubled one in the result.
  the_config.config_dir = "C:\\ZB\\";
  EXPECT_EQ(make_batch_path("C:\\ZB\\UTILS\\ZB.DEF"), "C:\\ZB\\ZB.BAT");
  EXPECT_EQ(make_batch_path("C:\\ZB\\UTILS\\NONE.DEF"), "");
  // With no directory to write to, the path is empty and write_batch_file reports failure.
  the_config.config_dir.clear();
  EXPECT_EQ(make_batch_path("C:\\ZB\\UTILS\\ZB.DEF"), "");
  EXPECT_FALSE(write_batch_file("C:\\ZB\\UTILS\\ZB.DEF"));
}

TEST_F(Batch, WriteKeepsTheOldFileAsBacAndIsAllOrNothing) {
  // Of the six lines three remain: both ';' lines are dropped, and {?3} fails on a colour screen
  // and takes its line along. The empty line is kept, and each LF comes out as CR LF.
  write_host("c/ZB/UTILS/T.DEF", "; a comment {6} never written\n{2}\nCD {7}\n\n{?3}{3}\n;{6}\n");
  ASSERT_TRUE(write_batch_file("C:\\ZB\\UTILS\\T.DEF"));
  const std::string first = "@echo off\r\nCD C:\\ZB\r\n\r\n";
  EXPECT_EQ(read_host("c/ZB/T.BAT"), first);
  // A new vector gives the second file other contents, so file and backup can be told apart.
  the_config.interrupt_vector = 0x7B;
  write_host("c/ZB/UTILS/T.DEF", "SET V={6}\n");
  ASSERT_TRUE(write_batch_file("C:\\ZB\\UTILS\\T.DEF"));
  EXPECT_EQ(read_host("c/ZB/T.BAT"), "SET V=7B\r\n");
  EXPECT_EQ(read_host("c/ZB/T.BAC"), first);
  // a write that fails part-way changes neither the file nor its backup
  write_host("c/ZB/UTILS/T.DEF", std::string(200, 'x') + "\n");
  dos_set_full_after(2, 100);
  // The 200 characters exceed the room of 100 bytes, so the failure comes after writing has begun.
  EXPECT_FALSE(write_batch_file("C:\\ZB\\UTILS\\T.DEF"));
  dos_set_full_after(2, -1);
  EXPECT_EQ(read_host("c/ZB/T.BAT"), "SET V=7B\r\n");
  EXPECT_EQ(read_host("c/ZB/T.BAC"), first);
  // The failed write must not leave a partial or temporary file in the directory either.
  EXPECT_TRUE(only_names(names_in("c/ZB"), {"T.BAT", "T.BAC", "UTILS"}));
}

TEST_F(Batch, ALongCommentLineStaysAComment) {
  // pieces of 127 would make the tail of this line a line of its own
  write_host("c/ZB/UTILS/L.DEF", ";" + std::string(130, ' ') + "ECHO {6}\nREM {6}\n");
  // The ';' and 130 blanks pass 127 characters, so a reader working in pieces would see "ECHO {6}"
  // behind some blanks and write it as a command.
  ASSERT_TRUE(write_batch_file("C:\\ZB\\UTILS\\L.DEF"));
  EXPECT_EQ(read_host("c/ZB/L.BAT"), "REM 7A\r\n");
}

TEST_F(Batch, ALinkInPlaceOfTheBatchFileIsReplacedNotWrittenThrough) {
  write_host("bin/target", "the program");
  write_host("c/ZB/UTILS/T.DEF", "REM {6}\n");
  std::filesystem::create_directories(host("c/ZB"));
  // Opening T.BAT for writing would follow the link and overwrite the target, so the writer has to
  // replace the directory entry itself.
  std::filesystem::create_symlink(host("bin/target"), host("c/ZB/T.BAT"));
  ASSERT_TRUE(write_batch_file("C:\\ZB\\UTILS\\T.DEF"));
  EXPECT_EQ(read_host("bin/target"), "the program");
  // is_symlink looks at the entry and not at what it points to, so it shows that a plain file took
  // the link's place.
  EXPECT_FALSE(std::filesystem::is_symlink(host("c/ZB/T.BAT")));
  EXPECT_EQ(read_host("c/ZB/T.BAT"), "REM 7A\r\n");
}
