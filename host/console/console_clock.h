// The BIOS tick count (int 1Ah, 0040h:006Ch), the speaker (timer channel 2
// and port 61h) and the clock source behind them, which tests replace by a
// fake one.
#pragma once
#include <cstdint>

constexpr double TICKS_PER_SECOND = 18.206482;
constexpr uint32_t TICKS_PER_DAY = 1573040;   // 18h x 65536 + B0h

// 1Ah/00h: ticks since midnight and the midnight flag (true when midnight
// passed since the flag was last read; reading clears it). A read that finds
// the same tick as the previous read, with no input in between, waits in the
// pump for the next tick, so a loop that polls the ticks does not spin.
uint32_t bios_ticks_read(bool* midnight);
// 1Ah/01h: sets the count (this program's view only; the midnight flag is cleared).
void bios_ticks_set(uint32_t ticks);
// The double word at 0040h:006Ch: the count now, flag untouched, never waits.
uint32_t bios_ticks_now();

// Milliseconds of the monotonic clock behind the ticks (fake or real).
uint64_t clock_monotonic_ms();

// Fake clock for tests: time stands still except when advanced, and every
// wait of the pump advances it by the time waited instead of sleeping.
// `ms_since_midnight` is the local time of day it starts at.
void clock_use_fake(uint64_t ms_since_midnight);
void clock_advance_fake(uint64_t ms);
void clock_use_real();
bool clock_is_fake();
// The fake clock as local wall time, milliseconds since the epoch (today's
// date at the time of day it runs at): what DOS date and time read while it
// is on, so a test fakes time once. False with the real clock.
bool clock_fake_epoch_ms(int64_t* out);

// --- Speaker ------------------------------------------------------------

// Port writes and reads of the timer and the speaker gate (42h, 43h, 61h),
// as the window library's tone routine does them: control word B6h to 43h,
// divisor low then high byte to 42h, then bits 0 and 1 of 61h switch the
// speaker on; clearing them switches it off. Other ports are ignored (in: FFh).
void speaker_port_out(uint16_t port, uint8_t value);
uint8_t speaker_port_in(uint16_t port);

// A tone in one call (frequency in Hz, duration in ms); waits through the pump.
void speaker_tone(uint16_t frequency, uint32_t duration_ms);

// Record of the tones sounded (a tone starts when the gate opens and ends
// when it closes); the last 16 are kept.
struct SpeakerTone {
  uint16_t frequency;     // 1193180 / divisor
  uint16_t divisor;
  uint32_t start_ticks;
  uint32_t duration_ms;   // 0 while still sounding
};
int speaker_tone_count();                 // tones since start (or reset)
SpeakerTone speaker_last_tone();          // zero when none
void speaker_reset_record();
// A terminal bell for each tone (off by default: the record only).
void speaker_set_bell(bool ring);
