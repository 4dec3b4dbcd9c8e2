// Input events: the event record, the event queue, the keyboard hook and
// the mouse, each in its own header, and the fetch with click counting.
// Producers (the keyboard and mouse hooks) run inside the host's pump; the
// foreground program is the only reader.
#pragma once
#include <cstdint>

#include "textui/textui_event_queue.h"
#include "textui/textui_input_event.h"
#include "textui/textui_keyboard.h"
#include "textui/textui_mouse.h"

// --- Fetch and click counting -------------------------------------------

extern InputEvent current_event;
extern uint16_t click_count;        // 3 is a double click
extern uint32_t last_mouse_ticks;
extern uint16_t CLICK_PRESS_TICKS;     // 8
extern uint16_t CLICK_RELEASE_TICKS;   // 3

// Updates click_count and last_mouse_ticks for one event taken.
void count_click(const InputEvent& event);
// Takes events into current_event, counting clicks, until one of a class
// other than 0 has been taken (waits while the queue is empty).
void fetch_event();

// Start-up and exit entries.
