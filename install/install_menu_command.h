// The command objects behind the main menu's items: windows that are never
// opened; choosing the item runs the command's action.
#pragma once
#include "textui/textui_window.h"

template <void (*Action)()>
class MenuCommand : public Window {
 public:
  MenuCommand() : Window(0, 0, 1) {}
  void handleEvent() override { Action(); }
};

void install_parts_action();
void add_on_action();
void add_typefaces_action();
void delete_typefaces_action();
void configure_action();
void configure_other_action();
void system_info_action();
void memory_report_action();
void edit_autoexec_action();
void edit_config_sys_action();
void lock_file_action();
void support_file_action();

using InstallPartsCommand = MenuCommand<install_parts_action>;
using AddOnCommand = MenuCommand<add_on_action>;
using AddTypefacesCommand = MenuCommand<add_typefaces_action>;
using DeleteTypefacesCommand = MenuCommand<delete_typefaces_action>;
using ConfigureCommand = MenuCommand<configure_action>;
using ConfigureOtherCommand = MenuCommand<configure_other_action>;
using SystemInfoCommand = MenuCommand<system_info_action>;
using MemoryReportCommand = MenuCommand<memory_report_action>;
using EditAutoexecCommand = MenuCommand<edit_autoexec_action>;
using EditConfigSysCommand = MenuCommand<edit_config_sys_action>;
using LockFileCommand = MenuCommand<lock_file_action>;
using SupportFileCommand = MenuCommand<support_file_action>;

// Edits a file of the computer when it exists; nothing at all otherwise.
void edit_system_file(const char* path);
// The notice of a step that is not part of this build yet.
void show_not_built_notice();
