// The console side of the host layer: the text screen, the keyboard, the
// mouse and the clock of a DOS PC, shown on and read from the terminal the
// program runs in, or kept headless for tests.
//
// No threads: the terminal is read only by the pump. Every wait for input or
// time goes through it (bios_read_key, bios_peek_key, mouse_get_state,
// bios_ticks_read, speaker_tone, console_wait), and the pump presents the
// screen before it waits. Waiting blocks in the kernel; it never spins.
//
// The screen, keyboard and mouse work before console_open (headless, no
// input); console_open attaches a back end.
#pragma once
#include <cstdint>
#include <string>

#include "host/console/console_clock.h"
#include "host/console/console_cp437.h"
#include "host/console/console_keyboard.h"
#include "host/console/console_mouse.h"
#include "host/console/console_video.h"

enum ConsoleBackend : uint8_t {
  CONSOLE_AUTO = 0,       // ZB_CONSOLE=headless picks headless, else the terminal
  CONSOLE_TERMINAL = 1,   // the controlling terminal (stdin/stdout, else /dev/tty)
  CONSOLE_HEADLESS = 2,   // buffer only; input from the script (console_script_*)
};

enum ConsoleStatus : int {
  CONSOLE_OK = 0,
  CONSOLE_NO_TERMINAL = 1,   // no terminal to open
  CONSOLE_TOO_SMALL = 2,     // terminal smaller than 80 x 25
};

// Attaches the back end: for the terminal, raw input, alternate screen,
// autowrap off (mouse reporting only once the program reads the mouse:
// mouse_reset, the DRAVIX pointer), signal handling, and restore hooks on
// every exit path (dos_at_exit, fatal signals) and around child programs
// (dos_set_child_hooks). On failure nothing is changed and
// console_status_text gives the message for the user.
ConsoleStatus console_open(ConsoleBackend backend = CONSOLE_AUTO);
// The terminal back end on given descriptors (a pty in tests and benchmarks).
ConsoleStatus console_open_fds(int input_fd, int output_fd);
// Restores the terminal (also run by the exit hooks); the buffer stays.
void console_close();
bool console_is_open();
bool console_is_headless();
const char* console_status_text(ConsoleStatus status);

// Hands the terminal back in its normal state (for a child program or a
// shell escape) and takes it again, repainting the whole screen.
void console_suspend();
void console_resume();

// One pump: presents what changed, then waits up to `timeout_ms` for input
// (0: do not wait, -1: until input arrives), decodes all that has arrived
// and runs the keyboard and mouse producers. Returns true when any key or
// pointer report was produced.
bool console_pump(int timeout_ms);
// Pumps until a key is in the buffer or `timeout_ms` has passed (-1: no
// limit); true when a key is waiting.
bool console_wait_key(int timeout_ms);
// Pumps through `ms` milliseconds (input keeps arriving meanwhile).
void console_wait(uint32_t ms);

// A hook the pump runs each time round, before it waits: the graphics
// display shows its picture and reads its own window there, whatever the
// program waits in. It returns true when it brought input (keys stored, a
// pointer moved), which ends the pump as terminal input would. With
// `slice_ms` > 0 no single wait lasts longer, for a source whose input
// cannot wake the pump. Null removes it. The hook is not re-entered.
using ConsoleWaitHook = bool (*)();
void console_set_wait_hook(ConsoleWaitHook hook, int slice_ms = -1);

// A second pair run around a child program, inside the console's own
// hand-over: `before` ahead of giving the terminal away, `after` once it is
// back and repainted. Works with any back end (headless too). Null removes it.
void console_set_child_hooks(void (*before)(), void (*after)());

// How long a lone ESC byte waits for the rest of a sequence (default 40 ms).
void console_set_escape_timeout(int ms);

// Shows the current frame now (the pump does this before every wait).
void console_present();
// Forgets what the terminal shows, so the next frame is painted in full.
void console_invalidate();

// --- Dumps of the active page ---------------------------------------------

// 25 lines of 80 glyphs, UTF-8, each line ending in '\n' (character 0 is
// shown as a blank). `trim` drops trailing blanks of each line.
std::string console_dump_text(bool trim = false);
// 25 lines of 80 attributes as two upper-case hex digits each, no separator.
std::string console_dump_attributes();

// --- Scripted input (any back end; headless has no other source) --------

// Raw terminal bytes, decoded exactly as terminal input (escape sequences,
// SGR mouse reports, UTF-8); delivered in order by the pump.
void console_script_bytes(const std::string& bytes);
// A key word straight into the keyboard, bypassing the decoder.
void console_script_key(uint16_t key);
// A pointer report at a cell with a button set (the decoder's path after
// parsing), modifiers as in PointerReport.
void console_script_pointer(int column, int row, uint16_t buttons, uint8_t modifiers = 0);
// Ctrl-Break, as SIGINT would deliver it.
void console_script_break();
// A pause: later items arrive only after `ms` more milliseconds (on the fake
// clock the pump advances time instead of sleeping).
void console_script_pause(uint32_t ms);
bool console_script_pending();
void console_script_clear();
// When the script is empty and a wait has no limit, the pump delivers Esc
// (so a program's loop ends instead of hanging) and counts it here. After
// 64 such Esc keys in a row, with nothing scripted since, the program is
// ended through the console's exit path (dos_exit when the DOS side is
// linked) with CONSOLE_EXIT_UNATTENDED.
int console_script_exhausted_count();
constexpr int CONSOLE_EXIT_UNATTENDED = 1;

// Bytes written to the terminal since the back end was opened (benchmarks).
uint64_t console_bytes_written();
