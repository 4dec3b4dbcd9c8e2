// The terminal back end on a pseudo terminal: modes set and put back,
// input read, a terminal that goes away, one that is too small.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "host/console/tests/console_fixture.h"
#include "host/dos/dos.h"
#include "host/dos/internal/dos_internal.h"

namespace {

// The test holds the master side and plays the terminal: it writes keystrokes there and reads back
// what the console sent. The console is opened on the slave side, whose modes can be inspected
// before, during and after.
class PtyTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // Each test opens its own console on the pseudo terminal, so one left open by the base fixture
    // has to go first.
    console_close();
    clock_use_real();
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    // Exactly the smallest size the console accepts.
    set_size(80, 25);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    // Without this, drain would block for ever once the output is used up.
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    // The console comes first, as it needs the slave still open to put the modes back.
    console_close();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    ConsoleTest::TearDown();
  }
  void set_size(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  std::string drain() {
    std::string out;
    char buffer[8192];
    // Output may come in pieces, so one empty read isn't the end. Five in a row, about 10 ms of
    // silence, are; any data starts the count again. A read error counts as silence too.
    for (int idle = 0; idle < 5;) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got > 0) {
        out.append(buffer, static_cast<size_t>(got));
        idle = 0;
      } else {
        ++idle;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    return out;
  }
  bool slave_canonical() {
    termios modes{};
    tcgetattr(slave_, &modes);
    // True only if line editing, echo and signal keys are all on, so a false result means that at
    // least one of them is off.
    return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_lflag & ISIG);
  }
  int master_ = -1, slave_ = -1;
};

TEST_F(PtyTest, OpensRawAndPutsEverythingBack) {
  ASSERT_TRUE(slave_canonical());
  ASSERT_EQ(console_open_fds(slave_, slave_), CONSOLE_OK);
  EXPECT_FALSE(console_is_headless());
  EXPECT_FALSE(slave_canonical());
  const std::string opening = drain();
  for (const char* sequence : {"\x1b[?1049h", "\x1b[?7l"})
    EXPECT_NE(opening.find(sequence), std::string::npos) << sequence + 1;
  // The mouse is the terminal's until the program resets its own.
  EXPECT_EQ(opening.find("\x1b[?1000h"), std::string::npos);
  uint16_t buttons = 0;
  mouse_reset(&buttons);
  const std::string reset = drain();
  for (const char* sequence : {"\x1b[?1000h", "\x1b[?1006h", "\x1b[?1003h"})
    EXPECT_NE(reset.find(sequence), std::string::npos) << sequence + 1;
  // Typed bytes come in as key words.
  ASSERT_EQ(write(master_, "a\x1b[B", 4), 4);
  EXPECT_EQ(bios_read_key(), 0x1E61);
  EXPECT_EQ(bios_read_key(), KEY_DOWN);
  // The screen goes out on the next pump.
  video_put_text(0, 0, "HELLO", 5, 0x1E);
  console_pump(0);
  // The word is found in one piece because its five cells are adjacent and share one attribute, so
  // no sequence falls between the letters.
  EXPECT_NE(drain().find("HELLO"), std::string::npos);
  console_close();
  const std::string closing = drain();
  for (const char* sequence : {"\x1b[?1049l", "\x1b[?7h", "\x1b[?1006l", "\x1b[?1000l", "\x1b[?25h"})
    EXPECT_NE(closing.find(sequence), std::string::npos) << sequence + 1;
  EXPECT_TRUE(slave_canonical());
}

TEST_F(PtyTest, ATerminalThatGoesAwayEndsTheWaitWithEsc) {
  ASSERT_EQ(console_open_fds(slave_, slave_), CONSOLE_OK);
  drain();
  close(master_);
  // Keeps TearDown from closing the descriptor a second time.
  master_ = -1;
  EXPECT_EQ(bios_read_key(), KEY_ESC);   // instead of waiting for ever
  EXPECT_TRUE(console_is_headless());
}

TEST_F(PtyTest, AnEndingSignalOnTheTerminalTakesTheCompanionsAlong) {
  char dir_template[] = "/tmp/console_signal_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  for (int sig : {SIGTERM, SIGHUP}) {
    // The signal ends the process that gets it, so each one is raised in a child.
    const pid_t pid = fork();
    if (pid == 0) {
      char name[] = "child";
      char* argv[] = {name, nullptr};
      dos_startup(1, argv);
      dos_map_drive(2, dir);
      dos_set_drive(2);
      // The child leaves by _exit so that it doesn't run the test program's own cleanup, and each
      // failing step has its own code, which shows up in the status.
      if (console_open_fds(slave_, slave_) != CONSOLE_OK) _exit(3);
      std::string companion;
      const int h = dos_create_companion("C:\\OUT.DAT", companion);
      if (h < 0 || dos_write(h, "cut", 3) != 3) _exit(4);
      raise(sig);
      // Reached only if the signal did not end the process.
      _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child must die of the signal itself, not exit with a code, so that its parent can see
    // the cause.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    // The half-written companion was the only file in the directory, so empty means it was
    // removed.
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << sig;
    // The terminal was put back on the way out.
    EXPECT_NE(drain().find("\x1b[?1049l"), std::string::npos);
    EXPECT_TRUE(slave_canonical());
  }
  std::filesystem::remove_all(dir);
}

