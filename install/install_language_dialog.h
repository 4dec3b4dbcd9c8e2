// The choice of the language of a first installation: one radio toggle
// per language directory of the distribution disk, OK and cancel.
#pragma once
#include <cstdint>
#include <string>

#include "install/install_state.h"
#include "textui/textui_frame.h"
#include "textui/textui_panel.h"
#include "textui/textui_push_button.h"
#include "textui/textui_title_text.h"
#include "textui/textui_toggle.h"
#include "textui/textui_toggle_group.h"
#include "textui/textui_window.h"

class LanguageDialog : public Window {
 public:
  Panel background;
  Frame frame;
  TitleText title;
  PushButton ok_button;
  PushButton cancel_button;
  ToggleGroup toggles;
  Toggle* language_toggles[INSTALL_LANGUAGE_SLOTS] = {};
  int16_t accepted = 0;
  int16_t preselected = 0;

  // Laid out for the languages of the_install_state; the language the
  // country code suggests is checked when the dialog opens.
  LanguageDialog();
  ~LanguageDialog() override;

  // The dialog's loop: OK ends it with accepted 1, cancel with 0.
  void handleEvent() override;
  // The first checked language, -1 when none.
  int checkedIndex() const;
  std::string languageLabel(int i) const;

 private:
  int language_count_ = 0;
};
