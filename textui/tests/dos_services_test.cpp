// Drives, directories, files and the system inventory on temporary drives.
#include <cstdlib>
#include <string>

#include "textui/tests/temp_drives.h"
#include "textui/textui_dos.h"

namespace {

// Checks the directory, file, drive and system services against real files on the temporary
// drives. The services are global objects that take DOS paths, while the tests prepare and inspect
// the same files through host paths, so both a wrong answer and a stray file show up. Failures are
// provoked with switches of the DOS layer, such as a read-only drive or a limit on the room left.
// These act on the whole process, so a test lifts the room limit before it goes on to another
// condition. The DOS error code is read straight after the call that failed.
struct Services : TempDrives {};

// Names the host world holds that a copy may have left behind.
bool only_names(const std::vector<std::string>& names, std::vector<std::string> expected) {
  // Only the expected list is sorted, because names_in returns its names sorted already. The
  // comparison is exact: one file too many fails as surely as one missing.
  std::sort(expected.begin(), expected.end());
  return names == expected;
}

}  // namespace

TEST_F(Services, DirectoryExists) {
  write_host("c/DIR/F.TXT", "x");
  std::filesystem::create_directories(host("c/EMPTY"));
  struct Case { const char* path; bool exists; } cases[] = {
      {"A:", false}, {"C:", false},
      {"C:\\DIR\\", true},      // holds a file
      {"C:\\EMPTY\\", true},    // "." and ".." are entries
      {"A:\\", false},          // an empty root has none
      {"C:\\MISSING\\", false},
      {"C:\\DIR", true}, {"c:\\dir", true},
      {"C:\\DIR\\F.TXT", true},  // a file counts for the directory search
      {"C:\\NOPE", false}, {"Q:\\DIR", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(the_directory_service.exists(c.path), c.exists) << c.path;
  // One empty file is enough to give the root of A: an entry.
  write_host("a/X", "");
  EXPECT_TRUE(the_directory_service.exists("A:\\"));
  // a path past DOS's limits is an error, never cut to one that exists
  std::string deep = "C:\\DIR\\" + std::string(130, 'A') + "\\";
  // The name of 130 letters is the reason for the refusal; C:\DIR, which a shortened path could
  // hit, does exist.
  EXPECT_FALSE(the_directory_service.exists(deep));
  EXPECT_EQ(dos_last_error_code(), DOSERR_PATH_NOT_FOUND);
}

TEST_F(Services, ExistsOrCreatableLeavesNothingBehind) {
  std::filesystem::create_directories(host("c/ZB"));
  EXPECT_TRUE(the_directory_service.existsOrCreatable("C:\\ZB"));
  // NEW is absent but its parent exists. Finding out whether it could be made must not leave it
  // there, which the empty listing confirms.
  EXPECT_TRUE(the_directory_service.existsOrCreatable("C:\\ZB\\NEW"));
  EXPECT_TRUE(only_names(names_in("c/ZB"), {}));
  // The parent itself is missing, and only the last part of a path may be new.
  EXPECT_FALSE(the_directory_service.existsOrCreatable("C:\\NO\\NEW"));
  EXPECT_FALSE(the_directory_service.existsOrCreatable("C:\\BAD NAME"));
  dos_set_drive_read_only(0, true);
  // The name is good, so the refusal comes from the read-only drive alone.
  EXPECT_FALSE(the_directory_service.existsOrCreatable("A:\\NEW"));
  EXPECT_TRUE(only_names(names_in("c"), {"ZB"}));
  EXPECT_TRUE(only_names(names_in("a"), {}));
}

TEST_F(Services, FileExistsSizeAndAttributes) {
  write_host("c/ZB/A.DAT", "12345");
  EXPECT_TRUE(the_file_service.exists("C:\\ZB\\A.DAT"));
  EXPECT_TRUE(the_file_service.exists("c:\\zb\\a.dat"));
  EXPECT_FALSE(the_file_service.exists("C:\\ZB\\B.DAT"));
  EXPECT_FALSE(the_file_service.exists("C:\\ZB"));  // a directory is no file
  EXPECT_EQ(the_file_service.size("C:\\ZB\\A.DAT"), 5u);
  // A missing file has size 0, just like an empty one. To tell them apart use exists, or
  // attributes, which gives -1.
  EXPECT_EQ(the_file_service.size("C:\\ZB\\B.DAT"), 0u);
  EXPECT_EQ(the_file_service.attributes("C:\\ZB\\B.DAT"), -1);
  // The bits the file really has are kept and only read-only is added, so the test does not depend
  // on which others the host world sets.
  int plain = the_file_service.attributes("C:\\ZB\\A.DAT");
  ASSERT_GE(plain, 0);
  EXPECT_EQ(plain & DOS_ATTR_READONLY, 0);
  ASSERT_TRUE(the_file_service.setAttributes("C:\\ZB\\A.DAT", plain | DOS_ATTR_READONLY));
  EXPECT_EQ(the_file_service.attributes("C:\\ZB\\A.DAT"), plain | DOS_ATTR_READONLY);
  EXPECT_TRUE(the_file_service.exists("C:\\ZB\\A.DAT"));  // read-only is in the search
  ASSERT_TRUE(the_file_service.setAttributes("C:\\ZB\\A.DAT", plain));
  EXPECT_EQ(the_file_service.attributes("C:\\ZB\\A.DAT"), plain);
  EXPECT_FALSE(the_file_service.setAttributes("C:\\ZB\\B.DAT", 0));
}

TEST_F(Services, CanonicalPathAndParts) {
  std::filesystem::create_directories(host("c/ZB/UTILS"));
  // The relative path below is resolved against this directory.
  ASSERT_TRUE(dos_chdir("C:\\ZB"));
  std::string path = "utils\\..\\utils\\install.exe";
  ASSERT_TRUE(the_file_service.canonicalPath(path));
  EXPECT_EQ(path, "C:\\ZB\\UTILS\\INSTALL.EXE");
  // Forward slashes become backslashes, the doubled one collapses and letters turn to capitals.
  path = "c:/zb//a.b";
  ASSERT_TRUE(the_file_service.canonicalPath(path));
  EXPECT_EQ(path, "C:\\ZB\\A.B");
  // past the limits: error 3 and the caller's path untouched
  std::string too_long = "C:\\" + std::string(60, 'D').insert(8, "\\").insert(17, "\\") + "\\" +
                         std::string(8, 'E') + "\\" + std::string(8, 'F') + "\\" + std::string(8, 'G');
  // Each round adds 9 characters; six of them bring the path to 146.
  for (int i = 0; i < 6; ++i) too_long += "\\ABCDEFGH";
  path = too_long;
  EXPECT_FALSE(the_file_service.canonicalPath(path));
  EXPECT_EQ(dos_last_error_code(), DOSERR_PATH_NOT_FOUND);
  EXPECT_EQ(path, too_long);
  path = "Q:\\X";
  EXPECT_FALSE(the_file_service.canonicalPath(path));
  // With DOS set to 2.11 even a plain existing directory cannot be resolved. The version goes back
  // to 5.0 afterwards.
  dos_set_version({2, 11});
  path = "C:\\ZB";
  EXPECT_FALSE(the_file_service.canonicalPath(path));
  dos_set_version({5, 0});

  // The directory part leaves out the drive and keeps its closing backslash; the extension keeps
  // its dot. In \A.B\C the dot belongs to the directory, so C has no extension.
  struct Case { const char* path; const char* dir; const char* name; const char* ext; } cases[] = {
      {"C:\\ZB\\UTILS\\INSTALL.EXE", "\\ZB\\UTILS\\", "INSTALL", ".EXE"},
      {"INSTALL.DAT", "", "INSTALL", ".DAT"},
      {"B:README", "", "README", ""},
      {"C:\\ZB\\", "\\ZB\\", "", ""},
      {"\\A.B\\C", "\\A.B\\", "C", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(the_file_service.directoryPart(c.path), c.dir) << c.path;
    EXPECT_EQ(the_file_service.namePart(c.path), c.name) << c.path;
    EXPECT_EQ(the_file_service.extensionPart(c.path), c.ext) << c.path;
  }
}

TEST_F(Services, CopyFile) {
  std::string content;
  // 7 is odd, so each run of 256 bytes holds every value once, NUL and Ctrl-Z among them; a copy
  // in text mode would not match.
  for (int i = 0; i < 40000; ++i) content += static_cast<char>(i * 7 % 256);
  write_host("c/SRC.BIN", content);
  // 40000 bytes divide evenly by 1 but leave 4 with blocks of 6, 2 with 7 and 7232 with 16384. The
  // last size holds the whole file in one block.
  for (size_t size : {size_t{1}, size_t{6}, size_t{7}, size_t{16384}, size_t{1} << 20}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(the_file_service.copyFile("C:\\SRC.BIN", "C:\\DST.BIN", size));
    EXPECT_EQ(read_host("c/DST.BIN"), content);
    // No working file may stay beside the copy.
    EXPECT_TRUE(only_names(names_in("c"), {"SRC.BIN", "DST.BIN"}));
  }
  // a longer old destination is replaced, not overwritten in place
  write_host("c/DST.BIN", content + content);
  EXPECT_TRUE(the_file_service.copyFile("C:\\SRC.BIN", "C:\\DST.BIN", 16384));
  EXPECT_EQ(read_host("c/DST.BIN"), content);
  // an empty file copies
  write_host("c/EMPTY", "");
  EXPECT_TRUE(the_file_service.copyFile("C:\\EMPTY", "A:\\EMPTY", 16384));
  EXPECT_TRUE(host_exists("a/EMPTY"));
  // A block of 0 bytes could never make progress, so it is refused.
  EXPECT_FALSE(the_file_service.copyFile("C:\\SRC.BIN", "C:\\DST.BIN", 0));
}

TEST_F(Services, CopyFailuresLeaveTheDestinationAsItWas) {
  write_host("c/SRC.DAT", "new contents");
  write_host("a/DST.DAT", "old");
  write_host("c/RO.DAT", "old");
  std::filesystem::create_directories(host("c/SUB"));
  // Made read-only after the contents are written, since the service has to refuse a destination
  // that exists and is protected.
  ASSERT_TRUE(dos_set_attributes("C:\\RO.DAT", DOS_ATTR_READONLY));
  struct Case { const char* what; const char* source; const char* destination; } cases[] = {
      {"missing source", "C:\\NONE.DAT", "C:\\NEW.DAT"},
      {"destination directory missing", "C:\\SRC.DAT", "C:\\NODIR\\NEW.DAT"},
      {"destination a directory", "C:\\SRC.DAT", "C:\\SUB"},
      {"destination read-only", "C:\\SRC.DAT", "C:\\RO.DAT"},
      {"bad destination name", "C:\\SRC.DAT", "C:\\A B.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(the_file_service.copyFile(c.source, c.destination, 16384));
    // NEW.DAT must not appear, nor any half-written file, whichever step failed.
    EXPECT_TRUE(only_names(names_in("c"), {"SRC.DAT", "RO.DAT", "SUB"}));
    // A directory as destination is refused; the file is not copied into it.
    EXPECT_TRUE(only_names(names_in("c/SUB"), {}));
  }
  EXPECT_EQ(read_host("c/RO.DAT"), "old");
  // a full drive: a short write, whether at the first block or a later one
  for (size_t room : {size_t{0}, size_t{5}, size_t{11}}) {
    SCOPED_TRACE(room);
    dos_set_full_after(0, static_cast<long long>(room));
    EXPECT_FALSE(the_file_service.copyFile("C:\\SRC.DAT", "A:\\DST.DAT", 6));
    EXPECT_EQ(dos_last_error_code(), DOSERR_DISK_FULL);
    // The old destination is still whole, so it is not given up before the new contents are
    // completely written.
    EXPECT_EQ(read_host("a/DST.DAT"), "old");
    EXPECT_TRUE(only_names(names_in("a"), {"DST.DAT"}));
  }
  // The boundary from the other side: 12 bytes of room for 12 bytes must succeed.
  dos_set_full_after(0, 12);  // room for exactly the file
  EXPECT_TRUE(the_file_service.copyFile("C:\\SRC.DAT", "A:\\NEW.DAT", 16384));
  EXPECT_EQ(read_host("a/NEW.DAT"), "new contents");
  // -1 lifts the limit, so that the next failure can come only from the write protection. NEW.DAT
  // is deleted to make the last listing simple.
  dos_set_full_after(0, -1);
  ASSERT_TRUE(dos_delete("A:\\NEW.DAT"));
  // a write-protected drive
  dos_set_drive_read_only(0, true);
  EXPECT_FALSE(the_file_service.copyFile("C:\\SRC.DAT", "A:\\DST.DAT", 16384));
  EXPECT_EQ(dos_last_error_code(), DOSERR_WRITE_PROTECT);
  EXPECT_EQ(read_host("a/DST.DAT"), "old");
  EXPECT_TRUE(only_names(names_in("a"), {"DST.DAT"}));
}

TEST_F(Services, CopyOntoItselfLeavesTheFileAlone) {
  write_host("c/ZB/DRIVERS/D.INI", "contents");
  // Four spellings of one file. UTILS is not created in this test, so the third has to be resolved
  // without that directory existing.
  const char* spellings[] = {"C:\\ZB\\DRIVERS\\D.INI", "c:\\zb\\drivers\\d.ini", "C:\\ZB\\UTILS\\..\\DRIVERS\\D.INI",
                             "C:/ZB/DRIVERS/./D.INI"};
  for (const char* other : spellings) {
    // Copying a file onto itself counts as success, and the contents must not be lost by emptying
    // the destination first.
    EXPECT_TRUE(the_file_service.copyFile("C:\\ZB\\DRIVERS\\D.INI", other, 16384)) << other;
    EXPECT_EQ(read_host("c/ZB/DRIVERS/D.INI"), "contents") << other;
  }
  EXPECT_TRUE(only_names(names_in("c/ZB/DRIVERS"), {"D.INI"}));
}

TEST_F(Services, KeepCopy) {
  write_host("c/ZB/ZB.BAT", "new batch");
  // The copy lies beside the original with the extension exchanged: ZB.BAT is kept as ZB.BAC.
  EXPECT_TRUE(the_file_service.keepCopy("C:\\ZB\\ZB.BAT", ".BAC"));
  EXPECT_EQ(read_host("c/ZB/ZB.BAC"), "new batch");
  write_host("c/ZB/ZB.BAT", "newer batch");
  EXPECT_TRUE(the_file_service.keepCopy("C:\\ZB\\ZB.BAT", "BAC"));  // the dot may be left out
  EXPECT_EQ(read_host("c/ZB/ZB.BAC"), "newer batch");
  // a file that has the extension already is kept as it is
  EXPECT_TRUE(the_file_service.keepCopy("C:\\ZB\\ZB.BAC", ".BAC"));
  EXPECT_EQ(read_host("c/ZB/ZB.BAC"), "newer batch");
  // The extension is compared without regard to case.
  EXPECT_TRUE(the_file_service.keepCopy("c:\\zb\\zb.bac", ".bac"));
  EXPECT_EQ(read_host("c/ZB/ZB.BAC"), "newer batch");
  // a missing file: false, and the old copy stays
  write_host("c/ZB/CFG.BAC", "old copy");
  EXPECT_FALSE(the_file_service.keepCopy("C:\\ZB\\CFG.BAT", ".BAC"));
  EXPECT_EQ(read_host("c/ZB/CFG.BAC"), "old copy");
  // a copy that fails keeps the old copy too
  write_host("a/X.BAT", "batch");
  write_host("a/X.BAC", "old copy");
  // Room for 2 of the 5 bytes, so the copy breaks off midway.
  dos_set_full_after(0, 2);
  EXPECT_FALSE(the_file_service.keepCopy("A:\\X.BAT", ".BAC"));
  EXPECT_EQ(read_host("a/X.BAC"), "old copy");
  // The limit is lifted first, so that the second failure is due to the read-only drive alone.
  dos_set_full_after(0, -1);
  dos_set_drive_read_only(0, true);
  EXPECT_FALSE(the_file_service.keepCopy("A:\\X.BAT", ".BAC"));
  EXPECT_EQ(read_host("a/X.BAC"), "old copy");
  EXPECT_TRUE(only_names(names_in("a"), {"X.BAT", "X.BAC"}));
  EXPECT_TRUE(only_names(names_in("c/ZB"), {"ZB.BAT", "ZB.BAC", "CFG.BAC"}));
}

TEST_F(Services, Drives) {
  // Drives are numbered from 0 for A:, so 2 is C:.
  EXPECT_TRUE(the_drive_service.isReady(2));
  EXPECT_TRUE(the_drive_service.isReady(0));
  EXPECT_FALSE(the_drive_service.isReady(1));   // unmapped
  EXPECT_FALSE(the_drive_service.isReady(25));
  EXPECT_FALSE(the_drive_service.isReady(-1));
  // The drive stays mapped while its directory disappears, which stands for a floppy taken out.
  std::filesystem::remove_all(host("a"));
  EXPECT_FALSE(the_drive_service.isReady(0));   // the medium is gone
  EXPECT_EQ(the_drive_service.freeBytes(0), 0u);
  EXPECT_EQ(the_drive_service.freeBytes(1), 0u);
  EXPECT_EQ(the_drive_service.totalBytes(1), 0u);
  EXPECT_GT(the_drive_service.totalBytes(2), 0u);
  dos_set_free_space(2, 123456);
  EXPECT_EQ(the_drive_service.freeBytes(2), 123456u);
  // 5 GB does not fit in 32 bits. The service must report some space, yet less than 2 GB, rather
  // than a wrapped value. The LL is needed because the shift would overflow an int.
  dos_set_free_space(2, 5LL << 30);  // 5 GB
  EXPECT_GT(the_drive_service.freeBytes(2), 0u);
  EXPECT_LT(the_drive_service.freeBytes(2), 1u << 31);
  EXPECT_LT(the_drive_service.totalBytes(2), 1u << 31);
  std::string label = "unchanged";
  // A failed call leaves the caller's string as it was, for a drive without a label as for a
  // number that is no drive.
  EXPECT_FALSE(the_drive_service.volumeLabel(2, label));
  EXPECT_EQ(label, "unchanged");
  EXPECT_FALSE(the_drive_service.volumeLabel(30, label));

  EXPECT_EQ(the_drive_service.floppyCount(), 1);  // A: alone
  // The directory was removed above, so the count goes by the mapping and not by whether the drive
  // is ready.
  dos_map_drive(1, root + "/a");
  EXPECT_EQ(the_drive_service.floppyCount(), 2);
  EXPECT_FALSE(the_drive_service.isSingleFloppy());
  // Two drives are still mapped; this byte alone makes the machine count as one with a single
  // floppy.
  bios_set_single_floppy_byte(1);
  EXPECT_TRUE(the_drive_service.isSingleFloppy());
  bios_set_single_floppy_byte(0);
}

TEST_F(Services, SystemInventory) {
  // All vectors are emptied first, so that the search finds only what this test puts there.
  for (int v = 0; v < 256; ++v) dos_set_vector(static_cast<uint8_t>(v), nullptr);
  // Only the addresses matter, as different pointers that are not null; the values are never read.
  int resident[6];
  EXPECT_EQ(the_system_service.findFreeVector(0x7A, 0x7F), 0x7A);
  dos_set_vector(0x7A, &resident[0]);
  dos_set_vector(0x7B, &resident[1]);
  EXPECT_EQ(the_system_service.findFreeVector(0x7A, 0x7F), 0x7C);
  for (int v = 0x7A; v <= 0x7F; ++v) dos_set_vector(static_cast<uint8_t>(v), &resident[v - 0x7A]);
  // A full range answers with the number after its end: 0x80 for 0x7A to 0x7F. Callers have to
  // compare with the upper bound.
  EXPECT_EQ(the_system_service.findFreeVector(0x7A, 0x7F), 0x80);
  dos_set_vector(0xFF, &resident[0]);
  // The same rule at the very end of the table gives 0x100, which needs a type wider than a byte.
  EXPECT_EQ(the_system_service.findFreeVector(0xFF, 0xFF), 0x100);
  dos_set_vector(0xFF, nullptr);
  // The vectors point into a local array, so they are emptied before it goes out of scope.
  for (int v = 0x7A; v <= 0x7F; ++v) dos_set_vector(static_cast<uint8_t>(v), nullptr);

  dos_set_country_code(49);
  EXPECT_EQ(the_system_service.countryCode(), 49);
  bios_set_memory_kb(512, 3072);
  EXPECT_EQ(the_system_service.conventionalBytes(), 512u * 1024u);
  EXPECT_EQ(the_system_service.extendedKBytes(), 3072u);
  EXPECT_GT(the_system_service.farHeapLeft(), 0u);
  bios_set_memory_kb(640, 0);
  EXPECT_FALSE(the_system_service.emsPresent());
  EXPECT_EQ(the_system_service.emsTotalBytes(), 0u);
  EXPECT_EQ(the_system_service.emsUsedBytes(), 0u);
  // In the BIOS equipment word bits 14-15 hold the parallel ports (3) and bits 9-11 the serial
  // ports (2). Bits 6-7 hold the floppies less one (1, so two drives), valid when bit 0 is set.
  setenv("ZB_EQUIPMENT", "0xC441", 1);  // 3 parallel, 2 serial, 2 floppies
  EXPECT_EQ(the_system_service.parallelPortCount(), 3);
  EXPECT_EQ(the_system_service.serialPortCount(), 2);
  EXPECT_EQ(the_drive_service.floppyCount(), 2);
  unsetenv("ZB_EQUIPMENT");
  // Without the variable the default inventory applies again.
  EXPECT_EQ(the_system_service.parallelPortCount(), 1);
}
