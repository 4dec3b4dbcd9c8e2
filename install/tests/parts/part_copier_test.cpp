// The part copier on the generated distribution disk, headless, with
// scripted keys at its disk prompts.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/console/console_clock.h"
#include "host/lha/tests/lha_raw.h"
#include "install/install_part_copier.h"
#include "install/install_texts.h"
#include "install/tests/parts/lha_tree_compare.h"
#include "install/tests/parts/parts_fixture.h"

namespace fs = std::filesystem;

namespace {

// A prompt nobody answers would wait for ever: after many, the guard
// picks the last button and confirms.
int guarded = 0;
// SetUp alone zeroes the count, so it runs over all prompts of a test: eight pass, the ninth fails
// it. ADD_FAILURE does not return, so the keys are still queued and the waiting prompt ends.
void guard(PartCopier&) {
  if (++guarded > 8) {
    ADD_FAILURE() << "unanswered disk prompt";
    for (uint16_t k : {KEY_TAB, KEY_TAB, KEY_ENTER, KEY_ENTER}) console_script_key(k);
  }
}

// Puts guard on every prompt of a test unless the test sets a hook of its own. The hook is a
// static member and outlives the fixture, so TearDown clears it before the world underneath goes
// away.
struct Copier : PartsWorld {
  void SetUp() override {
    PartsWorld::SetUp();
    guarded = 0;
    PartCopier::prompt_hook = guard;
  }
  void TearDown() override {
    PartCopier::prompt_hook = nullptr;
    PartsWorld::TearDown();
  }
  // Builds the copier from its table row; the caller owns it. selected is set on the copier only,
  // so the row's own mark in part_table stays as it was. The names come from main_text, so the
  // catalogue must be loaded first.
  PartCopier* make(int row) {
    const PartRow& r = part_table[row];
    auto* c = new PartCopier(main_text(r.name_msg), r.subdir, main_text(r.desc_msg), r.plain_files, r.archives);
    c->selected = 1;
    c->optional = static_cast<int16_t>(r.optional);
    c->keep_user_data = static_cast<int16_t>(r.keep_user_data);
    return c;
  }
  // Runs row `row`'s copier to its end.
  void run(int row, int16_t* skipped = nullptr, int16_t* aborted = nullptr) {
    // A new copier for each run, so no result carries over from an earlier one. Both results are
    // read before it is destroyed, and a null pointer means the caller does not want that result.
    std::unique_ptr<PartCopier> c(make(row));
    c->handleEvent();
    if (skipped) *skipped = c->skipped;
    if (aborted) *aborted = c->aborted;
  }
  // Host directory of a part under C:\ZB: subdir "2D" gives c/ZB/2D, an empty one c/ZB with no
  // slash at the end. The base is fixed here, so it does not follow setBaseDirectory.
  std::string part_host_dir(int row) const {
    std::string sub = part_table[row].subdir;
    return host("c/ZB") + (sub.empty() ? "" : "/" + sub);
  }
  // Every member of the archive is in `dir` with the bytes lhasa gives.
  void expect_unpacked(const std::string& archive, const std::string& dir) {
    // The reference comes from the build's dist, not from the disk copies that tests change.
    // lhasa_tree empties its directory first, so one "ref" serves every archive.
    auto ref = lhasa_tree(dist + "/" + archive + ".LZH", host("ref"));
    // lhasa_tree returns an empty tree when lhasa fails; without this check the loop below would
    // have nothing to compare and would pass.
    ASSERT_FALSE(ref.empty()) << archive;
    auto have = tree_of(dir);
    // Compared one way only: files in the directory that the archive lacks are no error, since
    // several archives may unpack into one place, as 2D and 2DDAT do.
    for (auto& [name, bytes] : ref) {
      auto it = have.find(name);
      ASSERT_TRUE(it != have.end()) << archive << ": " << name;
      if (bytes != "<dir>") {
        EXPECT_EQ(it->second, bytes) << archive << ": " << name;
      }
    }
  }
};

int prompts = 0;
// Only counts and queues no key, so a test that uses it must script every answer beforehand; guard
// is not there to end a wait.
void count_prompt(PartCopier&) { ++prompts; }

// Row order matters: row 0 puts the archiver into UTILS and the later rows unpack with it.
TEST_F(Copier, EveryPartFromTheGeneratedDisk) {
  for (int row = 0; row < PART_COUNT; ++row) {
    SCOPED_TRACE(row);
    // Starts at 1, so the zeros expected below can only come from the copier.
    int16_t skipped = 1, aborted = 1;
    run(row, &skipped, &aborted);
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(aborted, 0);
    for (const char* const* a = part_table[row].archives; *a; ++a) expect_unpacked(*a, part_host_dir(row));
  }
  for (const char* f : {"INSTALL.EXE", "INSTALL.DAT", "INST.DAT", "CONFIG.DAT", "LHA.EXE"})
    EXPECT_TRUE(host_exists(std::string("c/ZB/UTILS/") + f)) << f;
  EXPECT_TRUE(host_exists("c/ZB/WORK/PLATE.DXF"));
  EXPECT_TRUE(host_exists("c/ZB/RMAN/SHADERS.SLB"));
  expect_keys_used();
  EXPECT_EQ(speaker_tone_count(), 0) << "no disk prompt";
}

TEST_F(Copier, NoArchiverInUtilsFails) {
  // Row 1 unpacks with UTILS\LHA, which row 0 has not put there yet.
  PartCopier::prompt_hook = count_prompt;
  prompts = 0;
  std::unique_ptr<PartCopier> c(make(1));
  keys({KEY_TAB, KEY_ENTER});  // cancel (not optional), on the installed copy
  // Off a first installation cancel is not confirmed, so the single Enter above is enough.
  the_install_state.first_install = 0;
  c->handleEvent();
  PartCopier::prompt_hook = guard;
  EXPECT_EQ(c->aborted, 1);
  EXPECT_EQ(prompts, 1);
  expect_keys_used();
}

void swap_on_second_prompt(PartCopier&);
// The hook is a plain function and is handed only the copier, so it reaches the running test's
// fixture through this pointer. It must be set before handleEvent.
Copier* current = nullptr;

void swap_on_second_prompt(PartCopier&) {
  // The hook runs before the prompt reads its key. Prompt 1 changes nothing, so the first Enter
  // retries on disk2 and fails; at prompt 2 disk1 goes in, and the second Enter finds the
  // archives.
  if (++prompts == 2) current->insert("disk1");
}

TEST_F(Copier, MissingDiskPromptsBeepsAndRetriesAfterTheSwap) {
  run(0);
  insert("disk2");  // the wrong disk
  current = this;
  prompts = 0;
  PartCopier::prompt_hook = swap_on_second_prompt;
  std::unique_ptr<PartCopier> c(make(2));
  // Retry with the wrong disk prompts again; the hook swaps it before the
  // second answer.
  keys({KEY_ENTER, KEY_ENTER});
  // Drops what row 0 may have recorded, so the two tones counted below are one for each prompt of
  // this copier.
  speaker_reset_record();
  c->handleEvent();
  PartCopier::prompt_hook = guard;
  EXPECT_EQ(prompts, 2);
  EXPECT_EQ(c->skipped, 0);
  EXPECT_EQ(c->aborted, 0);
  EXPECT_EQ(speaker_tone_count(), 2);
  SpeakerTone t = speaker_last_tone();
  EXPECT_NEAR(t.frequency, 400, 1);
  EXPECT_GE(t.duration_ms, 150u);  // 200 ms asked, counted in clock ticks
  expect_unpacked("2D", part_host_dir(2));
  expect_unpacked("2DDAT", part_host_dir(2));
  expect_keys_used();
}

std::string prompt_screen;
void keep_screen(PartCopier&) {
  ++prompts;
  // Taken inside the hook, while the prompt is still on the screen; after handleEvent it would be
  // too late.
  prompt_screen = PartsWorld::screen_text();
}

TEST_F(Copier, PromptNamesThePartAndTheDrive) {
  run(0);
  insert("disk2");
  PartCopier::prompt_hook = keep_screen;
  prompts = 0;
  std::unique_ptr<PartCopier> c(make(5));
  // Optional: retry, skip, cancel. Tab to skip.
  keys({KEY_TAB, KEY_ENTER});
  c->handleEvent();
  PartCopier::prompt_hook = guard;
  EXPECT_EQ(c->skipped, 1);
  EXPECT_EQ(prompts, 1);
  // Label and value are searched as one string, so they must stand side by side in one row:
  // screen_text ends each row with a newline, which would split a match.
  EXPECT_NE(prompt_screen.find(std::string(main_text(332)) + main_text(part_table[5].desc_msg)), std::string::npos)
      << prompt_screen;
  EXPECT_NE(prompt_screen.find(std::string(main_text(333)) + main_text(part_table[5].name_msg)), std::string::npos);
  EXPECT_NE(prompt_screen.find(std::string(main_text(334)) + "B:"), std::string::npos);
  EXPECT_NE(prompt_screen.find("Skip"), std::string::npos) << "skip offered";
  if (std::getenv("SHOW_SCREEN")) std::printf("%s", prompt_screen.c_str());
  expect_keys_used();
}

TEST_F(Copier, SkipOnlyForOptionalPartsCancelConfirmedOnAFirstInstallation) {
  run(0);
  insert("disk2");
  struct Case { int row; int first_install; std::initializer_list<uint16_t> keys; int skipped, aborted; };
  const Case cases[] = {
      {2, 1, {KEY_TAB, KEY_ENTER}, 1, 0},                             // optional: the second is skip
      {2, 1, {KEY_TAB, KEY_TAB, KEY_ENTER, KEY_ENTER}, 0, 1},         // its third is cancel; yes
      {2, 0, {KEY_ESC, KEY_ENTER}, 0, 1},                             // Esc to cancel, no question
      {12, 1, {KEY_TAB, KEY_ENTER, KEY_TAB, KEY_ENTER, KEY_TAB, KEY_ENTER, KEY_ENTER}, 0, 1},  // not optional: cancel; no, then yes
      {12, 0, {KEY_TAB, KEY_ENTER}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " first " + std::to_string(c.first_install));
    the_install_state.first_install = static_cast<uint16_t>(c.first_install);
    for (uint16_t k : c.keys) console_script_key(k);
    // -1 is no expected value, so a result that was never stored fails the case.
    int16_t skipped = -1, aborted = -1;
    run(c.row, &skipped, &aborted);
    EXPECT_EQ(skipped, c.skipped);
    EXPECT_EQ(aborted, c.aborted);
    // Checked inside the loop, because a key left over from one case would answer the next one's
    // prompt.
    expect_keys_used();
  }
}

struct UserData : Copier {
  std::string read(const std::string& rel) const { return read_host(rel); }
};

TEST_F(UserData, KeptFilesSurviveEveryWayOut) {
  run(0);
  the_install_state.keep_user_data = 1;
  // disk3: the 2D program's archive only, so 2DDAT is missing.
  fs::create_directories(host("disk3"));
  // 2D.LZH unpacks before the prompt for 2DDAT appears, so skip and cancel are taken when the
  // user's files have already been saved and may have been replaced.
  fs::copy_file(host("disk1/2D.LZH"), host("disk3/2D.LZH"));
  fs::copy_file(host("disk1/INST.DAT"), host("disk3/INST.DAT"));
  struct Case { const char* what; const char* disk; std::initializer_list<uint16_t> keys; };
  const Case cases[] = {
      {"copied whole", "disk1", {}},
      {"skipped after the save", "disk3", {KEY_TAB, KEY_ENTER}},
      {"aborted after the save", "disk3", {KEY_ESC, KEY_ENTER, KEY_ENTER}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, so a file lost in one case cannot spoil the next.
    write_host("c/ZB/2D/DSYMBOL.DBN", "the user's symbols");
    write_host("c/ZB/2D/SAMPLE.DTL", "the user's details");
    insert(c.disk);
    for (uint16_t k : c.keys) console_script_key(k);
    run(2);
    expect_keys_used();
    EXPECT_EQ(read("c/ZB/2D/DSYMBOL.DBN"), "the user's symbols");
    EXPECT_EQ(read("c/ZB/2D/SAMPLE.DTL"), "the user's details");
    // The saved copy has X for the first letter of the extension: .DBN becomes .XBN, .DTL becomes
    // .XTL. It must be gone once the file is back.
    EXPECT_FALSE(host_exists("c/ZB/2D/DSYMBOL.XBN"));
    EXPECT_FALSE(host_exists("c/ZB/2D/SAMPLE.XTL"));
  }
}

TEST_F(UserData, ASavedCopyLeftByAnUnfinishedRunIsNeverOverwritten) {
  run(0);
  the_install_state.keep_user_data = 1;
  // The last run saved and died: the .DBN is the distribution's by now.
  write_host("c/ZB/2D/DSYMBOL.XBN", "the only copy");
  // Saving this file over the .XBN would destroy the user's last copy. The run must keep the .XBN
  // it finds and bring that one back.
  write_host("c/ZB/2D/DSYMBOL.DBN", "distribution file");
  run(2);
  EXPECT_EQ(read("c/ZB/2D/DSYMBOL.DBN"), "the only copy");
  EXPECT_FALSE(host_exists("c/ZB/2D/DSYMBOL.XBN"));
}

TEST_F(UserData, ASavedCopyStaysWhenItsCopyBackFails) {
  run(0);
  the_install_state.keep_user_data = 1;
  write_host("c/ZB/2D/DSYMBOL.DBN", "the user's symbols");
  // A read-only file at the name: the copy back cannot replace it.
  std::unique_ptr<PartCopier> c(make(2));
  // Save and restore are called directly, so that the read-only file can be put in place between
  // them, where the unpacking would be.
  c->saveUserData();
  ASSERT_EQ(read("c/ZB/2D/DSYMBOL.XBN"), "the user's symbols");
  write_host("c/ZB/2D/DSYMBOL.DBN", "distribution file");
  ASSERT_TRUE(dos_set_attributes("C:\\ZB\\2D\\DSYMBOL.DBN", DOS_ATTR_READONLY));
  c->restoreUserData();
  EXPECT_EQ(read("c/ZB/2D/DSYMBOL.XBN"), "the user's symbols");
}

TEST_F(UserData, UsDataNeverOverwritesKeptData) {
  run(0);
  const std::string us = read("c/ZB/UTILS/CUNITS.$US");
  ASSERT_FALSE(us.empty());
  struct Case { int keep, use_us; const char* want; };
  // A null want stands for the bytes of CUNITS.$US. Keep 0 with US data 1 is the one case that
  // replaces "user"; with keep 1 the file stays whatever the other setting says.
  const Case cases[] = {{1, 1, "user"}, {0, 1, nullptr}, {1, 0, "user"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keep) + std::to_string(c.use_us));
    write_host("c/ZB/UTILS/CUNITS.DBN", "user");
    the_install_state.keep_user_data = static_cast<uint16_t>(c.keep);
    the_install_state.use_us_data = static_cast<uint16_t>(c.use_us);
    run(0);
    EXPECT_EQ(read("c/ZB/UTILS/CUNITS.DBN"), c.want ? std::string(c.want) : us);
  }
}

TEST_F(Copier, ResponseFileMaskAtAnyDriversPathLength) {
  // The deepest DRIVERS directory DOS allows (63 characters).
  the_config.setBaseDirectory("C:\\ZB\\DEEPER01\\DEEPER02\\DEEPER03\\DEEPER04\\DEEPER05\\DEEP6");
  std::string base = "c/ZB/DEEPER01/DEEPER02/DEEPER03/DEEPER04/DEEPER05/DEEP6";
  for (const char* d : {"", "/UTILS", "/DRIVERS"}) fs::create_directories(host(base + d));
  run(0);
  std::string drivers = the_config.entries[ENTRY_DRIVERS].path;
  write_host(base + "/DRIVERS/ZBDRIVER.@@@", "DGRVG.EXE DPOMSM.COM\r\n");
  std::unique_ptr<PartCopier> c(make(PART_DRIVERS));
  c->mask = "@" + drivers + "\\ZBDRIVER.@@@";
  // 1 for the @, 64 for the DRIVERS path and 13 for \ZBDRIVER.@@@ make 78. The check shows that
  // the path really has the length this test is about.
  ASSERT_EQ(c->mask.size(), 78u);
  c->handleEvent();
  EXPECT_EQ(c->aborted, 0);
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(host(base + "/DRIVERS"))) names.push_back(e.path().filename().string());
  // directory_iterator gives names in no set order. Only the two files named in the response file,
  // and that file itself, may be there.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DGRVG.EXE", "DPOMSM.COM", "ZBDRIVER.@@@"}));
  expect_keys_used();
}

