// The hardware cursor.
#include "host/console/console_video.h"
#include "textui/textui_cursor.h"
#include "textui/textui_screen.h"
#include "textui/textui_service.h"

namespace {
ServiceSlot<TextCursor> cursor_slot;
}

TextCursor& the_cursor = cursor_slot.object();

TextCursor::TextCursor() {
  const VideoCursor c = video_get_cursor(0);
  start_shape = static_cast<uint16_t>(c.start_line << 8 | c.end_line);
  setShape(CURSOR_SHAPE_HIDDEN);
  readPosition();
}

TextCursor::~TextCursor() {
  video_set_cursor_shape(static_cast<uint8_t>(start_shape >> 8), static_cast<uint8_t>(start_shape));
}

void TextCursor::moveTo(uint16_t new_column, uint16_t new_row) {
  video_set_cursor(0, new_row, new_column);
  // Reading back makes row and column hold what the hardware reports, not what was asked for.
  readPosition();
}

void TextCursor::readPosition() {
  const VideoCursor c = video_get_cursor(0);
  row = c.row;
  column = c.column;
}

void TextCursor::setShape(uint8_t kind) {
  const uint8_t end = bios_crt_port() == 0x3B4 ? 13 : 7;
  uint8_t start;
  switch (kind) {
    case CURSOR_SHAPE_NORMAL: start = static_cast<uint8_t>(end - 1); break;
    case CURSOR_SHAPE_HALF: start = end == 7 ? 4 : 7; break;
    case CURSOR_SHAPE_BLOCK: start = 0; break;
    case CURSOR_SHAPE_HIDDEN:
      video_set_cursor_shape(0x30, 1);
      shape_kind = kind;
      return;
    default: return;
  }
  video_set_cursor_shape(start, end);
  shape_kind = kind;
}

void init_the_cursor() { cursor_slot.build(); }
void exit_the_cursor() { cursor_slot.destroy(); }
