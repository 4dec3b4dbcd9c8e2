// The jlha-packed set kept in install/tools/jlha holds what the build's
// distribution disk holds, archive by archive, as lhasa extracts both: a
// change to the set's sources that was not carried over fails here
// (remake the set with install/tools/jlha/make_set.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> extracted(const std::string& archive, const std::string& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  EXPECT_EQ(std::system(("lhasa xq2fw=" + dir + " " + archive).c_str()), 0) << archive;
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    files[fs::relative(e.path(), dir).string()] = s.str();
  }
  return files;
}

}  // namespace

TEST(JlhaSet, HoldsWhatTheBuildsDiskHolds) {
  if (std::system("command -v lhasa >/dev/null 2>&1") != 0) GTEST_SKIP() << "no lhasa";
  const std::string set = std::string(INSTALL_SOURCE_DIR) + "/tools/jlha";
  const std::string disk = std::string(BUILD_DIR) + "/dist";
  const std::string work = fs::temp_directory_path() / ("jlha_set_" + std::to_string(::getpid()));
  int archives = 0;
  for (const auto& e : fs::directory_iterator(disk)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".LZH") continue;
    ASSERT_TRUE(fs::exists(set + "/" + name)) << name;
    EXPECT_EQ(extracted(set + "/" + name, work + "/jlha"), extracted(e.path().string(), work + "/disk")) << name;
    ++archives;
  }
  int kept = 0;
  for (const auto& e : fs::directory_iterator(set)) kept += e.path().extension() == ".LZH";
  EXPECT_EQ(kept, archives);
  EXPECT_GT(archives, 0);
  fs::remove_all(work);
}
