// Directory search: wildcards, 8.3 visibility, attributes, order.
#include <vector>

#include "host/dos/dos.h"
#include "host/dos/tests/dos_fixture.h"

namespace {

// Base and extension are matched apart: a bare * asks for an empty extension, so it takes README
// but not A.TXT, while *.* takes both. A ? also matches a missing character at the end of its
// part, so A?.TXT accepts A.TXT.
TEST(DosWildcards, MatchTable) {
  struct { const char* pattern; const char* name; bool match; } cases[] = {
    {"*.*", "README", true}, {"*.*", "A.TXT", true}, {"*", "README", true},
    {"*", "A.TXT", false}, {"*.TXT", "a.txt", true}, {"*.TXT", "A.TX", false},
    {"A?.TXT", "A.TXT", true}, {"A?.TXT", "AB.TXT", true}, {"A?.TXT", "ABC.TXT", false},
    {"AB*.D?T", "ABCDEF.DAT", true}, {"A*B.DAT", "AXXX.DAT", true},  // '*' eats the rest
    {"????????.???", "ANYTHING.EXT", true}, {"FILE.DAT", "file.dat", true},
    {"FILE.DAT", "FILE.DA", false}, {"*.*", ".", true}, {"*.*", "..", true}, {"*.D*", "..", false},
  };
  for (auto& c : cases) EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

using DosFind = DosWorld;

// Collects a whole search in the order the calls return it. A search that fails at once gives an
// empty list, so the reason has to be read from dos_last_error_code.
std::vector<std::string> list(const std::string& pattern, uint8_t attributes) {
  std::vector<std::string> names;
  DosFindData f;
  for (bool ok = dos_find_first(pattern, attributes, f); ok; ok = dos_find_next(f)) names.push_back(f.name);
  return names;
}

TEST_F(DosFind, ListingShowsOnlyDosNamesInOrder) {
  write_host("c/zeta.dat", "12345");
  write_host("c/Alpha.DAT", "1");
  write_host("c/README", "r");
  // This and the next three names each break 8.3 in another way: spaces, two dots, a leading dot,
  // an 11-character base. None may be listed, not even cut short.
  write_host("c/a long name.dat", "x");
  write_host("c/archive.tar.gz", "x");
  write_host("c/.hidden", "x");
  write_host("c/TOOLONGNAME.DAT", "x");
  write_host("c/SUB/INNER.DAT", "x");
  EXPECT_EQ(list("C:\\*.*", 0), (std::vector<std::string>{"Alpha.DAT", "README", "zeta.dat"}));
  // The directory bit adds SUB to the plain files instead of filtering them out.
  EXPECT_EQ(list("C:\\*.*", DOS_ATTR_DIRECTORY),
            (std::vector<std::string>{"Alpha.DAT", "README", "SUB", "zeta.dat"}));
  EXPECT_EQ(list("*.dat", 0), (std::vector<std::string>{"Alpha.DAT", "zeta.dat"}));
  EXPECT_EQ(list("C:\\SUB\\*.*", DOS_ATTR_DIRECTORY), (std::vector<std::string>{".", "..", "INNER.DAT"}));
  DosFindData f;
  ASSERT_TRUE(dos_find_first("C:\\ZETA.DAT", 0, f));
  EXPECT_EQ(f.size, 5u);
  EXPECT_EQ(f.attributes & DOS_ATTR_DIRECTORY, 0);
  EXPECT_FALSE(dos_find_next(f));
  EXPECT_EQ(dos_last_error_code(), DOSERR_NO_MORE_FILES);
  // No match in an existing directory gives the same code as an exhausted search; a missing
  // directory gives its own.
  EXPECT_FALSE(dos_find_first("C:\\*.XYZ", 0, f));
  EXPECT_EQ(dos_last_error_code(), DOSERR_NO_MORE_FILES);
  EXPECT_FALSE(dos_find_first("C:\\NODIR\\*.*", 0, f));
  EXPECT_EQ(dos_last_error_code(), DOSERR_PATH_NOT_FOUND);
  EXPECT_FALSE(dos_find_first("C:\\*.*", DOS_ATTR_VOLUME, f));
}

TEST_F(DosFind, HiddenEntriesOnlyWhenAsked) {
  int fd = dos_create("C:\\SWAP.T$T", DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM);
  ASSERT_GE(fd, 0);
  dos_close(fd);
  write_host("c/PLAIN.TXT", "p");
  int attr = dos_get_attributes("C:\\SWAP.T$T");
  // Where the host did not keep the hidden bit, the file would list as a plain one and the first
  // expectation below would fail.
  if ((attr & DOS_ATTR_HIDDEN) == 0) GTEST_SKIP() << "no user extended attributes here";
  EXPECT_EQ(list("C:\\*.*", 0), (std::vector<std::string>{"PLAIN.TXT"}));
  EXPECT_EQ(list("C:\\*.*", DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM),
            (std::vector<std::string>{"PLAIN.TXT", "SWAP.T$T"}));
}

}  // namespace
