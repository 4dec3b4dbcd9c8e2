// The calling form: emulated memory, vectors, empty slots, the pointer,
// and the call log a binding test reads.
#include <gtest/gtest.h>

#include <vector>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/console/console.h"
#include "host/dos/dos_process.h"
#include "host/dravix/tests/dravix_caller.h"

namespace {

TEST(FarMemory, BuffersGetTheirOwnParagraphsAndReadBackLittleEndian) {
  uint8_t a[20] = {}, b[3] = {};
  FarPointer pa = far_register(a, sizeof a);
  FarPointer pb = far_register(b, sizeof b);
  ASSERT_NE(pa.segment, 0);
  EXPECT_EQ(pa.offset, 0);
  EXPECT_GE(pb.segment, pa.segment + 2);   // 20 bytes take two paragraphs
  EXPECT_EQ(far_register(a, sizeof a).segment, pa.segment);

  far_poke_word(pa, 0x1234);
  far_poke_dword(far_add(pa, 4), 0xA1B2C3D4);
  EXPECT_EQ(a[0], 0x34);
  EXPECT_EQ(a[1], 0x12);
  EXPECT_EQ(a[4], 0xD4);
  EXPECT_EQ(a[7], 0xA1);
  EXPECT_EQ(far_peek_dword(far_add(pa, 4)), 0xA1B2C3D4u);
  // The same byte through another segment:offset spelling.
  FarPointer same{16, static_cast<uint16_t>(pa.segment - 1)};
  EXPECT_EQ(far_peek_word(same), 0x1234);

  // Past the end of a buffer is no one's memory.
  far_poke_byte(far_add(pb, 3), 0x55);
  EXPECT_EQ(far_peek_byte(far_add(pb, 3)), 0);
  EXPECT_EQ(far_peek_word(far_add(pb, 2)), 0);   // b[2] is 0, the next byte unmapped

  far_release(a);
  EXPECT_EQ(far_peek_word(pa), 0);
  far_release(b);
}

TEST(FarMemory, RefusesWhatDoesNotFitAndReusesFreedSpace) {
  static uint8_t big[0xFFF0];
  EXPECT_TRUE(far_is_null(far_register(big, 0)));
  EXPECT_TRUE(far_is_null(far_register(big, 0xFFF1)));
  static uint8_t blocks[12][0xFFF0];
  int placed = 0;
  for (auto& block : blocks) placed += !far_is_null(far_register(block, sizeof block));
  EXPECT_LT(placed, 12);   // 576 KB of conventional memory holds nine
  EXPECT_GE(placed, 8);
  far_release(blocks[2]);
  EXPECT_FALSE(far_is_null(far_register(big, sizeof big)));
  for (auto& block : blocks) far_release(block);
  far_release(big);
}

uint16_t add_one(void* context, uint16_t ax, uint16_t bx, uint16_t cx) {
  *static_cast<int*>(context) += 1;
  return static_cast<uint16_t>(ax + bx + cx);
}

TEST(FarMemory, FarCallsReachCodeOnlyWhereItWasPut) {
  uint8_t resident[64] = {};
  FarPointer base = far_register(resident, sizeof resident);
  int calls = 0;
  ASSERT_TRUE(far_set_code(far_add(base, 8), add_one, &calls));
  EXPECT_EQ(far_call(far_add(base, 8), 1, 2, 3), 6);
  EXPECT_EQ(far_call(far_add(base, 9), 7, 2, 3), 7);   // no code: AX unchanged
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(far_set_code(FarPointer{0, 0x0100}, add_one, &calls));   // not memory
  far_release(resident);   // takes the code with it
  EXPECT_EQ(far_call(far_add(base, 8), 1, 2, 3), 1);
  EXPECT_EQ(calls, 1);
}

TEST(FarMemory, VectorsWithoutADriverOrWithForeignTargets) {
  EXPECT_EQ(far_get_vector(0x7C).segment, 0);
  static int something_else = 0;
  dos_set_vector(0x7C, &something_else);
  FarPointer target = far_get_vector(0x7C);
  EXPECT_NE(target.segment, 0);
  // Whatever is there is no DRAVIX: every slot reads as empty.
  EXPECT_TRUE(far_is_null(DravixCaller::entry_of(0x7C, DRAVIX_EMU_DISPLAY_TABLE, 0)));
  EXPECT_TRUE(far_is_null(DravixCaller::entry_of(0x7C, DRAVIX_EMU_POINTER_TABLE, 0)));
  dos_set_vector(0x7C, nullptr);
}

TEST_F(DravixTest, VectorIsSettableAndOnlyThatOneHoldsTheDriver) {
  DravixEmuSettings s;
  s.vector = 0x7B;
  load(s);
  EXPECT_FALSE(caller.attach_display(0x7A));
  EXPECT_TRUE(caller.attach_display(0x7B));
  dravix_emu_unload();
  EXPECT_EQ(dos_get_vector(0x7B), nullptr);
}

TEST_F(DravixTest, UnloadLeavesAVectorThatSomeoneElseTookOver) {
  load();
  static int other = 0;
  dos_set_vector(0x7A, &other);
  dravix_emu_unload();
  EXPECT_EQ(dos_get_vector(0x7A), &other);
  dos_set_vector(0x7A, nullptr);
}

TEST_F(DravixTest, AnAbsentDisplayOrPointerLeavesItsSlotEmpty) {
  for (bool display : {false, true}) {
    DravixEmuSettings s;
    s.display = display;
    s.pointer = !display;
    load(s);
    EXPECT_EQ(caller.attach_display(), display);
    EXPECT_EQ(caller.attach_pointer(), !display);
  }
}

TEST_F(DravixTest, PointerRangeAndReads) {
  load();
  ASSERT_TRUE(caller.attach_pointer());
  for (uint32_t& slot : caller.q) slot = 0xDEADBEEF;
  caller.call_pointer(1);
  EXPECT_EQ(caller.q[0], 0u);
  EXPECT_EQ(caller.q[1], 0u);
  // The cell grid: 80 cells of 8 pixels, 25 of 19 (the top 5 rows are no cell's).
  EXPECT_EQ(caller.q[2], 640u);
  EXPECT_EQ(caller.q[3], 475u);
  EXPECT_EQ(caller.q[8], 0u);   // the maxima stand as given

  dravix_emu_set_pointer(123, 45, 1);
  caller.call_pointer(2);
  EXPECT_EQ(caller.q[0], 123u);
  EXPECT_EQ(caller.q[1], 45u);
  EXPECT_NE(caller.q[3], 0u);
  dravix_emu_set_pointer(5000, -3, 0);   // limited to the screen
  caller.call_pointer(2);
  EXPECT_EQ(caller.q[0], 639u);
  EXPECT_EQ(caller.q[1], 0u);
  EXPECT_EQ(caller.q[3], 0u);
}

TEST_F(DravixTest, PointerUnitGivesTheQ8FormOfTheRange) {
  DravixEmuSettings s;
  s.pointer_unit = 100;
  load(s);
  ASSERT_TRUE(caller.attach_pointer());
  caller.call_pointer(1);
  ASSERT_EQ(caller.q[8], 1u);
  uint32_t max_x = caller.q[0] + 11 * caller.q[6], max_y = caller.q[1] + 11 * caller.q[6];
  EXPECT_EQ(max_x, 1100u);
  dravix_emu_set_pointer(639, 479, 0);
  caller.call_pointer(2);
  EXPECT_EQ(caller.q[0], 1098u);   // pixel 639 of a 640-pixel grid
  EXPECT_EQ(caller.q[1], max_y);   // above the grid: its top
  dravix_emu_set_pointer(0, 0, 0);
  caller.call_pointer(2);
  EXPECT_EQ(caller.q[0], 0u);
}

// A program polling the pointer in a loop of its own, with no sleeps and no
// pumping: new terminal reports arrive through the reads, and reads that
// find nothing new wait for the next tick instead of spinning.
struct PollCase {
  const char* name;
  bool scripted;   // dravix_emu_set_pointer, else terminal reports
  bool moving;     // a new position before every read
};

class DravixPointerPollTest : public DravixTest, public ::testing::WithParamInterface<PollCase> {
 protected:
  void SetUp() override { clock_use_fake(10 * 3600 * 1000); }
  void TearDown() override {
    DravixTest::TearDown();
    clock_use_real();
  }
};

TEST_P(DravixPointerPollTest, ReadsPumpTheConsoleAndWaitWhenNothingIsNew) {
  const PollCase& c = GetParam();
  DravixEmuSettings s;
  s.display = false;   // the "pointer" setting: no display, so no wait hook either
  load(s);
  ASSERT_TRUE(caller.attach_pointer());
  if (!c.scripted) dravix_emu_end_pointer_script();
  constexpr int READS = 30;
  const uint32_t start = bios_ticks_now();
  for (int i = 0; i < READS; ++i) {
    int column = c.moving ? 10 + i : 10;
    if (c.scripted)
      dravix_emu_set_pointer(column * 8 + 4, 100, 0);
    else if (c.moving || i == 0)
      console_script_pointer(column, 5, 0);
    caller.call_pointer(2);
    // The middle of the cell: 8 pixels wide, 19 high, rows from the bottom.
    ASSERT_EQ(caller.q[0], static_cast<uint32_t>(column * 8 + 4)) << i;
    if (!c.scripted) {
      ASSERT_EQ(caller.q[1], (24u - 5u) * 19u + 9u) << i;
    }
  }
  const uint32_t ticks = bios_ticks_now() - start;
  if (c.moving) {
    EXPECT_EQ(ticks, 0u);
  } else {
    // Every third read that finds nothing new waits for the next tick.
    EXPECT_GE(ticks, static_cast<uint32_t>((READS - 1) / 3));
    EXPECT_LE(ticks, static_cast<uint32_t>(READS));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DravixPointerPollTest,
    ::testing::Values(PollCase{"terminal_moving", false, true}, PollCase{"terminal_still", false, false},
                      PollCase{"script_moving", true, true}, PollCase{"script_still", true, false}),
    [](const ::testing::TestParamInfo<PollCase>& info) { return std::string(info.param.name); });

// The cell a menu program computes from a position: trunc(x * scale) with
// the scale 80.0 / (max x - min x) (25.0 for y) held as a float.
int menu_cell(uint32_t position, uint32_t min, uint32_t max, float cells) {
  float scale = cells / static_cast<float>(max - min);
  return static_cast<int>(static_cast<float>(position) * scale);
}

struct TerminalPointerCase {
  const char* screen;
  uint16_t width, height;
};

class DravixTerminalPointerTest : public DravixTest,
                                  public ::testing::WithParamInterface<TerminalPointerCase> {};

TEST_P(DravixTerminalPointerTest, EveryTerminalCellIsTheMenuCellUnderThePointer) {
  DravixEmuSettings s;
  s.width = GetParam().width;
  s.height = GetParam().height;
  load(s);
  ASSERT_TRUE(caller.attach_pointer());
  caller.call_pointer(1);
  uint32_t range[4] = {caller.q[0], caller.q[1], caller.q[2], caller.q[3]};
  // A script stands in for the terminal until it is ended.
  dravix_emu_set_pointer(1, 2, 4);
  console_script_pointer(50, 5, 0);
  console_pump(0);
  caller.call_pointer(2);
  EXPECT_EQ(caller.q[0], 1u);
  EXPECT_EQ(caller.q[3], 4u);
  dravix_emu_end_pointer_script();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      console_script_pointer(column, row, column == 3 ? MOUSE_LEFT : 0);
      console_pump(0);
      caller.call_pointer(2);
      ASSERT_EQ(menu_cell(caller.q[0], range[0], range[2], 80.0f), column) << row;
      ASSERT_EQ(menu_cell(caller.q[1], range[1], range[3], 25.0f), 24 - row) << column;
      ASSERT_EQ(caller.q[3], column == 3 ? MOUSE_LEFT : 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, DravixTerminalPointerTest,
                         ::testing::Values(TerminalPointerCase{"vga", 640, 480},
                                           TerminalPointerCase{"svga", 800, 600},
                                           TerminalPointerCase{"odd", 1000, 700}));

TEST_F(DravixTest, WindowPixelsMapToTheCellDrawnThere) {
  load();
  ASSERT_TRUE(caller.attach_pointer());
  caller.call_pointer(1);
  uint32_t max_x = caller.q[2], max_y = caller.q[3];
  // Cells are 8 x 19 pixels from the bottom left (query p0 / 80, p1 / 25).
  for (int y = 0; y < 475; ++y) {
    dravix_emu_set_pointer(y % 640, y, 0);
    caller.call_pointer(2);
    ASSERT_EQ(menu_cell(caller.q[1], 0, max_y, 25.0f), y / 19) << y;
    ASSERT_EQ(menu_cell(caller.q[0], 0, max_x, 80.0f), y % 640 / 8) << y;
  }
}

TEST_F(DravixTest, CallLogHasOneLinePerCallWithTheBlockFields) {
  std::string path = ::testing::TempDir() + "dravix_calls_" + std::to_string(getpid()) + ".log";
  DravixEmuSettings s;
  s.log_path = path;
  load(s);
  ASSERT_TRUE(caller.attach_display());
  ASSERT_TRUE(caller.attach_pointer());
  caller.call(T_PATTERN, {0xFFFF});
  caller.call(T_FILL_RECT, {1, 2, 3, 4});
  caller.call(T_PALETTE, {0, 1, 0x1100, 0x2200, 0x3300});
  caller.call(T_QUERY);
  caller.call(99, {0});
  dravix_emu_set_pointer(10, 20, 1);
  caller.call_pointer(2);
  dravix_emu_unload();

  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0].rfind("display 0 OPEN block=", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("pointer 0 OPEN block=", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "display 11 SET_LINE_PATTERN p0=65535");
  EXPECT_EQ(lines[3], "display 5 FILL_RECT p0=1 p1=2 p2=3 p3=4");
  EXPECT_EQ(lines[4], "display 22 SET_PALETTE p0=0 p1=1 p2=4352 p3=8704 p4=13056");
  EXPECT_EQ(lines[5].rfind("display 1 QUERY -> p0=640 p1=480 p2=640 p3=480 p4=8 ", 0), 0u)
      << lines[5];
  EXPECT_EQ(lines[6], "display 99 ?");
  EXPECT_EQ(lines[7], "pointer 2 READ -> q0=10 q1=20 q3=1");
  // The same lines are kept in memory.
  std::ostringstream joined;
  for (const auto& l : lines) joined << l << '\n';
  EXPECT_EQ(dravix_emu_log(), joined.str());
  std::filesystem::remove(path);
}

TEST_F(DravixTest, LogLinesOfAnyLengthAreWhole) {
  DravixEmuSettings s;
  s.log_path = "-";
  load(s);
  ASSERT_TRUE(caller.attach_display());
  dravix_emu_clear_log();
  caller.p[0] = 0;
  caller.p[1] = 256;
  for (int i = 0; i < 768; ++i) caller.p[2 + i] = static_cast<uint16_t>(i * 256 + 255);
  caller.call(T_PALETTE);
  const std::string& log = dravix_emu_log();
  ASSERT_EQ(log.rfind("display 22 SET_PALETTE p0=0 p1=256 p2=255 ", 0), 0u);
  EXPECT_NE(log.find(" p769=" + std::to_string(static_cast<uint16_t>(767 * 256 + 255)) + "\n"), std::string::npos);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST_F(DravixTest, LoadFailsCleanlyWhenABackEndCannotStart) {
  DravixEmuSettings s;
  s.log_path = "/nonexistent-dir/x/calls.log";
  std::string error;
  EXPECT_FALSE(dravix_emu_load(s, &error));
  EXPECT_NE(error.find("call log"), std::string::npos);
  EXPECT_FALSE(dravix_emu_loaded());
  EXPECT_EQ(far_get_vector(0x7A).segment, 0);
  s = DravixEmuSettings{};
  s.bits_per_pixel = 3;
  EXPECT_FALSE(dravix_emu_load(s, &error));
}

}  // namespace

// A press is kept until a read has seen it, as a mouse driver counts
// presses: what arrives between two reads is one read's worth of input.
TEST_F(DravixTest, APressBetweenTwoReadsIsSeenOnce) {
  struct Case {
    const char* name;
    std::vector<uint16_t> reports_before_read[3];   // terminal reports (buttons) before each read
    uint16_t read[3];                               // q3 of each read
  };
  const Case cases[] = {
      {"tap: press and release", {{1, 0}, {}, {}}, {1, 0, 0}},
      {"held", {{1}, {}, {0}}, {1, 1, 0}},
      {"right tap", {{2, 0}, {}, {}}, {2, 0, 0}},
      {"two taps, one read", {{1, 0, 1, 0}, {}, {}}, {1, 0, 0}},
      {"tap, then another", {{1, 0}, {1, 0}, {}}, {1, 1, 0}},
      {"released while held", {{1}, {0}, {}}, {1, 0, 0}},
      {"nothing", {{}, {}, {}}, {0, 0, 0}},
  };
  clock_use_fake(10 * 3600 * 1000);
  for (const Case& c : cases) {
    DravixEmuSettings s;
    s.display = false;   // the terminal's mouse as the pointer
    load(s);
    dravix_emu_end_pointer_script();
    console_script_pointer(3, 3, 0);
    ASSERT_TRUE(caller.attach_pointer());
    caller.call_pointer(2);   // whatever came before is gone
    for (int r = 0; r < 3; ++r) {
      for (uint16_t buttons : c.reports_before_read[r]) console_script_pointer(10, 5, buttons);
      caller.call_pointer(2);
      EXPECT_EQ(caller.q[3], c.read[r]) << c.name << ", read " << r;
    }
    dravix_emu_unload();
  }
  clock_use_real();
}
