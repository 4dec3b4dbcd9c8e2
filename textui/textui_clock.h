// Time as BIOS ticks (about 18.2 a second, 0 at midnight) and the DOS date
// and time; with the timeouts, the stopwatch and the speaker, each in its
// own header.
#pragma once
#include <cstdint>

#include "host/console/console_clock.h"   // TICKS_PER_SECOND, TICKS_PER_DAY
#include "textui/textui_speaker.h"
#include "textui/textui_stopwatch.h"
#include "textui/textui_timeout.h"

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

// Start-up entries.
void init_the_clock();
void exit_the_clock();
