// "tuidemo view FILE" and "tuidemo edit FILE": a 75 x 20 window around a
// text viewer on the file, read-only or editable. F2 saves (edit), Esc ends.
#include <string>

#include "textui/textui.h"
#include "textui/textui_viewer.h"
#include "textui/demo/tuidemo.h"

namespace {

// Loads a file into a framed text viewer and passes it events until Esc. Both modes go through run
// and differ in the editable flag, which also decides whether F2 saves. The result is 2 without a
// file name, 1 if loading fails and 0 after a normal end.
constexpr uint16_t KEYCODE_F2 = 0x13C;
constexpr int LINE_SIZE = 128;

void status(const char* text) {
  the_screen.putString(0, 24, 0x70, text, 80);
}

int run(int argc, char** argv, bool editable) {
  if (argc < 2) return 2;
  const std::string path = argv[1];
  textui_init();
  the_screen.fillRect(0, 0, 79, 24, 0xB1, 0x17);
  Window window(75, 20, 1);
  TextViewer viewer(path.c_str());
  // The text screen is already up here, so this early return has to shut it down itself.
  if (!viewer.editor.loadFile(path, LINE_SIZE)) {
    textui_exit();
    return 1;
  }
  viewer.editor.editable = editable ? 1 : 0;
  viewer.resize(75, 20);
  window.add(viewer, 0, 0);
  // Puts the window at the position of the viewer's frame, so that the two coincide.
  window.moveTo(viewer.frame.column, viewer.frame.row);
  window.open();
  status(editable ? "F2 saves   Ins inserts or overwrites   Esc ends" : "Esc ends");
  for (;;) {
    viewer.getEvent();
    // Esc leaves without saving; changes made since the last F2 are dropped.
    if (current_event.event_class == EVENT_KEY && current_event.code == KEYCODE_ESC) break;
    if (editable && current_event.event_class == EVENT_KEY && current_event.code == KEYCODE_F2) {
      status(viewer.editor.saveFile(path) ? "saved" : "not saved: the file is as it was");
      continue;
    }
    viewer.handleEvent();
  }
  window.close();
  textui_exit();
  return 0;
}

int run_view(int argc, char** argv) { return run(argc, argv, false); }
int run_edit(int argc, char** argv) { return run(argc, argv, true); }

const bool registered_view = tuidemo_register("view", run_view);
const bool registered_edit = tuidemo_register("edit", run_edit);

}  // namespace
