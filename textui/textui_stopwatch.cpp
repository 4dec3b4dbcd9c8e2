// The stopwatch.
#include "textui/textui_stopwatch.h"
#include "textui/textui_clock.h"

Stopwatch::Stopwatch() : start_ticks(the_clock.readTicks()) {}

void Stopwatch::restart() { start_ticks = the_clock.readTicks(); }

double Stopwatch::stop() {
  stop_ticks = the_clock.readTicks();
  // The BIOS tick count starts again at midnight. A start 100 ticks before it and a stop 50 after
  // give 150 once the day is added.
  if (the_clock.midnight) stop_ticks += TICKS_PER_DAY;
  return interval();
}

double Stopwatch::elapsed() {
  uint32_t now = the_clock.readTicks();
  if (the_clock.midnight) now += TICKS_PER_DAY;
  return static_cast<double>(now - start_ticks) / TICKS_PER_SECOND;
}

// Meaningful only after stop has set stop_ticks.
double Stopwatch::interval() const {
  return static_cast<double>(stop_ticks - start_ticks) / TICKS_PER_SECOND;
}
