// The lint check of catalogue files: the tool on its fixtures, and every
// catalogue kept with the installer's sources.
#include <sys/wait.h>

#include <filesystem>

#include "install/tests/install_fixture.h"
#include "textui/textui_catalogue_lint.h"

// Runs the lint tool as a separate process on a good and a bad fixture, checking its messages and
// exit code, then calls lint_catalogue directly on the catalogues in the source tree. The first
// test fixes the report format, the second keeps the real files free of problems.
TEST(CatalogueFiles, ToolReportsEachProblem) {
  const std::string dir = std::string(INSTALL_SOURCE_DIR) + "/tests/catalogues/";
  std::string out = output_of(std::string(CATLINT_PATH) + " " + dir + "GOOD.DAT; echo rc=$?");
  EXPECT_EQ(out, "rc=0\n");
  out = output_of(std::string(CATLINT_PATH) + " " + dir + "BAD.DAT " + dir + "GOOD.DAT; echo rc=$?");
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // Cuts off the directory, which differs from one checkout to the next.
    size_t name = line.find("BAD.DAT:");
    lines.push_back(name == std::string::npos ? line : line.substr(name));
  }
  // Four problems and the exit code; the assertion also guards the indexing below.
  ASSERT_EQ(lines.size(), 5u) << out;
  // rfind from position 0 tests for a prefix, so the message may go on after it.
  EXPECT_EQ(lines[0].rfind("BAD.DAT:4: number 20 after 30", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("BAD.DAT:5: number 30 repeats line 3", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("BAD.DAT:6: number field \"99x\" holds more than a number", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("BAD.DAT:7: text of 124 characters", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "rc=1");
}

// Catalogues of the distribution set, wherever they lie under install/.
TEST(CatalogueFiles, ProjectCataloguesPassTheLint) {
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(INSTALL_SOURCE_DIR)) {
    std::string name = entry.path().filename().string();
    // toupper is undefined for negative values, which a plain char can hold.
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (entry.path().string().find("/tests/") != std::string::npos) continue;  // fixtures
    if (name != "INST.DAT" && name != "INSTALL.DAT") continue;
    // Binary mode hands the lint the line ends as they are stored.
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    EXPECT_EQ(format_catalogue_problems(entry.path().string(), lint_catalogue(bytes.str())), "");
    ++checked;
  }
  // The count goes into the test report and is not itself checked.
  RecordProperty("catalogues_checked", checked);
}
