// What the installer knows of the computer: ports, coprocessor, memory
// and hard disks, drawn into three framed panels.
#pragma once
#include <cstdint>

#include "textui/textui_frame.h"
#include "textui/textui_panel.h"
#include "textui/textui_push_button.h"
#include "textui/textui_title_text.h"
#include "textui/textui_window.h"

// Hard disks the dialog asks for: C: to I:.
constexpr int SYSTEM_INFO_DRIVES = 7;

class SystemInfoDialog : public Window {
 public:
  Panel background;
  Frame frame;
  TitleText title;
  Frame ports_frame;
  TitleText ports_caption;
  Frame memory_frame;
  TitleText memory_caption;
  Frame disk_frame;
  TitleText disk_caption;
  PushButton ok_button;
  int32_t drive_total[SYSTEM_INFO_DRIVES] = {};
  int32_t drive_free[SYSTEM_INFO_DRIVES] = {};

  SystemInfoDialog();
  ~SystemInfoDialog() override;

  // Sizes of C: on, up to the first drive without one; the disk panel's
  // height follows.
  void collectDisks();
  void drawPortsPanel();
  void drawDisksPanel();
  void drawMemoryPanel();
  void handleEvent() override;
};

// The run time's coprocessor test: every machine this runs on has one.
bool coprocessor_present();
