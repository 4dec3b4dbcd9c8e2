// The configuration mode's menu: three pull-downs and Exit on the bar, the
// twelve commands behind their items.
#pragma once
#include "install/install_exit_command.h"
#include "install/install_menu_command.h"
#include "textui/textui_menu.h"

constexpr int MENU_COMMAND_COUNT = 12;

class MainMenu {
 public:
  PullDown install_menu, configure_menu, system_menu;
  MenuItem install_item, configure_item, system_item, exit_item;
  MenuItem parts_item, add_on_item, add_typefaces_item, delete_typefaces_item;
  MenuItem configure_drivers_item, configure_other_item;
  MenuItem system_info_item, memory_report_item, autoexec_item, config_sys_item, lock_file_item, support_file_item;

  MainMenu();
  virtual ~MainMenu();
  // ZB.CFG (or the defaults), then the bar's loop until Exit is confirmed.
  virtual void run();
};

extern MenuBar& the_menu_bar;
extern ExitCommand& exit_command;
// Indexed in the order of the menu's items.
extern Window* menu_commands[MENU_COMMAND_COUNT];

// Start-up and exit entries of the menu objects.
void init_menu_objects();
void exit_menu_objects();
