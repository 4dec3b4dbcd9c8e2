// The swap file on the real DOS layer: private, exclusive, always removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dxf/core/settings.h"
#include "dxf/core/vheap.h"
#include "host/dos/dos.h"

namespace fs = std::filesystem;

namespace {

// Gives the heap a fresh host directory as drive C, with 1 KB pages and two of them resident, so
// that a third page already forces a write to the swap file.
class SwapFile : public ::testing::Test {
 protected:
  std::string root;
  void SetUp() override {
    char tmpl[] = "/tmp/dxf_swap_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    fs::create_directories(root + "/work");
    dos_map_drive(2, root);
    ASSERT_TRUE(dos_set_drive(2));
    std::strcpy(translator_settings.work_dir, "C:\\WORK\\");
    // Drops the device another test may have installed, so that the heap goes through the DOS
    // layer.
    vh_set_swap_device(nullptr);
    vh_set_page_size(1);
    vh_set_page_count(16);
    vh_set_resident_pages(2);
  }
  void TearDown() override {
    // The heap stops first: it refuses new settings while it runs, and its swap file lies in the
    // directory removed below.
    vh_shutdown();
    vh_set_page_size(VH_DEFAULT_PAGE_KB);
    vh_set_page_count(VH_DEFAULT_PAGE_COUNT);
    vh_set_resident_pages(0);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // Symbolic links are left out, so a planted link does not count as a swap file.
  int swap_files(const std::string& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("ZB", 0) == 0 && !e.is_symlink()) ++n;
    return n;
  }
};

TEST_F(SwapFile, OwnerOnlyInTheWorkDirectoryAndGoneAtShutdown) {
  ASSERT_EQ(vh_init(), 1);
  std::string dos = vh_swap_path();
  ASSERT_EQ(dos.rfind("C:\\WORK\\ZB", 0), 0u);
  // "C:\WORK\" is eight characters; the rest is the bare file name, looked up on the host side.
  std::string host = root + "/work/" + dos.substr(8);
  struct stat st;
  // lstat does not follow a link, so a link standing in place of the file would fail the
  // regular-file check.
  ASSERT_EQ(::lstat(host.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  HeapHandle h[5];
  for (int i = 0; i < 5; ++i) {
    h[i] = vh_alloc(1000);
    ASSERT_NE(h[i], HEAP_NULL);
    unsigned char fill[1000];
    std::memset(fill, 'a' + i, sizeof fill);
    ASSERT_EQ(vh_write(h[i], fill, sizeof fill), 1);
  }
  // A 1000-byte block leaves no room for a second in a 1 KB page, so five blocks make five pages.
  // Two stay resident and at least three must be in the file.
  EXPECT_GE(fs::file_size(host), 3 * 1024u);
  for (int i = 0; i < 5; ++i) {
    unsigned char got[1000];
    ASSERT_EQ(vh_read(h[i], got, sizeof got), 1);
    EXPECT_EQ(got[0], 'a' + i);
    EXPECT_EQ(got[999], 'a' + i);
  }
  vh_shutdown();
  EXPECT_FALSE(fs::exists(host));
  EXPECT_EQ(swap_files(root + "/work"), 0);
}

TEST_F(SwapFile, NeverFollowsALinkOrReusesAFile) {
  // A fixed seed makes the sequence of names predictable, so the first two can be occupied
  // beforehand and the third is the one expected.
  vh_set_swap_name_seed(777);
  char name[9];
  vh_swap_name(777, 0, name);
  std::string target = root + "/target";
  fs::create_symlink(target, root + "/work/" + name);  // dangling: exists() says no
  vh_swap_name(777, 1, name);
  { std::ofstream(root + "/work/" + name) << "keep"; }
  ASSERT_EQ(vh_init(), 1);
  vh_swap_name(777, 2, name);
  EXPECT_EQ(std::string(vh_swap_path()), std::string("C:\\WORK\\") + name);
  // Had the link been opened for writing, its target would now exist.
  EXPECT_FALSE(fs::exists(target));
  vh_swap_name(777, 1, name);
  std::ifstream kept(root + "/work/" + name);
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "keep");
}

TEST_F(SwapFile, NoWorkDirectoryMeansNoStart) {
  std::strcpy(translator_settings.work_dir, "C:\\MISSING\\");
  EXPECT_EQ(vh_init(), 0);
}

TEST_F(SwapFile, DeletedOnEveryWayOut) {
  // These words are the child's first argument. "return" matches none of its branches and so ends
  // through the plain return of main.
  const char* modes[] = {"return", "exit", "terminate", "interrupt", "hangup"};
  for (const char* mode : modes) {
    std::string dir = root + "/" + mode;
    fs::create_directories(dir);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::execl(SWAP_CHILD_PATH, SWAP_CHILD_PATH, mode, dir.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Statuses from 90 up mean the child failed before its way out was tried: 90 to 92 are its own
    // checks, 127 a failed exec. The signal modes may end by signal, so the status is looked at
    // only after a normal exit.
    int status = 0;
    // The directory is examined only after the child is gone, since the file is expected to exist
    // while it runs.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status)) {
      EXPECT_LT(WEXITSTATUS(status), 90) << mode;
    }
    EXPECT_EQ(swap_files(dir), 0) << mode;
  }
}

// A work directory on a drive that takes no file (write-protected, not
// ready) ends the search for a swap name at the first answer: the disk
// error is raised once, not once a name, and the start fails.
int critical_calls;
// Counts the disk errors and answers Fail, so that the DOS call returns its error instead of
// waiting for a user.
DosCriticalAnswer count_and_fail(const DosCriticalError&) {
  ++critical_calls;
  return DOSCRIT_FAIL;
}

TEST_F(SwapFile, ADriveThatTakesNoFileEndsTheNameSearchAtOnce) {
  fs::create_directories(root + "/floppy");
  dos_map_drive(0, root + "/floppy");
  std::strcpy(translator_settings.work_dir, "A:\\");
  DosCriticalHook previous = dos_set_critical_hook(count_and_fail);
  struct Case {
    const char* what;
    bool read_only;
    bool mapped;
  } cases[] = {{"write-protected", true, true}, {"not ready", false, false}};
  // The order of the cases matters: the second unmaps drive A, and nothing maps it again.
  for (const auto& c : cases) {
    critical_calls = 0;
    dos_set_drive_read_only(0, c.read_only);
    if (!c.mapped) dos_unmap_drive(0);
    EXPECT_EQ(vh_init(), 0) << c.what;
    EXPECT_LE(critical_calls, 1) << c.what;
    EXPECT_TRUE(fs::is_empty(root + "/floppy")) << c.what;
  }
  // The hook is global and would go on counting for later tests.
  dos_set_critical_hook(previous);
  std::strcpy(translator_settings.work_dir, "C:\\WORK\\");
}

}  // namespace
