// A group of Toggle members that acts as independent check boxes, as radio
// buttons, or as either with at least one box kept checked. The owner adds
// only Toggles, with Group::add.
#pragma once
#include "textui/textui_group.h"
#include "textui/textui_toggle.h"

class ToggleGroup : public Group {
 public:
  int16_t radio;      // checking a member clears the others
  int16_t keep_one;   // the last checked member cannot be cleared

  ToggleGroup(int radio, int keep_one);

  // View slot 10: update, the pointer, and the hardware cursor on the
  // current member's mark; 11: the pointer hidden, update, no cursor.
  void beginWait() override;
  void endWait() override;
  void handleEvent() override;   // 13: one event

  void setFieldWidth(int width);
  void setOnChar(uint8_t character);
  void setOffChar(uint8_t character);
  // Radio: only the current member checked; else every member. Nothing dirty.
  void checkAll();
  void uncheckAll();
  bool anyChecked();
  bool anyUnchecked();
  // The current member by the flip rules; every member dirty. Returns its
  // new state (0 without members).
  int flipCurrent();
  Toggle* currentMember() const;

 private:
  template <class Each>
  void forEachMember(Each each);
};
