// current_event and the click counter.
#include "textui/textui_events.h"

InputEvent current_event{};
uint16_t click_count = 0;
uint32_t last_mouse_ticks = 0;
uint16_t CLICK_PRESS_TICKS = 8;
uint16_t CLICK_RELEASE_TICKS = 3;

// Left press, quick release and quick press count 1, 2, 3. The release after the 3 gives 0, so the
// next press starts again at 1.
void count_click(const InputEvent& event) {
  if (event.event_class == EVENT_KEY) {
    click_count = 0;
    return;
  }
  if (event.event_class != EVENT_MOUSE) return;
  const uint32_t since = event.ticks - last_mouse_ticks;   // unsigned: wraps as the count does
  switch (event.code) {
    case MOUSE_CODE_LEFT_PRESSED:
      click_count = since <= CLICK_PRESS_TICKS ? static_cast<uint16_t>(click_count + 1) : 1;
      break;
    case MOUSE_CODE_LEFT_RELEASED:
      click_count = (click_count == 1 && since <= CLICK_RELEASE_TICKS) ? 2 : 0;
      break;
    default: click_count = 0; break;
  }
  // Every mouse event restarts the interval, also one that reset the count; a key leaves it alone.
  last_mouse_ticks = event.ticks;
}

void fetch_event() {
  do {
    the_event_queue.get(current_event);
    count_click(current_event);
  } while (current_event.event_class == EVENT_NONE);
}
