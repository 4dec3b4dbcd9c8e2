#include "install/install_program.h"

#include <cstring>
#include <memory>
#include <new>

#include "host/console/console.h"
#include "host/dos/dos.h"
#include "install/install_config_file.h"
#include "install/install_language_dialog.h"
#include "install/install_main_menu.h"
#include "install/install_menu_command.h"
#include "install/install_part_table.h"
#include "install/install_state.h"
#include "install/install_texts.h"
#include "textui/textui.h"

namespace {

constexpr int PART_2D = 2;
constexpr uint8_t TITLE_BACKGROUND = 0xB0, TITLE_ATTRIBUTE = 0x0F;

void clear_screen() {
  the_screen.fillRect(0, 0, the_screen.columns() - 1, the_screen.rows() - 1, ' ', 0x07);
  the_cursor.moveTo(0, 0);
}

// Errors of the start-up go to standard error byte for byte, after the
// screen has been given back.
int fail(const char* message) {
  finish_program();
  dos_write(2, message, std::strlen(message));
  return 1;
}

}  // namespace

void install_startup() {
  static bool added = false;
  if (!added) {
    added = true;
    textui_add_entries(init_message_catalogues, exit_message_catalogues);
    textui_add_entries(init_the_config, nullptr);
    textui_add_entries(init_the_install_state, exit_the_install_state);
    textui_add_entries(init_menu_objects, exit_menu_objects);
  }
  textui_init();
}

std::string facedesk_command(const std::string& utils_path, char drive) {
  const std::string program = utils_path + "\\FACEDESK.EXE";
  // the path is one word: nothing in it may split or redirect the line
  if (program.find_first_of(" \t\"<>|") != std::string::npos) return {};
  return program + " /I " + std::string(1, drive) + ":";
}

void show_install_title() {
  const int last_column = the_screen.columns() - 1, last_row = the_screen.rows() - 1;
  the_screen.fillRect(0, 0, last_column, last_row, TITLE_BACKGROUND, TITLE_ATTRIBUTE);
  const std::string text = std::string("ZEMBRIK INSTALL") + " " + InstallState::versionText();
  if (the_install_state.first_install) {
    Panel bar(last_column + 1, 1, ' ', 7, 0, 0);
    StaticText title(text.c_str(), 7, 1, 0);
    bar.draw();
    title.moveTo(1, 0);
    title.draw();
    return;
  }
  Frame frame(50, 7, 0, -1, -1, 8);
  Panel panel(48, 5, ' ', 8, frame.column + 1, frame.row + 1);
  StaticText title(text.c_str(), 8, 0, 0);
  title.setFieldWidth(48);
  title.alignCentre();
  title.moveTo(frame.column + 1, frame.row + 2);
  frame.draw();
  panel.draw();
  title.draw();
}

void finish_program() {
  if (!textui_running()) return;
  clear_screen();
  const InstallState& state = the_install_state;
  const bool due = state.first_install && !state.install_pending && part_table[PART_2D].selected;
  if (due) {
    const std::string utils = the_config.entries[ENTRY_UTILS].path;
    const std::string command = facedesk_command(utils, state.source_drive);
    if (!command.empty() && the_file_service.exists(utils + "\\FACEDESK.EXE")) {
      the_system_service.runCommand(command);
      clear_screen();
    }
  }
  // the closing texts, once the terminal is the user's again
  const std::string closing =
      due ? std::string(main_text(355)) + "\n" + main_text(356) + "\n" : std::string();
  the_screen.refresh();
  textui_exit();
  console_close();
  if (!closing.empty()) dos_write(1, closing.data(), closing.size());
}

int16_t run_language_choice() {
  std::unique_ptr<LanguageDialog> dialog(new (std::nothrow) LanguageDialog);
  if (!dialog) return 0;
  dialog->handleEvent();
  if (!dialog->accepted) return 0;
  the_install_state.chooseLanguage(dialog->checkedIndex());
  return 1;
}


void run_main_menu() {
  std::unique_ptr<MainMenu> menu(new (std::nothrow) MainMenu);
  if (menu) menu->run();
}

int install_main() {
  install_startup();
  StatusLine status;
  if (the_install_state.invalid) return fail("\n\bERROR WHILE READING INSTALL KONFIGURATION");
  if (bootstrap_texts.load(the_install_state.bootstrapCatalogPath()) == 0)
    return fail("\n\bERROR WHILE READING DATFILE");
  show_install_title();
  if (the_install_state.first_install && !run_language_choice()) {
    finish_program();
    return 0;
  }
  StatusLine::show(bootstrap_text(33));
  if (main_texts.load(the_install_state.mainCatalogPath()) == 0) return fail("\n\bERROR WHILE READING DATFILE");
  if (the_install_state.first_install) {
    StatusLine::show(main_text(92));
    run_first_installation();
  } else {
    run_main_menu();
  }
  finish_program();
  return 0;
}
