// A stopwatch of BIOS ticks, read in seconds.
#pragma once
#include <cstdint>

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
