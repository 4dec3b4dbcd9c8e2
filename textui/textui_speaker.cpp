// The PC speaker on timer channel 2.
#include "textui/textui_speaker.h"
#include "textui/textui_clock.h"
#include "textui/textui_service.h"

namespace {
ServiceSlot<Speaker> beep_slot;
constexpr uint32_t TIMER_HZ = 1193180;
// Below this the divisor no longer fits the timer's 16 bits.
constexpr uint16_t LOWEST_FREQUENCY = 19;
}  // namespace

Speaker& the_beep = beep_slot.object();

Speaker::Speaker(uint16_t f1, float d1, uint16_t f2, float d2)
    : frequency1(f1), duration1(d1), frequency2(f2), duration2(d2), enabled(1) {}

void Speaker::tone(uint16_t frequency, float seconds) {
  const bool sounds = frequency >= LOWEST_FREQUENCY;
  if (sounds) {
    // 400 Hz gives 1193180 / 400 = 2982, or 0BA6h, sent as A6h and then 0Bh.
    const uint16_t divisor = static_cast<uint16_t>(TIMER_HZ / frequency);
    // Selects channel 2 as a square wave and makes the timer expect the low byte first, then the
    // high one; the two writes to 42h must follow in that order.
    speaker_port_out(0x43, 0xB6);
    speaker_port_out(0x42, static_cast<uint8_t>(divisor));
    speaker_port_out(0x42, static_cast<uint8_t>(divisor >> 8));
    // Bits 0 and 1 open the timer gate and connect the speaker. The port is read first because its
    // other bits serve other hardware and must keep their values.
    speaker_port_out(0x61, static_cast<uint8_t>(speaker_port_in(0x61) | 0x03));
  }
  const Timeout length(seconds);
  Timeout::waitSeconds(static_cast<float>(length.hundredths / 100.0));
  if (sounds) speaker_port_out(0x61, static_cast<uint8_t>(speaker_port_in(0x61) & ~0x03));
}

void init_the_beep() { beep_slot.build(400, 0.22f, 400, 0.11f); }
void exit_the_beep() { beep_slot.destroy(); }
