// "tuidemo base": every frame style and palette row, and an echo of each
// event (class, code, cell, ticks, click count). Esc ends.
#include <cstdio>

#include "textui/textui.h"
#include "textui/demo/tuidemo.h"

namespace {

constexpr int LOG_TOP = 7;
constexpr int LOG_ROWS = 15;
constexpr int LOG_LEFT = 42;
constexpr uint8_t TEXT = 0x07;

// Box of style s at columns s*8 .. s*8+7, rows 1..5, divided by a cross in
// the middle, so every kind of frame character shows.
void draw_frames() {
  for (int s = 0; s < FRAME_STYLES; ++s) {
    const uint16_t left = static_cast<uint16_t>(s * 8), right = static_cast<uint16_t>(left + 7);
    the_screen.drawBox(left, 1, right, 5, 0x1F, static_cast<uint8_t>(s));
    const uint16_t middle = static_cast<uint16_t>(left + 4);
    the_screen.putCells(left, 3, frame_char(FRAME_LEFT_TEE, s), 0x1F, 1);
    the_screen.putCells(static_cast<uint16_t>(left + 1), 3, frame_char(FRAME_HORIZONTAL, s), 0x1F, 6);
    the_screen.putCells(right, 3, frame_char(FRAME_RIGHT_TEE, s), 0x1F, 1);
    the_screen.putCells(middle, 1, frame_char(FRAME_TOP_TEE, s), 0x1F, 1);
    the_screen.putCells(middle, 2, frame_char(FRAME_VERTICAL, s), 0x1F, 1);
    the_screen.putCells(middle, 3, frame_char(FRAME_CROSS, s), 0x1F, 1);
    the_screen.putCells(middle, 4, frame_char(FRAME_VERTICAL, s), 0x1F, 1);
    the_screen.putCells(middle, 5, frame_char(FRAME_BOTTOM_TEE, s), 0x1F, 1);
    the_screen.printAt(static_cast<uint16_t>(left + 2), 2, 0x1E, "%d", s);
  }
}

// Palette p on row 7 + p: its eight attributes as samples "Ab".
void draw_palettes() {
  the_screen.putString(0, 6, TEXT, "pal  colour       mono", 0);
  for (int p = 0; p < PALETTE_COUNT; ++p) {
    const uint16_t row = static_cast<uint16_t>(LOG_TOP + p);
    the_screen.printAt(0, row, TEXT, "%2d", p);
    for (int i = 0; i < 8; ++i)
      the_screen.putString(static_cast<uint16_t>(4 + i * 3 + (i >= 4 ? 1 : 0)), row,
                           palette_table[p * 8 + i], "Ab", 0);
  }
}

const char* class_name(uint16_t event_class) {
  switch (event_class) {
    case EVENT_MOUSE: return "mouse";
    case EVENT_KEY: return "key";
    case EVENT_ALT_DOWN: return "alt-down";
    case EVENT_ALT_UP: return "alt-up";
    default: return "none";
  }
}

int log_count = 0;

void echo(const InputEvent& e) {
  char line[80];
  snprintf(line, sizeof line, "%-8s %04X %2u,%-2u t=%-7u c=%u", class_name(e.event_class), e.code,
           e.column, e.row, static_cast<unsigned>(e.ticks), click_count);
  if (log_count == LOG_ROWS) {
    the_screen.scrollRows(LOG_LEFT, LOG_TOP + 1, 79, LOG_TOP + LOG_ROWS - 1, -1, TEXT);
    --log_count;
  }
  the_screen.putString(LOG_LEFT, static_cast<uint16_t>(LOG_TOP + log_count), TEXT, line, 38);
  ++log_count;
  the_screen.putString(0, 23, 0x0F, "last: ", 0);
  the_screen.putString(6, 23, 0x0F, line, 0);
  the_screen.clearToLineEnd(TEXT);   // from the cursor, left where the echo ended
}

int run_base(int, char**) {
  textui_init();
  the_screen.fillRect(0, 0, 79, 24, ' ', TEXT);
  the_screen.putString(0, 0, 0x0F, "textui base demo: keys, Alt letters and the mouse echo here", 0);
  draw_frames();
  draw_palettes();
  the_screen.putString(LOG_LEFT, 6, TEXT, "events", 0);
  the_screen.putString(0, 24, 0x70, "Esc ends", 0);
  the_mouse.show();
  for (;;) {
    const uint16_t column = 6 + 38;
    the_cursor.moveTo(column, 23);
    the_cursor.setShape(CURSOR_SHAPE_NORMAL);
    fetch_event();
    echo(current_event);
    if (current_event.event_class == EVENT_KEY && current_event.code == KEYCODE_ESC) break;
  }
  textui_exit();
  return 0;
}

const bool registered = tuidemo_register("base", run_base);

}  // namespace
