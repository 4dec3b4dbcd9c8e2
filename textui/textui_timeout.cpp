// Timeouts and waits counted in BIOS ticks.
#include "textui/textui_timeout.h"
#include "textui/textui_clock.h"

namespace {

// Seconds as the float the callers pass, widened before the product so the
// truncation sees its true value (0.22 gives 21 hundredths).
uint16_t hundredths_of(float seconds) {
  const double h = static_cast<double>(seconds) * 100.0;
  return h <= 0 ? 0 : h >= 65535 ? 65535 : static_cast<uint16_t>(h);
}

// The tick count read now, counted on past the start when midnight passed
// since then: the count went back. (The flag may be older than the start,
// which is read without waiting for a fresh tick.)
struct TickCounter {
  uint32_t start;
  uint64_t days = 0;
  uint32_t last;
  explicit TickCounter(uint32_t first) : start(first), last(first) {}
  uint64_t read() {
    const uint32_t now = the_clock.readTicks();
    if (now < last) ++days;
    last = now;
    return days * TICKS_PER_DAY + now;
  }
};

}  // namespace

uint32_t Timeout::ticksFor(float seconds) {
  const double delta = static_cast<double>(seconds) * TICKS_PER_SECOND;
  return delta <= 0 ? 0 : static_cast<uint32_t>(delta);
}

Timeout::Timeout(float seconds) : hundredths(hundredths_of(seconds)), target(0) {}

void Timeout::start(float seconds) {
  hundredths = hundredths_of(seconds);
  start_ticks_ = the_clock.readTicks();
  target = start_ticks_ + ticksFor(seconds);
  if (target == 0) target = 1;   // 0 means "not started"
}

bool Timeout::running() {
  if (target == 0) return false;
  const uint32_t now = the_clock.readTicks();
  // A count below the start has passed midnight: count it on.
  const uint64_t counted = now < start_ticks_ ? uint64_t{now} + TICKS_PER_DAY : now;
  return counted <= target;
}

void Timeout::waitSeconds(float seconds) {
  const uint32_t delta = ticksFor(seconds);
  TickCounter counter(Clock::ticksNow());
  // Ends once the count, counted on across midnight, passes start + delta;
  // a target on the day's last tick ends at midnight's 0.
  const uint64_t target = uint64_t{counter.start} + delta;
  while (counter.read() <= target) {
  }
}
