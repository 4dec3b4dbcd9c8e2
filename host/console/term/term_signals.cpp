// Signals: noted for the pump through a self-pipe; the fatal ones put the
// terminal back before the program dies.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "host/console/term/internal/term_internal.h"
#include "host/dos/dos_process.h"

// The DOS side is optional for the console.
#pragma weak dos_break_flag
void dos_remove_companions();
#pragma weak dos_remove_companions
void dos_catch_signals();
#pragma weak dos_catch_signals

namespace {

// Woken up for: resize, Ctrl-Break, continue after a stop.
constexpr int NOTED_SIGNALS[] = {SIGWINCH, SIGINT, SIGCONT};
// Ending ones: the terminal is restored, then the earlier handler or the default runs.
constexpr int FATAL_SIGNALS[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int MAX_SIGNAL = 64;

int pipe_fds[2] = {-1, -1};
std::atomic<uint64_t> noted{0};
struct sigaction previous[MAX_SIGNAL];
bool installed = false;

void wake_pump() {
  const int saved = errno;
  const char byte = 1;
  if (pipe_fds[1] >= 0) (void)!::write(pipe_fds[1], &byte, 1);
  errno = saved;
}

void on_noted_signal(int sig) {
  // A program's own break flag is set at once, so that long work sees it
  // before the pump next runs.
  if (sig == SIGINT && dos_break_flag)
    if (volatile int* flag = dos_break_flag()) *flag = 1;
  noted.fetch_or(uint64_t{1} << sig);
  wake_pump();
}

void on_fatal_signal(int sig) {
  // A file half written under a companion name never outlives us.
  if (dos_remove_companions) dos_remove_companions();
  term_tty_emergency_restore();
  const struct sigaction& before = previous[sig];
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN &&
      before.sa_handler != on_fatal_signal) {
    before.sa_handler(sig);
    return;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_stop_signal(int) {
  term_tty_emergency_restore();
  signal(SIGTSTP, SIG_DFL);
  // The signal is blocked inside its own handler: unblock it so the stop
  // happens here and now, not again and again on return.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Running again: the pump re-enters the terminal on SIGCONT.
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
}

void set_handler(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, &previous[sig]);
}

}  // namespace

int term_signals_install() {
  if (installed) return pipe_fds[0];
  // The DOS side's handlers first, whatever the start-up order: ours then
  // always run before them (terminal back) and chain on to them (clean-up).
  if (dos_catch_signals) dos_catch_signals();
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  for (int sig : NOTED_SIGNALS) set_handler(sig, on_noted_signal);
  for (int sig : FATAL_SIGNALS) set_handler(sig, on_fatal_signal);
  set_handler(SIGTSTP, on_stop_signal);
  installed = true;
  return pipe_fds[0];
}

void term_signals_remove() {
  if (!installed) return;
  for (int sig : NOTED_SIGNALS) sigaction(sig, &previous[sig], nullptr);
  for (int sig : FATAL_SIGNALS) sigaction(sig, &previous[sig], nullptr);
  sigaction(SIGTSTP, &previous[SIGTSTP], nullptr);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  pipe_fds[0] = pipe_fds[1] = -1;
  installed = false;
}

uint64_t term_signals_take() {
  if (pipe_fds[0] >= 0) {
    char drain[64];
    while (::read(pipe_fds[0], drain, sizeof drain) > 0) {
    }
  }
  return noted.exchange(0);
}
