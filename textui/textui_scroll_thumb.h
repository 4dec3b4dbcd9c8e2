// The one-cell thumb (character FEh) that slides along a scroll track:
// along a row when horizontal, else along a column.
#pragma once
#include "textui/textui_toggle.h"

class ScrollThumb : public Toggle {
 public:
  int minimum, maximum;   // first and last position of the track
  int16_t horizontal;

  ScrollThumb(int horizontal, int palette);
  ~ScrollThumb() override;   // view slot 13
  // handleEvent (slot 12) is the toggle's.

  // Ignored when maximum < minimum; else the thumb goes to minimum.
  void setRange(int new_minimum, int new_maximum);
  int position() const;      // column or row
  int setPosition(int p);    // clamped to the track; returns p as placed
  double fraction() const;
  // Rounded to the nearest cell, exactly half rounding down.
  void setFraction(double f);
  void followMouse();
};
