// The stored archive writer and the distribution disk's archives, read by
// lhasa and extracted by our stand-in as the installer runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/dos/dos.h"
#include "install/install_archive_writer.h"
#include "install/tests/install_fixture.h"
#include "install/install_part_table.h"
#include "install/tests/parts/lha_tree_compare.h"

namespace fs = std::filesystem;

namespace {

using ArchiveWriterTest = TempDrives;

TEST_F(ArchiveWriterTest, LhasaReadsWhatItWrites) {
  std::string big;
  // The product is taken before the shift and stays within int, at most 99999 * 131 = 13099869.
  // The cast keeps the low eight bits, so the data begins 0, 16, 32, 49.
  for (int i = 0; i < 100000; ++i) big += static_cast<char>(i * 131 >> 3);
  ArchiveWriter w;
  ASSERT_TRUE(w.open("C:\\T.LZH"));
  EXPECT_TRUE(w.add("README.TXT", "hello\r\n", 0x5B9B, 0x6000));
  EXPECT_TRUE(w.add("EMPTY", "", 0x5B9B, 0x6000));
  // The name goes in with lower case and backslashes; the tree below expects RMAN/SUB/BIG.BIN,
  // with both directories as entries of their own.
  EXPECT_TRUE(w.add("rman\\sub\\big.bin", big, 0x5B9B, 0x6000));
  EXPECT_FALSE(fs::exists(host("c/T.LZH"))) << "in place only when closed";
  ASSERT_TRUE(w.close());
  // Seven bytes for "hello" with its CR and LF, none for EMPTY.
  EXPECT_EQ(w.unpackedBytes(), 7u + big.size());
  EXPECT_EQ(run_argv({"lhasa", "tq", host("c/T.LZH")}), 0);
  auto tree = lhasa_tree(host("c/T.LZH"), host("ref"));
  std::map<std::string, std::string> want = {
      {"README.TXT", "hello\r\n"}, {"EMPTY", ""}, {"RMAN", "<dir>"}, {"RMAN/SUB", "<dir>"}, {"RMAN/SUB/BIG.BIN", big}};
  EXPECT_EQ(tree, want);
}

TEST_F(ArchiveWriterTest, RefusesNamesThatAreNoDosNames) {
  for (const char* bad : {"", "LONGFILENAME.TXT", "..\\X", "A\\\\B", "\\ROOT", "C:X", "A B"}) {
    SCOPED_TRACE(bad);
    ArchiveWriter w;
    ASSERT_TRUE(w.open("C:\\BAD.LZH"));
    EXPECT_FALSE(w.add(bad, "x", 0, 0));
    // One refused name spoils the whole archive: close fails too, and nothing appears under the
    // target name.
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(fs::exists(host("c/BAD.LZH")));
  }
  // Checks the whole directory, so a working file left under another name would fail here as well.
  EXPECT_EQ(names_in("c"), std::vector<std::string>{});
}

struct DistArchives : TempDrives {
  std::string dist = std::string(BUILD_DIR) + "/dist";
  void SetUp() override {
    TempDrives::SetUp();
    // Drive 1 is B:, counted from A: as 0; the LHA command lines below read the archives from
    // there.
    dos_map_drive(1, dist, true);
    ::setenv("ZB_BIN", LHA_BIN_DIR, 1);
    write_host("c/ZB/UTILS/LHA.EXE", "MZ stub");
  }
};

TEST_F(DistArchives, EveryPartArchiveExtractsAsLhasaExtractsIt) {
  int count = 0;
  for (const PartRow& row : part_table) {
    // A null pointer ends each row's list. The count runs on across the rows, so an archive named
    // in two rows counts twice.
    for (const char* const* a = row.archives; *a; ++a, ++count) {
      SCOPED_TRACE(*a);
      fs::remove_all(host("c/ZB/OUT"));
      std::string line = std::string("C:\\ZB\\UTILS\\LHA x /c /m1 /n2 /wC:\\ZB\\UTILS B:\\") + *a +
                         ".LZH C:\\ZB\\OUT\\ *.*";
      EXPECT_EQ(dos_command(line), 0);
      auto ours = tree_of(host("c/ZB/OUT"));
      // Two empty trees would compare equal, so an extraction that wrote nothing has to fail here.
      EXPECT_FALSE(ours.empty());
      EXPECT_EQ(ours, lhasa_tree(dist + "/" + *a + ".LZH", host("ref")));
    }
  }
  EXPECT_EQ(count, 22);
}

// Bytes in a tree lhasa extracted.
uint64_t unpacked(const std::string& archive, const std::string& dir) {
  uint64_t n = 0;
  for (auto& [name, bytes] : lhasa_tree(archive, dir))
    if (bytes != "<dir>") n += bytes.size();
  return n;
}

// Reads the number after the first colon that follows a text's three-digit key. The newline in the
// key ties it to the start of a line: for 50 it is "\n050", which a 050 inside a text does not
// match. A missing text gives 0.
uint64_t size_text(const std::string& catalogue, int number) {
  char key[8];
  std::snprintf(key, sizeof key, "\n%03d", number);
  size_t at = catalogue.find(key);
  if (at == std::string::npos) return 0;
  return std::strtoull(catalogue.c_str() + catalogue.find(':', at) + 1, nullptr, 10);
}

TEST_F(DistArchives, SizeTextsSayWhatTheArchivesUnpackTo) {
  std::ifstream in(dist + "/INST.DAT", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string cat = ss.str();
  EXPECT_EQ(size_text(cat, 50), unpacked(dist + "/ZBRMAN1.LZH", host("r")) + unpacked(dist + "/ZBRMAN2.LZH", host("r")));
  uint64_t always = 0;
  for (const char* a : {"UTILS", "UTILSDAT", "ZB_MENU", "MENUDAT", "DRVINIT", "DRVDAT", "DRIVERS"})
    always += unpacked(dist + "/" + a + ".LZH", host("r"));
  // These files lie unpacked on the disk, so their own sizes count. INST.DAT is among them:
  // editing any of its texts to another length changes the sum that its text 40 must state.
  for (const char* f : {"INSTALL.EXE", "INST.DAT", "LHA.EXE", "ENGLISH/INSTALL.DAT", "ENGLISH/CONFIG.DAT"})
    always += fs::file_size(dist + "/" + f);
  EXPECT_EQ(size_text(cat, 40), always);
}

}  // namespace
