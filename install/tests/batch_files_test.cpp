// The sample templates and the test template as golden batch files, and
// the batch files run through our command processor with stand-ins for
// the programs they start.
#include <sys/stat.h>

#include "install/install_batch_template.h"
#include "install/install_batch_writer.h"
#include "install/install_config_file.h"
#include "install/tests/install_fixture.h"
#include "textui/textui_catalogue.h"

namespace {

// Expands the installer's templates on a scratch drive and compares the batch files byte for byte
// with golden copies, then lets a real command processor run the resulting start loop. SetUp puts
// the templates into UTILS below the base directory. The tests then change the shared the_config,
// call BatchWriter and read the results back through the host paths. Since the_config outlives a
// single pass, each pass starts with init_the_config.
struct BatchFiles : InstallDrives {
  void SetUp() override {
    InstallDrives::SetUp();
    start_as("C:\\ZB\\UTILS\\INSTALL.EXE");
    // Must follow start_as: the defaults take the base directory from the program path, here
    // C:\ZB.
    init_the_config();
    init_message_catalogues();
    // The version decides between "@echo off" and "echo off", so the golden files hold for this
    // setting only.
    dos_set_version({5, 0});
    for (const char* name : {"INST.DEF", "DXF.DEF", "ZB.DEF"})
      copy_in(std::string(INSTALL_SOURCE_DIR) + "/dist/UTILS/" + name, name);
    copy_in(std::string(INSTALL_SOURCE_DIR) + "/tests/templates/ALLFORMS.DEF", "ALLFORMS.DEF");
  }
  void TearDown() override {
    exit_message_catalogues();
    InstallDrives::TearDown();
  }
  void copy_in(const std::string& from, const std::string& name) {
    // Binary mode on both ends keeps CR LF as it is, which a byte comparison needs.
    std::ifstream in(from, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    write_host("c/ZB/UTILS/" + name, s.str());
  }
  // Golden files under tests/golden/<set>/; ZB_UPDATE_GOLDEN=1 writes them.
  void expect_golden(const std::string& set, const std::string& name, const std::string& actual) {
    const std::string path = std::string(INSTALL_SOURCE_DIR) + "/tests/golden/" + set + "/" + name;
    // Presence alone counts: ZB_UPDATE_GOLDEN=0 rewrites the files too.
    if (std::getenv("ZB_UPDATE_GOLDEN")) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      // The unnamed stream closes at the end of this statement, so the data is on disk before
      // golden() reads it.
      std::ofstream(path, std::ios::binary) << actual;
    }
    EXPECT_EQ(actual, golden(set + "/" + name)) << name;
  }
};

void full_configuration(ConfigFile& c) {
  // The '%' tests the doubling of percent signs in paths, without which "%1" would be taken as a
  // batch parameter.
  c.setBaseDirectory("C:\\ZB%1");
  // setBaseDirectory moves this directory as well. Setting it back keeps the output in c/ZB, where
  // the test reads it and where the default set left its files.
  c.config_dir = "C:\\ZB";
  c.pointer_driver = "DPOLOG";
  c.text_screen_mode = 1;
  // Port 4 is LPT3, for which a line guarded by {?4} drops out, unlike the default COM2.
  c.plotter_port = 4;
  c.interrupt_vector = 0x7D;
  c.entries[0].graphics = "DGRHERC";
  c.entries[0].graphic_init = "HERC.INI";
  c.entries[1].graphics = "DGRVGA";
  c.entries[1].graphic_init = "ABCDEFGH.INI";
  c.entries[2].projection = "D3DPHONG";
  c.entries[2].projection_init = "PHONG.PRJ";
  c.entries[2].animation = "DANVGA";
}

// The text as one word for sh.
std::string sh_quote(const std::string& text) {
  // Within single quotes sh takes everything literally but the quote itself, so a quote closes the
  // text, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

TEST_F(BatchFiles, GoldenBatchFiles) {
  // The order matters: both sets write to c/ZB, so the full set turns the default files into the
  // .BAC files checked at the end.
  for (const char* set : {"default", "full"}) {
    SCOPED_TRACE(set);
    init_the_config();
    if (std::string(set) == "full") {
      full_configuration(the_config);
      // The base is now C:\ZB%1, so the templates are needed in the UTILS directory below that one
      // as well.
      for (const char* name : {"INST.DEF", "DXF.DEF", "ZB.DEF", "ALLFORMS.DEF"})
        write_host(std::string("c/ZB%1/UTILS/") + name, read_host(std::string("c/ZB/UTILS/") + name));
    }
    BatchWriter().run();
    for (const char* name : {"INST.BAT", "DXF.BAT", "ZB.BAT", "ALLFORMS.BAT"})
      expect_golden(set, name, read_host(std::string("c/ZB/") + name));
  }
  // the second save kept the first under .BAC
  EXPECT_EQ(read_host("c/ZB/ZB.BAC"), golden("default/ZB.BAT"));
}

// The batch files as our command processor runs them: each stand-in notes
// where it was started and with what; the menu stand-in asks for the
// installer, then the translator, then quits.
TEST_F(BatchFiles, StartLoopRunsThroughTheCommandProcessor) {
  const std::string bin = host("bin"), log = host("log");
  std::filesystem::create_directories(bin);
  auto stand_in = [&](const std::string& name, const std::string& body) {
    // The log path is fixed when the script is written, while $PWD, $* and $ZBLOOP are left for
    // the script to expand when it starts.
    std::ofstream(bin + "/" + name) << "#!/bin/sh\necho \"" << name << " $PWD $* loop=$ZBLOOP\" >> " << log << "\n" << body;
    ::chmod((bin + "/" + name).c_str(), 0755);
  };
  // Each start is a new process, so the run number lives in a file. Runs 1 to 3 leave a command in
  // temp.bat and exit with 8, 14 and 8; run 4 exits with 0 and so ends the loop.
  stand_in("zb_menu", "n=$(cat " + host("count") + " 2>/dev/null || echo 0); n=$((n+1)); echo $n > " + host("count") +
                          "\n[ $n = 1 ] && { printf 'INST -I[7A]\\r\\n' > temp.bat; exit 8; }\n"
                          "[ $n = 2 ] && { printf 'DXF -I[7A]\\r\\n' > temp.bat; exit 14; }\n"
                          "[ $n = 3 ] && { printf 'ZB\\r\\n' > temp.bat; exit 8; }\nexit 0\n");
  stand_in("install", "exit 0\n");
  stand_in("dxfxlat", "exit 0\n");
  for (const char* base : {"C:\\ZB", "C:\\ZB%1"}) {
    SCOPED_TRACE(base);
    init_the_config();
    the_config.setBaseDirectory(base);
    // Skipping three characters drops "C:\" and leaves "ZB" or "ZB%1"; the base + 2 further down
    // keeps the backslash for the current directory.
    const std::string host_base = host(std::string("c/") + (base + 3));
    for (const char* name : {"INST.DEF", "DXF.DEF", "ZB.DEF"})
      write_host(std::string("c/") + (base + 3) + "/UTILS/" + name, read_host(std::string("c/ZB/UTILS/") + name));
    BatchWriter().run();
    std::error_code ec;
    std::filesystem::remove(log, ec);
    // Without this the menu would go on counting from the first base and quit at once.
    std::filesystem::remove(host("count"), ec);
    // An inherited ZBLOOP would end the batch file before its first menu, so it is taken out of
    // the environment.
    const std::string env = "env -u ZBLOOP ZB_DRIVES=" + sh_quote("C=" + host("c")) + " ZB_DRIVE=C ZB_CWD_C=" +
                            sh_quote(std::string(base + 2)) + " ZB_BIN=" + sh_quote(bin) + " ";
    std::string out = output_of(env + COMMAND_PATH + " ZB.BAT; echo rc=$?");
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    const std::string utils = host_base + "/UTILS";
    // Six starts are expected: four of the menu, one of the installer and one of the translator,
    // the last two from within UTILS. The third menu's "ZB" starts nothing itself, so two menu
    // lines follow each other.
    EXPECT_EQ(read_host("log"), "zb_menu " + host_base + " -I[7A] loop=1\n" + "install " + utils + " -I[7A] loop=1\n" +
                                    "zb_menu " + host_base + " -I[7A] loop=1\n" + "dxfxlat " + utils + " -I[7A] loop=1\n" +
                                    "zb_menu " + host_base + " -I[7A] loop=1\n" +
                                    "zb_menu " + host_base + " -I[7A] loop=1\n") << out;  // "ZB" inside the loop
    // started inside a running loop it ends at once
    std::filesystem::remove(log, ec);
    // Cutting off "env -u ZBLOOP " leaves plain assignments, which sh passes to the command
    // together with ZBLOOP=1.
    out = output_of("ZBLOOP=1 " + env.substr(std::string("env -u ZBLOOP ").size()) + COMMAND_PATH + " ZB.BAT; echo rc=$?");
    EXPECT_FALSE(std::filesystem::exists(log)) << read_host("log");
  }
}
