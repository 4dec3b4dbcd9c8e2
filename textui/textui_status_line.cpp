// The status line.
#include "textui/textui_status_line.h"

#include "host/console/console_video.h"
#include "textui/textui_screen.h"

uint8_t StatusLine::attribute = 0x31;
uint16_t StatusLine::column = 0;
uint16_t StatusLine::row = VIDEO_ROWS - 1;
int16_t StatusLine::built = 0;

StatusLine::StatusLine() {
  const bool mono = screen_initialised && the_screen.monochrome;
  // The state is static, so each construction also resets what another instance or a caller had
  // changed.
  attribute = mono ? 0x07 : 0x31;
  column = 0;
  row = screen_initialised ? the_screen.last_row : VIDEO_ROWS - 1;
  built = 1;
}

void StatusLine::show(const char* text) {
  if (!built || !text || !*text) return;
  const int last_column = screen_initialised ? the_screen.last_column : VIDEO_COLUMNS - 1;
  if (column > last_column) return;
  // The check above keeps this length at 1 or more; 0 would drop the padding, and remains of a
  // longer earlier text would stay visible.
  the_screen.putString(column, row, attribute, text, static_cast<uint16_t>(last_column - column + 1));
}
