// The text screen mode, the plotter port and the pointer driver, kept in
// the_config.
#pragma once
#include <cstdint>

#include "install/install_driver_catalogue.h"
#include "install/install_driver_name_field.h"
#include "textui/textui_frame.h"
#include "install/install_confirm_cancel_box.h"
#include "textui/textui_panel.h"
#include "textui/textui_push_button.h"
#include "textui/textui_title_text.h"
#include "textui/textui_toggle.h"
#include "textui/textui_toggle_group.h"
#include "textui/textui_window.h"

class PointerPortsDialog : public Window {
 public:
  Panel background;
  Frame frame;
  TitleText title;
  PushButton ok_button;
  PushButton cancel_button;
  Frame screen_frame;
  TitleText screen_caption;
  ToggleGroup screen_toggles;
  Toggle screen_modes[3];    // colour, monochrome, none
  Frame port_frame;
  TitleText port_caption;
  ToggleGroup port_toggles;
  Toggle ports[5];           // COM2, LPT1, LPT2, LPT3, none
  DriverCatalogue pointer_catalogue;
  Frame pointer_frame;
  TitleText pointer_caption;
  DriverNameField pointer_field;
  ConfirmCancelBox confirm_box;
  int16_t confirmed = 0;

  PointerPortsDialog();
  ~PointerPortsDialog() override;

  bool choosePointer();
  void showPointerDescription();
  void loadFromConfig();
  void storeToConfig();
  void handleEvent() override;

 private:
  void check(ToggleGroup& group, Toggle& toggle);
};
