// The wait hook the pump runs each time round and the second pair of child
// hooks, on the fake clock.
#include "host/console/tests/console_fixture.h"
#include "host/dos/dos_command.h"

namespace {

int hook_calls = 0;
int key_on_call = 0;        // the call that stores a key (0: never)
bool pump_inside = false;   // the hook pumps too

bool counting_hook() {
  ++hook_calls;
  if (pump_inside) console_pump(0);
  if (hook_calls != key_on_call) return false;
  bios_stuff_key(0x1E61);   // 'a', as a window would pass it on
  return true;
}

class ConsoleHookTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    hook_calls = key_on_call = 0;
    pump_inside = false;
  }
  void TearDown() override {
    console_set_wait_hook(nullptr);
    console_set_child_hooks(nullptr, nullptr);
    ConsoleTest::TearDown();
  }
};

struct SliceCase {
  int slice_ms;
  int pump_ms;
  int calls;   // once a round: at the start and after each wait
};

class ConsoleHookSliceTest : public ConsoleHookTest, public ::testing::WithParamInterface<SliceCase> {};

TEST_P(ConsoleHookSliceTest, TheHookRunsEachRoundAndNoWaitOutlastsTheSlice) {
  const SliceCase& c = GetParam();
  console_set_wait_hook(counting_hook, c.slice_ms);
  const uint64_t start = clock_monotonic_ms();
  EXPECT_FALSE(console_pump(c.pump_ms));
  EXPECT_EQ(clock_monotonic_ms() - start, static_cast<uint64_t>(c.pump_ms));
  EXPECT_EQ(hook_calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Slices, ConsoleHookSliceTest,
                         ::testing::Values(SliceCase{-1, 0, 1}, SliceCase{-1, 100, 2},
                                           SliceCase{20, 100, 6}, SliceCase{30, 100, 5},
                                           SliceCase{200, 100, 2}));

TEST_F(ConsoleHookTest, InputFromTheHookEndsAWaitForAKey) {
  console_set_wait_hook(counting_hook, 20);
  key_on_call = 3;
  const int exhausted = console_script_exhausted_count();
  const uint64_t start = clock_monotonic_ms();
  ASSERT_TRUE(console_wait_key(1000));
  EXPECT_EQ(clock_monotonic_ms() - start, 40u);   // rounds at 0, 20 and 40 ms
  EXPECT_EQ(bios_read_key(), 0x1E61);
  EXPECT_EQ(console_script_exhausted_count(), exhausted);
}

TEST_F(ConsoleHookTest, AWaitNothingCanEndStillGetsItsEscWithASlicedHook) {
  console_set_wait_hook(counting_hook, 20);
  const int before = console_script_exhausted_count();
  EXPECT_EQ(bios_read_key(), KEY_ESC);
  EXPECT_EQ(console_script_exhausted_count(), before + 1);
}

TEST_F(ConsoleHookTest, TheHookIsNotReenteredByAPumpOfItsOwn) {
  console_set_wait_hook(counting_hook);
  pump_inside = true;
  console_pump(0);
  EXPECT_EQ(hook_calls, 1);
}

TEST_F(ConsoleHookTest, RemovedHookIsNotCalled) {
  console_set_wait_hook(counting_hook);
  console_pump(0);
  console_set_wait_hook(nullptr);
  console_wait(50);
  EXPECT_EQ(hook_calls, 1);
}

std::string child_calls;
void note_before() { child_calls += 'b'; }
void note_after() { child_calls += 'a'; }

TEST_F(ConsoleHookTest, ChildHooksRunAroundACommandThatUsesTheScreen) {
  child_calls.clear();
  console_set_child_hooks(note_before, note_after);
  dos_command("ECHO child hooks");
  EXPECT_EQ(child_calls, "ba");
  dos_command("ECHO quiet > NUL");   // the screen is not handed over
  EXPECT_EQ(child_calls, "ba");
  console_set_child_hooks(nullptr, nullptr);
  dos_command("ECHO no hooks");
  EXPECT_EQ(child_calls, "ba");
}

}  // namespace
