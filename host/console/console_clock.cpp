// BIOS ticks from the monotonic clock and the time of day; the speaker.
#include <ctime>

#include "host/console/internal/console_internal.h"

namespace {

constexpr int64_t MS_PER_DAY = 86400000;

// The time is base_day_ms plus the monotonic time passed since base_monotonic plus offset_ms, so
// days count from the midnight before the start. The last_read fields let bios_ticks_read notice
// polling and midnight.
struct ClockState {
  bool started = false;
  bool fake = false;
  uint64_t fake_ms = 0;
  int64_t base_day_ms = 0;      // local time of day when the clock started
  int64_t fake_midnight_epoch_ms = 0;   // the local midnight a fake clock's day began
  uint64_t base_monotonic = 0;
  int64_t offset_ms = 0;        // moved by bios_ticks_set
  int64_t last_read_day = 0;
  // Ticks stay below TICKS_PER_DAY and cannot reach this value, so the first read never passes for
  // a repeat.
  uint32_t last_read_ticks = 0xFFFFFFFF;
  uint32_t last_read_serial = 0;
  int same_tick_reads = 0;
};

ClockState the_clock;

uint64_t real_monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec / 1000000);
}

int64_t local_ms_since_midnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t seconds = now.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000LL + now.tv_nsec / 1000000;
}

// Both bases are taken at the first use and then kept, so a later change of the system's time of
// day does not move the ticks.
void start_clock() {
  if (the_clock.started) return;
  the_clock.started = true;
  the_clock.base_day_ms = local_ms_since_midnight();
  the_clock.base_monotonic = real_monotonic_ms();
}

// Milliseconds since the midnight the clock started after.
int64_t virtual_ms() {
  start_clock();
  return the_clock.base_day_ms + static_cast<int64_t>(clock_monotonic_ms() - the_clock.base_monotonic) +
         the_clock.offset_ms;
}

int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Rounds down within the day: 54 ms is still tick 0, 55 ms is tick 1, and the last millisecond
// gives 1573039.
uint32_t ticks_of(int64_t ms) {
  const int64_t in_day = ms - floor_div(ms, MS_PER_DAY) * MS_PER_DAY;
  return static_cast<uint32_t>(in_day * TICKS_PER_DAY / MS_PER_DAY);
}

// First millisecond of a tick.
int64_t ms_of_tick(int64_t tick) { return (tick * MS_PER_DAY + TICKS_PER_DAY - 1) / TICKS_PER_DAY; }

// --- speaker ---
constexpr int TONE_RECORD_SLOTS = 16;
constexpr uint32_t PIT_HZ = 1193180;

struct SpeakerState {
  SpeakerTone record[TONE_RECORD_SLOTS];
  int count;
  bool bell;
  uint16_t divisor;
  bool divisor_high_next;
  uint8_t port61;
  uint64_t on_since_ms;
};

SpeakerState the_speaker{};

SpeakerTone& record_slot(int index) { return the_speaker.record[index % TONE_RECORD_SLOTS]; }

}  // namespace

uint64_t clock_monotonic_ms() { return the_clock.fake ? the_clock.fake_ms : real_monotonic_ms(); }

void clock_use_fake(uint64_t ms_since_midnight) {
  the_clock = ClockState{};
  // Marked as started so that start_clock does not replace the bases set here with real time.
  the_clock.started = true;
  the_clock.fake = true;
  the_clock.fake_ms = 1000000;   // any start; only differences count
  the_clock.base_monotonic = the_clock.fake_ms;
  the_clock.base_day_ms = static_cast<int64_t>(ms_since_midnight % MS_PER_DAY);
  const time_t now = time(nullptr);
  tm midnight{};
  localtime_r(&now, &midnight);
  midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
  midnight.tm_isdst = -1;
  the_clock.fake_midnight_epoch_ms = static_cast<int64_t>(mktime(&midnight)) * 1000;
}

bool clock_fake_epoch_ms(int64_t* out) {
  if (!the_clock.fake) return false;
  *out = the_clock.fake_midnight_epoch_ms + the_clock.base_day_ms +
         static_cast<int64_t>(the_clock.fake_ms - the_clock.base_monotonic);
  return true;
}

void clock_advance_fake(uint64_t ms) {
  if (the_clock.fake) the_clock.fake_ms += ms;
}

void clock_use_real() { the_clock = ClockState{}; }
bool clock_is_fake() { return the_clock.fake; }

uint32_t bios_ticks_now() { return ticks_of(virtual_ms()); }

