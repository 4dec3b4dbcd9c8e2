/*
 * Keeps the menu bar, the exit command and the twelve menu commands in static slots, and hangs
 * them together as pull-downs with items. Control starts in init_menu_objects, which builds the
 * slots and fills menu_commands; a MainMenu made after that links its items to those pointers, and
 * run hands control to the bar. The order matters at both ends: MainMenu's constructor and
 * destructor both use the bar, so a MainMenu must be made after init_menu_objects and be gone
 * before exit_menu_objects.
 */
#include "install/install_main_menu.h"

#include "install/install_config_file.h"
#include "install/install_texts.h"
#include "textui/textui_service.h"

namespace {

ServiceSlot<MenuBar> bar_slot;
ServiceSlot<ExitCommand> exit_slot;
ServiceSlot<InstallPartsCommand> install_parts;
ServiceSlot<AddOnCommand> add_on;
ServiceSlot<AddTypefacesCommand> add_typefaces;
ServiceSlot<DeleteTypefacesCommand> delete_typefaces;
ServiceSlot<ConfigureCommand> configure;
ServiceSlot<ConfigureOtherCommand> configure_other;
ServiceSlot<SystemInfoCommand> system_info;
ServiceSlot<MemoryReportCommand> memory_report;
ServiceSlot<EditAutoexecCommand> edit_autoexec;
ServiceSlot<EditConfigSysCommand> edit_config_sys;
ServiceSlot<LockFileCommand> lock_file;
ServiceSlot<SupportFileCommand> support_file;

constexpr int MENU_PALETTE = 3;

// This order fixes the indexes of menu_commands, which MainMenu's constructor uses as plain
// numbers. memory_report is the eighth here and so menu_commands[7]; a command put in the middle
// shifts all those after it.
template <class Each>
void for_each_command(Each each) {
  each(install_parts);
  each(add_on);
  each(add_typefaces);
  each(delete_typefaces);
  each(configure);
  each(configure_other);
  each(system_info);
  each(memory_report);
  each(edit_autoexec);
  each(edit_config_sys);
  each(lock_file);
  each(support_file);
}

// An item of text n with help n + 1.
#define ITEM(n, target) main_text(n), target, main_text((n) + 1)

}  // namespace

MenuBar& the_menu_bar = bar_slot.object();
ExitCommand& exit_command = exit_slot.object();
Window* menu_commands[MENU_COMMAND_COUNT] = {};

void init_menu_objects() {
  int i = 0;
  for_each_command([&i](auto& slot) {
    slot.build();
    menu_commands[i++] = &slot.object();
  });
  exit_slot.build();
  bar_slot.build(MENU_PALETTE);
}

void exit_menu_objects() {
  bar_slot.destroy();
  for_each_command([](auto& slot) { slot.destroy(); });
  exit_slot.destroy();
  // Nulled so that no pointer to a destroyed command stays behind.
  for (Window*& c : menu_commands) c = nullptr;
}

// Each item takes its target from menu_commands at this moment; an item made before
// init_menu_objects would keep a null target.
MainMenu::MainMenu()
    : install_menu(MENU_PALETTE, 0),
      configure_menu(MENU_PALETTE, 0),
      system_menu(MENU_PALETTE, 0),
      install_item(ITEM(400, &install_menu)),
      configure_item(ITEM(402, &configure_menu)),
      system_item(ITEM(404, &system_menu)),
      exit_item(ITEM(406, &exit_command)),
      parts_item(ITEM(410, menu_commands[0])),
      add_on_item(ITEM(412, menu_commands[1])),
      add_typefaces_item(ITEM(414, menu_commands[2])),
      delete_typefaces_item(ITEM(416, menu_commands[3])),
      configure_drivers_item(ITEM(420, menu_commands[4])),
      configure_other_item(ITEM(422, menu_commands[5])),
      system_info_item(ITEM(430, menu_commands[6])),
      memory_report_item(ITEM(432, menu_commands[7])),
      autoexec_item(ITEM(434, menu_commands[8])),
      config_sys_item(ITEM(436, menu_commands[9])),
      lock_file_item(ITEM(438, menu_commands[10])),
      support_file_item(ITEM(440, menu_commands[11])) {
  install_menu.addItem(&parts_item);
  install_menu.addItem(&add_on_item);
  install_menu.addItem(nullptr);
  install_menu.addItem(&add_typefaces_item);
  install_menu.addItem(&delete_typefaces_item);
  configure_menu.addItem(&configure_drivers_item);
  configure_menu.addItem(&configure_other_item);
  system_menu.addItem(&system_info_item);
  system_menu.addItem(&memory_report_item);
  system_menu.addItem(nullptr);
  system_menu.addItem(&autoexec_item);
  system_menu.addItem(&config_sys_item);
  system_menu.addItem(nullptr);
  system_menu.addItem(&lock_file_item);
  system_menu.addItem(&support_file_item);
  the_menu_bar.addItem(&install_item);
  the_menu_bar.addItem(&configure_item);
  the_menu_bar.addItem(&system_item);
  the_menu_bar.addItem(&exit_item);
}

MainMenu::~MainMenu() {
  // the bar outlives the menu: its items leave it, its background stays
  while (the_menu_bar.children.count > 1) the_menu_bar.children.removeAt(the_menu_bar.children.count);
  // The one child left is the background. The position and the column start over, so that a later
  // MainMenu fills the bar from its beginning.
  the_menu_bar.children.seek(1);
  the_menu_bar.next_column = 0;
  // The items are members declared after the pull-downs and are therefore destroyed before them.
  // Emptying the lists first keeps the pull-downs from holding pointers to dead items.
  for (PullDown* p : {&install_menu, &configure_menu, &system_menu}) {
    p->close();
    p->children.removeAll();
  }
}

void MainMenu::run() {
  if (!the_config.read()) the_config.setDefaults();
  // A close request left from an earlier run is dropped before the loop starts.
  the_menu_bar.close_requested = 0;
  the_menu_bar.handleEvent();
}
