// Companion files put in place only when complete, and the full-disk switch.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/dos/dos.h"
#include "host/dos/tests/dos_fixture.h"
#include "host/dos/internal/dos_internal.h"

namespace fs = std::filesystem;

namespace {

struct DosCompanions : DosWorld {
  void SetUp() override {
    DosWorld::SetUp();
    for (int d = 0; d < 26; ++d) dos_set_full_after(d, -1);
  }
  void TearDown() override {
    for (int d = 0; d < 26; ++d) dos_set_full_after(d, -1);
    ::unsetenv("ZB_FULL_C");
    ::unsetenv("ZB_BIN");
    DosWorld::TearDown();
  }
  // Names in a host directory, sorted.
  std::vector<std::string> listing(const std::string& rel) const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(host(rel))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string scratch() {
    fs::create_directories(host("scratch"));
    write_host("scratch/outside.txt", "outside");
    return host("scratch/outside.txt");
  }
};

TEST_F(DosCompanions, FullDiskSwitchTakesOnlyWhatFits) {
  struct Case {
    long long budget;
    std::vector<std::string> writes;
    std::vector<long> counts;
    const char* kept;
  } cases[] = {
    {-1, {"abc", "def"}, {3, 3}, "abcdef"},
    {0, {"abc"}, {0}, ""},
    {4, {"abc", "def", "g"}, {3, 1, 0}, "abcd"},
    {6, {"abc", "def", "g"}, {3, 3, 0}, "abcdef"},
    {10, {"abcdefghij", ""}, {10, 0}, "abcdefghij"},
    // "@" seeks back to the start: rewriting the file's own bytes is free.
    {4, {"abc", "@", "xyz", "de", "f"}, {3, 0, 3, 1, 0}, "xyzd"},
    {2, {"abc", "@", "wxyz"}, {2, 0, 2}, "wx"},
  };
  for (const Case& c : cases) {
    dos_set_full_after(2, c.budget);
    int h = dos_create("C:\\FULL.BIN");
    ASSERT_GE(h, 0);
    for (size_t i = 0; i < c.writes.size(); ++i) {
      dos_clear_error();
      if (c.writes[i] == "@") {
        EXPECT_EQ(dos_seek(h, 0, DOS_SEEK_SET), 0);
        continue;
      }
      long n = dos_write(h, c.writes[i].data(), c.writes[i].size());
      EXPECT_EQ(n, c.counts[i]) << c.budget << " write " << i;
      if (n < static_cast<long>(c.writes[i].size())) {
        EXPECT_EQ(dos_last_error_code(), DOSERR_DISK_FULL);
      }
    }
    EXPECT_TRUE(dos_close(h));
    EXPECT_EQ(read_host("c/FULL.BIN"), c.kept) << c.budget;
  }
  // Other drives and devices are not touched by C:'s budget.
  dos_set_full_after(2, 0);
  int a = dos_create("A:\\FREE.BIN");
  EXPECT_EQ(dos_write(a, "xyz", 3), 3);
  EXPECT_TRUE(dos_close(a));
  int nul = dos_open("NUL", DOS_O_WRITE);
  EXPECT_EQ(dos_write(nul, "xyz", 3), 3);
  EXPECT_TRUE(dos_close(nul));
  // A stream that cannot write everything says so, at the latest on close.
  dos_set_full_after(2, 5);
  DosStream* s = dos_fopen("C:\\TEXT.TXT", "w");
  ASSERT_NE(s, nullptr);
  dos_fputs("one\ntwo\n", s);
  EXPECT_EQ(dos_fclose(s), EOF);
  EXPECT_EQ(read_host("c/TEXT.TXT"), "one\r\n");
}

TEST_F(DosCompanions, FullDiskSwitchFromTheEnvironmentInAChild) {
  fs::create_directories(host("bin"));
  fs::create_symlink(DOS_CHILD_PATH, host("bin/rpjet"));
  ::setenv("ZB_BIN", host("bin").c_str(), 1);
  ::setenv("ZB_FULL_C", "4", 1);
  dos_command("RPJET -w C:\\ENV.TXT 123456 > A:\\CHILD.OUT");
  EXPECT_NE(read_host("a/CHILD.OUT").find("wrote=4 closed=1\n"), std::string::npos) << read_host("a/CHILD.OUT");
  EXPECT_EQ(read_host("c/ENV.TXT"), "1234");
}

// What the final name holds before the companion is put in place.
enum class Before { NOTHING, FILE, LINK_OUT, DANGLING_LINK };

TEST_F(DosCompanions, PutInPlaceReplacesTheNameNeverWritesThroughIt) {
  const std::string outside = scratch();
  for (Before b : {Before::NOTHING, Before::FILE, Before::LINK_OUT, Before::DANGLING_LINK}) {
    fs::remove(host("c/OUT.DAT"));
    if (b == Before::FILE) write_host("c/OUT.DAT", "old");
    if (b == Before::LINK_OUT) fs::create_symlink(outside, host("c/OUT.DAT"));
    if (b == Before::DANGLING_LINK) fs::create_symlink(host("scratch/none"), host("c/OUT.DAT"));
    std::string companion;
    int h = dos_create_companion("C:\\OUT.DAT", companion);
    ASSERT_GE(h, 0) << int(b);
    EXPECT_EQ(companion.rfind("C:\\", 0), 0u) << companion;
    EXPECT_TRUE(dos_exists(companion));
    EXPECT_EQ(dos_write(h, "new", 3), 3);
    // Until it is put in place the final name is as it was.
    if (b == Before::FILE) {
      EXPECT_EQ(read_host("c/OUT.DAT"), "old");
    }
    EXPECT_TRUE(dos_close(h));
    EXPECT_TRUE(dos_put_in_place(companion, "C:\\OUT.DAT")) << int(b);
    EXPECT_FALSE(fs::is_symlink(host("c/OUT.DAT"))) << int(b);
    EXPECT_EQ(read_host("c/OUT.DAT"), "new") << int(b);
    EXPECT_EQ(listing("c"), std::vector<std::string>{"OUT.DAT"}) << int(b);
    EXPECT_EQ(read_host("scratch/outside.txt"), "outside");
    EXPECT_FALSE(fs::exists(host("scratch/none")));
  }
}

TEST_F(DosCompanions, RefusedFinalNamesAndDevices) {
  write_host("c/RO.DAT", "kept");
  ::chmod(host("c/RO.DAT").c_str(), 0444);
  fs::create_directories(host("c/SUB"));
  struct { const char* name; uint16_t code; } refused[] = {
    {"C:\\RO.DAT", DOSERR_ACCESS_DENIED},
    {"C:\\SUB", DOSERR_ACCESS_DENIED},
    {"C:\\NODIR\\X.DAT", DOSERR_PATH_NOT_FOUND},
  };
  for (auto& r : refused) {
    std::string companion = "stale";
    EXPECT_EQ(dos_create_companion(r.name, companion), -1) << r.name;
    EXPECT_EQ(dos_last_error_code(), r.code) << r.name;
    EXPECT_EQ(companion, "");
  }
  EXPECT_EQ(read_host("c/RO.DAT"), "kept");
  // A write-protected drive makes no companion either.
  dos_set_drive_read_only(0, true);
  std::string companion;
  EXPECT_EQ(dos_create_companion("A:\\X.DAT", companion), -1);
  EXPECT_EQ(dos_last_error_code(), DOSERR_WRITE_PROTECT);
  dos_set_drive_read_only(0, false);
  EXPECT_TRUE(listing("a").empty());
  // A device is opened as such; putting it "in place" is a no-op.
  int h = dos_create_companion("NUL", companion);
  ASSERT_GE(h, 0);
  EXPECT_EQ(companion, "");
  EXPECT_EQ(dos_write(h, "x", 1), 1);
  EXPECT_TRUE(dos_close(h));
  EXPECT_TRUE(dos_put_in_place(companion, "NUL"));
  EXPECT_EQ(listing("c"), (std::vector<std::string>{"RO.DAT", "SUB"}));
}

TEST_F(DosCompanions, DiscardLeavesTheOldFileAndBackupOnlyOnSuccess) {
  write_host("c/PIC.EPS", "old picture");
  write_host("c/PIC.BAK", "older backup");
  std::string companion;
  int h = dos_create_companion("PIC.EPS", companion);  // relative to C:'s current directory
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_write(h, "cut", 3), 3);
  dos_discard_companion(companion);  // also closes the handle
  EXPECT_FALSE(dos_close(h));
  EXPECT_EQ(listing("c"), (std::vector<std::string>{"PIC.BAK", "PIC.EPS"}));
  EXPECT_EQ(read_host("c/PIC.EPS"), "old picture");
  dos_discard_companion(companion);  // forgotten: nothing happens
  dos_discard_companion("");

