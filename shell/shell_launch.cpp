// The program launcher: large programs go to the start batch file through
// temp.bat and the exit code, utilities run in place through the command
// processor.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/dos/dos.h"
#include "menu/menu.h"
#include "shell/shell.h"
#include "shell/shell_exit_codes.h"
#include "shell/shell_internal.h"

using namespace shell;

namespace {

// Files are added only while the arguments are shorter than this.
constexpr size_t FILE_ARGUMENTS_LIMIT = 98;

enum : int16_t {
  CMD_INSTALL = 1010, CMD_DRAFT = 1020, CMD_MODELLER = 1030, CMD_PAINT = 1040,
  CMD_DXF = 1090, CMD_DISPLAY = 1120, CMD_MOVIE = 1130, CMD_MOVIE_LOOP = 1160,
  CMD_HIDE = 1140, CMD_HIDE_JUMP = 1142, CMD_RENDER = 1170, CMD_PLOT = 1100,
};
// These are numbers of menu strings, not commands. 1140 and 1141 hold the name and the directory
// that write_temp_bat puts into the HIDE form of temp.bat.
enum : int16_t {
  STR_FILE_PREFIX = 152, STR_HIDE_PREFIX = 155, STR_MOVIE_PREFIX = 159,
  STR_BUSY_UTILITY = 301, STR_BUSY_HIDE = 302, STR_BUSY_RENDER = 304,
  STR_COMMAND_FAILED = 19, STR_HIDE_PROGRAM = 1140, STR_HIDE_DIRECTORY = 1141,
};
constexpr int16_t LOOP_OPTION_BUTTON = 208;

// One argument group per selected file, while the arguments leave room.
void add_files(char* arguments, const SelectedFiles& files, const char* before, int16_t prefix) {
  // The length is tested before a group is added, not after. At 97 characters one more file still
  // gets its group; at 98 the remaining files are left out.
  for (int i = 0; i < files.count; ++i) {
    if (std::strlen(arguments) >= FILE_ARGUMENTS_LIMIT) break;
    shell_append(arguments, before);
    shell_append(arguments, menu_string(prefix));
    shell_append(arguments, files.names[i]);
    shell_append(arguments, " ");
  }
}

void show_busy(int16_t text) {
  menu_set_string(STR_ALERT_TEXT, menu_string(text), 78);
  menu_set_string(STR_ALERT_EXTRA, "");
  show_busy_menu();
}

// Ends ZB_MENU for the start batch file; returns only when temp.bat could
// not be written whole (told with message 19 and the file's name): with
// nothing to run, the menu goes on.
void hand_over(const char* program, const char* arguments, int code, bool save) {
  // launch_program has moved into the program's directory, so the way back comes first.
  dos_chdir(start_directory);
  if (!write_temp_bat(program, arguments)) {
    menu_alert(STR_COMMAND_FAILED, 1, temp_bat_name().c_str());
    redraw_current_menu();
    return;
  }
  // Saving waits until temp.bat is in place, so a failed write returns to the menu with nothing
  // saved. save_menus_on_exit still does nothing while shell_skip_save is nonzero.
  if (save) save_menus_on_exit(shell_menu_file);
  exit_with_code(code);
}

// Runs in the directory launch_program has changed to, so the bare program name is enough. The 80
// extra bytes leave room for the name and the redirection. The redraw is needed after success too,
// because the screen was cleared before the launch.
void run_in_place(const char* program, const char* arguments) {
  char line[SHELL_ARGUMENTS_SIZE + 80];
  std::snprintf(line, sizeof line, "%s %s > NUL", program, arguments);
  if (dos_command(line) != 0) menu_alert(STR_COMMAND_FAILED, 1, line);
  redraw_current_menu();
}

// Attribute 0 matches ordinary files, not directories or hidden ones. A bare name is looked up in
// the current directory, so the change of directory must come first.
bool program_found(const char* program) {
  DosFindData found;
  return dos_find_first(program, 0, found);
}

}  // namespace

// Cuts the text to the room left and keeps the terminator inside `size`. With size 10 and 7
// characters in the buffer, 2 more fit; with 9 the buffer is full and stays as it is.
void shell_append(char* buffer, size_t size, const char* text) {
  size_t n = std::strlen(buffer);
  if (n + 1 >= size) return;
  std::snprintf(buffer + n, size - n, "%s", text);
}

// Takes the selection over from the file rows: the first word of each selected row becomes a name
// and the row is deselected, so a second call finds nothing selected.
void build_selected_files(SelectedFiles& files) {
  files.count = 0;
  for (int16_t id = FILE_ROW_FIRST; id <= FILE_ROW_LAST; ++id) {
    if (!is_button_selected(id)) continue;
    const char* text = get_button_text(id);
    while (*text == ' ') ++text;
    size_t n = std::strcspn(text, " ");
    if (n > SELECTED_NAME_MAX) n = SELECTED_NAME_MAX;
    std::memcpy(files.names[files.count], text, n);
    files.names[files.count][n] = '\0';
    // A row without a name does not advance the count, so the next name overwrites its empty
    // entry.
    if (n > 0) ++files.count;
    deselect_button(id);
  }
}

std::string temp_bat_name() { return shell_join_path(start_directory, "\\temp.bat"); }

