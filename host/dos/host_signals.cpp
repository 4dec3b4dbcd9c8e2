// The host layer's signal handlers, one table installed once; the handlers
// record and wake, the way out runs at the next host call.
#include "host/dos/internal/host_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/dos/internal/dos_internal.h"
#include "host/dos/dos_printer.h"
#include "host/dos/dos_process.h"
#include "host/dos/dos_stream.h"

namespace {

constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr int NOTED_SIGNALS[] = {SIGWINCH, SIGCONT};
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// How long a program that computes without calling the host may take to
// reach the way out after an ending signal.
constexpr unsigned WATCHDOG_SECONDS = 5;
constexpr int MAX_SIGNAL = 65;

static_assert(std::atomic<uint64_t>::is_always_lock_free);
static_assert(std::atomic<void (*)()>::is_always_lock_free);

bool installed = false;
int pipe_fds[2] = {-1, -1};
std::atomic<uint64_t> noted{0};
std::atomic<void (*)()> terminal_restore{nullptr};
volatile sig_atomic_t console_takes_break = 0;
volatile sig_atomic_t pending = 0;
volatile sig_atomic_t guard_depth = 0;
volatile sig_atomic_t leaving = 0;
struct sigaction previous[MAX_SIGNAL];

constexpr uint64_t bit(int sig) { return uint64_t{1} << sig; }

// --- Async-signal-safe from here to the end of the handlers. ---

void wake() {
  const char byte = 1;
  if (pipe_fds[1] >= 0) (void)!::write(pipe_fds[1], &byte, 1);
}

void put_terminal_back() {
  if (void (*restore)() = terminal_restore.load()) restore();
}

// Ends by `sig`'s default action, also from inside its own handler.
[[noreturn]] void die_of(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
  ::raise(sig);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::_exit(128 + sig);
}

// The way out a handler may take: unlink of prepared paths, and buffers
// written with write(2) only while no host code is changing them.
[[noreturn]] void end_now(int sig) {
  dos_remove_companions();
  dos_remove_scratch();
  if (guard_depth == 0) {
    dos_streams_write_out_now();
    printer_write_out_now();
  }
  die_of(sig);
}

// Whether the way out has work that must not run in a handler.
bool work_to_defer() {
  return guard_depth > 0 || dos_streams_hold_bytes() || printer_holds_bytes();
}

void on_watchdog(int) {
  if (pending != 0) end_now(pending);
}

// SIGALRM is taken only from here on: until a program is ending, its own
// alarms keep their default meaning.
void arm_watchdog() {
  struct sigaction action {};
  action.sa_handler = on_watchdog;
  sigemptyset(&action.sa_mask);
  for (int s : ENDING_SIGNALS) sigaddset(&action.sa_mask, s);
  ::sigaction(SIGALRM, &action, nullptr);
  ::alarm(WATCHDOG_SECONDS);
}

void on_ending_signal(int sig) {
  const int saved = errno;
  volatile int* flag = dos_break_flag();
  if (sig == SIGINT && (console_takes_break || flag)) {
    // Ctrl-Break: the program's flag at once, the console's key on the pump.
    if (flag) *flag = 1;
    if (console_takes_break) noted.fetch_or(bit(sig));
    wake();
    errno = saved;
    return;
  }
  put_terminal_back();
  if (pending != 0) end_now(pending);   // asked twice: no more waiting
  if (!work_to_defer()) end_now(sig);
  pending = sig;
  arm_watchdog();
  wake();
  errno = saved;
}

void on_noted_signal(int sig) {
  const int saved = errno;
  noted.fetch_or(bit(sig));
  wake();
  errno = saved;
}

void on_crash_signal(int sig, siginfo_t* info, void* context) {
  dos_remove_companions();
  put_terminal_back();
  const struct sigaction& before = previous[sig];
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction) {
      before.sa_sigaction(sig, info, context);
      return;
    }
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(sig);
    return;
  }
  die_of(sig);
}

void on_stop_signal(int) {
  const int saved = errno;
  put_terminal_back();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTSTP, &action, nullptr);
  // Blocked inside its own handler: let it in so the stop happens now.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  // Running again: the pump re-enters the terminal on SIGCONT.
  action.sa_handler = on_stop_signal;
  ::sigaction(SIGTSTP, &action, nullptr);
  errno = saved;
}

// --- End of the handlers. ---

void set_handler(int sig, void (*handler)(int), int flags, bool keep_ignored) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Ending signals and the watchdog never interrupt one another.
  for (int s : ENDING_SIGNALS) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGALRM);
  action.sa_flags = flags;
  if (::sigaction(sig, nullptr, &previous[sig]) != 0) return;
  // An ending signal ignored by whoever started us (nohup) stays ignored.
  if (keep_ignored && previous[sig].sa_handler == SIG_IGN) return;
  ::sigaction(sig, &action, nullptr);
}

}  // namespace

int host_signals_install() {
  if (installed) return pipe_fds[0];
  installed = true;
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) pipe_fds[0] = pipe_fds[1] = -1;
  // No SA_RESTART: a blocking host call sees EINTR and takes the way out.
  for (int sig : ENDING_SIGNALS) set_handler(sig, on_ending_signal, 0, true);
  for (int sig : NOTED_SIGNALS) set_handler(sig, on_noted_signal, SA_RESTART, false);
  set_handler(SIGTSTP, on_stop_signal, SA_RESTART, false);
  for (int sig : CRASH_SIGNALS) {
    struct sigaction action {};
    action.sa_sigaction = on_crash_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    ::sigaction(sig, &action, &previous[sig]);
  }
  return pipe_fds[0];
}

uint64_t host_signals_take() {
  if (pipe_fds[0] >= 0) {
    char drain[64];
    while (::read(pipe_fds[0], drain, sizeof drain) > 0) {
    }
  }
  return noted.exchange(0);
}

void host_signals_set_console(bool takes_break, void (*restore_terminal)()) {
  terminal_restore.store(restore_terminal);
  console_takes_break = takes_break ? 1 : 0;
}

void host_handle_pending_signal() {
  const int sig = pending;
  if (sig == 0 || guard_depth > 0 || leaving) return;
  leaving = 1;
  put_terminal_back();
  dos_flush_all_streams();
  printer_close();
  dos_remove_companions();
  dos_remove_scratch();
  die_of(sig);
}

DosSignalGuard::DosSignalGuard() { guard_depth = guard_depth + 1; }

DosSignalGuard::~DosSignalGuard() {
  guard_depth = guard_depth - 1;
  if (guard_depth == 0 && pending != 0) host_handle_pending_signal();
}

bool dos_signal_pending() { return pending != 0; }

bool dos_retry_after_eintr() {
  host_handle_pending_signal();
  errno = EINTR;
  return pending == 0;
}

void dos_catch_signals() { host_signals_install(); }
