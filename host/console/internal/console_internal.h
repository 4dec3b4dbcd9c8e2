// Shared state of the console modules (not for programs).
#pragma once
#ifndef ZB_HOST_INTERNAL
#error "host/console/internal/console_internal.h is inside the host layer; programs use host/console/console.h"
#endif
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/console/console.h"

// --- video ----------------------------------------------------------------
struct VideoState {
  uint8_t memory[VIDEO_PAGE_COUNT * VIDEO_PAGE_BYTES];
  uint8_t mode;
  uint8_t active_page;
  uint8_t cursor_row[VIDEO_PAGE_COUNT];
  uint8_t cursor_column[VIDEO_PAGE_COUNT];
  uint8_t cursor_start;
  uint8_t cursor_end;
  bool blink;
};
VideoState& video_state();

// --- keyboard -------------------------------------------------------------
// Stores a decoded key word with its modifiers (shift flags bits) as the
// int 09h handler would.
void keyboard_deliver(uint16_t key, uint8_t modifiers);
// Ctrl-Break: empties the buffer, stores KEY_BREAK, flag, hook.
void keyboard_deliver_break();
// Modifiers of a pointer report also become the shift flags.
void keyboard_note_modifiers(uint8_t modifiers);
// While a hook runs for one event, the shift flags are that event's.
void keyboard_begin_delivery(uint8_t modifiers);
void keyboard_end_delivery();
void keyboard_reset_for_tests();
bool keyboard_has_key();   // without pumping

// --- mouse ----------------------------------------------------------------
void mouse_deliver(const PointerReport& report);
// The latest pointer report, without pumping (the DRAVIX pointer pumps itself).
PointerReport mouse_latest_report();
// Buttons pressed since the last call, whatever was released meanwhile (a
// press and release between two reads still counts once).
uint16_t mouse_take_presses();
// Cell under the shown pointer and the masks (false when hidden or absent).
bool mouse_pointer_cell(int* column, int* row, uint16_t* screen_mask, uint16_t* cursor_mask);

// --- speaker ------------------------------------------------------------
// Records a tone (and rings the bell when set) without waiting.
void speaker_record(uint16_t frequency, uint32_t duration_ms);

// --- pump -----------------------------------------------------------------
// An empty poll (peek without a key, same tick, unchanged mouse): after a few
// in a row the caller waits in the pump until input or the next tick.
void console_note_empty_poll();
// Milliseconds until the next BIOS tick (1..55).
int clock_ms_to_next_tick();
// Set by every delivered key or pointer report.
extern uint32_t console_input_serial;

// --- terminal -------------------------------------------------------------
void console_ring_bell();
