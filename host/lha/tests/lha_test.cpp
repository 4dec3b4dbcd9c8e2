// The archiver stand-in run as the installer runs it, through our command
// processor and a stub LHA.EXE, its trees compared with lhasa's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/dos/dos.h"
#include "host/testing/tmux_session.h"
#include "host/lha/lha.h"
#include "host/lha/tests/lha_raw.h"

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void spit(const std::string& path, const std::string& data) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// Relative path (upper case, '/') -> bytes; directories as "<dir>".
std::map<std::string, std::string> tree_of(const std::string& dir) {
  std::map<std::string, std::string> out;
  if (!fs::exists(dir)) return out;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    std::string rel = upper(fs::relative(e.path(), dir).string());
    out[rel] = e.is_directory() ? "<dir>" : slurp(e.path().string());
  }
  return out;
}

using tmux_driver::run_argv;

struct Lha : ::testing::Test {
  std::string root;
  void SetUp() override {
    char tmpl[] = "/tmp/lha_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    fs::create_directories(root + "/c/ZB/UTILS");
    fs::create_directories(root + "/b");
    for (int d = 0; d < 26; ++d) dos_unmap_drive(d);
    dos_map_drive(2, root + "/c");
    dos_map_drive(1, root + "/b");
    ASSERT_TRUE(dos_set_drive(2));
    ::setenv("ZB_BIN", LHA_BIN_DIR, 1);
    spit(root + "/c/ZB/UTILS/LHA.EXE", "MZ stub");
  }
  void TearDown() override {
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(root, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
  // The installer's command line, through the command processor.
  int install_line(const std::string& archive, const std::string& target, const std::string& mask) {
    return dos_command("C:\\ZB\\UTILS\\LHA x /c /m1 /n2 /wC:\\ZB\\UTILS " + archive + " " + target + " " + mask);
  }
  std::map<std::string, std::string> lhasa_tree(const std::string& archive_host) {
    std::string ref = root + "/ref";
    fs::remove_all(ref);
    fs::create_directories(ref);
    EXPECT_EQ(run_argv({"lhasa", "xq2fw=" + ref, archive_host}), 0);
    return tree_of(ref);
  }
  // Companions left behind anywhere under the root.
  int leftovers() const {
    int n = 0;
    for (auto& e : fs::recursive_directory_iterator(root))
      if (e.path().filename().string().rfind("~Z", 0) == 0) ++n;
    return n;
  }
};

std::vector<RawMember> stored_sample(int level) {
  std::vector<RawMember> m;
  auto add = [&](const std::string& dir, const std::string& name, const std::string& data) {
    RawMember r;
    r.level = level;
    r.data = data;
    if (level == 0) {
      r.name = dir.empty() ? name : dir + "\\" + name;
    } else {
      r.name = name;
      r.dir = dir.empty() ? "" : dir + "\\";
    }
    m.push_back(r);
  };
  std::string bin;
  for (int i = 0; i < 70000; ++i) bin += static_cast<char>((i * 31) ^ (i >> 8));
  add("", "README.TXT", "first line\r\nsecond line\r\n");
  add("", "EMPTY.DAT", "");
  add("", "BIG.BIN", bin);
  add("", "NOEXT", "no extension");
  add("RMAN", "PAGE1.TXT", "page one");
  add("WORK\\SUB", "DEEP.DAT", "deep");
  return m;
}

TEST_F(Lha, ExtractsWhatLhasaExtracts) {
  struct Case { const char* what; std::string host; };
  std::vector<Case> cases;
  for (int level : {0, 2}) {
    std::string p = root + "/b/STORED" + std::to_string(level) + ".LZH";
    spit(p, raw_archive(stored_sample(level)));
    cases.push_back({"stored", p});
  }
  {
    // A directory entry of its own, empty.
    std::vector<RawMember> m = stored_sample(2);
    RawMember d;
    d.level = 2;
    d.method = "-lhd-";
    d.dir = "EMPTYDIR\\";
    m.push_back(d);
    std::string p = root + "/b/DIRS.LZH";
    spit(p, raw_archive(m));
    cases.push_back({"directory entry", p});
  }
  for (const char* f : {"JL5H0.LZH", "JL6H1.LZH", "JL7H2.LZH", "JL5H2.LZH"}) {
    std::string p = root + "/b/" + f;
    fs::copy_file(std::string(LHA_FIXTURES) + "/" + f, p);
    cases.push_back({f, p});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    std::string name = fs::path(c.host).filename().string();
    fs::remove_all(root + "/c/ZB/OUT");
    EXPECT_EQ(install_line("B:\\" + name, "C:\\ZB\\OUT\\", "*.*"), 0);
    auto ours = tree_of(root + "/c/ZB/OUT");
    EXPECT_EQ(ours, lhasa_tree(c.host));
    EXPECT_GE(ours.size(), 6u);
    // New names are upper case on the host too.
    for (auto& e : fs::recursive_directory_iterator(root + "/c/ZB/OUT")) {
      std::string n = e.path().filename().string();
      EXPECT_EQ(n, upper(n));
    }
  }
  EXPECT_EQ(leftovers(), 0);
  // Files carry the members' time stamps, as lhasa gives them (to DOS's
  // two seconds).
  auto ours_time = fs::last_write_time(root + "/c/ZB/OUT/RMAN/PAGE1.TXT");
  auto ref_time = fs::last_write_time(root + "/ref/rman/page1.txt");
  EXPECT_LE(std::chrono::abs(ours_time - ref_time), std::chrono::seconds(2));
}

TEST_F(Lha, MasksAndResponseFiles) {
  spit(root + "/b/S.LZH", raw_archive(stored_sample(2)));
  spit(root + "/c/ZB/DRIVERS/ZBDRIVER.@@@", "readme.txt  RMAN\\*.*\r\n\r\n nosuch.x\r\n");
  struct Case { const char* mask; std::vector<std::string> want; };
  const std::vector<Case> cases = {
      {"*.*", {"BIG.BIN", "EMPTY.DAT", "NOEXT", "README.TXT", "RMAN", "RMAN/PAGE1.TXT", "WORK", "WORK/SUB",
               "WORK/SUB/DEEP.DAT"}},
      {"*.dat", {"EMPTY.DAT", "WORK", "WORK/SUB", "WORK/SUB/DEEP.DAT"}},
      {"*", {"NOEXT"}},
      {"r?adme.* big.bin", {"BIG.BIN", "README.TXT"}},
      {"NOSUCH.TXT", {}},
      {"@C:\\ZB\\DRIVERS\\ZBDRIVER.@@@", {"README.TXT", "RMAN", "RMAN/PAGE1.TXT"}},
      {"WORK\\*\\*.* RMAN\\X*.*", {"WORK", "WORK/SUB", "WORK/SUB/DEEP.DAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    fs::remove_all(root + "/c/ZB/OUT");
    EXPECT_EQ(install_line("B:\\S.LZH", "C:\\ZB\\OUT\\", c.mask), 0);
    std::vector<std::string> got;
    for (auto& [k, v] : tree_of(root + "/c/ZB/OUT")) got.push_back(k);
    EXPECT_EQ(got, c.want);
  }
  // The archive's name without extension; the target in the current directory.
  fs::remove_all(root + "/c/ZB/OUT");
  fs::create_directories(root + "/c/ZB/OUT");
  ASSERT_TRUE(dos_chdir("C:\\ZB\\OUT"));
  EXPECT_EQ(dos_command("C:\\ZB\\UTILS\\LHA x B:\\S README.TXT"), 0);
  EXPECT_TRUE(fs::exists(root + "/c/ZB/OUT/README.TXT"));
  EXPECT_NE(dos_command("C:\\ZB\\UTILS\\LHA x B:\\S @NOSUCH.RSP"), 0);
}

TEST_F(Lha, HostileArchivesAreRefusedWhole) {
  auto l0 = [](const std::string& name) {
    RawMember m;
    m.name = name;
    m.data = "x";
    return m;
  };
  auto l2 = [](const std::string& dir, const std::string& name, unsigned mode = 0, std::string method = "-lh0-") {
    RawMember m;
    m.level = 2;
    m.dir = dir;
    m.name = name;
    m.data = "x";
    m.unix_mode = mode;
    m.method = method;
    return m;
  };
  struct Case { const char* what; RawMember bad; };
  const std::vector<Case> cases = {
      {"absolute", l0("\\EVIL.TXT")},
      {"absolute unix", l0("/tmp/EVIL.TXT")},
      {"drive", l0("C:EVIL.TXT")},
      {"drive and root", l0("C:\\EVIL.TXT")},
      {"dot dot", l0("..\\EVIL.TXT")},
      {"dot dot inside", l0("A\\..\\..\\EVIL.TXT")},
      {"dot dot in directory field", l2("..\\", "EVIL.TXT")},
      {"empty component", l0("A\\\\EVIL.TXT")},
      {"dot", l0(".\\EVIL.TXT")},
      {"long name", l0("LONGFILENAME.TXT")},
      {"blank", l0("A B.TXT")},
      {"device name", l0("NUL")},
      {"device name with extension", l0("A\\CON.TXT")},
      {"no name", l0("")},
      {"symlink", l2("", "LINK.TXT", 0120777)},
      {"char device", l2("", "DEV.TXT", 0020666)},
      {"fifo", l2("", "FIFO.TXT", 0010666)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawMember good = l0("GOOD.TXT");
    spit(root + "/b/H.LZH", raw_archive({good, c.bad, l0("LATER.TXT")}));
    fs::remove_all(root + "/c/ZB/OUT");
    EXPECT_NE(install_line("B:\\H.LZH", "C:\\ZB\\OUT\\", "*.*"), 0);
    EXPECT_FALSE(fs::exists(root + "/c/ZB/OUT")) << "nothing is written, not even the target";
    EXPECT_FALSE(fs::exists(root + "/c/EVIL.TXT"));
    EXPECT_FALSE(fs::exists(root + "/c/ZB/EVIL.TXT"));
    EXPECT_FALSE(fs::exists(root + "/EVIL.TXT"));
  }
}

TEST_F(Lha, DamagedMembersLeaveNoPartialFile) {
  spit(root + "/c/ZB/OUT/OLD.TXT", "old contents");
  RawMember first;
  first.name = "FIRST.TXT";
  first.data = "good";
  RawMember bad;
  bad.name = "OLD.TXT";
  bad.data = std::string(100000, 'n');
  struct Case { const char* what; std::vector<RawMember> members; const char* full; };
  RawMember wrong_crc = bad;
  wrong_crc.crc = raw_crc16(bad.data) ^ 0x0101;
  RawMember cut = bad;
  cut.cut_data = true;
  RawMember unknown = bad;
  unknown.method = "-lhx-";
  const std::vector<Case> cases = {
      {"wrong CRC", {first, wrong_crc}, nullptr},
      {"cut short", {first, cut}, nullptr},
      {"unknown method", {first, unknown}, nullptr},
      {"disk full", {first, bad}, "50000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spit(root + "/b/D.LZH", raw_archive(c.members));
    if (c.full) dos_setenv("ZB_FULL_C", c.full);
    EXPECT_NE(install_line("B:\\D.LZH", "C:\\ZB\\OUT\\", "*.*"), 0);
    if (c.full) dos_setenv("ZB_FULL_C", "");
    EXPECT_EQ(slurp(root + "/c/ZB/OUT/OLD.TXT"), "old contents");
    EXPECT_EQ(slurp(root + "/c/ZB/OUT/FIRST.TXT"), "good");
    EXPECT_EQ(leftovers(), 0);
  }
}

TEST_F(Lha, ReinstallReplacesLinksAndKeepsStoredCase) {
  std::string bin = root + "/scratch-bin";
  spit(bin + "/prog", "the built program");
  fs::create_symlink(bin + "/prog", root + "/c/ZB/UTILS/PROG.EXE");
  spit(root + "/c/ZB/UTILS/old.dat", "lower-case name");
  RawMember a;
  a.name = "PROG.EXE";
  a.data = "MZ new stub";
  RawMember b;
  b.name = "OLD.DAT";
  b.data = "new data";
  spit(root + "/b/UTILS.LZH", raw_archive({a, b}));
  EXPECT_EQ(install_line("B:\\UTILS.LZH", "C:\\ZB\\UTILS\\", "*.*"), 0);
  EXPECT_EQ(slurp(bin + "/prog"), "the built program");
  EXPECT_FALSE(fs::is_symlink(root + "/c/ZB/UTILS/PROG.EXE"));
  EXPECT_EQ(slurp(root + "/c/ZB/UTILS/PROG.EXE"), "MZ new stub");
  EXPECT_EQ(slurp(root + "/c/ZB/UTILS/old.dat"), "new data");
  EXPECT_FALSE(fs::exists(root + "/c/ZB/UTILS/OLD.DAT"));
  // A read-only file is not overwritten.
  fs::permissions(root + "/c/ZB/UTILS/old.dat", fs::perms::owner_read);
  EXPECT_NE(install_line("B:\\UTILS.LZH", "C:\\ZB\\UTILS\\", "OLD.DAT"), 0);
  EXPECT_EQ(slurp(root + "/c/ZB/UTILS/old.dat"), "new data");
}

TEST(LhaCrc, KnownValues) {
  EXPECT_EQ(lha_crc16("123456789", 9), 0xBB3D);
  EXPECT_EQ(lha_crc16("", 0), 0);
  EXPECT_EQ(lha_crc16("89", 2, lha_crc16("1234567", 7)), 0xBB3D);
}

}  // namespace
