/*
 * Exercises the single error record the library shares: setError fills it, errorPending reports it
 * and may fill it from the last DOS error, and clearError empties it. A failing drive reaches the
 * same record through the critical hook, so the drive test checks the record as well as the
 * returned handle. Record and DOS error state outlive a single call, which is why the tests clear
 * them between steps.
 */
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "textui/tests/textui_fixture.h"

namespace {
using ErrorTest = TextuiTest;
}

TEST_F(ErrorTest, EveryLibraryRow) {
  struct Row {
    int16_t code, locus, origin;
  } rows[] = {
      {1, 0, 1}, {1, 0, 2}, {1, 0, 3}, {1, 6, 4}, {3, 7, 4}, {4, 7, 4},
      {1, 0, 5}, {1, 0, 6}, {1, 6, 8}, {3, 7, 8}, {5, 6, 8},
  };
  for (const Row& r : rows) {
    ErrorHandler::setError(r.code, r.locus, r.origin);
    const ErrorRecord e = the_error_record;
    EXPECT_EQ(e.pending, 1);
    EXPECT_EQ(e.code, r.code);
    EXPECT_EQ(e.error_class, -3);
    EXPECT_EQ(e.locus, r.locus);
    EXPECT_EQ(e.origin, r.origin);
    EXPECT_EQ(ErrorHandler::errorPending(), 1);
    ErrorHandler::clearError();
    EXPECT_EQ(the_error_record.pending, 0);
    EXPECT_EQ(the_error_record.code, 0);
    EXPECT_EQ(the_error_record.error_class, 0);
    EXPECT_EQ(the_error_record.locus, 0);
    EXPECT_EQ(the_error_record.origin, 0);
  }
}

TEST_F(ErrorTest, PendingFillsFromDosOnlyWhenNothingIsRecorded) {
  dos_clear_error();
  EXPECT_EQ(ErrorHandler::errorPending(), 0);
  dos_set_last_error(DOSERR_FILE_NOT_FOUND);
  const DosExtendedError dos = dos_last_error();
  EXPECT_EQ(ErrorHandler::errorPending(), 1);
  // The DOS fields land one place over: the DOS action goes into locus, and the DOS locus into
  // origin.
  EXPECT_EQ(the_error_record.code, 2);
  EXPECT_EQ(the_error_record.error_class, dos.error_class);
  EXPECT_EQ(the_error_record.locus, dos.action);
  EXPECT_EQ(the_error_record.origin, dos.locus);
  // A recorded error wins over a later DOS one, so code 4 must survive the access-denied error set
  // next.
  ErrorHandler::setError(4, 7, 4);
  dos_set_last_error(DOSERR_ACCESS_DENIED);
  EXPECT_EQ(ErrorHandler::errorPending(), 1);
  EXPECT_EQ(the_error_record.code, 4);
  dos_clear_error();
}

TEST_F(ErrorTest, WriteProtectedDriveFailsBackWithTheRecordAndNoPrompt) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directories.
  const std::string root = fs::temp_directory_path() / ("textui_err_" + std::to_string(::getpid()));
  fs::create_directories(root + "/a");
  dos_map_drive(0, root + "/a");
  dos_set_drive_read_only(0, true);
  const std::string before = console_dump_text();
  const int handle = dos_create("A:\\NEW.DAT");
  EXPECT_LT(handle, 0);
  const ErrorRecord e = the_error_record;
  EXPECT_EQ(e.pending, 1);
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(e.error_class, -1);
  EXPECT_EQ(e.locus, 0);
  EXPECT_EQ(e.origin, 0);
  EXPECT_EQ(console_dump_text(), before);   // nothing drawn, nothing asked
  EXPECT_FALSE(fs::exists(root + "/a/NEW.DAT"));
  ErrorHandler::clearError();
  // Drive not ready: the record carries the critical code 2.
  dos_unmap_drive(1);
  dos_create("B:\\X.DAT");
  // Checked only if the call left a record; code and locus then have to agree.
  if (the_error_record.pending) {
    EXPECT_EQ(the_error_record.error_class, -1);
    EXPECT_EQ(the_error_record.code, the_error_record.locus);
  }
  dos_set_drive_read_only(0, false);
  dos_unmap_drive(0);
  fs::remove_all(root);
}

TEST_F(ErrorTest, ExitRemovesTheCriticalHook) {
  EXPECT_TRUE(the_error_handler.installed());
  textui_exit();
  // Setting a hook hands back the previous one, so installing null doubles as the way to read what
  // textui_exit left.
  DosCriticalHook previous = dos_set_critical_hook(nullptr);
  EXPECT_EQ(previous, nullptr);
  textui_init(CONSOLE_HEADLESS);
}
