// The graphics driver of the menu shell, 2D, 3D and PAINT, and the 3D
// program's projection and animation drivers, each chosen from its
// catalogue and kept in the_config.
#pragma once
#include <cstdint>

#include "install/install_driver_catalogue.h"
#include "install/install_driver_name_field.h"
#include "textui/textui_frame.h"
#include "install/install_confirm_cancel_box.h"
#include "textui/textui_panel.h"
#include "textui/textui_push_button.h"
#include "textui/textui_static_text.h"
#include "textui/textui_title_text.h"
#include "textui/textui_window.h"

enum DriverKind : int { DRIVER_GRAPHICS, DRIVER_PROJECTION, DRIVER_ANIMATION, DRIVER_POINTER };

class GraphicsDialog : public Window {
 public:
  static constexpr int GROUPS = 4, FIELDS = 6;

  Panel background;
  Frame frame;
  TitleText title;
  PushButton ok_button;
  PushButton back_button;
  PushButton cancel_button;
  DriverCatalogue graphics_catalogue;
  DriverCatalogue projection_catalogue;
  DriverCatalogue animation_catalogue;
  Frame group_frames[GROUPS];
  TitleText captions[GROUPS];
  StaticText labels[FIELDS];
  // menu shell, 2D, 3D graphics, 3D projection, 3D animation, PAINT
  DriverNameField fields[FIELDS];
  ConfirmCancelBox confirm_box;
  int16_t confirmed = 0;
  int16_t back = 0;
  int16_t first_choice_pending;

  GraphicsDialog();
  ~GraphicsDialog() override;

  // Each runs the field's catalogue; true when it ended with a choice.
  bool chooseGraphics(DriverNameField& field);
  bool chooseProjection(DriverNameField& field);
  bool chooseAnimation(DriverNameField& field);
  void fieldText(DriverNameField& field, const char* suffix);
  void setField(DriverNameField& target, const DriverNameField& source);
  void loadFromConfig();
  void storeToConfig();
  void handleEvent() override;

 private:
  // Runs the catalogue of a field the user asked for; false when none asked.
  bool runChosenField();
  bool choose(DriverNameField& field, DriverCatalogue& catalogue, DriverKind kind);
};

// Runs a catalogue for a field of the given kind (loaded on its first use):
// true when it ended with a choice, the field then set from it.
bool choose_driver(DriverNameField& field, DriverCatalogue& catalogue, DriverKind kind);
