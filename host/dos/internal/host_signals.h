// Every signal handler of the host layer, installed once by whichever layer
// asks first (the console's terminal or the DOS start-up).
//
// Why this shape: a handler may only do async-signal-safe work, and the way
// out (streams flushed, the printer closed and its program waited for,
// companions and scratch removed) is not. So an ending signal (SIGTERM,
// SIGHUP, SIGQUIT, SIGINT when nobody takes it as Ctrl-Break) is recorded,
// the terminal is put back with write-only calls, and the self-pipe wakes
// the pump; the way out runs at the next host call that polls
// (host_handle_pending_signal). The handler ends the program itself, by
// the signal-safe path (unlink of prepared paths, write(2) of buffers no
// host code is changing, the default action), when nothing is buffered (so
// nothing is to be deferred), and when the way out does not come because
// the program computes without calling the host: on a second ending signal,
// or when the watchdog alarm armed by the first one rings.
#pragma once
#ifndef ZB_HOST_INTERNAL
#error "host/dos/internal/host_signals.h is inside the host layer; programs use host/dos/dos.h"
#endif
#include <cstdint>

// Idempotent. Returns the self-pipe's read end (-1 when it failed).
int host_signals_install();
// Takes the console's signals noted since the last call (bit per signal
// number: SIGINT, SIGWINCH, SIGCONT) and drains the self-pipe.
uint64_t host_signals_take();
// The console says it takes Ctrl-C as its break key (between open and
// close) and how to put the terminal back from a handler (async-signal-safe;
// nullptr: no terminal).
void host_signals_set_console(bool takes_break, void (*restore_terminal)());
// Outside handlers: when an ending signal is recorded and no host code is
// changing buffers, takes the way out and ends by that signal (the status a
// shell shows as 128 + signal). Otherwise returns at once.
void host_handle_pending_signal();
