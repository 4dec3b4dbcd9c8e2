// The BIOS keyboard, the pump and scripted input, headless on the fake clock.
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host/console/tests/console_fixture.h"

namespace {

using KeyboardTest = ConsoleTest;

std::vector<uint16_t> hooked_keys;
int breaks_seen = 0;
uint8_t flags_in_hook = 0;

void remember_key(uint16_t key) {
  hooked_keys.push_back(key);
  flags_in_hook = bios_shift_flags();
}
void count_break() { ++breaks_seen; }

TEST_F(KeyboardTest, ScriptedBytesArriveAsKeyWordsInOrder) {
  console_script_bytes("a\x1b[A\r");
  console_script_key(KEY_F12);
  EXPECT_EQ(bios_read_key(), 0x1E61);
  uint16_t peeked = 0;
  ASSERT_TRUE(bios_peek_key(&peeked));
  EXPECT_EQ(peeked, KEY_UP);
  EXPECT_EQ(bios_read_key(), KEY_UP);   // peek left it in the buffer
  EXPECT_EQ(bios_read_key(), KEY_ENTER);
  EXPECT_EQ(bios_read_key(), KEY_F12);
  EXPECT_FALSE(bios_peek_key(&peeked));
}

TEST_F(KeyboardTest, ABurstOfKeysWaitsBehindTheFifteenKeyBuffer) {
  // A paste of 40 characters arrives in one read: none may be lost.
  std::string paste;
  for (int i = 0; i < 40; ++i) paste += static_cast<char>('a' + i % 26);
  console_script_bytes(paste);
  console_pump(0);
  EXPECT_EQ(speaker_tone_count(), 0);
  EXPECT_FALSE(bios_stuff_key(0x2C7A));   // the BIOS buffer itself is full
  for (int i = 0; i < 40; ++i) EXPECT_EQ(bios_read_key() & 0xFF, 'a' + i % 26) << i;
  EXPECT_FALSE(bios_peek_key(nullptr));
  EXPECT_TRUE(bios_stuff_key(0x2C7A));
  EXPECT_EQ(bios_read_key(), 0x2C7A);
  // Only past the type-ahead's 1024 are keys lost, with a beep each.
  for (int i = 0; i < 15 + 1024 + 3; ++i) keyboard_deliver(static_cast<uint16_t>(0x1E61), 0);
  EXPECT_EQ(speaker_tone_count(), 3);
  bios_flush_keys();
  EXPECT_FALSE(bios_peek_key(nullptr));
}

TEST_F(KeyboardTest, ShiftFlagsFollowTheKeyInHand) {
  console_script_bytes("\x1b" "a");   // Alt+A
  console_script_bytes("b");
  ASSERT_TRUE(console_wait_key(100));
  // Both keys wait: the flags are those of the next one, Alt+A.
  EXPECT_EQ(bios_shift_flags() & SHIFT_ALT, SHIFT_ALT);
  EXPECT_EQ(bios_read_key(), 0x1E00);
  EXPECT_EQ(bios_shift_flags() & SHIFT_ALT, 0);   // now b is next
  EXPECT_EQ(bios_read_key(), 0x3062);
  EXPECT_EQ(bios_shift_flags() & (SHIFT_ALT | SHIFT_CTRL), 0);
  // After the last key is read its flags stay until the next report.
  console_script_bytes("\x1bx");
  EXPECT_EQ(bios_read_key(), 0x2D00);
  EXPECT_EQ(bios_shift_flags() & SHIFT_ALT, SHIFT_ALT);
  // An Alt+click sets Alt too; a plain click clears it.
  console_script_pointer(3, 3, MOUSE_LEFT, SHIFT_ALT);
  console_pump(0);
  EXPECT_EQ(bios_shift_flags() & SHIFT_ALT, SHIFT_ALT);
  console_script_pointer(3, 3, 0, 0);
  console_pump(0);
  EXPECT_EQ(bios_shift_flags() & SHIFT_ALT, 0);
  // Ins toggles the insert state.
  console_script_bytes("\x1b[2~");
  EXPECT_EQ(bios_read_key(), KEY_INS);
  EXPECT_EQ(bios_shift_flags() & SHIFT_INSERT, SHIFT_INSERT);
}

TEST_F(KeyboardTest, KeyHookSeesEachKeyWithItsFlags) {
  hooked_keys.clear();
  bios_set_key_hook(remember_key);
  console_script_bytes("\x1b[1;5D" "z");
  console_pump(0);
  EXPECT_EQ(hooked_keys, (std::vector<uint16_t>{KEY_CTRL_LEFT, 0x2C7A}));
  EXPECT_EQ(flags_in_hook & SHIFT_CTRL, 0);   // z came last, without Ctrl
  EXPECT_EQ(bios_shift_flags() & SHIFT_CTRL, SHIFT_CTRL);   // Ctrl-Left is next in the buffer
}

TEST_F(KeyboardTest, CtrlBreakEmptiesTheBufferAndSetsTheFlag) {
  breaks_seen = 0;
  bios_set_break_hook(count_break);
  console_script_bytes("abc");
  console_script_break();
  console_script_bytes("d");
  console_pump(0);
  EXPECT_TRUE(bios_break_flag());
  EXPECT_EQ(breaks_seen, 1);
  EXPECT_EQ(bios_read_key(), KEY_BREAK);
  EXPECT_EQ(bios_read_key(), 0x2064);
  bios_clear_break_flag();
  EXPECT_FALSE(bios_break_flag());
  // Ctrl-C typed is an ordinary key.
  console_script_bytes("\x03");
  EXPECT_EQ(bios_read_key(), KEY_CTRL_C);
  EXPECT_FALSE(bios_break_flag());
  EXPECT_EQ(breaks_seen, 1);
}

TEST_F(KeyboardTest, WaitsRunOnTheClockWithoutSpinning) {
  // On the fake clock time moves only when the pump waits: a polling loop
  // that spun would never see the key that comes after the pause.
  console_script_pause(2000);
  console_script_key(KEY_ESC);
  const uint64_t start = clock_monotonic_ms();
  int polls = 0;
  while (!bios_peek_key(nullptr) && polls < 1000) ++polls;
  EXPECT_LT(polls, 1000);
  EXPECT_GE(clock_monotonic_ms() - start, 2000u);
  EXPECT_LE(clock_monotonic_ms() - start, 2060u);   // overshoot below one tick
  EXPECT_EQ(bios_read_key(), KEY_ESC);
  // A limited wait returns when the time is over.
  const uint64_t before = clock_monotonic_ms();
  EXPECT_FALSE(console_wait_key(300));
  EXPECT_EQ(clock_monotonic_ms() - before, 300u);
  // A lone ESC becomes a key after the escape timeout, by the pump alone.
  console_script_bytes("\x1b");
  EXPECT_TRUE(console_wait_key(1000));
  EXPECT_EQ(bios_read_key(), KEY_ESC);
}

TEST_F(KeyboardTest, AnEmptyScriptEndsAnEndlessWaitWithEsc) {
  const int before = console_script_exhausted_count();
  EXPECT_EQ(bios_read_key(), KEY_ESC);
  EXPECT_EQ(console_script_exhausted_count(), before + 1);
}

// How a headless program that reads keys for ever, never leaving on Esc,
// ends: its exit code, or minus the signal. `fed_at` > 0 scripts a key
// after that many reads, once.
int endless_reader(int reads_wanted, int fed_at) {
  pid_t pid = ::fork();
  if (pid == 0) {
    console_script_clear();
    console_close();
    console_open(CONSOLE_HEADLESS);
    for (int n = 1; n <= reads_wanted; ++n) {
      bios_read_key();
      if (n == fed_at) console_script_key('a');
    }
    ::_exit(9);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(HeadlessWithoutScript, AProgramThatStaysDespiteEscIsEnded) {
  struct { int reads, fed_at, code; } cases[] = {
    {64, 0, 9},                         // as many Esc keys as it may take
    {1000000, 0, CONSOLE_EXIT_UNATTENDED},
    {120, 60, 9},                       // something scripted starts the count again
    {1000000, 60, CONSOLE_EXIT_UNATTENDED},
  };
  for (auto& c : cases) EXPECT_EQ(endless_reader(c.reads, c.fed_at), c.code) << c.reads << " " << c.fed_at;
}

}  // namespace