  h = dos_create_companion("C:\\PIC.EPS", companion);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_write(h, "whole", 5), 5);
  // Left open: put in place closes it first.
  EXPECT_TRUE(dos_put_in_place(companion, "C:\\PIC.EPS", "C:\\PIC.BAK"));
  EXPECT_EQ(read_host("c/PIC.EPS"), "whole");
  EXPECT_EQ(read_host("c/PIC.BAK"), "old picture");
  EXPECT_EQ(listing("c"), (std::vector<std::string>{"PIC.BAK", "PIC.EPS"}));
  // A second put of the same companion fails: it is gone.
  EXPECT_FALSE(dos_put_in_place(companion, "C:\\PIC.EPS"));
  EXPECT_EQ(read_host("c/PIC.EPS"), "whole");

  // A final name turned read-only meanwhile: the companion goes, all else stays.
  h = dos_create_companion("C:\\PIC.EPS", companion);
  ASSERT_GE(h, 0);
  ::chmod(host("c/PIC.EPS").c_str(), 0444);
  EXPECT_FALSE(dos_put_in_place(companion, "C:\\PIC.EPS", "C:\\PIC.BAK"));
  EXPECT_EQ(dos_last_error_code(), DOSERR_ACCESS_DENIED);
  EXPECT_EQ(read_host("c/PIC.EPS"), "whole");
  EXPECT_EQ(read_host("c/PIC.BAK"), "old picture");
  EXPECT_EQ(listing("c"), (std::vector<std::string>{"PIC.BAK", "PIC.EPS"}));
}

