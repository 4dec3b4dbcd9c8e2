// The console's life cycle, the pump, scripted input and the dumps.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "host/console/internal/console_internal.h"
#include "host/console/term/internal/term_internal.h"
#include "host/dos/dos_command.h"
#include "host/dos/dos_process.h"
#include "host/dos/internal/host_signals.h"

// The DOS side may not be linked (tests of the console alone).
#pragma weak dos_at_exit
#pragma weak dos_set_child_hooks
#pragma weak dos_exit
// Nor the display driver; when it is, its start-up message (a window that
// cannot open) goes out before the terminal is taken, where it can be read.
void dravix_emu_load_from_environment();
#pragma weak dravix_emu_load_from_environment

// Counts input of any kind: keys, breaks, pointer reports and a wait hook that returned true.
// Callers save it and compare later to learn whether something arrived. A key dropped from a full
// type-ahead counts as well.
uint32_t console_input_serial = 0;

namespace {

// Two empty polls in a row return at once; the third waits for the next tick.
constexpr int EMPTY_POLLS_BEFORE_WAIT = 3;
// Esc keys handed out in a row for waits nothing can end, before a program
// that will not leave on them is ended.
constexpr int EXHAUSTED_ESC_LIMIT = 64;

enum ScriptKind : uint8_t { SCRIPT_BYTES, SCRIPT_KEY, SCRIPT_POINTER, SCRIPT_BREAK, SCRIPT_PAUSE };

// Only the field that belongs to `kind` is used: bytes, key, pointer or pause_ms. A break needs
// none of them.
struct ScriptItem {
  ScriptKind kind;
  uint16_t key;
  PointerReport pointer;
  std::string bytes;
  uint32_t pause_ms;
};

// The state shared by the pump, the script and the life cycle functions. It starts closed and
// headless, so output called before console_open writes nothing to a terminal. The hooks, the
// script and `exhausted` outlive console_close.
struct ConsoleRuntime {
  bool open = false;
  bool headless = true;
  bool terminal_lost = false;
  bool suspended = false;
  bool too_small = false;
  bool hooks_registered = false;
  int signal_fd = -1;
  int escape_timeout_ms = 40;
  int empty_polls = 0;
  // Total of Esc keys handed out, for console_script_exhausted_count. The counter below it starts
  // again with new script items or a new open.
  int exhausted = 0;
  int exhausted_in_a_row = 0;  // since the script last had something
  TermScreen screen{};
  TermCharset charset{};
  InputDecoder decoder{};
  std::deque<ScriptItem> script;
  bool pause_running = false;
  uint64_t pause_end_ms = 0;
  std::string output;
  char status_text[160] = "";
  ConsoleWaitHook wait_hook = nullptr;
  int wait_hook_slice_ms = -1;
  bool in_wait_hook = false;
  void (*child_before)() = nullptr;
  void (*child_after)() = nullptr;
};

ConsoleRuntime the_console;

// The test made before input is polled or a frame is written. Suspended means a child has the
// terminal; lost means it hung up, and the console stays open without it.
bool terminal_live() {
  return the_console.open && !the_console.headless && !the_console.terminal_lost && !the_console.suspended;
}

// The decoder's callback. Ticks are stamped here, at delivery, since the time of arrival is what
// the report promises.
void deliver_event(const TermInputEvent& event, void*) {
  if (event.is_pointer) {
    PointerReport report = event.pointer;
    report.ticks = bios_ticks_now();
    mouse_deliver(report);
  } else {
    keyboard_deliver(event.key, event.modifiers);
  }
}

// Closes the console before leaving, then takes the DOS exit when that side is linked. The weak
// dos_exit is null otherwise, and std::exit ends the process.
[[noreturn]] void end_unattended_program() {
  console_close();
  if (dos_exit) dos_exit(CONSOLE_EXIT_UNATTENDED);
  std::exit(CONSOLE_EXIT_UNATTENDED);
}

// New script items mean that waits can end again, so the run of Esc keys starts over.
void script_push(ScriptItem item) {
  the_console.exhausted_in_a_row = 0;
  the_console.script.push_back(std::move(item));
}

// Runs script items up to the next unfinished pause; returns the ms left of
// that pause, or -1 when nothing waits.
int64_t run_script(uint64_t now) {
  while (!the_console.script.empty()) {
    ScriptItem& item = the_console.script.front();
    if (item.kind == SCRIPT_PAUSE) {
      // A pause begins when it reaches the front, not when it was queued. One of 50 ms first seen
      // at 1000 ends at 1050; a call at 1030 returns 20 and leaves it at the front.
      if (!the_console.pause_running) {
        the_console.pause_running = true;
        the_console.pause_end_ms = now + item.pause_ms;
      }
      if (now < the_console.pause_end_ms) return static_cast<int64_t>(the_console.pause_end_ms - now);
      the_console.pause_running = false;
      the_console.script.pop_front();
      continue;
    }
    switch (item.kind) {
      case SCRIPT_BYTES:
        // Scripted bytes go through the same decoder as terminal input, so escape sequences and
        // bytes split over two items behave as they would there.
        term_decode(the_console.decoder, reinterpret_cast<const uint8_t*>(item.bytes.data()),
                    item.bytes.size(), now, deliver_event, nullptr);
        break;
      case SCRIPT_KEY:
        // Scripted keys carry no modifiers, so bios_shift_flags shows no Ctrl for a scripted
        // Ctrl-C.
        keyboard_deliver(item.key, 0);
        break;
      case SCRIPT_POINTER: {
        PointerReport report = item.pointer;
        report.ticks = bios_ticks_now();
        mouse_deliver(report);
        break;
      }
      case SCRIPT_BREAK:
        keyboard_deliver_break();
        break;
      default:
        break;
    }
    the_console.script.pop_front();
  }
  return -1;
}

void show_too_small(int columns, int rows) {
  char message[200];
  // The fixed text plus two integers stays far below 200 bytes, so the returned length can be used
  // as the number of bytes to write.
  const int length = std::snprintf(message, sizeof message,
                                   "\x1b[0m\x1b[2J\x1b[H\x1b[?25lThe terminal is %d x %d.\x1b[2;1H"
                                   "Please make it at least 80 x 25.",
                                   columns, rows);
  term_tty_write(message, static_cast<size_t>(length));
}

// Either shows the notice or clears the window, then resets the screen record, because what the
// terminal displayed is gone. If the size can't be read, the old state stands. While too_small is
// set console_present draws nothing, which keeps the notice visible.
void check_size() {
  int columns = 0, rows = 0;
  if (!term_tty_size(&columns, &rows)) return;
  const bool small = columns < VIDEO_COLUMNS || rows < VIDEO_ROWS;
  if (small) show_too_small(columns, rows);
  else term_tty_write("\x1b[0m\x1b[2J", 8);
  the_console.too_small = small;
  term_screen_reset(the_console.screen);
}

// Works on a bit set with bit n for signal n. Taking the set empties it, so the signals are
// handled together here: a break is delivered, a continue after a stop enters the terminal mode
// again, and a resize checks the size.
void handle_signals() {
  host_handle_pending_signal();
  const uint64_t signals = term_signals_take();
  // While the terminal is handed over, a Ctrl-C belongs to whoever has it.
  if ((signals & (uint64_t{1} << SIGINT)) && !the_console.suspended) keyboard_deliver_break();
  if (signals & (uint64_t{1} << SIGCONT)) {
    if (the_console.open && !the_console.headless && !the_console.suspended && !term_tty_entered()) {
      term_tty_enter();
      check_size();
    }
  }
  if ((signals & (uint64_t{1} << SIGWINCH)) && terminal_live()) check_size();
}

// Reads at most 4096 bytes a turn. The rest of a longer paste stays with the terminal for a later
// turn of the pump.
void read_terminal(uint64_t now) {
  uint8_t buffer[4096];
  const long got = term_tty_read(buffer, sizeof buffer);
  if (got < 0) {
    the_console.terminal_lost = true;   // hung up: behave as headless from here
    return;
  }
  term_decode(the_console.decoder, buffer, static_cast<size_t>(got), now, deliver_event, nullptr);
}

// Blocks until the terminal or a signal has something, or `wait_ms` passes.
void block(int64_t wait_ms) {
  // With the fake clock nothing sleeps: the time that would have been waited is added to the
  // clock, so scripted pauses and time-outs pass at once. An endless wait has no length to add.
  if (clock_is_fake()) {
    if (terminal_live()) {
      pollfd fds[2] = {{term_tty_input_fd(), POLLIN, 0}, {the_console.signal_fd, POLLIN, 0}};
      ::poll(fds, the_console.signal_fd >= 0 ? 2 : 1, 0);
    }
    if (wait_ms > 0) clock_advance_fake(static_cast<uint64_t>(wait_ms));
    return;
  }
  // Capped at 1000000 ms so that it fits an int. Waking early does no harm, as the pump looks at
  // the clock again and goes on waiting.
  const int timeout = wait_ms < 0 ? -1 : wait_ms > 1000000 ? 1000000 : static_cast<int>(wait_ms);
  pollfd fds[2];
  nfds_t count = 0;
  if (terminal_live()) fds[count++] = {term_tty_input_fd(), POLLIN, 0};
  if (the_console.signal_fd >= 0) fds[count++] = {the_console.signal_fd, POLLIN, 0};
  if (count == 0) {
    // With nothing to poll, an endless wait could never be woken, so it returns.
    if (timeout < 0) return;
    // Split into seconds and nanoseconds because tv_nsec must stay below one second: 1500 ms
    // becomes 1 s and 500000000 ns.
    timespec pause{timeout / 1000, (timeout % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
    return;
  }
  ::poll(fds, count, timeout);
}

// Hang-up and error count as readable, so that read_terminal runs, gets its failure and marks the
// terminal lost.
bool terminal_readable() {
  if (!terminal_live()) return false;
  pollfd fd{term_tty_input_fd(), POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR));
}

// The flag keeps a hook that pumps from being entered again by its own pump. A true result counts
// as input and ends the wait that called it.
void run_wait_hook() {
  if (the_console.wait_hook == nullptr || the_console.in_wait_hook) return;
  the_console.in_wait_hook = true;
  if (the_console.wait_hook()) ++console_input_serial;
  the_console.in_wait_hook = false;
}

void console_exit_hook() { console_close(); }

// The program's own hook runs first, while the terminal is still ours; child_after mirrors this
// and calls it once the screen is back.
void child_before() {
  if (the_console.child_before) the_console.child_before();
  console_suspend();
}

void child_after() {
  console_resume();
  if (the_console.child_after) the_console.child_after();
}

// Registered once per process, however often the console is opened. The exit hook may run by both
// ways out, and the second console_close finds the console closed and returns.
void register_hooks() {
  if (the_console.hooks_registered) return;
  the_console.hooks_registered = true;
  std::atexit(console_exit_hook);
  if (dos_at_exit) dos_at_exit(console_exit_hook);
  if (dos_set_child_hooks) dos_set_child_hooks(child_before, child_after);
}

}  // namespace

// Opening an open console succeeds and ignores the backend asked for. In automatic mode just the
// value "headless" selects that backend; another value or none means the terminal.
ConsoleStatus console_open(ConsoleBackend backend) {
  if (the_console.open) return CONSOLE_OK;
  the_console.exhausted_in_a_row = 0;
  if (dravix_emu_load_from_environment) dravix_emu_load_from_environment();
  if (backend == CONSOLE_AUTO) {
    const char* choice = std::getenv("ZB_CONSOLE");
    backend = choice && std::strcmp(choice, "headless") == 0 ? CONSOLE_HEADLESS : CONSOLE_TERMINAL;
  }
  if (backend == CONSOLE_HEADLESS) {
    the_console.open = true;
    the_console.headless = true;
    term_decoder_reset(the_console.decoder);
    return CONSOLE_OK;
  }
  // Standard input and output are used as a pair. If either is redirected, -1 is passed for both.
  const bool standard = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  return console_open_fds(standard ? STDIN_FILENO : -1, standard ? STDOUT_FILENO : -1);
}

// Acquires in steps and undoes them on failure, so a failed open leaves the console closed and the
// reason in status_text. The state flags are set only after raw mode has been entered.
ConsoleStatus console_open_fds(int input_fd, int output_fd) {
  if (the_console.open) return CONSOLE_OK;
  if (!term_tty_open(input_fd, output_fd)) {
    std::snprintf(the_console.status_text, sizeof the_console.status_text,
                  "This program needs a terminal, and none was found.");
    return CONSOLE_NO_TERMINAL;
  }
  int columns = 0, rows = 0;
  // If the size can't be read, this counts as too small and the message shows 0 x 0.
  if (!term_tty_size(&columns, &rows) || columns < VIDEO_COLUMNS || rows < VIDEO_ROWS) {
    std::snprintf(the_console.status_text, sizeof the_console.status_text,
                  "The terminal is %d x %d; this program needs at least 80 x 25.", columns, rows);
    term_tty_close();
    return CONSOLE_TOO_SMALL;
  }
  term_charset_detect(&the_console.charset);
  the_console.signal_fd = term_signals_install();
  if (!term_tty_enter()) {
    term_signals_remove();
    term_tty_close();
    std::snprintf(the_console.status_text, sizeof the_console.status_text,
                  "The terminal could not be switched to raw input.");
    return CONSOLE_NO_TERMINAL;
  }
  the_console.open = true;
  the_console.headless = false;
  the_console.terminal_lost = false;
  the_console.suspended = false;
  the_console.too_small = false;
  term_screen_reset(the_console.screen);
  term_decoder_reset(the_console.decoder);
  register_hooks();
  return CONSOLE_OK;
}

// Restores the terminal mode first, while its descriptors are still open. Setting headless again
// makes later output calls do nothing, and a second close returns at once.
void console_close() {
  if (!the_console.open) return;
  if (!the_console.headless) {
    term_tty_leave();
    term_signals_remove();
    term_tty_close();
    // The pump and block() test this value, so it must not keep naming a closed descriptor.
    the_console.signal_fd = -1;
  }
  the_console.open = false;
  the_console.headless = true;
  the_console.suspended = false;
}

bool console_is_open() { return the_console.open; }
bool console_is_headless() { return the_console.headless || the_console.terminal_lost; }

const char* console_status_text(ConsoleStatus status) {
  if (status == CONSOLE_OK) return "";
  // The text of the last failed open, with the measured size if there was one, is preferred over
  // the general wording.
  if (the_console.status_text[0]) return the_console.status_text;
  return status == CONSOLE_TOO_SMALL ? "The terminal is smaller than 80 x 25."
                                     : "This program needs a terminal, and none was found.";
}

// Does not nest: a second suspend changes nothing, and one resume takes the terminal back.
void console_suspend() {
  if (!the_console.open || the_console.headless || the_console.suspended) return;
  term_tty_leave();
  the_console.suspended = true;
}

// The flag is cleared first because console_present draws only on a live terminal. The decoder is
// reset so that half an escape sequence from before the child can't join with new input.
void console_resume() {
  if (!the_console.open || the_console.headless || !the_console.suspended) return;
  the_console.suspended = false;
  // A Ctrl-C typed at the child reached us too: it was the child's, not ours.
  // Resizes and stops meanwhile are covered by the repaint below.
  term_signals_take();
  term_tty_enter();
  term_decoder_reset(the_console.decoder);
  check_size();
  console_present();
}

// A slice of 0 or less puts no limit on the pump's waits; the hook then runs once for each turn
// the pump makes anyway.
void console_set_wait_hook(ConsoleWaitHook hook, int slice_ms) {
  the_console.wait_hook = hook;
  the_console.wait_hook_slice_ms = slice_ms;
}

void console_set_child_hooks(void (*before)(), void (*after)()) {
  the_console.child_before = before;
  the_console.child_after = after;
  if (dos_set_child_hooks) dos_set_child_hooks(child_before, child_after);
}

// At least 1 ms, so that an Esc byte always gets some time for the rest of a sequence to follow.
void console_set_escape_timeout(int ms) { the_console.escape_timeout_ms = ms < 1 ? 1 : ms; }

void console_present() {
  if (!terminal_live() || the_console.too_small || !term_tty_entered()) return;
  const VideoState& video = video_state();
  const int page = video.active_page;
  uint8_t cells[VIDEO_SCREEN_BYTES];
  // The pointer is drawn into this copy, so programs reading video memory never find it there.
  std::memcpy(cells, video_memory(page), sizeof cells);
  int column = 0, row = 0;
  uint16_t screen_mask = 0, cursor_mask = 0;
  if (mouse_pointer_cell(&column, &row, &screen_mask, &cursor_mask) && column >= 0 &&
      column < VIDEO_COLUMNS && row >= 0 && row < VIDEO_ROWS) {
    uint8_t* cell = cells + (row * VIDEO_COLUMNS + column) * 2;
    const uint16_t word = static_cast<uint16_t>(cell[0] | cell[1] << 8);
    // With the default masks a grey A, word 0741h, stays 0741h after AND 77FFh and becomes 7041h
    // after XOR 7700h: the same letter with its colours exchanged.
    const uint16_t shown = static_cast<uint16_t>((word & screen_mask) ^ cursor_mask);
    cell[0] = static_cast<uint8_t>(shown & 0xFF);
    cell[1] = static_cast<uint8_t>(shown >> 8);
  }
  TermFrame frame{cells, video.mode == VIDEO_MODE_MONO, video.blink, video.cursor_row[page],
                  video.cursor_column[page], video_cursor_kind(), &the_console.charset};
  the_console.output.clear();
  term_render_frame(the_console.screen, frame, the_console.output);
  if (!the_console.output.empty()) term_tty_write(the_console.output.data(), the_console.output.size());
}

// Clears the terminal and forgets what was drawn, so the next console_present paints anew.
void console_invalidate() {
  if (terminal_live()) term_tty_write("\x1b[0m\x1b[2J", 8);
  term_screen_reset(the_console.screen);
}

void console_ring_bell() {
  if (terminal_live()) term_tty_write("\a", 1);
}

// Runs turns of script, hook, signals and terminal until something arrives (true) or the time is
// up (false). At least one full turn is made, so a timeout of 0 still collects what is ready. A
// negative timeout waits without end. The screen is presented on entry, which is how a program's
// drawing reaches the terminal without a call of its own.
bool console_pump(int timeout_ms) {
  console_present();
  const uint32_t serial = console_input_serial;
  uint64_t now = clock_monotonic_ms();
  const uint64_t deadline = timeout_ms < 0 ? UINT64_MAX : now + static_cast<uint64_t>(timeout_ms);
  for (;;) {
    const int64_t pause_left = run_script(now);
    run_wait_hook();
    host_handle_pending_signal();   // an ending signal: the way out, here
    if (terminal_live() || the_console.signal_fd >= 0) {
      handle_signals();
      console_present();   // a resize or a continue repaints at once
    }
    if (terminal_readable()) read_terminal(now);
    // A lone Esc byte may be the key or the start of a sequence. This delivers it as the key once
    // the time-out has passed, and otherwise says that one is still pending.
    const bool escape_pending = term_decode_timeout(the_console.decoder, now, the_console.escape_timeout_ms,
                                                    deliver_event, nullptr);
    if (console_input_serial != serial) {
      the_console.empty_polls = 0;
      // Hooks run during delivery may have drawn something, so it is shown before the caller goes
      // on.
      console_present();
      return true;
    }
    if (now >= deadline) return false;
    // From here -1 means no limit. Each reason to wake earlier then lowers it: with a pause of 200
    // ms left, an Esc due in 30 ms and a slice of 10, it goes from -1 to 200, 30 and 10.
    int64_t wait = deadline == UINT64_MAX ? -1 : static_cast<int64_t>(deadline - now);
    auto shorten = [&wait](int64_t limit) {
      if (limit >= 0 && (wait < 0 || limit < wait)) wait = limit;
    };
    shorten(pause_left);
    if (escape_pending) {
      const uint64_t due = the_console.decoder.pending_since_ms + static_cast<uint64_t>(the_console.escape_timeout_ms);
      // An Esc already due gives 0, so the next turn delivers it without sleeping.
      shorten(due > now ? static_cast<int64_t>(due - now) : 0);
    }
    // A wait with a time limit never gets the Esc below, since it ends by itself; nor does one
    // with script items left.
    const bool no_source = the_console.headless || the_console.terminal_lost || !the_console.open;
    if (wait < 0 && no_source && the_console.script.empty()) {
      // Nothing can ever arrive: hand the program an Esc so its loop ends.
      // One that stays despite many ends as it would on any way out, not
      // spinning on Esc for ever.
      if (++the_console.exhausted_in_a_row > EXHAUSTED_ESC_LIMIT) end_unattended_program();
      ++the_console.exhausted;
      // This raises the serial, so the next turn returns true.
      keyboard_deliver(KEY_ESC, 0);
      continue;
    }
    // Only here: the Esc above is for a wait that nothing could ever end.
    const int slice = the_console.wait_hook != nullptr ? the_console.wait_hook_slice_ms : -1;
    if (slice > 0 && (wait < 0 || wait > slice)) wait = slice;
    block(wait);
    now = clock_monotonic_ms();
  }
}

// Loops because the pump also returns for pointer reports and hooks, which bring no key. The time
// left is worked out from the start each round, so such events can't stretch the wait.
bool console_wait_key(int timeout_ms) {
  const uint64_t start = clock_monotonic_ms();
  while (!keyboard_has_key()) {
    if (timeout_ms < 0) {
      console_pump(-1);
      continue;
    }
    const uint64_t spent = clock_monotonic_ms() - start;
    // One last pump picks up a key that came in at the end. With a timeout of 0 this is the only
    // pump.
    if (spent >= static_cast<uint64_t>(timeout_ms)) {
      console_pump(0);
      return keyboard_has_key();
    }
    console_pump(static_cast<int>(static_cast<uint64_t>(timeout_ms) - spent));
  }
  return true;
}

// Input does not shorten the wait: the pump returns early, and the loop pumps again for what
// remains. Keys that arrive stay in the buffer. A wait of 0 does not pump.
void console_wait(uint32_t ms) {
  const uint64_t end = clock_monotonic_ms() + ms;
  for (uint64_t now = clock_monotonic_ms(); now < end; now = clock_monotonic_ms()) {
    console_pump(static_cast<int>(end - now));
  }
}

// Called by the polling functions when a pump brought nothing. The wait is itself a pump, so input
// arriving before the tick ends it at once. The caller should look again afterwards, as
// bios_peek_key does.
void console_note_empty_poll() {
  if (++the_console.empty_polls < EMPTY_POLLS_BEFORE_WAIT) return;
  the_console.empty_polls = 0;
  console_pump(clock_ms_to_next_tick());
}

// Reads video memory and not the terminal, so it works headless and shows neither cursor nor mouse
// pointer. Gives one UTF-8 line per row, blank rows included.
std::string console_dump_text(bool trim) {
  std::string out;
  const uint8_t* page = video_memory(video_state().active_page);
  char glyph[4];
  for (int row = 0; row < VIDEO_ROWS; ++row) {
    std::string line;
    for (int column = 0; column < VIDEO_COLUMNS; ++column) {
      line.append(glyph, cp437_to_utf8(page[(row * VIDEO_COLUMNS + column) * 2], glyph));
    }
    if (trim) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
    }
    out += line;
    out += '\n';
  }
  return out;
}

