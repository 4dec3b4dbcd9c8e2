/*
 * Lays out a radio-toggle dialog from the languages recorded in the_install_state and runs it
 * until OK or cancel is chosen. The constructor does the whole layout and picks the preselected
 * toggle from the country code; handleEvent then checks that toggle and runs the loop. The outcome
 * is read in two steps: accepted tells whether OK ended the loop, checkedIndex which language was
 * on.
 */
#include "install/install_language_dialog.h"

#include "install/install_dialog_loop.h"
#include "textui/textui_catalogue.h"
#include "textui/textui_dos.h"
#include "textui/textui_events.h"

namespace {

constexpr int BOX_PALETTE = 2, TITLE_PALETTE = 14, BUTTON_PALETTE = 6;
constexpr int DIALOG_WIDTH = 40;

const char* bootstrap(int number) {
  const char* text = bootstrap_texts.text(number);
  return text ? text : "";
}

}  // namespace

LanguageDialog::LanguageDialog()
    : Window(0, 0, 1),
      background(0, 0, ' ', BOX_PALETTE, 0, 0),
      frame(0, 0, 0, 0, 0, BOX_PALETTE),
      title(bootstrap(10), TITLE_PALETTE, 0, 0),
      ok_button(bootstrap(21), nullptr, 0, 0, BUTTON_PALETTE),
      cancel_button(bootstrap(20), nullptr, 0, 0, BUTTON_PALETTE),
      toggles(1, 1) {
  const InstallState& state = the_install_state;
  // Leaving here keeps language_count_ at 0, which handleEvent takes as the sign that nothing was
  // laid out.
  if (state.invalid || state.language_count == 0) return;
  language_count_ = state.language_count;
  // Three languages give a height of 11: toggles from row 4 to 6, the divider at 8 and the buttons
  // on row 9.
  const int height = language_count_ + 8;
  frame.setWidth(DIALOG_WIDTH);
  frame.setHeight(height);
  frame.divider_rows.insertSorted(static_cast<uint16_t>(height - 3));
  background.setWidth(DIALOG_WIDTH - 2);
  background.setHeight(height - 2);
  title.setFieldWidth(DIALOG_WIDTH - 2);
  title.alignCentre();
  ok_button.help_text = bootstrap(30);
  cancel_button.help_text = bootstrap(31);
  toggles.help_text = bootstrap(32);
  for (int i = 0; i < language_count_; ++i) {
    language_toggles[i] = new Toggle(languageLabel(i).c_str(), 0x07, 0x20, 0, BOX_PALETTE);
    toggles.add(language_toggles[i], 0, i);
  }
  toggles.setOnChar(0x07);
  toggles.setOffChar(0x20);
  toggles.setFieldWidth(15);
  preselected = static_cast<int16_t>(language_index_for_country(state, the_system_service.countryCode()));
  add(background, 1, 1);
  add(frame, 0, 0);
  add(title, 1, 2);
  add(toggles, 14, 4);
  add(ok_button, 4, height - 2);
  add(cancel_button, 24, height - 2);
  resize(DIALOG_WIDTH, height);
  moveTo(column, row);
  focusable = 1;
}

LanguageDialog::~LanguageDialog() {
  // The toggles are made with new in the constructor and belong to this dialog, so they are
  // deleted here after the window is closed.
  close();
  toggles.children.removeAll();  // out of the group before they go
  for (Toggle*& t : language_toggles) {
    delete t;
    t = nullptr;
  }
}

std::string LanguageDialog::languageLabel(int i) const {
  // The bound is the live state's count, not language_count_, because the text is read from the
  // state's own array.
  if (i < 0 || i >= the_install_state.language_count) return {};
  return "(#) " + the_install_state.languages[i];
}

int LanguageDialog::checkedIndex() const {
  for (int i = 0; i < language_count_; ++i)
    if (language_toggles[i] && language_toggles[i]->state) return i;
  return -1;
}

void LanguageDialog::handleEvent() {
  // Cleared first, so an OK from an earlier run cannot pass for this one's answer.
  accepted = 0;
  if (language_count_ == 0) {
    ok_button.takeChosen();
    cancel_button.takeChosen();
    return;
  }
  toggles.setCurrent(language_toggles[preselected]);
  toggles.checkAll();
  DialogLoop loop(*this);
  loop.first = &ok_button;
  loop.ok_button = &ok_button;
  loop.cancel_button = &cancel_button;
  loop.addButton(ok_button);
  loop.addButton(cancel_button);
  // Either button ends the loop, but just OK sets accepted; cancel leaves the 0 set at the start.
  loop.decide = [this](PushButton* chosen) {
    if (chosen == &ok_button) accepted = 1;
    return chosen != nullptr;
  };
  loop.run();
}
