// DOS names over the drive map: validity, resolution, limits, hostile names.
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "host/dos/dos.h"
#include "host/dos/internal/dos_internal.h"
#include "host/dos/tests/dos_fixture.h"

namespace {

struct NameCase { const char* name; bool valid; };

TEST(DosNames, EightDotThreeRules) {
  const NameCase cases[] = {
    {"FILE.DAT", true}, {"file.dat", true}, {"A", true}, {"ABCDEFGH.IJK", true},
    {"$(X)", true}, {"{A}~1.@#!", true}, {"_-'`^%&.()", true},
    {"ABCDEFGHI", false}, {"A.ABCD", false}, {"A.B.C", false}, {".A", false},
    {"", false}, {".", false}, {"..", false}, {"A;B", false}, {"A B", false},
    {"A*", false}, {"A?", false}, {"A\"B", false}, {"A|B", false}, {"A<B", false},
    {"A+B", false}, {"A,B", false}, {"A=B", false}, {"A[B]", false}, {"NAME.", false},
  };
  for (const NameCase& c : cases) EXPECT_EQ(dos_valid_name(c.name), c.valid) << c.name;
  EXPECT_TRUE(dos_valid_pattern("*.*"));
  EXPECT_TRUE(dos_valid_pattern("A?C.D*"));
  EXPECT_FALSE(dos_valid_pattern("A;*"));
}

TEST(DosNames, SplitPath) {
  DosPathParts p = dos_split_path("C:\\ZB\\UTILS\\FILE.DAT");
  EXPECT_EQ(p.drive, "C:");
  EXPECT_EQ(p.dir, "\\ZB\\UTILS\\");
  EXPECT_EQ(p.name, "FILE");
  EXPECT_EQ(p.ext, ".DAT");
  p = dos_split_path("NAME");
  EXPECT_EQ(p.drive + p.dir + p.ext, "");
  EXPECT_EQ(p.name, "NAME");
  p = dos_split_path("A:X.Y.Z");
  EXPECT_EQ(p.name, "X.Y");
  EXPECT_EQ(p.ext, ".Z");
}

using DosPaths = DosWorld;

TEST_F(DosPaths, FullPathNormalises) {
  ASSERT_TRUE(dos_mkdir("C:\\SUB"));
  ASSERT_TRUE(dos_chdir("sub"));
  struct { const char* in; const char* out; } cases[] = {
    {"file.dat", "C:\\SUB\\FILE.DAT"},
    {"c:.\\x\\..\\file.dat", "C:\\SUB\\FILE.DAT"},
    {"\\\\a//b\\", "C:\\A\\B"},
    {"..", "C:\\"},
    {"A:x", "A:\\X"},
    {"c:/sub/name.", "C:\\SUB\\NAME"},
  };
  for (auto& c : cases) {
    auto full = dos_full_path(c.in);
    ASSERT_TRUE(full.has_value()) << c.in;
    EXPECT_EQ(*full, c.out) << c.in;
  }
  EXPECT_FALSE(dos_full_path("Q:\\X").has_value());
  EXPECT_EQ(dos_last_error_code(), DOSERR_INVALID_DRIVE);
}

TEST_F(DosPaths, ResolvesWithoutCaseAndNeverMakesTwins) {
  write_host("c/Sub/ReadMe.Txt", "x");
  auto h = dos_host_path("C:\\SUB\\README.TXT");
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(*h, host("c/Sub/ReadMe.Txt"));
  int fd = dos_create("c:\\sub\\README.TXT");
  ASSERT_GE(fd, 0);
  dos_close(fd);
  int count = 0;
  for (auto& e : std::filesystem::directory_iterator(host("c/Sub"))) (void)e, ++count;
  EXPECT_EQ(count, 1);
  fd = dos_create("C:\\SUB\\NewFile.Dat");
  ASSERT_GE(fd, 0);
  dos_close(fd);
  EXPECT_TRUE(host_exists("c/Sub/NewFile.Dat"));
}

TEST_F(DosPaths, HostileNamesStayNames) {
  struct { const char* name; bool ok; uint16_t error; } cases[] = {
    {"a;b", false, DOSERR_PATH_NOT_FOUND},
    {"..\\..\\etc\\passwd", false, DOSERR_PATH_NOT_FOUND},
    {"..", false, DOSERR_PATH_NOT_FOUND},
    {"a b", false, DOSERR_PATH_NOT_FOUND},
    {"x|y", false, DOSERR_PATH_NOT_FOUND},
    {"$(x)", true, 0},
    {"`id`", true, 0},
  };
  for (auto& c : cases) {
    dos_clear_error();
    int fd = dos_create(std::string("C:\\") + c.name);
    EXPECT_EQ(fd >= 0, c.ok) << c.name;
    if (fd >= 0) dos_close(fd);
    else EXPECT_EQ(dos_last_error_code(), c.error) << c.name;
  }
  EXPECT_TRUE(host_exists("c/$(x)"));
  EXPECT_TRUE(host_exists("c/`id`"));
  // A root-relative DOS path stays on its drive, never the host's root.
  EXPECT_FALSE(dos_exists("/etc/passwd"));
  EXPECT_FALSE(host_exists("etc"));
}

TEST_F(DosPaths, LimitsAreErrorsNotCuts) {
  std::string dir = "C:";
  for (int i = 0; i < 7; ++i) dir += "\\DIRNAME" + std::to_string(i);  // 63 characters
  EXPECT_TRUE(dos_full_path(dir).has_value());
  EXPECT_FALSE(dos_full_path(dir + "\\X\\FILE").has_value());
  EXPECT_EQ(dos_last_error_code(), DOSERR_PATH_NOT_FOUND);
  // The limits hold for the name as DOS cuts it.
  std::string long_dirs = "C:";
  for (int i = 0; i < 7; ++i) long_dirs += "\\DIRNAME" + std::to_string(i) + "LONG";
  EXPECT_EQ(dos_full_path(long_dirs).value_or(""), dir);
  EXPECT_FALSE(dos_full_path(long_dirs + "\\X\\FILE").has_value());
  EXPECT_EQ(dos_last_error_code(), DOSERR_PATH_NOT_FOUND);
}

// Create, open, find and the full path take each component as int 21h does:
// a base cut to 8 characters and an extension to 3. What DOS refuses stays
// refused, and host files with longer names stay out of sight.
TEST_F(DosPaths, LongComponentsAreCutAsDosCutsThem) {
  write_host("c/ABCDEFGH.TEX", "tex");
  write_host("c/averylongname.txt", "long");
  struct { const char* name; const char* full; } cuts[] = {
    {"LONGFILENAME.TXT", "C:\\LONGFILE.TXT"},
    {"ABCDEFGHIJ.TEXT", "C:\\ABCDEFGH.TEX"},
    {"longdirectory\\x.dat", "C:\\LONGDIRE\\X.DAT"},
    {"name.text", "C:\\NAME.TEX"},
    {"ABCDEFGHI.", "C:\\ABCDEFGH"},
  };
  for (auto& c : cuts) EXPECT_EQ(dos_full_path(c.name).value_or("refused"), c.full) << c.name;

  int fd = dos_create("C:\\LONGFILENAME.TXT");
  ASSERT_GE(fd, 0);
  dos_close(fd);
  EXPECT_TRUE(host_exists("c/LONGFILE.TXT"));
  EXPECT_FALSE(host_exists("c/LONGFILENAME.TXT"));

  fd = dos_open("ABCDEFGHIJ.TEXT", DOS_O_READ);
  ASSERT_GE(fd, 0);
  char text[4] = {};
  EXPECT_EQ(dos_read(fd, text, 3), 3);
  dos_close(fd);
  EXPECT_STREQ(text, "tex");

  DosFindData found;
  ASSERT_TRUE(dos_find_first("C:\\ABCDEFGHIJ.TEXT", 0, found));
  EXPECT_EQ(found.name, "ABCDEFGH.TEX");
  ASSERT_TRUE(dos_find_first("C:\\ABCDEFGHIJKL*.T*", 0, found));
  EXPECT_EQ(found.name, "ABCDEFGH.TEX");

  ASSERT_TRUE(dos_mkdir("C:\\LONGDIRECTORY"));
  EXPECT_TRUE(host_exists("c/LONGDIRE"));
  EXPECT_TRUE(dos_chdir("longdirectoryname"));
  EXPECT_EQ(dos_get_cwd(2), "LONGDIRE");
  ASSERT_TRUE(dos_chdir("\\"));

  // A long host name is not a DOS name: its cut form names another file.
  dos_clear_error();
  EXPECT_LT(dos_open("AVERYLONGNAME.TXT", DOS_O_READ), 0);
  EXPECT_EQ(dos_last_error_code(), DOSERR_FILE_NOT_FOUND);

  const char* refused[] = {"A;B", "LONGFILENAME;X", "LONGFILE.T;T", "A.B.C", "LONGNAME.EXT.X",
                           ".TEXT", "A B.TEXT", "ABCDEFGHIJ.TE|XT"};
  for (const char* name : refused) {
    dos_clear_error();
    int h = dos_create(std::string("C:\\") + name);
    EXPECT_LT(h, 0) << name;
    if (h >= 0) dos_close(h);
    EXPECT_EQ(dos_last_error_code(), DOSERR_PATH_NOT_FOUND) << name;
  }
}

TEST_F(DosPaths, CurrentDirectoryPerDrive) {
  ASSERT_TRUE(dos_mkdir("C:\\ZB"));
  ASSERT_TRUE(dos_mkdir("C:\\ZB\\UTILS"));
  ASSERT_TRUE(dos_mkdir("A:\\DISK"));
  ASSERT_TRUE(dos_chdir("\\zb\\utils"));
  ASSERT_TRUE(dos_chdir("A:DISK"));
  EXPECT_EQ(dos_get_cwd(2), "ZB\\UTILS");
  EXPECT_EQ(dos_get_cwd(0), "DISK");
  EXPECT_EQ(dos_get_drive(), 2);
  EXPECT_FALSE(dos_chdir("\\NOPE"));
  EXPECT_EQ(dos_last_error_code(), DOSERR_PATH_NOT_FOUND);
  EXPECT_FALSE(dos_set_drive(17));
  EXPECT_EQ(dos_last_error_code(), DOSERR_INVALID_DRIVE);
  ASSERT_TRUE(dos_set_drive(0));
  EXPECT_EQ(*dos_full_path("X.Y"), "A:\\DISK\\X.Y");
}

TEST_F(DosPaths, MissingDriveIsNotReady) {
  std::filesystem::remove_all(host("a"));
  dos_set_critical_hook(record_and_fail);
  EXPECT_LT(dos_open("A:\\FILE", DOS_O_READ), 0);
  EXPECT_EQ(critical_calls, 1);
  EXPECT_EQ(critical_seen.code, DOSERR_DRIVE_NOT_READY);
  EXPECT_EQ(critical_seen.drive, 0);
  EXPECT_EQ(dos_last_error_code(), DOSERR_DRIVE_NOT_READY);
  dos_set_critical_hook(nullptr);
  EXPECT_FALSE(dos_exists("B:\\FILE"));
  EXPECT_EQ(dos_last_error_code(), DOSERR_DRIVE_NOT_READY);
  EXPECT_EQ(dos_critical_low_code(critical_seen.code), 2);
  EXPECT_FALSE(dos_drive_ready(0));
  EXPECT_TRUE(dos_drive_ready(2));
  DosExtendedError e = dos_last_error();
  EXPECT_EQ(e.locus, 2);
}

TEST_F(DosPaths, DriveMapFromTheEnvironment) {
  write_host("c/ZB/UTILS/X.DAT", "x");
  std::string spec = "c=" + host("c") + ";A=" + host("a") + ";Q=relative;9=/bad";
  ::setenv("ZB_DRIVES", spec.c_str(), 1);
  ::setenv("ZB_CWD_C", "\\zb\\utils", 1);
  ::setenv("ZB_CWD_A", "\\MISSING", 1);
  ::setenv("ZB_WRITE_PROTECT", "a", 1);
  ::setenv("ZB_DRIVE", "A", 1);
  dos_init_drive_map();
  EXPECT_EQ(dos_get_drive(), 0);
  EXPECT_EQ(dos_get_cwd(2), "ZB\\UTILS");
  EXPECT_EQ(dos_get_cwd(0), "");
  EXPECT_TRUE(dos_drive_read_only(0));
  EXPECT_FALSE(dos_drive_read_only(2));
  EXPECT_EQ(*dos_drive_root(16), (std::filesystem::current_path() / "relative").string());
  EXPECT_EQ(dos_drive_count(), 17);
  EXPECT_TRUE(dos_exists("C:X.DAT"));
  for (const char* v : {"ZB_DRIVES", "ZB_CWD_C", "ZB_CWD_A", "ZB_WRITE_PROTECT", "ZB_DRIVE"}) ::unsetenv(v);
  // Nothing set: C: is where the program started, and its root is current.
  dos_init_drive_map();
  EXPECT_EQ(*dos_drive_root(2), std::filesystem::current_path().string());
  EXPECT_FALSE(dos_drive_mapped(0));
  EXPECT_EQ(dos_get_drive(), 2);
  EXPECT_EQ(dos_get_cwd(2), "");
  EXPECT_EQ(dos_drive_count(), 5);
}

TEST_F(DosPaths, CommandLineNames) {
  write_host("c/work/pic.dpi", "x");
  write_host("outside/My Picture.dpi", "y");
  EXPECT_EQ(dos_command_line_name("PIC.DPI"), "PIC.DPI");
  EXPECT_EQ(dos_command_line_name("C:\\WORK\\PIC.DPI"), "C:\\WORK\\PIC.DPI");
  EXPECT_EQ(dos_command_line_name(host("c/work/pic.dpi")), "C:\\work\\pic.dpi");
  std::string odd = dos_command_line_name(host("outside/My Picture.dpi"));
  int fd = dos_open(odd, DOS_O_READ);
  ASSERT_GE(fd, 0) << odd;
  char c = 0;
  EXPECT_EQ(dos_read(fd, &c, 1), 1);
  EXPECT_EQ(c, 'y');
  dos_close(fd);
  // Names next to it work (an output named after the input) ...
  std::string next = odd.substr(0, odd.size() - 4) + ".eps";
  fd = dos_create(next);
  EXPECT_GE(fd, 0);
  dos_close(fd);
  EXPECT_TRUE(host_exists("outside/My Picture.eps"));
  // ... but a host name that did not come from the command line is refused.
  write_host("elsewhere/secret.txt", "s");
  EXPECT_LT(dos_open(std::string("\\\\?\\") + host("elsewhere/secret.txt"), DOS_O_READ), 0);
  EXPECT_LT(dos_open(odd.substr(0, odd.size() - 14) + "../elsewhere/secret.txt", DOS_O_READ), 0);
  EXPECT_EQ(dos_command_line_name(std::string("\\\\?\\") + host("elsewhere/secret.txt")).substr(0, 2),
            "\\\\");
  EXPECT_LT(dos_open(dos_command_line_name(std::string("\\\\?\\") + host("elsewhere/secret.txt")),
                     DOS_O_READ), 0);
  // A long name without '/' is a Linux name in the host's directory.
  std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(dos_command_line_name("a long name.txt").find(cwd), 4u);
  auto from = dos_from_host_path(host("c/work"));
  ASSERT_TRUE(from.has_value());
  EXPECT_EQ(*from, "C:\\work");
}

// Names looked up by another spelling, as directories change by our own
// calls and from outside between them: every answer is the one a fresh
// scan of the directory gives (a spelling with the same letters; among
// several, the first in sorted order).
TEST_F(DosPaths, NamesFollowChangesOfTheDirectory) {
  ASSERT_TRUE(dos_mkdir("C:\\D"));
  std::error_code ec;
  struct Step {
    const char* what;  // "create", "rename", "replace", "delete" (ours), "outside+", "outside-", "outside>", "swap"
    const char* a;
    const char* b;
    std::vector<std::pair<const char*, const char*>> lookups;  // DOS name, host name in c/D or "" for none
  };
  const Step steps[] = {
      {"none", "", "", {{"NEW.DAT", ""}, {"new.dat", ""}}},
      {"create", "D\\New.Dat", "", {{"NEW.DAT", "New.Dat"}, {"nEw.dAt", "New.Dat"}}},
      {"outside+", "other.dat", "", {{"OTHER.DAT", "other.dat"}, {"Other.Dat", "other.dat"}}},
      // Two entries whose names differ only in case.
      {"outside+", "OTHER.DAT", "", {{"OTHER.DAT", "OTHER.DAT"}, {"other.dat", "other.dat"}, {"Other.dat", "OTHER.DAT"}}},
      {"outside-", "OTHER.DAT", "", {{"Other.dat", "other.dat"}, {"OTHER.DAT", "other.dat"}}},
      {"rename", "D\\new.dat", "D\\Renamed.Dat", {{"NEW.DAT", ""}, {"RENAMED.DAT", "Renamed.Dat"}}},
      {"outside>", "other.dat", "moved.dat", {{"OTHER.DAT", ""}, {"MOVED.DAT", "moved.dat"}}},
      {"delete", "D\\RENAMED.DAT", "", {{"RENAMED.DAT", ""}, {"MOVED.DAT", "moved.dat"}}},
      {"create", "D\\Late.Dat", "", {{"LATE.DAT", "Late.Dat"}}},
      // Our own change and one from outside right after it.
      {"outside+", "late.dat", "", {{"LaTe.DaT", "Late.Dat"}, {"late.dat", "late.dat"}}},
      {"outside-", "Late.Dat", "", {{"LATE.DAT", "late.dat"}}},
      // A finished file put over its final name, fresh and over an older one.
      {"create", "D\\Part.Tmp", "", {{"PART.TMP", "Part.Tmp"}}},
      {"replace", "D\\PART.TMP", "D\\Whole.Dat", {{"PART.TMP", ""}, {"whole.dat", "Whole.Dat"}}},
      {"create", "D\\Part2.Tmp", "", {{"part2.tmp", "Part2.Tmp"}}},
      {"replace", "D\\PART2.TMP", "D\\WHOLE.DAT", {{"PART2.TMP", ""}, {"WHOLE.DAT", "Whole.Dat"}}},
      // A name that is no 8.3 name is not found by its cut form.
      {"outside+", "longfilename.dat", "", {{"LONGFILE.DAT", ""}, {"MOVED.DAT", "moved.dat"}}},
      // Another directory put in its place, with other names.
      {"swap", "", "", {{"MOVED.DAT", ""}, {"LATE.DAT", ""}, {"FRESH.DAT", "fresh.dat"}}},
  };
  const std::string dir = host("c/D");
  for (const Step& step : steps) {
    const std::string what = step.what;
    if (what == "create") {
      int h = dos_create(std::string("C:\\") + step.a);
      ASSERT_GE(h, 0) << step.a;
      dos_close(h);
    } else if (what == "rename") {
      ASSERT_TRUE(dos_rename(std::string("C:\\") + step.a, std::string("C:\\") + step.b)) << step.a;
    } else if (what == "replace") {
      ASSERT_TRUE(dos_replace_file(std::string("C:\\") + step.a, std::string("C:\\") + step.b)) << step.a;
    } else if (what == "delete") {
      ASSERT_TRUE(dos_delete(std::string("C:\\") + step.a)) << step.a;
    } else if (what == "outside+") {
      write_host(std::string("c/D/") + step.a, "x");
    } else if (what == "outside-") {
      ASSERT_TRUE(std::filesystem::remove(dir + "/" + step.a));
    } else if (what == "outside>") {
      std::filesystem::rename(dir + "/" + step.a, dir + "/" + step.b);
    } else if (what == "swap") {
      std::filesystem::rename(dir, host("c/D.OLD"));
      write_host("c/D/fresh.dat", "x");
    }
    for (const auto& [name, stored] : step.lookups) {
      auto found = dos_host_path(std::string("C:\\D\\") + name);
      if (*stored == '\0') {
        EXPECT_FALSE(found.has_value()) << what << " " << step.a << ": " << name << " found as " << found.value_or("");
      } else {
        ASSERT_TRUE(found.has_value()) << what << " " << step.a << ": " << name;
        EXPECT_EQ(*found, dir + "/" + stored) << what << " " << step.a << ": " << name;
      }
    }
  }
}

// Directories are kept between look-ups (one stat of the path found
// stands for the walk from the root): every answer is still the one a
// walk component by component gives as directories are renamed, replaced
// or joined by other spellings from outside, and by our own calls.
TEST_F(DosPaths, KeptDirectoriesFollowChanges) {
  write_host("c/Work/A.DAT", "x");
  dos_forget_name_indexes();  // every directory read afresh, not patched
  struct Step {
    const char* what;  // "outside file", "outside rm", "outside mv", "dos mkdir", "dos create" (fails), "dos replace"
    const char* a;
    const char* b;
    std::vector<std::pair<const char*, const char*>> lookups;  // DOS name under C:\, host name under c/ or ""
  };
  const Step steps[] = {
      {"none", "", "", {{"WORK\\A.DAT", "Work/A.DAT"}, {"Work\\A.DAT", "Work/A.DAT"}, {"WORK\\B.DAT", ""}}},
      // The spelling given, made by another program, is taken from now on.
      {"outside file", "WORK/A.DAT", "", {{"WORK\\A.DAT", "WORK/A.DAT"}, {"work\\A.DAT", "WORK/A.DAT"},
                                          {"Work\\A.DAT", "Work/A.DAT"}}},
      {"outside rm", "WORK", "", {{"WORK\\A.DAT", "Work/A.DAT"}, {"work\\A.DAT", "Work/A.DAT"}}},
      // Renamed away, then another directory under a third spelling.
      {"outside mv", "Work", "Other", {{"WORK\\A.DAT", ""}, {"OTHER\\A.DAT", "Other/A.DAT"}}},
      {"outside file", "work/B.DAT", "", {{"WORK\\A.DAT", ""}, {"WORK\\B.DAT", "work/B.DAT"}}},
      // A file in the directory's place.
      {"outside rm", "work", "", {{"WORK\\B.DAT", ""}}},
      {"outside file", "work", "", {{"WORK\\B.DAT", ""}, {"WORK", "work"}}},
      // Deeper: the last directory renamed and another made by another spelling.
      {"outside file", "Other/Deep/C.DAT", "", {{"OTHER\\DEEP\\C.DAT", "Other/Deep/C.DAT"}}},
      {"outside mv", "Other/Deep", "Other/Deep2", {{"OTHER\\DEEP\\C.DAT", ""}, {"OTHER\\DEEP2\\C.DAT", "Other/Deep2/C.DAT"}}},
      {"outside file", "Other/deep/C.DAT", "", {{"OTHER\\DEEP\\C.DAT", "Other/deep/C.DAT"}}},
      // A directory above it put aside and a new tree in its place.
      {"outside mv", "Other", "Old", {{"OTHER\\DEEP\\C.DAT", ""}, {"OLD\\DEEP\\C.DAT", "Old/deep/C.DAT"}}},
      {"outside file", "other/DEEP/C.DAT", "", {{"OTHER\\DEEP\\C.DAT", "other/DEEP/C.DAT"}}},
      // The same path replaced by another directory, spelt as stored.
      {"outside mv", "other/DEEP", "other/GONE", {{"other\\DEEP\\C.DAT", ""}, {"OTHER\\DEEP\\C.DAT", ""}}},
      {"dos create fails", "OTHER\\DEEP\\NEW.DAT", "", {{"OTHER\\DEEP\\NEW.DAT", ""}}},
      {"outside file", "other/DEEP/D.DAT", "", {{"other\\DEEP\\D.DAT", "other/DEEP/D.DAT"},
                                                {"OTHER\\DEEP\\D.DAT", "other/DEEP/D.DAT"}}},
      // Our own changes in a directory above, and in the kept one.
      {"dos mkdir", "OTHER\\NEW", "", {{"OTHER\\DEEP\\D.DAT", "other/DEEP/D.DAT"}, {"OTHER\\NEW", "other/NEW"}}},
      {"dos create", "OTHER\\DEEP\\Made.Dat", "", {{"OTHER\\DEEP\\MADE.DAT", "other/DEEP/Made.Dat"}}},
      // A file of another spelling made from outside in the kept directory.
      {"outside file", "other/DEEP/late.dat", "", {{"OTHER\\DEEP\\LATE.DAT", "other/DEEP/late.dat"}}},
      // The kept directory put aside and another made in its place between
      // our own calls: they go to the one the path names.
      {"outside mv", "other/DEEP", "other/PUT", {}},
      {"outside file", "other/DEEP/x.dat", "", {{"OTHER\\DEEP\\Made.Dat", ""}, {"other\\DEEP\\Made.Dat", ""},
                                               {"OTHER\\DEEP\\X.DAT", "other/DEEP/x.dat"},
                                               {"OTHER\\PUT\\MADE.DAT", "other/PUT/Made.Dat"}}},
      {"dos create", "OTHER\\DEEP\\Second.Dat", "", {{"OTHER\\DEEP\\SECOND.DAT", "other/DEEP/Second.Dat"},
                                                      {"OTHER\\PUT\\SECOND.DAT", ""}}},
      {"outside mv", "other/DEEP", "other/PUT2", {}},
      {"outside file", "other/DEEP/Part.Tmp", "", {}},
      {"dos replace", "OTHER\\DEEP\\PART.TMP", "OTHER\\DEEP\\Whole.Dat", {{"OTHER\\DEEP\\WHOLE.DAT", "other/DEEP/Whole.Dat"},
                                                                          {"OTHER\\PUT2\\WHOLE.DAT", ""}}},
  };
  for (const Step& step : steps) {
    const std::string what = step.what;
    std::error_code ec;
    if (what == "outside file") {
      write_host(std::string("c/") + step.a, "x");
    } else if (what == "outside rm") {
      std::filesystem::remove_all(host(std::string("c/") + step.a), ec);
    } else if (what == "outside mv") {
      std::filesystem::rename(host(std::string("c/") + step.a), host(std::string("c/") + step.b));
    } else if (what == "dos mkdir") {
      ASSERT_TRUE(dos_mkdir(std::string("C:\\") + step.a)) << step.a;
    } else if (what == "dos replace") {
      ASSERT_TRUE(dos_replace_file(std::string("C:\\") + step.a, std::string("C:\\") + step.b)) << step.a;
    } else if (what == "dos create fails") {
      EXPECT_LT(dos_create(std::string("C:\\") + step.a), 0) << step.a;
      EXPECT_EQ(dos_last_error_code(), DOSERR_PATH_NOT_FOUND) << step.a;
    } else if (what == "dos create") {
      int h = dos_create(std::string("C:\\") + step.a);
      ASSERT_GE(h, 0) << step.a;
      dos_close(h);
    }
    for (const auto& [name, stored] : step.lookups) {
      const std::string label = what + " " + step.a + ": " + name;
      auto found = dos_host_path(std::string("C:\\") + name);
      // A directory search sees the same directory.
      DosFindData entry;
      const std::string dos_name = std::string("C:\\") + name;
      const bool searched = dos_find_first(dos_name, DOS_ATTR_DIRECTORY, entry);
      if (*stored == '\0') {
        EXPECT_FALSE(found.has_value()) << label << " found as " << found.value_or("");
        EXPECT_FALSE(searched) << label;
      } else {
        ASSERT_TRUE(found.has_value()) << label;
        EXPECT_EQ(*found, host(std::string("c/") + stored)) << label;
        EXPECT_TRUE(searched) << label;
      }
    }
  }
}

}  // namespace
