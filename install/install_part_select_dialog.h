// The choice of the optional parts: nine check boxes in four groups with
// each part's size, and the free space of the target drive checked before
// the copy starts.
#pragma once
#include <cstdint>

#include "install/install_confirm_cancel_box.h"
#include "install/install_part_table.h"
#include "textui/textui_frame.h"
#include "textui/textui_panel.h"
#include "textui/textui_push_button.h"
#include "textui/textui_title_text.h"
#include "textui/textui_toggle.h"
#include "textui/textui_toggle_group.h"
#include "textui/textui_window.h"

constexpr int PART_GROUP_COUNT = 4, PART_BOX_COUNT = 9;

class PartSelectDialog : public Window {
 public:
  Panel background;
  Frame frame;
  TitleText title;
  Frame group_frames[PART_GROUP_COUNT];
  TitleText group_labels[PART_GROUP_COUNT];
  ToggleGroup groups[PART_GROUP_COUNT];
  Toggle* boxes[PART_BOX_COUNT] = {};
  PushButton ok_button;
  PushButton cancel_button;
  ConfirmCancelBox confirm_box;
  int16_t accepted = 0;
  uint32_t sizes[PART_COUNT] = {};  // bytes per part-table row
  uint32_t free_bytes = 0;

  PartSelectDialog();
  ~PartSelectDialog() override;

  // The decimal number after the first ':' of a size text; 0 without ':'.
  static uint32_t partSize(const char* text);
  static void setBoxLabel(Toggle& box, const char* text, uint32_t size);
  void storeSelection();
  void selectAll();
  void selectNone();
  // The checked parts (and on a first installation those always
  // installed) against free_bytes: true to go on.
  bool checkSpace();
  bool confirmLowSpace(uint32_t required, uint32_t free);
  // Bytes the checked boxes and, on a first installation, the parts that
  // are always installed need.
  uint32_t requiredBytes();
  bool anyChecked();
  void handleEvent() override;
};