bool write_temp_bat(const char* program, const char* arguments) {
  std::string name = temp_bat_name();
  // The old file goes first, so that a write failing further down does not leave the commands of
  // an earlier launch to be run again.
  if (dos_exists(name)) dos_delete(name);
  // Written beside its name and put in place only when whole: the start
  // batch file never runs a cut one.
  std::string companion;
  DosStream* out = dos_fopen_companion(name, "wt", companion);
  if (!out) return false;
  bool ok = true;
  // The write stands before `&& ok`, so it is tried even after a failure, and one failure keeps
  // `ok` false to the end.
  auto put = [&ok, out](const char* text) { ok = dos_fputs(text, out) >= 0 && ok; };
  auto line = [&ok, out](const std::string& a, const std::string& b) {
    ok = dos_fprintf(out, "%s %s\n", a.c_str(), b.c_str()) >= 0 && ok;
  };
  DosVersion v = dos_version();
  put(v.major > 3 || (v.major == 3 && v.minor >= 2) ? "@ECHO OFF\n" : "ECHO OFF\n");
  put("CLS\n");
  // HIDE is started from its own directory and the batch file then calls ZB; any other program is
  // just one line with its arguments.
  if (!dos_equal_nocase(program, "HIDE")) {
    line(program, arguments);
  } else {
    line("cd", shell_join_path(start_directory, menu_string(STR_HIDE_DIRECTORY)));
    line(menu_string(STR_HIDE_PROGRAM), arguments);
    // Arguments beginning with "-J", as read_jump_request builds them, leave out the pause. The
    // test for an empty string comes first so that index 1 is not read past the terminator.
    if (arguments[0] == '\0' || arguments[1] != 'J') put("pause\n");
    put("cd ..\n");
    put("ZB\n");
  }
  // The error flag must be read while the stream is open. The result of closing counts as well,
  // since buffered text may reach the disk only then.
  ok = !dos_ferror(out) && ok;
  ok = dos_fclose(out) == 0 && ok;
  if (!ok) {
    dos_discard_companion(companion);
    return false;
  }
  return dos_put_in_place(companion, name);
}

// The case is chosen by menu_command, not by a parameter, so the caller must set it before the
// call. `arguments` must be a buffer of SHELL_ARGUMENTS_SIZE with room to grow, because file
// groups are appended in place.
void launch_program(const char* program_text, const char* directory, char* arguments) {
  // the strings may change while the launch runs (busy notices, messages)
  const std::string program_name = program_text, dir = directory;
  const char* program = program_name.c_str();
  SelectedFiles files;
  // Done before any check, so the selection is used up even when the directory or the program is
  // missing, and the menus are saved without it.
  build_selected_files(files);
  int16_t n = menu_command;
  clear_screen();
  if (!dos_chdir(shell_join_path(start_directory, dir.c_str()))) return;
  if (!program_found(program)) return;
  switch (n) {
    case CMD_INSTALL: return hand_over("INST", arguments, SHELL_EXIT_OTHER, true);
    case CMD_DRAFT: return hand_over("2DMAKO", arguments, SHELL_EXIT_DRAFT, true);
    case CMD_MODELLER: return hand_over("3DKUBO", arguments, SHELL_EXIT_MODELLER, true);
    case CMD_PAINT: return hand_over("PAINT", arguments, SHELL_EXIT_PAINT, true);
    case CMD_DXF: return hand_over("DXF", arguments, SHELL_EXIT_DXF, true);
    case CMD_DISPLAY:
      add_files(arguments, files, "", STR_FILE_PREFIX);
      return hand_over("DISP", arguments, SHELL_EXIT_DISP, true);
    case CMD_MOVIE:
      add_files(arguments, files, " -C ", STR_MOVIE_PREFIX);
      return hand_over("MOVIE", arguments, SHELL_EXIT_MOVIE, true);
    case CMD_MOVIE_LOOP:
      // The loop switch is part of the text before each file, so with two files " -L10 " appears
      // twice.
      add_files(arguments, files, is_button_selected(LOOP_OPTION_BUTTON) ? " -L10 " : "",
                STR_MOVIE_PREFIX);
      return hand_over("MOVIE", arguments, SHELL_EXIT_MOVIE, true);
    case CMD_HIDE:
      show_busy(STR_BUSY_HIDE);
      add_files(arguments, files, "", STR_HIDE_PREFIX);
      // Zero lets save_menus_on_exit write the menu file; without it the `true` passed to
      // hand_over would have no effect on a fresh start.
      shell_skip_save = 0;
      return hand_over("HIDE", arguments, SHELL_EXIT_OTHER, true);
    case CMD_HIDE_JUMP: return hand_over("HIDE", arguments, SHELL_EXIT_OTHER, false);
    case CMD_RENDER:
      show_busy(STR_BUSY_RENDER);
      add_files(arguments, files, "", STR_HIDE_PREFIX);
      shell_skip_save = 0;
      return hand_over("UTILS\\DEZIDUVO", arguments, SHELL_EXIT_OTHER, true);
    case 1050:
    case 1055:
    case 1063:
    case 1110:
      show_busy(STR_BUSY_UTILITY);
      // The menu goes on after a utility, so the cleared flag takes effect later, when the loop
      // ends or a saving hand-over follows.
      shell_skip_save = 0;
      add_files(arguments, files, "", STR_FILE_PREFIX);
      run_in_place(program, arguments);
      return;
    case CMD_PLOT:
      show_busy(STR_BUSY_HIDE);
      add_files(arguments, files, "", STR_HIDE_PREFIX);
      shell_skip_save = 0;
      run_in_place(program, arguments);
      return;
    default: {
      // temp.bat gets the full path here, since hand_over goes back to the start directory and the
      // program lies in its own.
      std::string full = shell_join_path(start_directory, dir.c_str()) + "\\" + program_name;
      return hand_over(full.c_str(), arguments, SHELL_EXIT_OTHER, false);
    }
  }
}
