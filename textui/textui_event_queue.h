// The event queue: a ring of 200 events, at most 197 held.
#pragma once
#include <cstdint>

#include "textui/textui_input_event.h"

class EventQueue {
 public:
  static constexpr uint16_t CAPACITY = 200;
  static constexpr uint16_t LIMIT = CAPACITY - 3;   // most events held at once

  InputEvent entries[CAPACITY] = {};
  uint16_t head = 0;    // oldest entry
  uint16_t tail = 0;    // where the next entry goes
  uint16_t count = 0;
  uint16_t capacity = CAPACITY;

  // 0 and nothing stored when LIMIT events are held, else 1.
  int put(const InputEvent& event);
  // Ahead of every queued event; refused like put.
  int pushFront(const InputEvent& event);
  // Waits (in the host's pump) while empty, then takes the oldest event.
  void get(InputEvent& out);
  // Like get when an event is queued, else class 0 at once.
  void poll(InputEvent& out);
};
extern EventQueue& the_event_queue;

// Start-up and exit entries.
void init_the_event_queue();
void exit_the_event_queue();
