// The driver file step on the distribution disk the build generated:
// DRIVERS ends up holding exactly the members of DRIVERS.LZH that the
// configured names select, as lhasa lists them and as this test's own
// wildcard match picks them.
#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "install/install_driver_file_installer.h"
#include "install/tests/parts/parts_fixture.h"

namespace {

std::string upper(std::string s) {
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A DOS wildcard over base name and extension apart: '?' one character,
// '*' the rest of that part.
bool part_matches(const std::string& pattern, const std::string& text) {
  // One index serves both strings, because up to a star each pattern character uses up exactly one
  // character of the text.
  size_t i = 0;
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    // A '?' needs a character too, so a pattern longer than the text fails unless a star comes
    // first.
    if (i >= text.size()) return false;
    if (pattern[i] != '?' && pattern[i] != text[i]) return false;
  }
  // Without a star the text must be used up as well: DPOMSM against DPOMSMX stops at 6 of 7
  // characters and fails.
  return i == text.size();
}

bool wildcard(const std::string& pattern, const std::string& name) {
  auto split = [](const std::string& s) {
    const size_t dot = s.find('.');
    // A name without a dot gets an empty extension, which the mask "*" still matches.
    return dot == std::string::npos ? std::pair{s, std::string()} : std::pair{s.substr(0, dot), s.substr(dot + 1)};
  };
  const auto [pb, pe] = split(upper(pattern));
  const auto [nb, ne] = split(upper(name));
  return part_matches(pb, nb) && part_matches(pe, ne);
}

// Works out the expected directory independently of the installer: members() reads the archive's
// listing, selected() filters it by masks, and drivers_dir() gives what is really in DRIVERS. Both
// results are upper-cased and sorted, so they compare directly.
struct DriverFiles : PartsWorld {
  // The member names of lhasa's listing, upper-cased.
  std::vector<std::string> members() const {
    std::istringstream listing(output_of("lhasa v '" + dist + "/DRIVERS.LZH'"));
    std::vector<std::string> names;
    int rules = 0;
    for (std::string line; std::getline(listing, line);) {
      // Dashed rules enclose the member lines. Only lines after the first rule and before the
      // second are taken, which leaves out the column heads and the totals.
      if (line.rfind("----------", 0) == 0) {
        ++rules;
        continue;
      }
      if (rules != 1) continue;
      // The name is the last column. On a line without a blank, npos + 1 wraps to 0 and the whole
      // line is taken.
      const size_t blank = line.find_last_of(' ');
      names.push_back(upper(line.substr(blank + 1)));
    }
    return names;
  }
  std::vector<std::string> selected(std::initializer_list<const char*> masks) const {
    std::vector<std::string> out;
    for (const std::string& m : members())
      for (const char* mask : masks)
        if (wildcard(mask, m)) {
          out.push_back(m);
          // Masks overlap: DGRVG1.EXE matches both DGRVG1*.* and DGRVG*.*, but may be listed only
          // once.
          break;
        }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> drivers_dir() const {
    std::vector<std::string> out;
    for (const std::string& n : names_in("c/ZB/DRIVERS")) out.push_back(upper(n));
    std::sort(out.begin(), out.end());
    return out;
  }
  void configure() {
    // copy_file throws if the target already exists, so a test can call configure() only once.
    std::filesystem::copy_file(dist + "/LHA.EXE", host("c/ZB/UTILS/LHA.EXE"));
    the_config.pointer_driver = "DPOTAB";
    // Every entry gets DGRVG1 first; the lines below then replace it for three of them, so the
    // order matters.
    for (ProgramEntry& e : the_config.entries) e.graphics = "DGRVG1";
    the_config.entries[ENTRY_2D].graphics = "DGRVG";
    the_config.entries[ENTRY_3D].graphics = "DGRUS";
    the_config.entries[ENTRY_PAINT].graphics = "DGRPS";
    the_config.entries[ENTRY_3D].projection = "D3DRAY";
    the_config.entries[ENTRY_3D].animation = "DFGFLI";
  }
};

// The masks for the names set in configure(); change the two together. Graphics and projection
// names carry a star in the base name, so DGRUS also selects DGRUSI.EXE, while the pointer and
// animation names must match exactly.
const std::initializer_list<const char*> CONFIGURED = {"DPOTAB.*", "DGRVG1*.*", "DGRVG*.*", "DGRUS*.*",
                                                         "DGRPS*.*", "D3DRAY*.*", "DFGFLI.*"};

}  // namespace

TEST(DriverFileWildcard, OwnMatch) {
  EXPECT_TRUE(wildcard("DGRVG*.*", "DGRVG1.EXE"));
  EXPECT_TRUE(wildcard("DGRVG*.*", "dgrvg.exe"));
  EXPECT_FALSE(wildcard("DGRVG1*.*", "DGRVG.EXE"));
  EXPECT_TRUE(wildcard("DPOMSM.*", "DPOMSM.COM"));
  EXPECT_FALSE(wildcard("DPOMSM.*", "DPOMSMX.COM"));
}

TEST_F(DriverFiles, FirstInstallationExtractsEveryConfiguredDriver) {
  configure();
  write_host("c/ZB/DRIVERS/DGRVG1.EXE", "an older copy");
  DriverFileInstaller step;
  step.handleEvent();
  expect_keys_used();
  EXPECT_EQ(step.cancelled, 0);
  const std::vector<std::string> expected = selected(CONFIGURED);
  // Guards the comparison below: a listing that could not be parsed would give an empty
  // expectation.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(drivers_dir(), expected);
  EXPECT_NE(read_host("c/ZB/DRIVERS/DGRVG1.EXE"), "an older copy");
  EXPECT_FALSE(host_exists("c/ZB/DRIVERS/ZBDRIVER.@@@"));
  for (const char* name : {"DGRVG.EXE", "DGRVG1.EXE", "DGRUSI.EXE", "D3DRAYP.EXE"})
    EXPECT_TRUE(std::count(expected.begin(), expected.end(), name)) << name;
}

TEST_F(DriverFiles, ConfigurationWithTheDriversPresentAsksForNoDisk) {
  configure();
  DriverFileInstaller step;
  step.handleEvent();
  ASSERT_EQ(step.cancelled, 0);
  const std::vector<std::string> before = drivers_dir();
  the_install_state.first_install = 0;
  // With B: unmapped, the second run can succeed only from what the first one left in DRIVERS.
  dos_unmap_drive(1);  // no disk at all
  step.handleEvent();
  expect_keys_used();
  EXPECT_EQ(step.cancelled, 0);
  EXPECT_EQ(drivers_dir(), before);
}

TEST_F(DriverFiles, AbortedExtractionLeavesTheDriversAsTheyWere) {
  configure();
  write_host("c/ZB/DRIVERS/DGRVG1.EXE", "an older copy");
  // remove does not descend into directories, and on a symbolic link it takes away the link, not
  // its target.
  std::filesystem::remove(host("b"));  // the disk's DRIVERS archive is not there
  std::filesystem::create_directories(host("disk2"));
  insert("disk2");
  keys({KEY_TAB, KEY_ENTER, KEY_ENTER});  // the disk prompt: cancel, and yes
  DriverFileInstaller step;
  step.handleEvent();
  expect_keys_used();
  EXPECT_EQ(step.cancelled, 1);
  // The older copy being the sole entry also shows that no driver was extracted before the cancel.
  EXPECT_EQ(drivers_dir(), std::vector<std::string>{"DGRVG1.EXE"});  // no list left either
  EXPECT_EQ(read_host("c/ZB/DRIVERS/DGRVG1.EXE"), "an older copy");
}
