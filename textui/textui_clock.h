// Time as BIOS ticks (about 18.2 a second, 0 at midnight), the DOS date and
// time, timeouts, a stopwatch and the speaker.
#pragma once
#include <cstdint>

#include "host/console/console_clock.h"   // TICKS_PER_SECOND, TICKS_PER_DAY

class Clock {
 public:
  uint32_t ticks = 0;
  uint16_t midnight = 0;
  uint16_t year = 0, month = 0, day = 0, weekday = 0;
  uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;

  Clock();   // readTime, readDate

  // Reads the count and the midnight flag (which the read clears).
  uint32_t readTicks();
  void setTicks(uint32_t new_ticks);
  // The count now, flag untouched (for event stamps).
  static uint32_t ticksNow();
  void readTime();
  void setTime(uint16_t new_hour, uint16_t new_minute, uint16_t new_second,
               uint16_t new_hundredths);
  void readDate();
  void setDate(uint16_t new_year, uint16_t new_month, uint16_t new_day);
};
extern Clock& the_clock;

class Timeout {
 public:
  uint16_t hundredths = 0;   // seconds * 100, truncated
  uint32_t target = 0;       // tick count when the time is over (may lie past midnight); 0 until start

  explicit Timeout(float seconds);
  void start(float seconds);
  bool running();
  // Waits the seconds (truncated to whole ticks); a wait of less than one
  // tick ends at the next change of the count.
  static void waitSeconds(float seconds);
  // The whole ticks a wait of `seconds` lasts.
  static uint32_t ticksFor(float seconds);

 private:
  uint32_t start_ticks_ = 0;
};

class Stopwatch {
 public:
  uint32_t start_ticks = 0;
  uint32_t stop_ticks = 0;

  Stopwatch();
  void restart();
  double stop();       // seconds
  double elapsed();
  double interval() const;
};

class Speaker {
 public:
  uint16_t frequency1;   // Hz
  float duration1;       // seconds
  uint16_t frequency2;
  float duration2;
  uint16_t enabled = 1;

  Speaker(uint16_t frequency1, float duration1, uint16_t frequency2, float duration2);
  // Frequencies below 19 Hz sound nothing (the wait is kept).
  void tone(uint16_t frequency, float seconds);
};
extern Speaker& the_beep;

// Start-up entries.
void init_the_clock();
void exit_the_clock();
void init_the_beep();
void exit_the_beep();