TEST_F(DosCompanions, StreamCompanionOnAFullDisk) {
  write_host("c/SCENE.RIB", "WorldBegin\r\nWorldEnd\r\n");
  dos_set_full_after(2, 8);
  std::string companion;
  DosStream* s = dos_fopen_companion("C:\\SCENE.RIB", "w", companion);
  ASSERT_NE(s, nullptr);
  dos_fputs("WorldBegin\nCropWindow 0 1 0 1\nWorldEnd\n", s);
  bool ok = !dos_ferror(s);
  ok = dos_fclose(s) == 0 && ok;
  EXPECT_FALSE(ok);
  dos_discard_companion(companion);
  EXPECT_EQ(read_host("c/SCENE.RIB"), "WorldBegin\r\nWorldEnd\r\n");
  EXPECT_EQ(listing("c"), std::vector<std::string>{"SCENE.RIB"});
  EXPECT_EQ(dos_fopen_companion("C:\\SCENE.RIB", "r", companion), nullptr);
}

TEST_F(DosCompanions, EveryWayOutOfAChildRemovesItsCompanions) {
  fs::create_directories(host("bin"));
  fs::create_symlink(DOS_CHILD_PATH, host("bin/rpjet"));
  ::setenv("ZB_BIN", host("bin").c_str(), 1);
  write_host("c/KEEP.DAT", "kept");
  const std::string ways[] = {
    "",                                   // returns from main
    "-n",                                 // never called the start-up
    "-e 3",                               // the DOS exit
    "-k " + std::to_string(SIGTERM),
    "-k " + std::to_string(SIGHUP),
    "-k " + std::to_string(SIGINT),
    "-k " + std::to_string(SIGQUIT),
  };
  for (const std::string& way : ways) {
    const bool plain = way == "-n";
    dos_command("RPJET " + std::string(plain ? "-n " : "") + "-c C:\\NEW.DAT -c C:\\KEEP.DAT " +
                (plain ? "" : way) + " > A:\\CHILD.OUT");
    EXPECT_NE(read_host("a/CHILD.OUT").find("companion=C:\\"), std::string::npos) << way;
    EXPECT_EQ(listing("c"), std::vector<std::string>{"KEEP.DAT"}) << way;
    EXPECT_EQ(read_host("c/KEEP.DAT"), "kept") << way;
  }
}

}  // namespace

