// Inside the translator's shell: the menu library's drawing state, saved
// around a dialog run in the middle of a command.
#pragma once
#include <cstdint>

struct MenuState {
  int16_t last_shown;
  int16_t name_field, dir_field, mask_field;
  int16_t active_field;
};
void save_menu_state(MenuState& state);
void restore_menu_state(const MenuState& state);
extern int xlat_converting;  // depth of batches running
