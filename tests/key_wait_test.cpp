// The wait for a key after a failed open, driven through a pseudo-terminal
// that the tool takes as its controlling terminal. Standard input is
// /dev/null throughout, so the wait must read the terminal itself.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/key_sequence.h"
#include "tests/process.h"
#include "tests/test_support.h"

namespace tarvik {
namespace {

using Clock = std::chrono::steady_clock;

// Every catchable signal whose default action ends a process: by any of
// them another program may end the tool during the wait.
std::vector<int> endingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGPOLL};
#if defined(SIGSTKFLT)
  signals.push_back(SIGSTKFLT);
#endif
#if defined(SIGPWR)
  signals.push_back(SIGPWR);
#endif
#if defined(SIGRTMIN)
  signals.insert(signals.end(), {SIGRTMIN, SIGRTMIN + 1, SIGRTMAX});
#endif
  return signals;
}

std::string signalName(int signal) {
  return std::to_string(signal) + " (" + strsignal(signal) + ")";
}

// In a child about to run the tool: AddressSanitizer, in a build that has it,
// leaves the signals of faults to the tool, so that the tool's own handling
// of them is what a test sees.
void leaveFaultSignalsToTheTool() {
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string all = options != nullptr ? std::string(options) + ":" : std::string();
  all += "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:handle_sigill=0";
  ::setenv("ASAN_OPTIONS", all.c_str(), 1);
}

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// One run of the tool on a missing file, on a fresh pseudo-terminal.
class TerminalRun {
 public:
  TerminalRun() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    ::tcgetattr(slave_, &before_);
  }
  // A tool already waited for is not signalled: its number may by now be
  // another process's.
  ~TerminalRun() {
    if (pid_ > 0 && !reaped_) {
      test::killGroup(pid_);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }

  bool opened() const { return master_ >= 0; }

  void type(std::string_view keys) const {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Starts the tool with the signals that can end it during the wait at
  // their default actions, except `ignoredSignal` (0 for none), which it
  // inherits as ignored.
  void start(int ignoredSignal = 0) {
    pid_ = ::fork();
    if (pid_ == 0) {
      for (const int signal : endingSignals()) {
        (void)::signal(signal, signal == ignoredSignal ? SIG_IGN : SIG_DFL);
      }
      leaveFaultSignalsToTheTool();
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      const struct rlimit noCore {};  // SIGQUIT would leave a core file
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      const int devNull = ::open("/dev/null", O_RDONLY);
      ::dup2(devNull, STDIN_FILENO);
      ::dup2(slave_, STDOUT_FILENO);
      ::close(master_);
      if (::chdir(dir_.path().c_str()) != 0) ::_exit(127);
      const std::string tool = test::toolPath();
      ::execl(tool.c_str(), tool.c_str(), "missing.mp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  // Collects the terminal's output until it holds `text` or time runs out.
  bool readUntil(std::string_view text, double seconds = 10) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (output_.find(text) == std::string::npos) {
      if (Clock::now() > deadline) return false;
      readFor(50);
    }
    return true;
  }

  // Collects whatever the terminal shows within `ms` milliseconds.
  void readFor(int ms) {
    struct pollfd ready {};
    ready.fd = master_;
    ready.events = POLLIN;
    char buffer[4096];
    while (::poll(&ready, 1, ms) > 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      output_.append(buffer, static_cast<size_t>(n));
    }
  }

  // Waits until the tool has read everything typed so far, or time runs out.
  bool waitUntilRead() const {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    int queued = 0;
    while (Clock::now() < deadline) {
      if (::ioctl(slave_, FIONREAD, &queued) == 0 && queued == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Waits until the tool has switched echo and line editing off, so that a
  // key sent now meets the wait rather than the line discipline.
  bool waitForRawMode() const {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    termios mode;
    while (Clock::now() < deadline) {
      if (::tcgetattr(slave_, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO)) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  bool running() {
    if (reaped_) return false;
    const pid_t ended = ::waitpid(pid_, &status_, WNOHANG);
    reaped_ = ended == pid_;
    return ended == 0;
  }

  void send(int signal) const { ASSERT_EQ(::kill(pid_, signal), 0); }

  // The exit status, or -1 if the tool did not exit normally in time.
  int waitForExit(double seconds = 10) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (running()) {
      if (Clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = 0;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

  // The signal that ended the tool, 0 if none did (or it has not ended).
  int endingSignal() const { return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

  bool modeRestored() {
    termios after;
    return ::tcgetattr(slave_, &after) == 0 && sameMode(before_, after);
  }

  // What is left unread in the terminal's input queue, read in raw mode
  // until nothing more comes for a moment (or far more than any test types).
  std::string unreadInput() {
    termios raw = before_;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(slave_, TCSANOW, &raw);
    std::string left;
    char buffer[256];
    struct pollfd ready {};
    ready.fd = slave_;
    ready.events = POLLIN;
    while (left.size() < 4096 && ::poll(&ready, 1, 20) > 0) {
      const ssize_t n = ::read(slave_, buffer, sizeof buffer);
      if (n <= 0) break;
      left.append(buffer, static_cast<size_t>(n));
    }
    ::tcsetattr(slave_, TCSANOW, &before_);
    return left;
  }

  const std::string& output() const { return output_; }

 private:
  test::TempDir dir_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = 0;
  bool reaped_ = false;
  int status_ = 0;
  termios before_{};
  std::string output_;
};

TEST(KeyWaitTest, OneKeyEndsTheWaitAndIsConsumedWhole) {
  const struct {
    const char* name;
    std::string_view bytes;
  } keys[] = {
      {"a letter", "k"},
      {"Enter", "\r"},
      {"Ctrl+C", "\x03"},
      {"Ctrl+S", "\x13"},
      {"Ctrl+Q", "\x11"},
      {"Ctrl+Z", "\x1a"},
      {"Ctrl+D", "\x04"},
      {"cursor up", "\x1b[A"},
      {"F1", "\x1bOP"},
      {"F5", "\x1b[15~"},
      {"a character of two bytes", "\xc3\xa9"},
  };
  for (const auto& key : keys) {
    TerminalRun run;
    ASSERT_TRUE(run.opened());
    run.start();
    ASSERT_TRUE(run.readUntil("Cannot open input file")) << key.name << ": " << run.output();
    ASSERT_TRUE(run.waitForRawMode()) << key.name;
    // It waits: the message is on screen and the tool has not ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(run.running()) << key.name;
    const size_t shown = run.output().size();
    run.type(key.bytes);
    const int status = run.waitForExit();
    EXPECT_EQ(status, 1) << key.name << " (-1: ended by a signal or still waiting)";
    if (status != 1) continue;
    run.readFor(50);
    EXPECT_EQ(run.output().size(), shown) << key.name << ": echoed " << run.output().substr(shown);
    EXPECT_TRUE(run.modeRestored()) << key.name;
    EXPECT_EQ(run.unreadInput(), "") << key.name << ": bytes left for the shell";
  }
}

TEST(KeyWaitTest, AKeyTypedBeforeEndsTheWaitAtOnce) {
  TerminalRun run;
  ASSERT_TRUE(run.opened());
  run.type("k");
  run.start();
  ASSERT_EQ(run.waitForExit(5), 1);
  EXPECT_TRUE(run.modeRestored());
  EXPECT_EQ(run.unreadInput(), "");
}

// Typed while the tool waits and, in a second run, before it starts (the
// bytes then wait in the line discipline's queue), the first key press ends
// the wait and everything after it stays queued.
TEST(KeyWaitTest, TakesOneKeyPressAndLeavesWhatFollows) {
  const std::string flood = "\x1b[" + std::string(2 * kMaxKeyPressBytes, '1');
  const struct {
    const char* name;
    std::string typed;
    std::string left;
  } cases[] = {
      {"a letter", "ab", "b"},
      {"F1", "\x1bOPx", "x"},
      {"Ctrl+cursor up", "\x1b[1;5Ay", "y"},
      {"two cursor keys", "\x1b[A\x1b[B", "\x1b[B"},
      {"a character of two bytes", "\xc3\xa9z", "z"},
      {"Escape alone", "\x1b", ""},
      {"a sequence cut short", "\x1b[1;5", ""},
      {"a character cut short", "\xc3", ""},
      {"a flood of parameter bytes", flood, flood.substr(kMaxKeyPressBytes)},
  };
  for (const auto& c : cases) {
    for (const bool typedBefore : {false, true}) {
      const std::string name = std::string(c.name) + (typedBefore ? ", typed before" : "");
      TerminalRun run;
      ASSERT_TRUE(run.opened());
      if (typedBefore) run.type(c.typed);
      run.start();
      if (!typedBefore) {
        ASSERT_TRUE(run.readUntil("Cannot open input file")) << name << ": " << run.output();
        ASSERT_TRUE(run.waitForRawMode()) << name;
        run.type(c.typed);
      }
      const int status = run.waitForExit(5);
      EXPECT_EQ(status, 1) << name << " (-1: ended by a signal or still waiting)";
      if (status != 1) continue;
      EXPECT_TRUE(run.modeRestored()) << name;
      EXPECT_EQ(run.unreadInput(), c.left) << name << ": bytes left for the shell";
    }
  }
}

// The bytes of one key may reach the terminal in two writes: what follows
// within the gap belongs to the key, what comes later is left for the shell.
// A short pause that the machine's load stretched past the gap is tried again.
TEST(KeyWaitTest, BytesOfOneKeyMayArriveApart) {
  const struct {
    const char* name;
    std::string_view first;
    int pauseMs;
    std::string_view then;
    std::string_view left;
  } cases[] = {
      {"cursor up, [A 20 ms after ESC", "\x1b", 20, "[A", ""},
      {"F1, P 20 ms after ESC O", "\x1bO", 20, "P", ""},
      {"a character of two bytes, 20 ms apart", "\xc3", 20, "\xa9", ""},
      {"Escape, then x 500 ms later", "\x1b", 500, "x", "x"},
  };
  constexpr auto kLongestShortPause = std::chrono::milliseconds(40);
  for (const auto& c : cases) {
    for (int attempt = 1;; ++attempt) {
      TerminalRun run;
      ASSERT_TRUE(run.opened());
      run.start();
      ASSERT_TRUE(run.readUntil("Cannot open input file")) << c.name << ": " << run.output();
      ASSERT_TRUE(run.waitForRawMode()) << c.name;
      const auto typed = Clock::now();
      run.type(c.first);
      // The pause starts once the tool has read the first bytes.
      ASSERT_TRUE(run.waitUntilRead()) << c.name;
      std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
      run.type(c.then);
      const bool stretched = c.pauseMs < 50 && Clock::now() - typed > kLongestShortPause;
      const int status = run.waitForExit(5);
      if (stretched && attempt < 5) continue;
      EXPECT_EQ(status, 1) << c.name << " (-1: ended by a signal or still waiting)";
      if (status != 1) break;
      EXPECT_TRUE(run.modeRestored()) << c.name;
      EXPECT_EQ(run.unreadInput(), c.left) << c.name << ": bytes left for the shell";
      break;
    }
  }
}

// A signal from another program during the wait still ends the tool, as the
// exit status shows, and the terminal gets its echo and line editing back.
TEST(KeyWaitTest, ASignalEndsTheWaitAndTheModeIsRestored) {
  for (const int signal : endingSignals()) {
    const std::string name = signalName(signal);
    TerminalRun run;
    ASSERT_TRUE(run.opened());
    run.start();
    ASSERT_TRUE(run.readUntil("Cannot open input file")) << name << ": " << run.output();
    ASSERT_TRUE(run.waitForRawMode()) << name;
    run.send(signal);
    EXPECT_EQ(run.waitForExit(5), -1) << name << ": exited normally";
    EXPECT_EQ(run.endingSignal(), signal) << name;
    EXPECT_TRUE(run.modeRestored()) << name;
  }
}

// A signal the tool was started with ignored (nohup, a background job) stays
// ignored during the wait.
TEST(KeyWaitTest, ASignalIgnoredBeforeStaysIgnored) {
  for (const int signal : endingSignals()) {
    const std::string name = signalName(signal);
    TerminalRun run;
    ASSERT_TRUE(run.opened());
    run.start(signal);
    ASSERT_TRUE(run.readUntil("Cannot open input file")) << name << ": " << run.output();
    ASSERT_TRUE(run.waitForRawMode()) << name;
    run.send(signal);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(run.running()) << name;
    run.type("k");
    // Long enough for a sanitizer build's exit on a machine with every
    // core busy; a run that ends returns at once.
    EXPECT_EQ(run.waitForExit(30), 1) << name;
    EXPECT_TRUE(run.modeRestored()) << name;
  }
}

// The tool as a job of a shell on a pseudo-terminal: a session leader that
// stands for the shell, and the tool in a process group of its own, started
// in the foreground or in the background. The leader ignores SIGTTOU, as
// shells do, and does for the test what a shell's fg does to the terminal
// and what a shell does when a job stops: 'F' gives the terminal to the
// tool's group, 'B' takes it back, each answered with 'A'. It reports each
// stop of the tool with 'S' and the stopping signal, and its end with 'X'
// and the wait status. The test itself sets the terminal's mode (as the
// shell sets its own), types, and sends the tool its signals.
class ShellJob {
 public:
  enum class Start { kForeground, kBackground };
  enum class Sigttou { kDefault, kIgnored };  // as the tool inherits it

  explicit ShellJob(Start start, Sigttou sigttou = Sigttou::kDefault) {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    ::tcgetattr(slave_, &before_);
    int reports[2];
    int commands[2];
    if (::pipe(reports) != 0) return;
    if (::pipe(commands) != 0) return;
    shell_ = ::fork();
    if (shell_ == 0) {
      ::close(reports[0]);
      ::close(commands[1]);
      runShell(start, sigttou, commands[0], reports[1]);
    }
    ::close(reports[1]);
    ::close(commands[0]);
    reports_ = reports[0];
    commands_ = commands[1];
    char kind = 0;
    if (!readReport(&kind, 1, 10) || kind != 'P' || !readReport(&tool_, sizeof tool_, 1)) {
      tool_ = 0;
    }
  }
  ~ShellJob() {
    if (tool_ > 0) test::killGroup(tool_);
    if (shell_ > 0) {
      ::kill(shell_, SIGKILL);
      ::waitpid(shell_, nullptr, 0);
    }
    for (const int fd : {master_, slave_, reports_, commands_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  ShellJob(const ShellJob&) = delete;
  ShellJob& operator=(const ShellJob&) = delete;

  pid_t tool() const { return tool_; }
  const termios& modeBefore() const { return before_; }

  void send(int signal) const { ASSERT_EQ(::kill(tool_, signal), 0) << signalName(signal); }

  void type(std::string_view keys) const {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  termios mode() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now;
  }
  void setMode(const termios& mode) const { ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &mode), 0); }

  bool giveTerminalToTheTool() { return command('F'); }
  bool takeTerminalBack() { return command('B'); }

  // The next report within `seconds`: 'S' (with `*value` the stopping
  // signal), 'X' (with `*value` the wait status), or 0 when none came.
  char nextReport(int* value, double seconds) {
    char kind = 0;
    if (!readReport(&kind, 1, seconds)) return 0;
    if ((kind == 'S' || kind == 'X') && !readReport(value, sizeof *value, 1)) return 0;
    return kind;
  }

  // Waits until the tool has switched echo and line editing off.
  bool waitForRawMode() {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      if ((mode().c_lflag & (ICANON | ECHO)) == 0) return true;
      drainOutput(5);
    }
    return false;
  }

  // Collects the terminal's output for `ms` milliseconds.
  void drainOutput(int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
      struct pollfd ready {};
      ready.fd = master_;
      ready.events = POLLIN;
      if (::poll(&ready, 1, 1) > 0) readOutput();
    }
  }

  const std::string& output() const { return output_; }

 private:
  [[noreturn]] void runShell(Start start, Sigttou sigttou, int commands, int reports) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    (void)::signal(SIGTTOU, SIG_IGN);
    const pid_t tool = ::fork();
    if (tool == 0) {
      // As a shell's child does, so that the tool never meets the wait
      // before its group has the terminal.
      ::setpgid(0, 0);
      if (start == Start::kForeground) ::tcsetpgrp(slave_, ::getpid());
      for (const int signal : endingSignals()) (void)::signal(signal, SIG_DFL);
      for (const int signal : {SIGTSTP, SIGTTIN, SIGCONT}) (void)::signal(signal, SIG_DFL);
      (void)::signal(SIGTTOU, sigttou == Sigttou::kIgnored ? SIG_IGN : SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      leaveFaultSignalsToTheTool();
      const int devNull = ::open("/dev/null", O_RDONLY);
      ::dup2(devNull, STDIN_FILENO);
      ::dup2(slave_, STDOUT_FILENO);
      for (const int fd : {master_, commands, reports}) ::close(fd);
      if (::chdir(dir_.path().c_str()) != 0) ::_exit(127);
      const std::string path = test::toolPath();
      ::execl(path.c_str(), path.c_str(), "missing.mp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(tool, tool);
    if (start == Start::kForeground) ::tcsetpgrp(slave_, tool);
    sendReport(reports, "P", 1);
    sendReport(reports, &tool, sizeof tool);
    for (;;) {
      int status = 0;
      const pid_t changed = ::waitpid(tool, &status, WNOHANG | WUNTRACED);
      if (changed == tool && WIFSTOPPED(status)) {
        const int signal = WSTOPSIG(status);
        sendReport(reports, "S", 1);
        sendReport(reports, &signal, sizeof signal);
      } else if (changed == tool) {
        sendReport(reports, "X", 1);
        sendReport(reports, &status, sizeof status);
        ::_exit(0);
      } else if (changed != 0) {
        ::_exit(1);
      }
      struct pollfd ready {};
      ready.fd = commands;
      ready.events = POLLIN;
      char command = 0;
      if (::poll(&ready, 1, 2) <= 0 || ::read(commands, &command, 1) != 1) continue;
      ::tcsetpgrp(slave_, command == 'F' ? tool : ::getpgrp());
      sendReport(reports, "A", 1);
    }
  }

  // In the leader: a report for the test, which reads it at once (a pipe
  // takes these few bytes whole).
  static void sendReport(int reports, const void* data, size_t size) {
    [[maybe_unused]] const ssize_t n = ::write(reports, data, size);
  }

  bool command(char what) {
    if (::write(commands_, &what, 1) != 1) return false;
    char answer = 0;
    return readReport(&answer, 1, 10) && answer == 'A';
  }

  void readOutput() {
    char buffer[256];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) output_.append(buffer, static_cast<size_t>(n));
  }

  // Reads `size` bytes of report within `seconds`, collecting the
  // terminal's output meanwhile so that the tool never blocks on it.
  bool readReport(void* data, size_t size, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    auto* bytes = static_cast<char*>(data);
    size_t got = 0;
    while (got < size) {
      if (Clock::now() > deadline) return false;
      struct pollfd ready[2] = {};
      ready[0].fd = reports_;
      ready[0].events = POLLIN;
      ready[1].fd = master_;
      ready[1].events = POLLIN;
      if (::poll(ready, 2, 20) <= 0) continue;
      if ((ready[1].revents & POLLIN) != 0) readOutput();
      if ((ready[0].revents & (POLLIN | POLLHUP)) != 0) {
        const ssize_t n = ::read(reports_, bytes + got, size - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
      }
    }
    return true;
  }

  test::TempDir dir_;
  int master_ = -1;
  int slave_ = -1;
  int reports_ = -1;
  int commands_ = -1;
  pid_t shell_ = 0;
  pid_t tool_ = 0;
  termios before_{};
  std::string output_;
};

// A mode that a shell might set for itself, unlike the terminal's first one
// and unlike the wait's raw mode.
termios shellsOwnMode(const termios& before) {
  termios mode = before;
  mode.c_lflag &= static_cast<tcflag_t>(~ECHOCTL);
  mode.c_cc[VERASE] = 0x08;
  return mode;
}

// Started in the background, the tool stops at the wait by SIGTTOU, as job
// control stops a job that sets the terminal's mode. A shell's kill sends a
// stopped job SIGTERM and then SIGCONT: the tool must then end by SIGTERM,
// not stop again, and leave the terminal's mode to the shell.
TEST(KeyWaitTest, ABackgroundJobStoppedAtTheWaitEndsOnSigterm) {
  ShellJob job(ShellJob::Start::kBackground);
  ASSERT_GT(job.tool(), 0);
  int value = 0;
  ASSERT_EQ(job.nextReport(&value, 10), 'S') << "the job did not stop";
  EXPECT_EQ(value, SIGTTOU) << signalName(value);
  for (int attempt = 0; attempt < 3; ++attempt) {
    job.send(SIGTERM);
    job.send(SIGCONT);
    const char report = job.nextReport(&value, 5);
    ASSERT_NE(report, 0) << "no report";
    if (report == 'X') break;
    ADD_FAILURE() << "stopped again after SIGTERM, attempt " << attempt + 1;
  }
  EXPECT_TRUE(WIFSIGNALED(value) && WTERMSIG(value) == SIGTERM) << "wait status " << value;
  EXPECT_TRUE(sameMode(job.mode(), job.modeBefore()));
}

// Stopped at the wait in raw mode (by SIGSTOP, which no program can catch),
// the tool is a background job once the shell has taken the terminal back
// and set its own mode. There the tool must leave the shell's mode as it
// is: continued by a bg, when it stops again by SIGTTOU or, with SIGTTOU
// ignored, waits; sent SIGTSTP then; and ended by the shell's kill (SIGTERM,
// then SIGCONT).
TEST(KeyWaitTest, AJobStoppedInRawModeLeavesTheShellsModeInTheBackground) {
  const struct {
    const char* name;
    ShellJob::Sigttou sigttou;
    bool continuedFirst;  // by a bg, before the kill
  } cases[] = {
      {"stopped", ShellJob::Sigttou::kDefault, false},
      {"continued in the background", ShellJob::Sigttou::kDefault, true},
      {"continued in the background, SIGTTOU ignored", ShellJob::Sigttou::kIgnored, true},
  };
  for (const auto& c : cases) {
    ShellJob job(ShellJob::Start::kForeground, c.sigttou);
    ASSERT_GT(job.tool(), 0) << c.name;
    ASSERT_TRUE(job.waitForRawMode()) << c.name;
    job.send(SIGSTOP);
    int value = 0;
    ASSERT_EQ(job.nextReport(&value, 10), 'S') << c.name;
    ASSERT_TRUE(job.takeTerminalBack()) << c.name;
    const termios shellMode = shellsOwnMode(job.modeBefore());
    job.setMode(shellMode);
    if (c.continuedFirst) {
      job.send(SIGCONT);
      if (c.sigttou == ShellJob::Sigttou::kDefault) {
        ASSERT_EQ(job.nextReport(&value, 10), 'S') << c.name;
        EXPECT_EQ(value, SIGTTOU) << c.name << ": " << signalName(value);
      } else {
        ASSERT_EQ(job.nextReport(&value, 0.3), 0) << c.name << ": stopped or ended";
        job.send(SIGTSTP);
        ASSERT_EQ(job.nextReport(&value, 10), 'S') << c.name;
        EXPECT_EQ(value, SIGTSTP) << c.name << ": " << signalName(value);
      }
      EXPECT_TRUE(sameMode(job.mode(), shellMode)) << c.name << ": changed in the background";
    }
    job.send(SIGTERM);
    job.send(SIGCONT);
    ASSERT_EQ(job.nextReport(&value, 10), 'X') << c.name;
    EXPECT_TRUE(WIFSIGNALED(value) && WTERMSIG(value) == SIGTERM) << c.name << ": " << value;
    EXPECT_TRUE(sameMode(job.mode(), shellMode)) << c.name << ": the shell's mode overwritten";
  }
}

// Stopped at the wait, the tool waits again once the shell's fg has given it
// the terminal and continued it: in raw mode, one key ends the wait unechoed,
// and the terminal gets back the mode it had when the wait came back.
// - SIGTSTP from another program (Ctrl+Z is a plain key in raw mode) stops
//   the tool with the terminal's mode restored; a bg before the fg stops it
//   again by SIGTTOU, changing nothing.
// - SIGSTOP stops it in raw mode. A shell that then sets its own mode gets
//   that mode back in the end; one that leaves the terminal as it is (still
//   in the wait's raw mode) gets the mode from before the wait.
TEST(KeyWaitTest, AStoppedWaitWaitsAgainAfterFg) {
  const struct {
    const char* name;
    int stop;
    bool shellSetsItsMode;
    bool backgroundFirst;  // a bg before the fg
  } cases[] = {
      {"SIGTSTP, fg", SIGTSTP, true, false},
      {"SIGTSTP, bg, fg", SIGTSTP, true, true},
      {"SIGSTOP, the shell's mode, fg", SIGSTOP, true, false},
      {"SIGSTOP, the terminal left raw, fg", SIGSTOP, false, false},
  };
  for (const auto& c : cases) {
    ShellJob job(ShellJob::Start::kForeground);
    ASSERT_GT(job.tool(), 0) << c.name;
    ASSERT_TRUE(job.waitForRawMode()) << c.name;
    job.send(c.stop);
    int value = 0;
    ASSERT_EQ(job.nextReport(&value, 10), 'S') << c.name;
    EXPECT_EQ(value, c.stop) << c.name << ": " << signalName(value);
    if (c.stop == SIGTSTP) {
      EXPECT_TRUE(sameMode(job.mode(), job.modeBefore())) << c.name << ": stopped in raw mode";
    }
    ASSERT_TRUE(job.takeTerminalBack()) << c.name;
    const termios shellMode = c.shellSetsItsMode ? shellsOwnMode(job.modeBefore()) : job.mode();
    job.setMode(shellMode);
    if (c.backgroundFirst) {
      job.send(SIGCONT);
      ASSERT_EQ(job.nextReport(&value, 10), 'S') << c.name;
      EXPECT_EQ(value, SIGTTOU) << c.name << ": " << signalName(value);
      EXPECT_TRUE(sameMode(job.mode(), shellMode)) << c.name << ": changed in the background";
    }
    ASSERT_TRUE(job.giveTerminalToTheTool()) << c.name;
    job.send(SIGCONT);
    ASSERT_TRUE(job.waitForRawMode()) << c.name << ": not in raw mode again";
    job.drainOutput(50);
    const size_t shown = job.output().size();
    job.type("k");
    ASSERT_EQ(job.nextReport(&value, 10), 'X') << c.name;
    EXPECT_TRUE(WIFEXITED(value) && WEXITSTATUS(value) == 1) << c.name << ": " << value;
    job.drainOutput(50);
    EXPECT_EQ(job.output().substr(shown), "") << c.name << ": echoed";
    const termios& expected = c.shellSetsItsMode ? shellMode : job.modeBefore();
    EXPECT_TRUE(sameMode(job.mode(), expected)) << c.name << ": not the mode the wait came back to";
  }
}

// In the background the tool leaves the terminal's mode alone, even with
// SIGTTOU ignored, when the system would let it change the mode: it stops
// by SIGTTOU, or with SIGTTOU ignored waits, running, for the foreground.
// The shell's fg brings it to the wait, in raw mode, and the terminal gets
// back the mode it had at fg.
TEST(KeyWaitTest, InTheBackgroundTheWaitLeavesTheTerminalAlone) {
  const struct {
    const char* name;
    ShellJob::Sigttou sigttou;
    bool stops;
  } cases[] = {
      {"SIGTTOU at its default", ShellJob::Sigttou::kDefault, true},
      {"SIGTTOU ignored", ShellJob::Sigttou::kIgnored, false},
  };
  for (const auto& c : cases) {
    ShellJob job(ShellJob::Start::kBackground, c.sigttou);
    ASSERT_GT(job.tool(), 0) << c.name;
    int value = 0;
    if (c.stops) {
      ASSERT_EQ(job.nextReport(&value, 10), 'S') << c.name;
      EXPECT_EQ(value, SIGTTOU) << c.name << ": " << signalName(value);
    } else {
      ASSERT_EQ(job.nextReport(&value, 0.5), 0) << c.name << ": stopped or ended";
    }
    EXPECT_TRUE(sameMode(job.mode(), job.modeBefore())) << c.name << ": changed in the background";
    const termios shellMode = shellsOwnMode(job.modeBefore());
    job.setMode(shellMode);
    ASSERT_TRUE(job.giveTerminalToTheTool()) << c.name;
    job.send(SIGCONT);
    ASSERT_TRUE(job.waitForRawMode()) << c.name << ": no raw mode after fg";
    job.type("k");
    ASSERT_EQ(job.nextReport(&value, 10), 'X') << c.name;
    EXPECT_TRUE(WIFEXITED(value) && WEXITSTATUS(value) == 1) << c.name << ": " << value;
    EXPECT_TRUE(sameMode(job.mode(), shellMode)) << c.name << ": not the mode at fg";
  }
}

// In the background of an orphaned process group (`(tarvik missing.mp &)`
// from a shell), which no shell can bring to the foreground and which the
// system does not let stop, the wait ends at once and leaves the terminal
// alone. The test adopts the tool once its parent, the only other member
// of its group, has gone; the session leader stands for the shell.
TEST(KeyWaitTest, InAnOrphanedProcessGroupTheWaitEndsAtOnce) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ::tcgetattr(slave, &before);
  int reports[2];
  ASSERT_EQ(::pipe(reports), 0);
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  test::TempDir dir;
  const pid_t shell = ::fork();
  if (shell == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    const pid_t parent = ::fork();
    if (parent == 0) {
      ::setpgid(0, 0);
      const pid_t self = ::getpid();
      const pid_t tool = ::fork();
      if (tool == 0) {
        while (::getppid() == self) ::usleep(1000);  // until adopted: orphaned
        for (const int signal : endingSignals()) (void)::signal(signal, SIG_DFL);
        for (const int signal : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) {
          (void)::signal(signal, SIG_DFL);
        }
        leaveFaultSignalsToTheTool();
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
        if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
        const std::string path = test::toolPath();
        ::execl(path.c_str(), path.c_str(), "missing.mp", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      [[maybe_unused]] const ssize_t n = ::write(reports[1], &tool, sizeof tool);
      ::_exit(0);
    }
    ::waitpid(parent, nullptr, 0);
    for (;;) ::pause();
  }
  ::close(reports[1]);
  pid_t tool = 0;
  const bool reported = ::read(reports[0], &tool, sizeof tool) == sizeof tool;
  int status = 0;
  bool ended = false;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (reported && !ended && Clock::now() < deadline) {
    struct pollfd output {};
    output.fd = master;
    output.events = POLLIN;
    char drained[256];
    while (::poll(&output, 1, 0) > 0 && ::read(master, drained, sizeof drained) > 0) {
    }
    ended = ::waitpid(tool, &status, WNOHANG) == tool;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (reported && !ended) {
    ::kill(tool, SIGKILL);
    ::waitpid(tool, nullptr, 0);
  }
  termios after{};
  ::tcgetattr(slave, &after);
  ::kill(shell, SIGKILL);
  ::waitpid(shell, nullptr, 0);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  for (const int fd : {master, slave, reports[0]}) ::close(fd);
  ASSERT_TRUE(reported);
  ASSERT_TRUE(ended) << "still waiting";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
  EXPECT_TRUE(sameMode(after, before));
}

TEST(KeyWaitTest, WithoutATerminalTheWaitReturnsAtOnce) {
  test::TempDir dir;
  const test::ToolRun run = test::runTool({"-c", "0x0c00"}, dir.path(), 5);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_LT(run.seconds, 2.0);
}

}  // namespace
}  // namespace tarvik