namespace {

// A child started directly, so that the test can signal it mid-run.
struct RunningChild {
  pid_t pid = -1;
  int input = -1;  // write end of its stdin, kept open
};

RunningChild start_child(const std::vector<std::string>& args) {
  RunningChild c;
  c.pid = start_dos_child(args, 0, &c.input);
  return c;
}

}  // namespace

TEST_F(DosCompanions, SignalsMidRunLeaveNoCompanionAndNoFinalName) {
  write_host("c/KEEP.DAT", "kept");
  struct Case { const char* mode; int sig; } cases[] = {
    {"-l", SIGTERM}, {"-l", SIGHUP}, {"-l", SIGINT}, {"-l", SIGQUIT},
    {"-r", SIGTERM}, {"-r", SIGHUP}, {"-r", SIGINT},
  };
  for (const Case& c : cases) {
    for (const char* final_name : {"C:\\NEW.DAT", "C:\\KEEP.DAT"}) {
      RunningChild child = start_child({c.mode, final_name});
      ASSERT_GT(child.pid, 0);
      // Wait until the companion holds something: the run is under way.
      bool started = false;
      for (int tries = 0; tries < 200000 && !started; ++tries) {
        for (auto& e : fs::directory_iterator(host("c")))
          if (e.path().filename().string().rfind("~Z", 0) == 0 && fs::file_size(e.path()) > 0) started = true;
        if (!started) ::usleep(500);
      }
      EXPECT_TRUE(started) << c.mode << " " << c.sig;
      ::kill(child.pid, c.sig);
      int status = 0;
      ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
      ::close(child.input);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << c.mode << " " << c.sig << " " << status;
      EXPECT_EQ(listing("c"), std::vector<std::string>{"KEEP.DAT"}) << c.mode << " " << c.sig;
      EXPECT_EQ(read_host("c/KEEP.DAT"), "kept");
    }
  }
}

