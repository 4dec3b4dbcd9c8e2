// BIOS ticks, the midnight flag and the speaker, on the fake clock.
#include "host/console/tests/console_fixture.h"
#include "host/dos/dos_process.h"

namespace {

using ClockTest = ConsoleTest;

constexpr uint64_t MS_PER_DAY = 86400000;

// The window library's wait: ticks read in a loop until they pass the target,
// watching the midnight flag when the target lies in the next day.
uint32_t wait_ticks_as_dos_does(uint32_t delta, int* reads) {
  bool midnight = false;
  const uint32_t now = bios_ticks_read(&midnight);
  const uint32_t target = (now + delta) % TICKS_PER_DAY;
  uint32_t ticks = now;
  *reads = 0;
  if (now + delta >= TICKS_PER_DAY) {
    do {
      ticks = bios_ticks_read(&midnight);
    } while (!midnight && ++*reads < 100000);
  }
  while (ticks <= target && ++*reads < 100000) ticks = bios_ticks_read(&midnight);
  return ticks;
}

TEST_F(ClockTest, TicksCountFromMidnight) {
  clock_use_fake(0);
  EXPECT_EQ(bios_ticks_now(), 0u);
  clock_advance_fake(1000);
  EXPECT_EQ(bios_ticks_now(), 18u);   // 18.2 a second
  clock_use_fake(12 * 3600 * 1000);
  EXPECT_EQ(bios_ticks_now(), TICKS_PER_DAY / 2);
  clock_use_fake(MS_PER_DAY - 1);
  EXPECT_EQ(bios_ticks_now(), TICKS_PER_DAY - 1);
}

TEST_F(ClockTest, MidnightFlagIsSetOnceAndClearedByTheRead) {
  clock_use_fake(MS_PER_DAY - 100);
  bool midnight = true;
  bios_ticks_read(&midnight);
  EXPECT_FALSE(midnight);
  clock_advance_fake(200);
  EXPECT_LT(bios_ticks_now(), 5u);   // wrapped
  EXPECT_LT(bios_ticks_read(&midnight), 5u);
  EXPECT_TRUE(midnight);
  clock_advance_fake(60);
  bios_ticks_read(&midnight);
  EXPECT_FALSE(midnight);
}

TEST_F(ClockTest, AWaitAcrossMidnightEndsOnTime) {
  // Start 2 ticks before midnight, wait 5 ticks: the wait ends 3 ticks after.
  clock_use_fake(0);
  bios_ticks_set(TICKS_PER_DAY - 2);
  int reads = 0;
  const uint32_t end = wait_ticks_as_dos_does(5, &reads);
  EXPECT_EQ(end, 4u);   // the first tick past the target 3
  EXPECT_LT(reads, 100);   // each read that finds the same tick sleeps to the next
}

TEST_F(ClockTest, PollingTheTicksWaitsInsteadOfSpinning) {
  clock_use_fake(1000);
  const uint64_t start = clock_monotonic_ms();
  int reads = 0;
  wait_ticks_as_dos_does(18, &reads);   // about a second
  const uint64_t spent = clock_monotonic_ms() - start;
  EXPECT_GE(spent, 18 * 1000 / 18.2065);
  EXPECT_LE(spent, 20 * 1000 / 18.2065);
  EXPECT_LT(reads, 3 * 20);
}

TEST_F(ClockTest, SetTicksMovesOnlyThisView) {
  clock_use_fake(3600 * 1000);
  bios_ticks_set(1000);
  EXPECT_EQ(bios_ticks_now(), 1000u);
  clock_advance_fake(1000);
  EXPECT_EQ(bios_ticks_now(), 1018u);
  bios_ticks_set(TICKS_PER_DAY + 5);   // taken modulo a day
  EXPECT_EQ(bios_ticks_now(), 5u);
}

TEST_F(ClockTest, SpeakerRecordsTheTonesOfThePortSequence) {
  // 400 Hz for 0.21 s as the window library's tone routine programs it.
  speaker_port_out(0x43, 0xB6);
  speaker_port_out(0x42, 0xA6);
  speaker_port_out(0x42, 0x0B);
  speaker_port_out(0x61, static_cast<uint8_t>(speaker_port_in(0x61) | 3));
  console_wait(210);
  speaker_port_out(0x61, static_cast<uint8_t>(speaker_port_in(0x61) & ~3));
  ASSERT_EQ(speaker_tone_count(), 1);
  const SpeakerTone tone = speaker_last_tone();
  EXPECT_EQ(tone.divisor, 2982);
  EXPECT_EQ(tone.frequency, 400);
  EXPECT_EQ(tone.duration_ms, 210u);
  EXPECT_EQ(speaker_port_in(0x60), 0xFF);
  // The one-call form waits its time.
  const uint64_t before = clock_monotonic_ms();
  speaker_tone(1000, 110);
  EXPECT_EQ(clock_monotonic_ms() - before, 110u);
  EXPECT_EQ(speaker_last_tone().frequency, 1000);
  EXPECT_EQ(speaker_tone_count(), 2);
}

// One fake serves both clocks: DOS time of day runs with the ticks, and
// DOS's own setting still moves only its view.
TEST_F(ClockTest, DosTimeFollowsTheFakeClock) {
  clock_use_fake((10 * 3600 + 20 * 60 + 30) * 1000ULL + 450);
  DosTime t = dos_get_time();
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.minute, 20);
  EXPECT_EQ(t.second, 30);
  EXPECT_EQ(t.hundredths, 45);
  clock_advance_fake(61000);
  t = dos_get_time();
  EXPECT_EQ(t.minute, 21);
  EXPECT_EQ(t.second, 31);
  EXPECT_EQ(bios_ticks_now(), static_cast<uint32_t>(37291450ULL * TICKS_PER_DAY / MS_PER_DAY));
  ASSERT_TRUE(dos_set_time(DosTime{23, 0, 0, 0}));
  EXPECT_EQ(dos_get_time().hour, 23);
  clock_advance_fake(1000);
  EXPECT_EQ(dos_get_time().second, 1);
  ASSERT_TRUE(dos_set_time(DosTime{10, 21, 32, 45}));  // the offset back to none
  EXPECT_EQ(dos_get_time().hour, 10);
  clock_use_real();
}

}  // namespace
