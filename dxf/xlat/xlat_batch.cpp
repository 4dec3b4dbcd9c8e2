// The four conversion commands and the batch driver that runs one reader
// and one writer over every selected file row, with the failure report.
#include <cstdio>
#include <cstring>
#include <string>

#include "dxf/io/dxf_reader.h"
#include "dxf/io/dxf_writer.h"
#include "host/dos/dos.h"
#include "menu/menu.h"
#include "dxf/core/settings.h"
#include "dxf/xlat/xlat_internal.h"
#include "dxf/xlat/xlat_shell.h"
#include "dxf/core/xlat_strings.h"
#if XLAT_HAVE_NATIVE
#include "dxf/native/native_reader.h"
#include "dxf/native/native_writer.h"

using namespace xlat;
#endif

namespace {

constexpr int16_t KEY_F9_CODE = 256 + 67;
// Rows under the progress panel, redrawn after each file.
constexpr int16_t ROWS_UNDER_PANEL[6] = {65, 70, 66, 71, 67, 72};

#if XLAT_HAVE_NATIVE
constexpr ImportFunction READ_DRAWING_SET = load_drawing_set;
constexpr ImportFunction READ_DETAIL_FILE = load_detail_file;
constexpr ExportFunction WRITE_DTD = export_dtd;
constexpr ExportFunction WRITE_DSD = export_dsd;
#else
constexpr ImportFunction READ_DRAWING_SET = nullptr;
constexpr ImportFunction READ_DETAIL_FILE = nullptr;
constexpr ExportFunction WRITE_DTD = nullptr;
constexpr ExportFunction WRITE_DSD = nullptr;
#endif

void discard_dxf_output(const char* source_path) {
  char output[JOIN_PATH_MAX + 1];
  dxf_output_path(source_path, output, sizeof output);
  dos_delete(output);
}

ExportFunction dxf_writer() {
  return translator_settings.dxf_entities_only ? export_dxf_entities : export_dxf;
}

// Log name, log, batch, log closed; the settings are read by the caller.
void convert(ImportFunction reader, ExportFunction writer, void (*discard)(const char*),
             const char* log_directory) {
  if (!reader || !writer) {
    // no log is open yet: the report is a notice
    failure_status = FailureStatus{MSG_NOT_AVAILABLE, 0};
    translator_settings.current_file_name[0] = '\0';
    report_failure(0);
    return;
  }
  char log_path[JOIN_PATH_MAX + 1] = "";
  if (!ask_log_name(log_path, log_directory)) return;
  open_log(log_path);
  run_batch(reader, writer, discard);
  close_log();
}

// The directory and the name; false when that passes the longest path the
// batch hands on (a cut path would name another file).
bool source_path_of(const char* name, char* path) {
  const char* dir = translator_settings.source_dir;
  if (!join_path_fits(dir, name, XLAT_PATH_MAX)) return false;
  join_path(path, dir, name);
  return true;
}

void show_progress(const char* name) {
  redraw_button(BTN_PROGRESS_FRAME);
  std::string line = std::string(menu_string(STR_PROGRESS_PREFIX)) + " " + name;
  menu_set_string(STR_PROGRESS_LINE, line.c_str(), PROGRESS_LINE_MAX);
  redraw_button(BTN_PROGRESS_TEXT);
}

// The converters' notes on the file, one log line each.
void write_file_notes() {
  for (const FileNote& note : file_notes)
    if (note.label_id != 0)
      write_log_line((std::string("\t\t") + menu_string(note.label_id) + " " + note.text).c_str());
}

// The cause of the current failure, where it is known: its menu string and
// the detail the converter left.
std::string failure_cause() {
  if (failure_status.extra_message_id == 0) return "";
  std::string cause = menu_string(failure_status.extra_message_id);
  if (failure_status.extra_message_id == CAUSE_NOT_TAKEN && failure_detail[0] != '\0')
    cause += std::string(" ") + failure_detail;
  return cause;
}

void convert_one(ImportFunction reader, ExportFunction writer, void (*discard)(const char*),
                 const char* path) {
  if (!reader(path)) {
    report_failure(1);
    return;
  }
  // broken in while reading: nothing of this file is written
  if (xlat_interrupt_requested) return;
  if (!writer(path)) {
    report_failure(2);
    return;
  }
  if (xlat_interrupt_requested) {
    // the user broke in while this file was written: it does not count
    if (discard) discard(path);
    return;
  }
  char line[96];
  std::snprintf(line, sizeof line, "\t%s", translator_settings.current_file_name);
  write_log_line(line);
  write_log_line((std::string("\t\t") + menu_string(STR_LOG_SUCCESS)).c_str());
  write_file_notes();
  write_log_line("");
}

bool stop_requested() {
  if (xlat_interrupt_requested) return true;
  if (!menu_key_pending) menu_poll_input(0);
  if (!menu_key_pending) return false;
  if (menu_key == MKEY_ESC || menu_key == KEY_F9_CODE || xlat_interrupt_requested) {
    menu_key_pending = 0;
    return true;
  }
  return false;
}

}  // namespace