uint32_t bios_ticks_read(bool* midnight) {
  int64_t now = virtual_ms();
  uint32_t ticks = ticks_of(now);
  if (ticks == the_clock.last_read_ticks && console_input_serial == the_clock.last_read_serial) {
    // The first repeat returns at once and the second waits: with tick 100 read three times and no
    // input, the third read sleeps. The wait does not clear the counter, so a loop that goes on
    // polling the tick it was woken for sleeps again at its next read.
    if (++the_clock.same_tick_reads >= 2) {
      // Polling the ticks in a loop: sleep in the pump until the next one.
      const int64_t tick_number = floor_div(now, MS_PER_DAY) * TICKS_PER_DAY + ticks;
      const int64_t wait = ms_of_tick(tick_number + 1) - now;
      if (wait > 0) console_pump(static_cast<int>(wait));
      // Input can end the pump before the tick is due, so the time is taken again.
      now = virtual_ms();
      ticks = ticks_of(now);
    }
  } else {
    the_clock.same_tick_reads = 0;
  }
  const int64_t day = floor_div(now, MS_PER_DAY);
  // The day is stored below even when midnight is null, so such a read uses up the flag too.
  // Several days passed since the last read report as one.
  if (midnight) *midnight = day > the_clock.last_read_day;
  the_clock.last_read_day = day;
  the_clock.last_read_ticks = ticks;
  the_clock.last_read_serial = console_input_serial;
  return ticks;
}

// Only offset_ms moves the time, and the day stays the same. ms_of_tick rounds up so that the
// count reads back exactly: tick 1 becomes 55 ms, where 54 would read as 0.
void bios_ticks_set(uint32_t ticks) {
  ticks %= TICKS_PER_DAY;
  const int64_t now = virtual_ms();
  const int64_t day = floor_div(now, MS_PER_DAY);
  const int64_t wanted = day * MS_PER_DAY + ms_of_tick(ticks);
  the_clock.offset_ms += wanted - now;
  the_clock.last_read_day = day;
  the_clock.last_read_ticks = 0xFFFFFFFF;
}

int clock_ms_to_next_tick() {
  const int64_t now = virtual_ms();
  const int64_t tick_number = floor_div(now, MS_PER_DAY) * TICKS_PER_DAY + ticks_of(now);
  const int64_t wait = ms_of_tick(tick_number + 1) - now;
  return wait < 1 ? 1 : static_cast<int>(wait);
}

void speaker_record(uint16_t frequency, uint32_t duration_ms) {
  SpeakerTone& tone = record_slot(the_speaker.count++);
  tone.frequency = frequency;
  tone.divisor = frequency ? static_cast<uint16_t>(PIT_HZ / frequency) : 0;
  tone.start_ticks = bios_ticks_now();
  tone.duration_ms = duration_ms;
  if (the_speaker.bell && console_is_open() && !console_is_headless()) console_ring_bell();
}

void speaker_port_out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x43:
      if (value == 0xB6) the_speaker.divisor_high_next = false;
      break;
    case 0x42:
      // The low byte comes first: 97h then 0Ah make 0A97h, or 2711, a tone of 440 Hz. The flag
      // flips after each byte, and control word B6h sets it back to low.
      if (the_speaker.divisor_high_next) {
        the_speaker.divisor = static_cast<uint16_t>((the_speaker.divisor & 0x00FF) | (value << 8));
      } else {
        the_speaker.divisor = static_cast<uint16_t>((the_speaker.divisor & 0xFF00) | value);
      }
      the_speaker.divisor_high_next = !the_speaker.divisor_high_next;
      break;
    case 0x61: {
      const bool was_on = (the_speaker.port61 & 3) == 3;
      const bool now_on = (value & 3) == 3;
      the_speaker.port61 = value;
      // Only a change of the gate counts; a new divisor written while it is open starts no new
      // record.
      if (now_on && !was_on) {
        // A zero divisor cannot be divided by, so the largest one stands in: 1193180 / 65535 gives
        // 18 Hz.
        const uint16_t divisor = the_speaker.divisor ? the_speaker.divisor : 0xFFFF;
        speaker_record(static_cast<uint16_t>(PIT_HZ / divisor), 0);
        // speaker_record derives its divisor from the rounded frequency, so the one really loaded
        // is put back: 50000 gives 23 Hz, which would turn into 51877.
        record_slot(the_speaker.count - 1).divisor = the_speaker.divisor;
        the_speaker.on_since_ms = clock_monotonic_ms();
      } else if (was_on && !now_on && the_speaker.count > 0) {
        const uint64_t length = clock_monotonic_ms() - the_speaker.on_since_ms;
        // Zero means still sounding, so a tone shorter than a millisecond is stored as 1.
        record_slot(the_speaker.count - 1).duration_ms = static_cast<uint32_t>(length ? length : 1);
      }
      break;
    }
    default:
      break;
  }
}

uint8_t speaker_port_in(uint16_t port) { return port == 0x61 ? the_speaker.port61 : 0xFF; }

void speaker_tone(uint16_t frequency, uint32_t duration_ms) {
  if (frequency == 0) return;
  speaker_record(frequency, duration_ms);
  console_wait(duration_ms);
}

int speaker_tone_count() { return the_speaker.count; }

SpeakerTone speaker_last_tone() {
  return the_speaker.count ? record_slot(the_speaker.count - 1) : SpeakerTone{};
}

// This also clears the port state, so a gate left open counts as closed afterwards; just the bell
// choice survives.
void speaker_reset_record() {
  const bool bell = the_speaker.bell;
  the_speaker = SpeakerState{};
  the_speaker.bell = bell;
}

void speaker_set_bell(bool ring) { the_speaker.bell = ring; }
