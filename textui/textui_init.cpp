// Start-up and exit entries of the library, run in order.
#include "textui/textui_init.h"

#include <cstring>
#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/dos_process.h"
#include "textui/textui_clock.h"
#include "textui/textui_error.h"
#include "textui/textui_events.h"
#include "textui/textui_screen.h"

namespace {

struct Entries {
  void (*init)();
  void (*exit)();
};

// The order matters: start-up runs from top to bottom, exit from bottom to top. A null entry is
// skipped.
constexpr Entries library_entries[] = {
    {init_the_screen, exit_the_screen},
    {init_the_cursor, exit_the_cursor},
    {init_palette_mono, nullptr},
    {init_the_clock, exit_the_clock},
    {init_the_error_handler, exit_the_error_handler},
    {init_the_event_queue, exit_the_event_queue},
    {init_the_keyboard, exit_the_keyboard},
    {init_the_mouse, exit_the_mouse},
    {init_the_beep, exit_the_beep},
};

std::vector<Entries>& added_entries() {
  // Created on first use, so entries can be added even while static objects are still being
  // constructed.
  static std::vector<Entries> entries;
  return entries;
}

bool running = false;
bool exit_registered = false;

void print_line(const char* text) {
  dos_write(1, text, strlen(text));
  dos_write(1, "\r\n", 2);
}

}  // namespace

void textui_add_entries(void (*init)(), void (*exit)()) {
  added_entries().push_back(Entries{init, exit});
  // An entry added after start-up has missed the loop in textui_init, so it is started here.
  if (running && init) init();
}

void textui_init(ConsoleBackend backend) {
  if (running) return;
  if (!console_is_open()) {
    const ConsoleStatus status = console_open(backend);
    if (status != CONSOLE_OK) {
      print_line(console_status_text(status));
      dos_exit(1);
    }
  }
  // Registered once, although the library can be started again after textui_exit.
  if (!exit_registered) {
    dos_at_exit(textui_exit);
    exit_registered = true;
  }
  running = true;
  for (const Entries& e : library_entries)
    if (e.init) e.init();
  for (const Entries& e : added_entries())
    if (e.init) e.init();
}

void textui_exit() {
  if (!running) return;
  // Cleared first, so the call at program end does nothing after an explicit textui_exit.
  running = false;
  const std::vector<Entries>& added = added_entries();
  // Added entries end before the library's own, so their exit functions can still use the screen
  // and the other library objects.
  for (auto e = added.rbegin(); e != added.rend(); ++e)
    if (e->exit) e->exit();
  for (auto e = std::rbegin(library_entries); e != std::rend(library_entries); ++e)
    if (e->exit) e->exit();
}

bool textui_running() { return running; }