TEST_F(Copier, ReinstallOverLinksLeavesTheirTargetsAlone) {
  // The sample suite's UTILS links into the build's bin.
  write_host("scratch-bin/dxfxlat", "the built translator");
  write_host("scratch-bin/install", "the built installer");
  fs::create_symlink(host("scratch-bin/dxfxlat"), host("c/ZB/UTILS/DXFXLAT.EXE"));
  fs::create_symlink(host("scratch-bin/install"), host("c/ZB/UTILS/INSTALL.EXE"));
  // Opening an existing link for writing would write through to its target, so the copier has to
  // replace the name itself, both for copied and for unpacked files.
  run(0);
  EXPECT_EQ(read_host("scratch-bin/dxfxlat"), "the built translator");
  EXPECT_EQ(read_host("scratch-bin/install"), "the built installer");
  EXPECT_FALSE(fs::is_symlink(host("c/ZB/UTILS/DXFXLAT.EXE")));
  EXPECT_FALSE(fs::is_symlink(host("c/ZB/UTILS/INSTALL.EXE")));
}

}  // namespace

namespace {

Copier* splitting = nullptr;
std::string in_drive = "disk1";

// Each prompt: the other disk goes in and Retry is pressed.
void swap_disks(PartCopier&) {
  ++prompts;
  // Flips with every prompt, so a part that needed the earlier disk again would cost a further
  // swap and raise the count.
  in_drive = in_drive == "disk1" ? "disk2" : "disk1";
  splitting->insert(in_drive);
  console_script_key(KEY_ENTER);
}

TEST_F(Copier, TheSetSplitOverTwoDisks) {
  // Disk 1: the root files and the first half of the archives; disk 2 the
  // rest (and INST.DAT, as every disk of a set).
  int n = 0;
  fs::create_directories(host("disk2"));
  fs::copy_file(host("disk1/INST.DAT"), host("disk2/INST.DAT"));
  // n counts archives across all rows: numbers 0 to 10 stay on disk 1, and from the twelfth on
  // they move to disk 2. Going through the rows in order therefore crosses over once.
  for (const PartRow& row : part_table)
    for (const char* const* a = row.archives; *a; ++a)
      if (n++ >= 11) fs::rename(host(std::string("disk1/") + *a + ".LZH"), host(std::string("disk2/") + *a + ".LZH"));
  splitting = this;
  in_drive = "disk1";
  prompts = 0;
  PartCopier::prompt_hook = swap_disks;
  for (int row = 0; row < PART_COUNT; ++row) {
    int16_t skipped = 1, aborted = 1;
    run(row, &skipped, &aborted);
    EXPECT_EQ(skipped + aborted, 0) << row;
  }
  PartCopier::prompt_hook = guard;
  EXPECT_EQ(prompts, 1) << "one swap, in row order";
  for (int row = 0; row < PART_COUNT; ++row)
    for (const char* const* a = part_table[row].archives; *a; ++a) {
      auto ref = lhasa_tree(dist + "/" + *a + ".LZH", host("ref"));
      auto have = tree_of(part_host_dir(row));
      // Names are enough here; the bytes are compared in EveryPartFromTheGeneratedDisk.
      for (auto& [name, bytes] : ref) EXPECT_TRUE(have.count(name)) << *a << ": " << name;
    }
  expect_keys_used();
}

TEST_F(Copier, AHostileArchiveOnTheDiskIsRefusedAndPrompts) {
  run(0);
  RawMember good, evil;
  good.name = "MACROS.MAC";
  good.data = "fine";
  evil.name = "..\\..\\EVIL.BAT";
  evil.data = "@echo owned";
  // The temporary stream closes at the end of this statement, so the archive is complete on the
  // disk before the copier opens it.
  std::ofstream(host("disk1/2DMAC.LZH"), std::ios::binary | std::ios::trunc) << raw_archive({good, evil});
  PartCopier::prompt_hook = count_prompt;
  prompts = 0;
  keys({KEY_TAB, KEY_ENTER});  // skip
  int16_t skipped = 0;
  run(3, &skipped);
  PartCopier::prompt_hook = guard;
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(prompts, 1);
  // The good member comes first in the archive and still must not be there: one bad name refuses
  // the whole archive. From C:\ZB\2D two levels up is C:\, hence c/EVIL.BAT below.
  EXPECT_FALSE(host_exists("c/ZB/2D/MACROS.MAC"));
  EXPECT_FALSE(host_exists("c/EVIL.BAT"));
  EXPECT_FALSE(host_exists("EVIL.BAT"));
  expect_keys_used();
}

}  // namespace

namespace {

TEST_F(Copier, ArchivesCompressedByJlha) {
  run(0);
  // The 2D macros part as jlha packed it (-lh5- to -lh7-, header levels 0 to 2).
  for (const char* f : {"JL5H0.LZH", "JL6H1.LZH", "JL7H2.LZH"}) {
    SCOPED_TRACE(f);
    std::string fixture = std::string(INSTALL_SOURCE_DIR) + "/../host/lha/tests/fixtures/" + f;
    fs::copy_file(fixture, host("disk1/2DMAC.LZH"), fs::copy_options::overwrite_existing);
    // The trees are compared for equality below, so files from row 0 or the round before must not
    // remain.
    fs::remove_all(host("c/ZB/2D"));
    fs::create_directories(host("c/ZB/2D"));
    int16_t skipped = 1, aborted = 1;
    run(3, &skipped, &aborted);
    EXPECT_EQ(skipped + aborted, 0);
    EXPECT_EQ(tree_of(host("c/ZB/2D")), lhasa_tree(fixture, host("ref")));
  }
  expect_keys_used();
}

}  // namespace
