// The console's side of the host's signals: it asks the one module for the
// handlers, says it takes Ctrl-C as its break key, and how the terminal is
// put back from a handler.
#include "host/console/term/internal/term_internal.h"
#include "host/dos/internal/host_signals.h"

int term_signals_install() {
  const int fd = host_signals_install();
  host_signals_set_console(true, term_tty_emergency_restore);
  return fd;
}

// The handlers stay: the DOS side and a later console still need them.
void term_signals_remove() { host_signals_set_console(false, nullptr); }

uint64_t term_signals_take() { return host_signals_take(); }
