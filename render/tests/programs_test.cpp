// SHADFORM and CROPPANE from their own command lines, in a scratch
// directory that becomes their drive C:.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "render/tests/shader_text.h"

namespace {

// Starts the built SHADFORM and CROPPANE through the shell and checks what their user would see:
// exit status, printed text and the files left behind. Each test writes its input into a fresh
// directory, runs a program with that directory as the current one, then reads out.txt and the
// file the program wrote or changed.
class ProgramRun : public ::testing::Test {
 protected:
  std::filesystem::path dir;

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("zb_render_programs_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a program starts.
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The program's exit status; its standard output in out.txt.
  int run(const std::string& program, const std::string& args) {
    // The variables are unset so that the caller's own settings cannot change the result. The
    // shell splits `args` into words, so an argument with special characters needs its own quotes.
    // out.txt starts empty on each run and takes standard error too.
    std::string command = "cd '" + dir.string() + "' && env -u ZB_DRIVES -u ZB_PATH -u RMANCONFIG '" + program +
                          "' " + args + " > out.txt 2>&1 < /dev/null";
    int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
};

}  // namespace

TEST_F(ProgramRun, ShadformWritesTheDataForm) {
  write("wood.slo", shader_text("wood", 13, {"Wood, dark oak"}, {}, {{"Name", 6, 5, 0, 0, 3, 1, 1}, {"s", 6, 2, 0, 0, 3, 0, 0}, {"Kd", 4, 5, 0, 0, 3, 0, 0}},
                                {0, 1}, {"_assign 2 0"}));
  // A shader that is not found is reported without failing the run. "Name" is skipped but still
  // counted, which makes "Kd" parameter 2.
  EXPECT_EQ(run(SHADFORM_PROGRAM, "-v wood.slo missing"), 0);
  EXPECT_EQ(read("out.txt"),
            "Shader name:    wood\n"
            "Description:    Wood, dark oak\n"
            "Data Form name: WOWOODDA.DFI\n"
            "Shader type:    surface\n"
            "  parameter #1: \"Name\" is type string.  *** parameter skipped (obscure) ***\n"
            "  parameter #2: \"Kd\" is type scalar.\n"
            "\n"
            "Shader \"missing\" not found.\n"
            "Remember to copy *.DFI to your \\ZB\\3D directory.\n");
  EXPECT_EQ(read("WOWOODDA.DFI"),
            "WOWOODDA\r\n133\r\nwood: Wood, dark oak\r\n3 1\r\n4 1\r\n80\r\n0\r\nKd: Diffuse\r\n5 1\r\n5 22\r\n10\r\n131\r\n");
  // Without the single quotes the shell would drop the backslash and pass a plain name.
  EXPECT_EQ(run(SHADFORM_PROGRAM, "'sub\\wood'"), 1);
  EXPECT_EQ(read("out.txt"), "Filenames must not have drive or path specifiers.\n");
}

TEST_F(ProgramRun, CroppaneRewritesTheScene) {
  write("scene.rib", "Format 640 480 1\r\nCropWindow 0 1 0 1\r\nWorldBegin\r\n");
  EXPECT_EQ(run(CROPPANE_PROGRAM, "scene.rib 3 1 2"), 0);
  EXPECT_EQ(read("out.txt"), "Panel 2 of 3.\n");
  EXPECT_EQ(read("scene.rib"), "Format 640 480 1\r\nCropWindow 0.333 0.667 0.000 1.000\r\nWorldBegin\r\n");
  // A Linux path names the scene as it stands.
  EXPECT_EQ(run(CROPPANE_PROGRAM, "'" + (dir / "scene.rib").string() + "' 2 2 4"), 0);
  // This run replaces the line that the run before it wrote; panel 4 of 2 by 2 is the top left
  // quarter.
  EXPECT_EQ(read("scene.rib"), "Format 640 480 1\r\nCropWindow 0.000 0.500 0.000 0.500\r\nWorldBegin\r\n");
  EXPECT_NE(run(CROPPANE_PROGRAM, "scene.rib 3 1 4"), 0);
  EXPECT_NE(run(CROPPANE_PROGRAM, ""), 0);
}
