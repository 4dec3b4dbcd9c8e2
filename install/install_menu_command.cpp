/*
 * Holds the small actions shared by the menu commands: a notice for steps not built, and an editor
 * opened on a system file. Each window is made on the heap for one use and freed on return; when
 * memory runs out, nothing is shown.
 */
#include "install/install_menu_command.h"

#include <memory>
#include <new>

#include "install/install_file_editor.h"
#include "install/install_notice_box.h"
#include "install/install_texts.h"
#include "textui/textui_dos.h"

void show_not_built_notice() {
  std::unique_ptr<NoticeBox> notice(new (std::nothrow) NoticeBox(main_text(94), ""));
  if (notice) notice->handleEvent();
}

void edit_system_file(const char* path) {
  if (!the_file_service.exists(path)) return;
  std::unique_ptr<FileEditor> editor(new (std::nothrow) FileEditor);
  if (!editor) return;
  editor->setTitle(path);
  editor->editFile(path);
}

void edit_autoexec_action() { edit_system_file("C:\\AUTOEXEC.BAT"); }
void edit_config_sys_action() { edit_system_file("C:\\CONFIG.SYS"); }
