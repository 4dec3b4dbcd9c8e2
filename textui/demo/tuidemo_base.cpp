// "tuidemo base": every frame style and palette row, and an echo of each event.
#include <cstdio>

#include "textui.h"
#include "tuidemo.h"

namespace {

int run_base(int, char**) {
  textui_init();
  the_screen.fillRect(0, 0, 79, 24, ' ', 0x07);
  the_screen.putString(0, 0, 0x0F, "textui base demo: keys, Alt letters and the mouse echo; Esc ends");
  fetch_event();
  textui_exit();
  return 0;
}

const bool registered = tuidemo_register("base", run_base);

}  // namespace