TEST_F(DosCompanions, NoWriteThroughALinkChangesAFileOutsideTheDrive) {
  const std::string outside = scratch();
  write_host("c/REAL.TXT", "inside");
  fs::create_symlink(outside, host("c/OUT.LNK"));
  fs::create_symlink(host("scratch/created.txt"), host("c/DANGLE.LNK"));
  fs::create_symlink(host("c/REAL.TXT"), host("c/IN.LNK"));
  // The same link in a directory reached by another spelling, whose index
  // (made by a name not found there) keeps a descriptor on it.
  fs::create_directories(host("c/Sub"));
  fs::create_symlink(outside, host("c/Sub/OUT.LNK"));
  EXPECT_FALSE(dos_exists("C:\\SUB\\NONE.DAT"));
  struct Case {
    const char* what;
    bool (*op)(const char* name);
    const char* name;
    bool allowed;
  } cases[] = {
    {"create", [](const char* n) { int h = dos_create(n); return h >= 0 && dos_close(h); }, "C:\\OUT.LNK", false},
    {"create", [](const char* n) { int h = dos_create(n); return h >= 0 && dos_close(h); }, "C:\\DANGLE.LNK", false},
    {"open w", [](const char* n) { int h = dos_open(n, DOS_O_WRITE); return h >= 0 && dos_close(h); }, "C:\\OUT.LNK", false},
    {"open rw", [](const char* n) { int h = dos_open(n, DOS_O_READWRITE); return h >= 0 && dos_close(h); }, "C:\\OUT.LNK", false},
    {"attrib", [](const char* n) { return dos_set_attributes(n, DOS_ATTR_READONLY); }, "C:\\OUT.LNK", false},
    {"stream", [](const char* n) { DosStream* s = dos_fopen(n, "a"); return s && dos_fclose(s) == 0; }, "C:\\OUT.LNK", false},
    // Found by another spelling of the link's name or of its directory's.
    {"create", [](const char* n) { int h = dos_create(n); return h >= 0 && dos_close(h); }, "C:\\out.lnk", false},
    {"open w", [](const char* n) { int h = dos_open(n, DOS_O_WRITE); return h >= 0 && dos_close(h); }, "C:\\Out.Lnk", false},
    {"create", [](const char* n) { int h = dos_create(n); return h >= 0 && dos_close(h); }, "C:\\SUB\\OUT.LNK", false},
    {"open rw", [](const char* n) { int h = dos_open(n, DOS_O_READWRITE); return h >= 0 && dos_close(h); }, "C:\\sub\\out.lnk", false},
    // Reading through a link, and links that stay inside the drive, are fine.
    {"open r", [](const char* n) { int h = dos_open(n, DOS_O_READ); return h >= 0 && dos_close(h); }, "C:\\OUT.LNK", true},
    {"open w", [](const char* n) { int h = dos_open(n, DOS_O_WRITE); return h >= 0 && dos_close(h); }, "C:\\IN.LNK", true},
  };
  for (const Case& c : cases) {
    dos_clear_error();
    EXPECT_EQ(c.op(c.name), c.allowed) << c.what << " " << c.name;
    if (!c.allowed) {
      EXPECT_EQ(dos_last_error_code(), DOSERR_ACCESS_DENIED) << c.what << " " << c.name;
    }
    EXPECT_EQ(read_host("scratch/outside.txt"), "outside") << c.what;
    EXPECT_TRUE(fs::is_symlink(host("c/OUT.LNK")));
    EXPECT_FALSE(fs::exists(host("scratch/created.txt"))) << c.what;
    struct stat st;
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u) << c.what;
  }
  // A printer sink file on a drive keeps the drive's rule; outside the
  // drives the sink is the host's own setting and may be a link.
  struct { std::string sink; bool prints; } sinks[] = {
    {host("c/OUT.LNK"), false},
    {host("c/IN.LNK"), true},
    {host("sink.lnk"), true},
  };
  fs::create_symlink(host("scratch/outside.txt"), host("sink.lnk"));
  for (auto& k : sinks) {
    printer_set_target(k.sink);
    EXPECT_EQ(printer_write("P", 1) && printer_close(), k.prints) << k.sink;
    if (!k.prints) {
      EXPECT_EQ(read_host("scratch/outside.txt"), "outside");
    }
  }
  EXPECT_EQ(read_host("c/REAL.TXT"), "insideP");
  EXPECT_EQ(read_host("scratch/outside.txt"), "outsideP");
  printer_set_target(host("printer.out"));
  // Deleting the name removes the link, not what it points at.
  EXPECT_TRUE(dos_delete("C:\\OUT.LNK"));
  EXPECT_EQ(read_host("scratch/outside.txt"), "outsideP");
}
