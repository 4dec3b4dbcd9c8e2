// Files by handle: round trips, DOS error codes, attributes, free space,
// write protection and devices.
#include <sys/stat.h>

#include <vector>

#include "host/dos/dos.h"
#include "host/dos/tests/dos_fixture.h"

namespace {

using DosFiles = DosWorld;

// A finished file put over an older one in one step; what a delete would
// refuse is refused.
TEST_F(DosFiles, ReplaceFileTakesTheOlderOnesPlace) {
  write_host("c/NEW.DAT", "new");
  write_host("c/old.dat", "old");
  EXPECT_TRUE(dos_replace_file("C:\\NEW.DAT", "C:\\OLD.DAT"));
  EXPECT_FALSE(host_exists("c/NEW.DAT"));
  EXPECT_EQ(read_host("c/old.dat"), "new");  // the stored spelling stays
  write_host("c/NEXT.DAT", "next");
  EXPECT_TRUE(dos_replace_file("C:\\NEXT.DAT", "C:\\FRESH.DAT"));  // no older file
  EXPECT_EQ(read_host("c/FRESH.DAT"), "next");
  write_host("c/A.DAT", "a");
  ASSERT_TRUE(dos_set_attributes("C:\\FRESH.DAT", DOS_ATTR_READONLY));
  EXPECT_FALSE(dos_replace_file("C:\\A.DAT", "C:\\FRESH.DAT"));
  EXPECT_EQ(dos_last_error_code(), DOSERR_ACCESS_DENIED);
  EXPECT_EQ(read_host("c/FRESH.DAT"), "next");
  ASSERT_TRUE(dos_set_attributes("C:\\FRESH.DAT", 0));
  ASSERT_TRUE(dos_mkdir("C:\\SUB"));
  // A directory is not replaced by a file. A.DAT has to survive this refusal and the next, as the
  // last case still renames it.
  EXPECT_FALSE(dos_replace_file("C:\\A.DAT", "C:\\SUB"));
  EXPECT_EQ(dos_last_error_code(), DOSERR_ACCESS_DENIED);
  EXPECT_FALSE(dos_replace_file("C:\\MISSING.DAT", "C:\\A.DAT"));
  // Both names find the same file, so removing the older file first would lose the only copy. Here
  // the new spelling is taken, unlike above, where the target was another file.
  EXPECT_TRUE(dos_replace_file("C:\\A.DAT", "C:\\a.dat"));  // a change of case
  EXPECT_EQ(read_host("c/a.dat"), "a");
  EXPECT_FALSE(host_exists("c/A.DAT"));
}

TEST_F(DosFiles, BinaryRoundTripSeekAndLength) {
  int fd = dos_create("C:\\DATA.BIN");
  ASSERT_GE(fd, 0);
  // CR, LF, 0x1A and a zero byte are all included to show that handles neither translate line ends
  // nor stop at a mark.
  const char bytes[] = {'a', '\r', '\n', 0x1A, '\n', 0, 'z'};
  EXPECT_EQ(dos_write(fd, bytes, sizeof bytes), static_cast<long>(sizeof bytes));
  EXPECT_EQ(dos_file_length(fd), 7);
  EXPECT_EQ(dos_seek(fd, 3, DOS_SEEK_SET), 3);
  char c = 0;
  EXPECT_EQ(dos_read(fd, &c, 1), 1);
  EXPECT_EQ(c, 0x1A);
  // One byte back from the end of seven is offset 6, so the empty write below cuts off just the
  // final 'z'.
  EXPECT_EQ(dos_seek(fd, -1, DOS_SEEK_END), 6);
  // A write of nothing cuts the file at the current position.
  EXPECT_EQ(dos_write(fd, "", 0), 0);
  EXPECT_EQ(dos_file_length(fd), 6);
  uint16_t date = 0, time = 0;
  EXPECT_TRUE(dos_get_file_time(fd, date, time));
  // The top seven bits of a DOS date count years from 1980, so 40 stands for 2020.
  EXPECT_GE(date >> 9, 40);  // after 2020
  const uint16_t july_1993 = ((1993 - 1980) << 9) | (7 << 5) | 1;
  // DOS keeps seconds in steps of two: 28 stands for 56, and an odd second could not come back
  // unchanged.
  const uint16_t noon = (12 << 11) | (34 << 5) | 28;  // 12:34:56
  EXPECT_TRUE(dos_set_file_time(fd, july_1993, noon));
  EXPECT_TRUE(dos_get_file_time(fd, date, time));
  EXPECT_EQ(date, july_1993);
  EXPECT_EQ(time, noon);
  EXPECT_TRUE(dos_close(fd));
  EXPECT_EQ(read_host("c/DATA.BIN"), std::string(bytes, 6));
}

TEST_F(DosFiles, ErrorCodes) {
  EXPECT_LT(dos_open("C:\\NONE.DAT", DOS_O_READ), 0);
  EXPECT_EQ(dos_last_error_code(), DOSERR_FILE_NOT_FOUND);
  DosExtendedError e = dos_last_error();
  EXPECT_EQ(e.error_class, 8);
  EXPECT_EQ(e.action, 3);
  EXPECT_EQ(e.locus, 2);
  // A missing directory on the way gives a different code from a missing file in a directory that
  // exists.
  EXPECT_LT(dos_open("C:\\NODIR\\X.DAT", DOS_O_READ), 0);
  EXPECT_EQ(dos_last_error_code(), DOSERR_PATH_NOT_FOUND);
  // Handle 55 was never opened, and that is what gets reported, not the null buffer.
  EXPECT_LT(dos_read(55, nullptr, 1), 0);
  EXPECT_EQ(dos_last_error_code(), DOSERR_INVALID_HANDLE);

  int fd = dos_create_new("C:\\ONE.DAT");
  ASSERT_GE(fd, 0);
  dos_close(fd);
  EXPECT_LT(dos_create_new("C:\\one.dat"), 0);
  EXPECT_EQ(dos_last_error_code(), DOSERR_FILE_EXISTS);
  fd = dos_create("C:\\TWO.DAT");
  dos_close(fd);
  // A rename does not overwrite an existing file, whereas dos_replace_file does.
  EXPECT_FALSE(dos_rename("C:\\ONE.DAT", "C:\\TWO.DAT"));
  EXPECT_EQ(dos_last_error_code(), DOSERR_ACCESS_DENIED);
  EXPECT_FALSE(dos_rename("C:\\ONE.DAT", "A:\\ONE.DAT"));
  EXPECT_EQ(dos_last_error_code(), DOSERR_NOT_SAME_DEVICE);
  EXPECT_TRUE(dos_rename("C:\\ONE.DAT", "C:\\Three.Dat"));
  EXPECT_TRUE(host_exists("c/Three.Dat"));
  // The old name finds Three.Dat whatever its case. The target is that same file, so it does not
  // count as already existing, and the rename changes only the stored spelling.
  EXPECT_TRUE(dos_rename("C:\\THREE.DAT", "C:\\THREE.DAT"));
  EXPECT_TRUE(host_exists("c/THREE.DAT"));

  EXPECT_TRUE(dos_mkdir("C:\\DIR"));
  EXPECT_FALSE(dos_mkdir("C:\\dir"));
  EXPECT_EQ(dos_last_error_code(), DOSERR_ACCESS_DENIED);
  EXPECT_LT(dos_open("C:\\DIR", DOS_O_READ), 0);
  EXPECT_EQ(dos_last_error_code(), DOSERR_ACCESS_DENIED);
  fd = dos_create("C:\\DIR\\IN.DAT");
  dos_close(fd);
  EXPECT_FALSE(dos_rmdir("C:\\DIR"));
  EXPECT_EQ(dos_last_error_code(), DOSERR_ACCESS_DENIED);
  // The directory is made current and then emptied through a relative name, so being current is
  // the one reason left for the refusal that follows.
  ASSERT_TRUE(dos_chdir("C:\\DIR"));
  EXPECT_TRUE(dos_delete("IN.DAT"));
  EXPECT_FALSE(dos_rmdir("C:\\DIR"));
  EXPECT_EQ(dos_last_error_code(), DOSERR_CURRENT_DIRECTORY);
  ASSERT_TRUE(dos_chdir("\\"));
  EXPECT_TRUE(dos_rmdir("C:\\DIR"));
}

TEST_F(DosFiles, TooManyOpenFiles) {
  int fd = dos_create("C:\\MANY.DAT");
  ASSERT_GE(fd, 0);
  std::vector<int> open;
  open.push_back(fd);
  // The bound ends the loop even if no limit on handles existed; the size check below would then
  // fail.
  for (int i = 0; i < 200; ++i) {
    int h = dos_open("C:\\MANY.DAT", DOS_O_READ);
    if (h < 0) break;
    open.push_back(h);
  }
  EXPECT_LT(open.size(), 200u);
  EXPECT_EQ(dos_last_error_code(), DOSERR_TOO_MANY_FILES);
  for (int h : open) dos_close(h);
  // Closing the handles gives their places back, so the same open succeeds again.
  EXPECT_GE(fd = dos_open("C:\\MANY.DAT", DOS_O_READ), 0);
  dos_close(fd);
}

TEST_F(DosFiles, ReadOnlyAttributeHoldsEvenForRoot) {
  int fd = dos_create("C:\\RO.DAT");
  dos_close(fd);
  EXPECT_EQ(dos_get_attributes("C:\\RO.DAT") & DOS_ATTR_READONLY, 0);
  ASSERT_TRUE(dos_set_attributes("C:\\RO.DAT", DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE));
  EXPECT_NE(dos_get_attributes("C:\\RO.DAT") & DOS_ATTR_READONLY, 0);
  // Host permission bits do not stop root from writing, so the refusal has to come from the DOS
  // layer's own check of the attribute.
  EXPECT_LT(dos_open("C:\\RO.DAT", DOS_O_WRITE), 0);
  EXPECT_EQ(dos_last_error_code(), DOSERR_ACCESS_DENIED);
  EXPECT_FALSE(dos_delete("C:\\RO.DAT"));
  EXPECT_EQ(dos_last_error_code(), DOSERR_ACCESS_DENIED);
  EXPECT_LT(dos_create("C:\\RO.DAT"), 0);
  EXPECT_GE(fd = dos_open("C:\\RO.DAT", DOS_O_READ), 0);
  dos_close(fd);
  ASSERT_TRUE(dos_set_attributes("C:\\RO.DAT", 0));
  EXPECT_TRUE(dos_delete("C:\\RO.DAT"));
  EXPECT_EQ(dos_get_attributes("C:\\"), DOS_ATTR_DIRECTORY);
  EXPECT_FALSE(dos_set_attributes("C:\\X", DOS_ATTR_DIRECTORY));
}

// Removes the cause before asking for another try, so one call of the hook is enough for the
// operation to succeed.
DosCriticalAnswer unprotect_and_retry(const DosCriticalError& e) {
  ++critical_calls;
  dos_set_drive_read_only(e.drive, false);
  return DOSCRIT_RETRY;
}
// Leaves the cause in place, so that only a limit on the caller's side can end the retries.
DosCriticalAnswer always_retry(const DosCriticalError&) {
  ++critical_calls;
  return DOSCRIT_RETRY;
}

TEST_F(DosFiles, WriteProtectedDriveFailsWithoutPrompt) {
  write_host("a/OLD.DAT", "old");
  dos_set_drive_read_only(0, true);
  // No hook: the call fails at once with the code.
  EXPECT_LT(dos_create("A:\\NEW.DAT"), 0);
  EXPECT_EQ(dos_last_error_code(), DOSERR_WRITE_PROTECT);
  EXPECT_EQ(dos_last_error().error_class, 11);
  EXPECT_FALSE(host_exists("a/NEW.DAT"));
  int fd = dos_open("A:\\OLD.DAT", DOS_O_READ);
  EXPECT_GE(fd, 0);
  dos_close(fd);
  // With a hook installed the same failure is first offered to it, with the code, the device and
  // the direction filled in.
  dos_set_critical_hook(record_and_fail);
  EXPECT_FALSE(dos_delete("A:\\OLD.DAT"));
  EXPECT_EQ(critical_calls, 1);
  EXPECT_EQ(critical_seen.code, DOSERR_WRITE_PROTECT);
  EXPECT_TRUE(critical_seen.writing);
  EXPECT_STREQ(critical_seen.device, "A:");
  EXPECT_TRUE(host_exists("a/OLD.DAT"));
  // A handler that retries forever is cut off instead of hanging.
  critical_calls = 0;
  dos_set_critical_hook(always_retry);
  EXPECT_FALSE(dos_mkdir("A:\\D"));
  // More than one call shows that the retry is honoured, fewer than 20 that it is limited; the
  // exact number is left open.
  EXPECT_GT(critical_calls, 1);
  EXPECT_LT(critical_calls, 20);
  critical_calls = 0;
  dos_set_critical_hook(unprotect_and_retry);
  fd = dos_create("A:\\NEW.DAT");
  EXPECT_GE(fd, 0);
  EXPECT_EQ(critical_calls, 1);
  dos_close(fd);
}

TEST_F(DosFiles, FreeSpaceIsClampedAndInjectable) {
  // Drives are numbered in two ways here: dos_free_space and dos_disk_info take 3 for C: and 0 for
  // the current drive, while dos_set_free_space takes 2 for C:.
  long host_free = dos_free_space(3);
  EXPECT_GT(host_free, 0);
  dos_set_free_space(2, 5LL << 30);
  // The 5 GB set above do not fit in a signed 32-bit number, so the largest such value is
  // reported.
  EXPECT_EQ(dos_free_space(0), 0x7FFFFFFFL);
  EXPECT_EQ(dos_free_space(3), 0x7FFFFFFFL);
  dos_set_free_space(2, 12345);
  EXPECT_EQ(dos_free_space(3), 12345);
  DosDiskInfo info{};
  ASSERT_TRUE(dos_disk_info(3, info));
  // Free space is counted in whole clusters, so the product may fall short of 12345, but by less
  // than one cluster. The leading 1LL makes the multiplication 64 bits wide.
  long long product = 1LL * info.free_clusters * info.sectors_per_cluster * info.bytes_per_sector;
  EXPECT_LE(product, 12345);
  EXPECT_GT(product, 12345 - 1LL * info.sectors_per_cluster * info.bytes_per_sector);
  EXPECT_EQ(dos_free_space(26), -1);
  EXPECT_EQ(dos_last_error_code(), DOSERR_INVALID_DRIVE);
  dos_set_free_space(2, -1);
}

TEST_F(DosFiles, DevicesInAnyDirectory) {
  int fd = dos_open("NUL", DOS_O_READWRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(dos_write(fd, "abc", 3), 3);
  char buf[4];
  // NUL takes whatever is written and reads as an empty file.
  EXPECT_EQ(dos_read(fd, buf, 4), 0);
  dos_close(fd);
  // The device is recognised by its base name alone: neither the extension nor the missing
  // directory matters, and no file is made.
  fd = dos_create("C:\\NODIR\\NUL.TXT");
  EXPECT_GE(fd, 0);
  dos_close(fd);
  EXPECT_TRUE(dos_exists("nul"));
  EXPECT_FALSE(host_exists("c/NUL"));
  fd = dos_open("LPT1", DOS_O_WRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(dos_write(fd, "to printer", 10), 10);
  dos_close(fd);
  // Handle 4 reaches the printer without being opened first, and its byte follows the text sent
  // through LPT1. The flush comes before the sink file is read.
  EXPECT_EQ(dos_write(4, "!", 1), 1);
  EXPECT_TRUE(printer_flush());
  EXPECT_EQ(read_host("printer.out"), "to printer!");
}

TEST_F(DosFiles, PrivateCreateIsExclusiveAndOwnerOnly) {
  int fd = dos_create_private("C:\\SECRET.TMP");
  ASSERT_GE(fd, 0);
  dos_close(fd);
  struct stat st;
  ASSERT_EQ(::stat(host("c/SECRET.TMP").c_str(), &st), 0);
  // The mask covers the group and other permission bits, which must all be clear.
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_LT(dos_create_private("C:\\SECRET.TMP"), 0);
  EXPECT_EQ(dos_last_error_code(), DOSERR_FILE_EXISTS);
  EXPECT_TRUE(dos_same_file("C:\\SECRET.TMP", "c:\\secret.tmp"));
}

}  // namespace