// Each signal's handler and restart flag, as text.
std::string handlers_now() {
  std::string out;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH, SIGCONT, SIGALRM}) {
    struct sigaction action {};
    // With no new action given, sigaction only reports the current one.
    sigaction(sig, nullptr, &action);
    char text[64];
    // Handler addresses can be compared between the two children because both are forked from the
    // same process and keep its address layout.
    std::snprintf(text, sizeof text, "%d:%p:%d ", sig, reinterpret_cast<void*>(action.sa_handler),
                  (action.sa_flags & SA_RESTART) ? 1 : 0);
    out += text;
  }
  return out;
}

// Console first or DOS layer first: one set of handlers, unchanged when
// both ask again; Ctrl-Break is the program's flag and the console's break
// key; an ending signal takes the way out at the next host call.
TEST_F(PtyTest, OneSetOfHandlersWhicheverLayerStartsFirst) {
  char dir_template[] = "/tmp/console_layers_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string printed = dir + ".prn";
  std::string handlers[2];
  // Round 0 starts the DOS layer first, round 1 the console.
  for (int console_first = 0; console_first < 2; ++console_first) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(report[0]);
      char name[] = "child";
      char* argv[] = {name, nullptr};
      auto open_console = [this] { return console_open_fds(slave_, slave_) == CONSOLE_OK; };
      if (console_first && !open_console()) _exit(3);
      dos_startup(1, argv);
      if (!console_first && !open_console()) _exit(3);
      const std::string first = handlers_now();
      // Asking again, then closing and reopening the console, must leave the same handlers and
      // restart flags as the first time.
      dos_catch_signals();
      console_close();
      if (!open_console()) _exit(3);
      if (handlers_now() != first) _exit(4);
      if (write(report[1], first.data(), first.size()) != static_cast<ssize_t>(first.size())) _exit(3);
      close(report[1]);
      // Static so that it outlives the block while the handler can still write to it, volatile so
      // that the test below reads it afresh.
      static volatile int flag = 0;
      dos_set_break_flag(&flag);
      raise(SIGINT);
      if (flag != 1) _exit(5);
      console_pump(0);
      if (!bios_break_flag()) _exit(6);
      dos_map_drive(2, dir);
      dos_set_drive(2);
      printer_set_target(printed);
      std::string companion;
      const int h = dos_create_companion("C:\\OUT.DAT", companion);
      if (h < 0 || dos_write(h, "cut", 3) != 3) _exit(7);
      printer_write("once", 4);
      raise(SIGTERM);
      console_pump(0);
      // Reached only if neither the signal nor the pump after it ended the child.
      _exit(8);
    }
    // The parent's copy of the write end must be closed, or the loop below would never see the end
    // of the pipe.
    close(report[1]);
    char buffer[512];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
      handlers[console_first].append(buffer, static_cast<size_t>(got));
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << console_first << " " << status;
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << console_first;
    std::string sent;
    if (FILE* f = std::fopen(printed.c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;) sent += static_cast<char>(c);
      std::fclose(f);
    }
    // The printer text must have been sent exactly once on the way out, neither lost nor repeated.
    EXPECT_EQ(sent, "once") << console_first;
    std::filesystem::remove(printed);
    EXPECT_NE(drain().find("\x1b[?1049l"), std::string::npos);
    EXPECT_TRUE(slave_canonical());
  }
  // Two children that reported nothing would compare equal, so emptiness is ruled out first.
  EXPECT_FALSE(handlers[0].empty());
  EXPECT_EQ(handlers[0], handlers[1]);
  std::filesystem::remove_all(dir);
}

TEST_F(PtyTest, ATooSmallTerminalIsRefusedUntouched) {
  set_size(79, 25);
  EXPECT_EQ(console_open_fds(slave_, slave_), CONSOLE_TOO_SMALL);
  EXPECT_STREQ(console_status_text(CONSOLE_TOO_SMALL), "The terminal is 79 x 25; this program needs at least 80 x 25.");
  EXPECT_TRUE(slave_canonical());
  // Not one byte may reach a terminal that is refused, not even a mode switch that is undone
  // later.
  EXPECT_EQ(drain(), "");
  // Now the width is enough and only the height is one row short, so each dimension is tested by
  // itself.
  set_size(80, 24);
  EXPECT_EQ(console_open_fds(slave_, slave_), CONSOLE_TOO_SMALL);
}

}  // namespace
