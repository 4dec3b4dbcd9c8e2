/*
 * Checks how seconds become timer ticks and how timeouts, stopwatches, clock reads and speaker
 * tones behave on a simulated tick counter. The tests that wait or measure first put the counter
 * at a known tick, then let the wait or a faked advance move it and compare where it ends. The
 * counter is shared global state that returns to 0 at TICKS_PER_DAY, so several cases start a few
 * ticks before midnight.
 */
#include "host/console/console_clock.h"
#include "textui/tests/textui_fixture.h"

namespace {

using ClockTest = TextuiTest;

// Seconds that make `ticks` whole ticks and a little.
float seconds_for_ticks(uint32_t ticks) { return static_cast<float>((ticks + 0.5) / TICKS_PER_SECOND); }

}  // namespace

TEST_F(ClockTest, TimeoutHundredthsAndTicks) {
  // Both conversions round down. 0.22f is stored slightly below 0.22, so it gives 21 hundredths,
  // while 0.22 * 18.2 = 4.004 gives 4 ticks; 0.05 s is 0.91 of a tick and gives 0.
  struct Case {
    float seconds;
    uint16_t hundredths;
    uint32_t ticks;
  } cases[] = {{0.1f, 10, 1}, {0.22f, 21, 4}, {0.11f, 10, 2}, {0.0f, 0, 0}, {0.05f, 5, 0}, {1.0f, 100, 18}};
  for (const Case& c : cases) {
    EXPECT_EQ(Timeout(c.seconds).hundredths, c.hundredths) << c.seconds;
    EXPECT_EQ(Timeout::ticksFor(c.seconds), c.ticks) << c.seconds;
  }
}

// A wait ends at the first read past start + its ticks, counted on across
// midnight, from any time of day.
TEST_F(ClockTest, WaitSecondsEndsOnTimeAtEveryTimeOfDay) {
  const uint32_t day = TICKS_PER_DAY;
  struct Case {
    uint32_t start;
    float seconds;
    // One past the target, modulo the day: from day - 2, 5 ticks put the target at 3 and the end
    // at 4.
    uint32_t end;
  } cases[] = {
      {1000, 0.1f, 1002},      {1000, 0.22f, 1005},       {1000, 0.11f, 1003},
      {1000, 0.01f, 1001},     {day - 2, seconds_for_ticks(5), 4},
      {day - 3, seconds_for_ticks(2), 0},   // the target is the day's last tick
      {day - 2, seconds_for_ticks(0), day - 1},
      {day - 1, seconds_for_ticks(0), 0},   {day - 1, seconds_for_ticks(1), 1},
      {0, seconds_for_ticks(3), 4},
  };
  for (const Case& c : cases) {
    bios_ticks_set(c.start);
    Timeout::waitSeconds(c.seconds);
    EXPECT_EQ(bios_ticks_now(), c.end) << c.start << " + " << c.seconds;
  }
}

TEST_F(ClockTest, TimeoutRunsUntilItsTargetAlsoPastMidnight) {
  Timeout t(0.22f);
  EXPECT_FALSE(t.running());
  for (uint32_t start : {uint32_t{500}, TICKS_PER_DAY - 2}) {
    bios_ticks_set(start);
    t.start(0.22f);   // 4 ticks
    EXPECT_TRUE(t.running());
    // 165 ms is 3 ticks, short of the target; the next 120 ms bring the total to 5, past it.
    clock_advance_fake(3 * 55);
    EXPECT_TRUE(t.running()) << start;
    clock_advance_fake(2 * 55 + 10);
    EXPECT_FALSE(t.running()) << start;
  }
}

TEST_F(ClockTest, StopwatchAcrossMidnight) {
  bios_ticks_set(TICKS_PER_DAY - 5);
  Stopwatch watch;
  clock_advance_fake(1000);   // 18.2 ticks
  const double seconds = watch.stop();
  // The count is in whole ticks of about 0.055 s, so the result may be off by one tick.
  EXPECT_NEAR(seconds, 1.0, 0.06);
  EXPECT_NEAR(watch.interval(), seconds, 1e-9);
}

TEST_F(ClockTest, ClockReadsAndSetsTicksDateAndTime) {
  the_clock.setTicks(777);
  EXPECT_EQ(the_clock.readTicks(), 777u);
  EXPECT_EQ(the_clock.midnight, 0);
  EXPECT_EQ(Clock::ticksNow(), 777u);
  the_clock.setTime(13, 14, 15, 0);
  the_clock.readTime();
  EXPECT_EQ(the_clock.hour, 13);
  EXPECT_EQ(the_clock.minute, 14);
  the_clock.setDate(1993, 4, 5);
  the_clock.readDate();
  EXPECT_EQ(the_clock.year, 1993);
  EXPECT_EQ(the_clock.month, 4);
  EXPECT_EQ(the_clock.day, 5);
}

TEST_F(ClockTest, MidnightFlagIsReadOnce) {
  bios_ticks_set(TICKS_PER_DAY - 1);
  clock_advance_fake(200);
  the_clock.readTicks();
  EXPECT_EQ(the_clock.midnight, 1);
  the_clock.readTicks();
  EXPECT_EQ(the_clock.midnight, 0);
}

TEST_F(ClockTest, ToneProgramsTheTimerAndLowFrequenciesSoundNothing) {
  struct Case {
    uint16_t frequency;
    float seconds;
    bool sounds;
    // The timer's 1193180 Hz divided by the frequency, rounded down: 400 gives 2982. For 18 Hz the
    // quotient is 66287, too big for 16 bits, hence no sound.
    uint16_t divisor;
    uint32_t ticks;   // how long the call waits
  } cases[] = {
      {400, 0.22f, true, 2982, 3}, {1000, 0.11f, true, 1193, 1}, {19, 0.1f, true, 62798, 1},
      {18, 0.1f, false, 0, 1},     {0, 0.22f, false, 0, 3},      {1, 0.0f, false, 0, 0},
  };
  for (const Case& c : cases) {
    speaker_reset_record();
    bios_ticks_set(100);
    the_beep.tone(c.frequency, c.seconds);
    // A silent call waits just as long as a sounding one.
    EXPECT_EQ(bios_ticks_now(), 100 + c.ticks + 1) << c.frequency;
    EXPECT_EQ(speaker_tone_count(), c.sounds ? 1 : 0) << c.frequency;
    if (c.sounds) {
      EXPECT_EQ(speaker_last_tone().divisor, c.divisor);
      EXPECT_NE(speaker_last_tone().duration_ms, 0u);   // switched off again
    }
    // Bits 0 and 1 of port 61h gate the timer and the speaker; both must be off afterwards.
    EXPECT_EQ(speaker_port_in(0x61) & 3, 0);
  }
  EXPECT_EQ(the_beep.frequency1, 400);
  EXPECT_FLOAT_EQ(the_beep.duration1, 0.22f);
  EXPECT_FLOAT_EQ(the_beep.duration2, 0.11f);
  EXPECT_EQ(the_beep.enabled, 1);
}
