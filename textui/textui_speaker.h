// The PC speaker: two tones of the warning beep.
#pragma once
#include <cstdint>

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
void init_the_beep();
void exit_the_beep();
