// A box with divider rows and columns.
#include "textui/textui_frame.h"

#include "textui/textui_screen.h"

Frame::Frame(int new_width, int new_height, uint8_t frame_style, int new_column, int new_row, int palette_number)
    : View(palette_number, ""), style(frame_style) {
  setBounds(new_width, new_height, new_column, new_row);
}

Frame::~Frame() = default;

// Setting the same style again does not cause a redraw.
void Frame::setStyle(uint8_t new_style) {
  if (style == new_style) return;
  style = new_style;
  dirty = 1;
}

void Frame::draw() {
  if (width <= 0 || height <= 0) return;
  const uint8_t colour = attribute();
  // Both are inclusive: column 5 with width 10 ends at 14.
  const int right = column + width - 1, bottom = row + height - 1;
  if (width >= 2 && height >= 2) {
    the_screen.drawBox(column, row, right, bottom, colour, style);
  } else {
    // Too small for corners: a bare line, inside the rectangle only.
    const int kind = height == 1 ? FRAME_HORIZONTAL : FRAME_VERTICAL;
    the_screen.fillRect(column, row, right, bottom, frame_char(kind, style), colour);
  }
  // The dividers come after the box because their tees replace border cells, and columns come
  // after rows because their crosses replace cells of the row lines.
  for (uint16_t i = 0; i < divider_rows.count; ++i) drawDividerRow(divider_rows.values[i]);
  for (uint16_t i = 0; i < divider_columns.count; ++i) drawDividerColumn(divider_columns.values[i]);
}

// Needs two columns, one for each tee; at width 2 there is no line between them.
void Frame::drawDividerRow(int position) {
  if (width < 2 || position < 0 || position >= height) return;
  const uint8_t colour = attribute();
  const int at = row + position, right = column + width - 1;
  the_screen.putCells(column, at, frame_char(FRAME_LEFT_TEE, style), colour, 1);
  if (width > 2) the_screen.putCells(column + 1, at, frame_char(FRAME_HORIZONTAL, style), colour, width - 2);
  the_screen.putCells(right, at, frame_char(FRAME_RIGHT_TEE, style), colour, 1);
}

void Frame::drawDividerColumn(int position) {
  if (height < 2 || position < 0 || position >= width) return;
  const uint8_t colour = attribute();
  const int at = column + position;
  the_screen.putCells(at, row, frame_char(FRAME_TOP_TEE, style), colour, 1);
  // Crossings are found in divider_rows, not on the screen: with height 8 and a row at 3, k runs
  // from 1 to 6 and only 3 gets a cross. A row drawn directly without being in the list is cut by
  // a plain vertical cell.
  for (int k = 1; k <= height - 2; ++k) {
    const int kind = divider_rows.contains(static_cast<uint16_t>(k)) ? FRAME_CROSS : FRAME_VERTICAL;
    the_screen.putCells(at, row + k, frame_char(kind, style), colour, 1);
  }
  the_screen.putCells(at, row + height - 1, frame_char(FRAME_BOTTOM_TEE, style), colour, 1);
}