// Two hex digits per cell, so each row is 160 characters: attribute 1Fh appears as "1F". Character
// n of the screen row matches digits 2n and 2n + 1 here.
std::string console_dump_attributes() {
  static const char HEX[] = "0123456789ABCDEF";
  std::string out;
  const uint8_t* page = video_memory(video_state().active_page);
  for (int row = 0; row < VIDEO_ROWS; ++row) {
    for (int column = 0; column < VIDEO_COLUMNS; ++column) {
      const uint8_t attribute = page[(row * VIDEO_COLUMNS + column) * 2 + 1];
      out += HEX[attribute >> 4];
      out += HEX[attribute & 15];
    }
    out += '\n';
  }
  return out;
}

void console_script_bytes(const std::string& bytes) {
  script_push({SCRIPT_BYTES, 0, {}, bytes, 0});
}

void console_script_key(uint16_t key) { script_push({SCRIPT_KEY, key, {}, {}, 0}); }

// Queues the whole state of the pointer, not a change: a click takes one call with the button and
// another without it. The tick count is filled in on delivery.
void console_script_pointer(int column, int row, uint16_t buttons, uint8_t modifiers) {
  PointerReport report{};
  report.column = static_cast<int16_t>(column);
  report.row = static_cast<int16_t>(row);
  report.buttons = buttons;
  report.modifiers = modifiers;
  script_push({SCRIPT_POINTER, 0, report, {}, 0});
}

void console_script_break() { script_push({SCRIPT_BREAK, 0, {}, {}, 0}); }

void console_script_pause(uint32_t ms) { script_push({SCRIPT_PAUSE, 0, {}, {}, ms}); }

bool console_script_pending() { return !the_console.script.empty(); }

// A pause under way must be forgotten too, or the next scripted pause would take over its end
// time.
void console_script_clear() {
  the_console.script.clear();
  the_console.pause_running = false;
}

// Never set back, so it covers the whole run of the process.
int console_script_exhausted_count() { return the_console.exhausted; }

uint64_t console_bytes_written() { return term_tty_bytes_written(); }
