// The translation log: asked for by name, one entry per file, a header and
// a footer with the date and time.
#include <cstdio>
#include <cstring>

#include "host/dos/dos.h"
#include "menu/menu.h"
#include "dxf/core/settings.h"
#include "dxf/xlat/xlat_internal.h"
#include "dxf/xlat/xlat_shell.h"
#include "dxf/core/xlat_strings.h"

using namespace xlat;

namespace {

constexpr const char* LOG_RULE = "-------------------------------------------\n";
constexpr const char* LOG_TITLE = "Zembrik USA DXF Translator Log\n";
constexpr int LOG_NAME_MAX = 12;

// Null while no log is open; open_log, write_log_line and close_log each test it before they act.
// A conversion runs ask_log_name, open_log, the batch and close_log in that order. exit_translator
// calls close_log as well, so leaving with a log open still writes the footer.
DosStream* log_stream;

// The 24-character date and time of the log lines, with its line end.
void log_time_text(char out[32]) {
  static const char* const DAYS[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const MONTHS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  DosDate date = dos_get_date();
  DosTime time = dos_get_time();
  // Gives 24 characters and the line end, as in "Sun Jan  3 09:05:07 1993". (month + 11) % 12
  // turns January, 1, into index 0 and December, 12, into 11.
  std::snprintf(out, 32, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", DAYS[date.weekday % 7],
                MONTHS[(date.month + 11) % 12], date.day, time.hour, time.minute, time.second,
                date.year);
}

}  // namespace

void save_menu_state(MenuState& state) {
  state.last_shown = menu_last_shown;
  state.name_field = menu_name_field;
  state.dir_field = menu_dir_field;
  state.mask_field = menu_mask_field;
  state.active_field = menu_active_field;
}

void restore_menu_state(const MenuState& state) {
  menu_last_shown = state.last_shown;
  menu_name_field = state.name_field;
  menu_dir_field = state.dir_field;
  menu_mask_field = state.mask_field;
  menu_active_field = state.active_field;
}

// Returns 1 to go on with the conversion, and 0 to drop it when the user cancels or the dialog's
// menu is not found. With logging off it returns 1 without touching path_out, so the caller must
// have set that to an empty string.
int ask_log_name(char* path_out, const char* directory) {
  if (!translator_settings.log_enabled) return 1;
  if (menu_find_menu(MENU_LOG_NAME) < 0) return 0;
  MenuState saved;
  save_menu_state(saved);
  char name[LOG_NAME_MAX + 1];
  for (;;) {
    menu_set_string(STR_LOG_NAME, "");
    select_button(BTN_LOG_NAME_FIELD, 0);
    // The command that began the conversion can still stand here and must not be read as the
    // dialog's answer.
    menu_command = 0;
    menu_run(MENU_LOG_NAME);
    bool cancelled = menu_command == CMD_NO;
    menu_command = 0;
    if (cancelled) {
      redraw_current_menu();
      restore_menu_state(saved);
      return 0;
    }
    // A longer entry is cut to 12 characters, still over the 8 that is_valid_base_name allows, so
    // it is asked for again. An accepted name plus .LOG fills at most 12 and the terminator.
    copy_bounded(name, menu_string(STR_LOG_NAME), sizeof name);
    if (is_valid_base_name(name)) break;
  }
  std::strcat(name, ".LOG");
  // a cut path would name another file: no log then, as for one that
  // cannot be made
  if (join_path_fits(directory, name, JOIN_PATH_MAX))
    join_path(path_out, directory, name);
  else
    path_out[0] = '\0';
  redraw_current_menu();
  restore_menu_state(saved);
  return 1;
}

void open_log(const char* path) {
  // An empty path is how ask_log_name says there is no log. The batch still runs then, and
  // report_failure shows each failure as a notice.
  if (!translator_settings.log_enabled || log_stream || path[0] == '\0') return;
  log_stream = dos_fopen(path, "w");
  if (!log_stream) return;
  char when[32];
  log_time_text(when);
  dos_fputs(LOG_RULE, log_stream);
  dos_fputs(LOG_TITLE, log_stream);
  dos_fprintf(log_stream, "  %s\n\n", when);
}

void close_log() {
  // Only the stream counts here, not log_enabled, so an open log is closed even if the setting has
  // changed since.
  if (!log_stream) return;
  char when[32];
  log_time_text(when);
  dos_fprintf(log_stream, "\n\n\t%s", when);
  dos_fputs(LOG_TITLE, log_stream);
  dos_fputs(LOG_RULE, log_stream);
  dos_fclose(log_stream);
  log_stream = nullptr;
}

void write_log_line(const char* text) {
  if (!translator_settings.log_enabled || !log_stream) return;
  dos_fputs(text, log_stream);
  dos_fputs("\n", log_stream);
}

int log_is_open() { return log_stream != nullptr; }
