// dravdemo: the emulated DRAVIX driver seen from a program, through the
// same vector, entry tables and far calls the suite's programs use.
#pragma once
#include <cstdint>

struct DravixDemoOptions {
  uint8_t vector = 0x7A;
  bool once = false;       // draw the test picture, take the wait snapshot, end
  bool headless = false;   // no terminal
};

// 0 at the end, 1 when no driver is on the vector.
int dravix_demo_run(const DravixDemoOptions& options);
