#include "install/install_pointer_ports_dialog.h"

#include <string>

#include "install/install_config_file.h"
#include "install/install_dialog_loop.h"
#include "install/install_graphics_dialog.h"
#include "install/install_state.h"
#include "install/install_texts.h"
#include "textui/textui_catalogue.h"
#include "textui/textui_events.h"
#include "textui/textui_status_line.h"

namespace {

constexpr int WIDTH = 71, HEIGHT = 17, BUTTON_PALETTE = 6;
const char* text(int number) { return main_text(number); }

// text_screen_mode of each screen toggle, plotter_port of each port toggle
const uint16_t SCREEN_MODES[3] = {2, 1, 0};
const uint16_t PORTS[5] = {1, 2, 3, 4, 0};

}  // namespace

PointerPortsDialog::PointerPortsDialog()
    : Window(WIDTH, HEIGHT, 1),
      background(WIDTH - 2, HEIGHT - 2, ' ', 2, 0, 0),
      frame(WIDTH, HEIGHT, 0, 0, 0, 2),
      title(text(130), 14, 0, 0),
      ok_button(text(110), nullptr, 0, 0, BUTTON_PALETTE),
      cancel_button(text(101), nullptr, 0, 0, BUTTON_PALETTE),
      screen_frame(42, 5, 0, 0, 0, 2),
      screen_caption(text(131), 14, 0, 0),
      screen_toggles(1, 1),
      screen_modes{{text(132), 0x07, ' ', 0, 2}, {text(133), 0x07, ' ', 0, 2}, {text(134), 0x07, ' ', 0, 2}},
      port_frame(20, 7, 0, 0, 0, 2),
      port_caption(text(135), 14, 0, 0),
      port_toggles(1, 1),
      ports{{text(136), 0x07, ' ', 0, 2},
            {text(137), 0x07, ' ', 0, 2},
            {text(138), 0x07, ' ', 0, 2},
            {text(139), 0x07, ' ', 0, 2},
            {text(140), 0x07, ' ', 0, 2}},
      pointer_catalogue(text(148), ""),
      pointer_frame(65, 3, 0, 0, 0, 2),
      pointer_caption(text(141), 14, 0, 0),
      pointer_field("", 2, 0, 0) {
  frame.divider_rows.insertSorted(14);
  title.setFieldWidth(WIDTH - 2);
  title.alignCentre();
  ok_button.help_text = text(142);
  cancel_button.help_text = text(144);
  for (int i = 0; i < 3; ++i) screen_toggles.add(screen_modes[i], 0, i);
  screen_toggles.setFieldWidth(40);
  screen_toggles.help_text = text(145);
  for (int i = 0; i < 5; ++i) port_toggles.add(ports[i], 0, i);
  port_toggles.setFieldWidth(18);
  port_toggles.help_text = text(146);
  for (Toggle& t : screen_modes) t.help_text = text(145);
  for (Toggle& t : ports) t.help_text = text(146);
  pointer_field.setFieldWidth(63);
  pointer_field.help_text = text(147);
  add(background, 1, 1);
  add(frame, 0, 0);
  add(title, 1, 2);
  add(ok_button, 15, 15);
  add(cancel_button, 45, 15);
  add(screen_frame, 3, 4);
  add(screen_caption, 5, 4);
  add(screen_toggles, 4, 5);
  add(port_frame, 48, 4);
  add(port_caption, 50, 4);
  add(port_toggles, 49, 5);
  add(pointer_frame, 3, 11);
  add(pointer_caption, 5, 11);
  add(pointer_field, 4, 12);
  moveTo(column, row);
  focusable = 1;
}

PointerPortsDialog::~PointerPortsDialog() {
  close();
  screen_toggles.children.removeAll();
  port_toggles.children.removeAll();
}

void PointerPortsDialog::check(ToggleGroup& group, Toggle& toggle) {
  group.setCurrent(&toggle);
  group.checkAll();  // radio: the current member alone
  group.setDirty(1);
}

bool PointerPortsDialog::choosePointer() {
  const bool taken = choose_driver(pointer_field, pointer_catalogue, DRIVER_POINTER);
  pointer_field.dirty = 1;
  return taken;
}

void PointerPortsDialog::showPointerDescription() {
  if (pointer_field.name[0])
    pointer_field.setText(pointer_catalogue.readDescription(std::string(pointer_field.name) + ".DOC").c_str());
  else
    pointer_field.setText(text(224));
}

void PointerPortsDialog::loadFromConfig() {
  const uint16_t mode = the_config.text_screen_mode;
  check(screen_toggles, screen_modes[mode == 0 ? 2 : mode == 1 ? 1 : 0]);
  const uint16_t port = the_config.plotter_port;
  int p = 0;
  for (int i = 1; i < 5; ++i)
    if (PORTS[i] == port) p = i;
  check(port_toggles, ports[p]);
  pointer_field.setName(the_config.pointer_driver.c_str());
  pointer_field.setInitFile("");
  pointer_catalogue.setDirectory(the_config.entries[ENTRY_DRIVERS].path);
  showPointerDescription();
}

void PointerPortsDialog::storeToConfig() {
  the_config.text_screen_mode = screen_modes[1].state ? SCREEN_MODES[1] : screen_modes[2].state ? SCREEN_MODES[2] : SCREEN_MODES[0];
  the_config.plotter_port = 1;
  for (int i = 1; i < 5; ++i)
    if (ports[i].state) {
      the_config.plotter_port = PORTS[i];
      break;
    }
  the_config.pointer_driver = pointer_field.name;
}

void PointerPortsDialog::handleEvent() {
  confirmed = 0;
  DialogLoop loop(*this);
  loop.first = &ok_button;
  loop.ok_button = &ok_button;
  loop.cancel_button = &cancel_button;
  loop.addButton(ok_button);
  loop.addButton(cancel_button);
  loop.decide = [this](PushButton* chosen) {
    if (pointer_field.chosen) {
      pointer_field.chosen = 0;
      choosePointer();
      if (current()) StatusLine::show(current()->help_text);
      update();
      return false;
    }
    if (chosen == &ok_button) {
      confirmed = 1;
      return true;
    }
    if (chosen != &cancel_button) return false;
    if (!the_install_state.first_install || confirm_box.run()) return true;
    if (current()) StatusLine::show(current()->help_text);
    return false;
  };
  loop.run();
}
