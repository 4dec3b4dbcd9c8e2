// Helpers of the view tests: events put straight into the queue or into
// current_event, and the screen read back cell by cell.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/console/console_video.h"
#include "textui/textui.h"

namespace views_test {

inline InputEvent key_event(uint16_t code) { return InputEvent{EVENT_KEY, code, 0, 0, 0}; }
inline InputEvent mouse_event(uint16_t code, uint16_t column, uint16_t row) {
  return InputEvent{EVENT_MOUSE, code, column, row, 0};
}
// The event as if just fetched.
inline void set_current(const InputEvent& event) { current_event = event; }
inline void queue(const InputEvent& event) { the_event_queue.put(event); }
inline void queue_key(uint16_t code) { queue(key_event(code)); }
inline void queue_click(uint16_t column, uint16_t row) {
  queue(mouse_event(MOUSE_CODE_LEFT_PRESSED, column, row));
  queue(mouse_event(MOUSE_CODE_LEFT_RELEASED, column, row));
}

// Characters of a row, columns from..to.
inline std::string row_chars(int row, int from = 0, int to = 79) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(the_screen.readCell(c, row).character);
  return s;
}

// The whole page, characters and attributes.
inline std::vector<uint8_t> page() {
  const uint8_t* p = video_memory(0);
  return std::vector<uint8_t>(p, p + VIDEO_SCREEN_BYTES);
}

// A pattern that no view draws: every cell differs from its neighbours.
inline void fill_pattern() {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      the_screen.putCells(c, r, static_cast<uint8_t>('a' + (c + 3 * r) % 26), static_cast<uint8_t>(0x40 + (c + r) % 7), 1);
}

// Cells that differ between two pages, as (column, row) pairs.
inline std::vector<std::pair<int, int>> changed_cells(const std::vector<uint8_t>& before,
                                                      const std::vector<uint8_t>& after) {
  std::vector<std::pair<int, int>> out;
  for (size_t i = 0; i + 1 < before.size(); i += 2)
    if (before[i] != after[i] || before[i + 1] != after[i + 1])
      out.emplace_back(static_cast<int>(i / 2 % 80), static_cast<int>(i / 2 / 80));
  return out;
}

}  // namespace views_test
