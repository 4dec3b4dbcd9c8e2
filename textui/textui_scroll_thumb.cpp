// The scroll thumb.
#include "textui/textui_scroll_thumb.h"

#include <cmath>

#include "textui/textui_events.h"

namespace {
constexpr uint8_t THUMB_CHAR = 0xFE;
}

ScrollThumb::ScrollThumb(int is_horizontal, int palette_number)
    : Toggle("#", THUMB_CHAR, THUMB_CHAR, 1, palette_number), horizontal(static_cast<int16_t>(is_horizontal)) {
  focusable = 1;
  // The track starts as the single cell the thumb is on, so setPosition cannot move it until
  // setRange has given it a longer one.
  minimum = maximum = position();
}

ScrollThumb::~ScrollThumb() = default;

int ScrollThumb::position() const { return horizontal ? column : row; }

void ScrollThumb::setRange(int new_minimum, int new_maximum) {
  if (new_maximum < new_minimum) return;
  if (horizontal)
    setColumn(new_minimum);
  else
    setRow(new_minimum);
  minimum = new_minimum;
  maximum = new_maximum;
}

int ScrollThumb::setPosition(int p) {
  if (p < minimum) p = minimum;
  if (p > maximum) p = maximum;
  // An unchanged position returns before the view is marked dirty, so dragging along one cell
  // causes no redraw.
  if (p == position()) return p;
  if (horizontal)
    setColumn(p);
  else
    setRow(p);
  dirty = 1;
  return p;
}

double ScrollThumb::fraction() const {
  // A track of one cell has no length to divide by.
  if (maximum == minimum) return 0.0;
  return static_cast<double>(position() - minimum) / (maximum - minimum);
}

void ScrollThumb::setFraction(double f) {
  const double span = maximum - minimum;
  double a = f * span;
  // Far outside the track (or not a number): the nearer end, without an
  // integer overflow on the way.
  if (!(a >= -1.0)) a = -1.0;
  if (a > span + 1.0) a = span + 1.0;
  const double whole = std::trunc(a);
  int p = minimum + static_cast<int>(whole);
  // On a track from 10 to 20, 0.25 gives 2.5 and stays at 12, while 0.26 gives 2.6 and goes to 13.
  // The one cell allowed beyond each end is taken off again by setPosition.
  if (a - whole > 0.5) p += 1;
  setPosition(p);
}

void ScrollThumb::followMouse() { setPosition(horizontal ? current_event.column : current_event.row); }
