// Timeouts and waits counted in BIOS ticks.
#pragma once
#include <cstdint>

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