int xlat_converting;

void report_failure(int place) {
  (void)place;  // the report reads the same from every place
  TranslatorSettings& s = translator_settings;
  std::string cause = failure_cause();
  if (s.log_enabled && log_is_open()) {
    char line[96];
    std::snprintf(line, sizeof line, "\t%s", s.current_file_name);
    write_log_line(line);
    std::string entry = std::string("\t\t") + menu_string(failure_status.message_id) + "\t" +
                        s.current_file_name + " " + menu_string(STR_LOG_FAILURE);
    write_log_line(entry.c_str());
    if (!cause.empty()) write_log_line(("\t\t" + cause).c_str());
    write_file_notes();
    write_log_line("");
  } else {
    MenuState saved;
    save_menu_state(saved);
    // the cause under the message, and the file's name under both
    menu_set_string(STR_NOTICE_FILE, s.current_file_name);
    menu_alert(failure_status.message_id, cause.empty() ? 0 : 1, cause.c_str());
    menu_set_string(STR_NOTICE_FILE, "");
    redraw_current_menu();
    restore_menu_state(saved);
  }
  // a stale second line must not reach the next file's report
  failure_status = FailureStatus{MSG_CONVERSION_FAILED, 0};
  clear_file_notes();
}

void run_batch(ImportFunction reader, ExportFunction writer, void (*discard)(const char*)) {
  TranslatorSettings& s = translator_settings;
  ++xlat_converting;
#if XLAT_HAVE_NATIVE
  native_forget_output_names();
#endif
  for (int16_t row = BTN_FILE_ROW_FIRST; row <= BTN_FILE_ROW_LAST; ++row) {
    if (is_button_selected(row)) {
      char name[sizeof s.current_file_name];
      copy_bounded(name, get_button_text(row), sizeof name);
      std::string packed;
      for (const char* p = name; *p; ++p)
        if (*p != ' ') packed += *p;
      copy_bounded(s.current_file_name, packed.c_str(), sizeof s.current_file_name);
      show_progress(s.current_file_name);
      failure_status = FailureStatus{MSG_CONVERSION_FAILED, 0};
      clear_file_notes();
      char path[JOIN_PATH_MAX + 1];
      if (!source_path_of(s.current_file_name, path)) {
        failure_status = FailureStatus{MSG_PATH_TOO_LONG, 0};
        report_failure(1);
      } else {
        convert_one(reader, writer, discard, path);
      }
      redraw_button(BTN_PROGRESS_BACK);
      for (int16_t under : ROWS_UNDER_PANEL) redraw_button(under);
      deselect_button(row, 1);
    }
    if (stop_requested()) break;
  }
  --xlat_converting;
}

void convert_dxf_to_dtd() {
  read_settings_from_menu(0);
  convert(load_dxf_file, WRITE_DTD, nullptr, translator_settings.native_dir);
}

void convert_dxf_to_dsd() {
  read_settings_from_menu(0);
  convert(load_dxf_file, WRITE_DSD, nullptr, translator_settings.native_dir);
}

void convert_sets_to_dxf() {
  read_settings_from_menu(0);
  convert(READ_DRAWING_SET, dxf_writer(), discard_dxf_output, translator_settings.dxf_dir);
}

void convert_details_to_dxf() {
  read_settings_from_menu(0);
  int16_t pens = translator_settings.use_set_pens;
  translator_settings.use_set_pens = 0;
  convert(READ_DETAIL_FILE, dxf_writer(), discard_dxf_output, translator_settings.dxf_dir);
  translator_settings.use_set_pens = pens;
}
