// The event queue: a ring of 200 events, at most 197 held.
#include "host/console/console.h"
#include "textui/textui_event_queue.h"
#include "textui/textui_events.h"
#include "textui/textui_service.h"

namespace {
ServiceSlot<EventQueue> queue_slot;
}

EventQueue& the_event_queue = queue_slot.object();

int EventQueue::put(const InputEvent& event) {
  // With 196 events held, 199 is below 200 and the event goes in; with 197 it is refused, and the
  // caller gets 0.
  if (count + 3 >= capacity) return 0;
  entries[tail] = event;
  tail = static_cast<uint16_t>((tail + 1) % capacity);
  ++count;
  return 1;
}

int EventQueue::pushFront(const InputEvent& event) {
  if (count + 3 >= capacity) return 0;
  // Steps back one slot, from 0 to the last, so this event is the next one get returns.
  head = static_cast<uint16_t>(head == 0 ? capacity - 1 : head - 1);
  entries[head] = event;
  ++count;
  return 1;
}

void EventQueue::get(InputEvent& out) {
  // Does not return until an event is held; poll is the way to look without waiting.
  while (count == 0) {
    console_pump(-1);
    keyboard_catch_up();
  }
  out = entries[head];
  head = static_cast<uint16_t>((head + 1) % capacity);
  --count;
  keyboard_catch_up();
}

void EventQueue::poll(InputEvent& out) {
  if (count == 0) keyboard_catch_up();
  if (count == 0) {
    // A default event stands for none. Past this block count is above 0, so get skips its waiting
    // loop.
    out = InputEvent{};
    return;
  }
  get(out);
}

void init_the_event_queue() { queue_slot.build(); }
void exit_the_event_queue() { queue_slot.destroy(); }
