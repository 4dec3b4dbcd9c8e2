// The start loop around ZB_MENU.
#include "shell/zb_loop.h"

#include <string>

#include "host/dos/dos.h"
#include "shell/shell_exit_codes.h"

namespace {

// Keeps the menu program running from the directory the loop was started in. An exit code of 0
// ends the loop, a program code runs that directory's temp.bat before the next start, and another
// code goes back to the caller.
constexpr const char* LOOP_VARIABLE = "ZBLOOP";
constexpr const char* MENU_PROGRAM = "ZB_MENU";

void say(const std::string& line) {
  dos_fputs((line + "\n").c_str(), dos_stdout());
  dos_fflush(dos_stdout());
}

}  // namespace

bool zb_names_program(int code) { return shell_code_names_program(code); }

int zb_run(const std::vector<std::string>& arguments) {
  // The variable set below is passed on to child programs, so a loop started from inside temp.bat
  // finds it here and returns.
  if (!dos_getenv(LOOP_VARIABLE).empty()) return 0;
  dos_setenv(LOOP_VARIABLE, "1");
  const int drive = dos_get_drive();
  const std::string start = std::string(1, static_cast<char>('A' + drive)) + ":\\" + dos_get_cwd(drive);
  // A root directory already ends in a backslash: "C:\" gives "C:\temp.bat", while "C:\ZB" gives
  // "C:\ZB\temp.bat".
  const std::string temp_bat = start + (start.back() == '\\' ? "" : "\\") + "temp.bat";
  for (;;) {
    // temp.bat may have left another drive or directory current
    dos_set_drive(drive);
    dos_chdir(start);
    int code = dos_exec(MENU_PROGRAM, arguments);
    if (code == 0) return 0;
    if (code < 0) {
      say("ZB_MENU cannot be started");
      return 1;
    }
    if (!zb_names_program(code)) {
      say("ZB_MENU ended with exit code " + std::to_string(code));
      return code;
    }
    if (!dos_exists(temp_bat)) {
      say("No temp.bat in " + start + ": nothing to start");
      continue;
    }
    dos_command(temp_bat);
  }
}
