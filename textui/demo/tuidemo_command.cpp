// "tuidemo command LINE" runs LINE through the command processor, "tuidemo
// program PATH [ARGUMENT]" runs a program directly; then each event taken
// is echoed until Esc, so the hooks can be seen to work again.
#include <cstdio>

#include "textui/textui.h"
#include "textui/textui_dos.h"
#include "textui/demo/tuidemo.h"

namespace {

int run_child(bool command, int argc, char** argv) {
  textui_init();
  the_screen.fillRect(0, 0, 79, 24, ' ', 0x07);
  the_screen.putString(0, 0, 0x0F, command ? "textui command demo" : "textui program demo");
  the_mouse.show();
  int result = -1;
  if (command && argc > 1) result = the_system_service.runCommand(argv[1]);
  if (!command && argc > 1) result = the_system_service.runProgram(argv[1], argc > 2 ? argv[2] : "");
  the_screen.printAt(0, 1, 0x0F, "result %d; keys and the mouse echo; Esc ends", result);
  uint16_t row = 2;
  for (;;) {
    fetch_event();
    const InputEvent& e = current_event;
    if (e.event_class == EVENT_KEY && e.code == KEYCODE_ESC) break;
    the_screen.fillRect(0, row, 79, row, ' ', 0x07);
    the_screen.printAt(0, row, 0x07, "event %u code %04X at %u,%u", e.event_class, e.code, e.column, e.row);
    row = row == 24 ? 2 : static_cast<uint16_t>(row + 1);
  }
  textui_exit();
  return result < 0 ? 1 : 0;
}

int run_command(int argc, char** argv) { return run_child(true, argc, argv); }
int run_program(int argc, char** argv) { return run_child(false, argc, argv); }

const bool registered_command = tuidemo_register("command", run_command);
const bool registered_program = tuidemo_register("program", run_program);

}  // namespace
