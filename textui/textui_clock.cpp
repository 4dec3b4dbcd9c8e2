// The clock: BIOS ticks and the DOS date and time.
#include "textui/textui_clock.h"

#include "host/dos/dos_process.h"
#include "textui/textui_service.h"

namespace {
// The slot holds the object that the_clock refers to; init_the_clock builds it and exit_the_clock
// destroys it.
ServiceSlot<Clock> clock_slot;
}

Clock& the_clock = clock_slot.object();

Clock::Clock() {
  readTime();
  readDate();
}

uint32_t Clock::readTicks() {
  bool passed = false;
  ticks = bios_ticks_read(&passed);
  // midnight describes only the latest call: the next readTicks sets it back to 0 unless midnight
  // has passed again, so a caller that counts days must look at it after each read.
  midnight = passed ? 1 : 0;
  return ticks;
}

void Clock::setTicks(uint32_t new_ticks) { bios_ticks_set(new_ticks); }

uint32_t Clock::ticksNow() { return bios_ticks_now(); }

void Clock::readTime() {
  const DosTime t = dos_get_time();
  hour = t.hour;
  minute = t.minute;
  second = t.second;
  hundredths = t.hundredths;
}

void Clock::setTime(uint16_t new_hour, uint16_t new_minute, uint16_t new_second,
                    uint16_t new_hundredths) {
  // The casts keep the low byte of each part, with no range check here: 256 would go to DOS as 0.
  dos_set_time(DosTime{static_cast<uint8_t>(new_hour), static_cast<uint8_t>(new_minute),
                       static_cast<uint8_t>(new_second), static_cast<uint8_t>(new_hundredths)});
}

void Clock::readDate() {
  const DosDate d = dos_get_date();
  year = d.year;
  month = d.month;
  day = d.day;
  weekday = d.weekday;
}

void Clock::setDate(uint16_t new_year, uint16_t new_month, uint16_t new_day) {
  // The weekday goes in as 0. The fields keep their old values until readDate is called.
  dos_set_date(DosDate{new_year, static_cast<uint8_t>(new_month), static_cast<uint8_t>(new_day), 0});
}

void init_the_clock() { clock_slot.build(); }
void exit_the_clock() { clock_slot.destroy(); }
