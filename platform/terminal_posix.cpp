#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>

#include "platform/key_sequence.h"

namespace tarvik {
namespace {

// How long the bytes of one key may trail its first byte. Terminals send an
// escape sequence in one write, so its bytes arrive together; a lone Escape
// or a sequence cut short is over when nothing more comes within this time.
constexpr int kKeySequenceGapMs = 50;

// The catchable signals whose default action ends the process: during the
// wait they restore the terminal first. Sent by another program, or SIGHUP
// when the terminal goes away; Ctrl+C and Ctrl+\ send none then, as raw
// mode makes them plain keys. The real-time signals, which end a process
// too, are added at run time (their numbers are not constants).
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#if defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
};

// The terminal and the mode to put back, for the signal handler. Written
// before the handler is installed, only read while it is.
int gTerminalFd = -1;
struct termios gSavedMode {};

// Puts the saved mode back and lets the signal take its default action, so
// that whoever sent it still sees the process ended by it: SA_RESETHAND has
// restored the default on entry, and the signal raised again ends the process
// as soon as it is no longer blocked, when the handler returns at the latest.
// The mode is put back only while the tool's process group is the
// terminal's foreground one: a background job, stopped by SIGTTOU when it
// tried to switch to raw mode, has changed nothing, and the terminal's mode
// then belongs to the shell. Every signal is blocked during the handler,
// SIGTTOU included, so that tcsetattr can never stop the process here
// (a job sent to the background between the test and the call).
// Only async-signal-safe calls here.
extern "C" void restoreModeAndResignal(int signalNumber) {
  if (::tcgetpgrp(gTerminalFd) == ::getpgrp()) ::tcsetattr(gTerminalFd, TCSANOW, &gSavedMode);
  (void)::raise(signalNumber);
}

// While the object lives, each catchable signal whose default action ends
// the process, and whose action is still that default, restores `mode` on
// `fd` before ending the process. Signals that were ignored stay ignored
// (nohup, a background job), and a handler that the process was given
// stays. Puts the previous actions back on destruction.
class RestoreModeOnSignal final {
 public:
  RestoreModeOnSignal(int fd, const struct termios& mode) {
    gTerminalFd = fd;
    gSavedMode = mode;
    for (const int signalNumber : kEndingSignals) install(signalNumber);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
      install(signalNumber);
    }
#endif
  }
  ~RestoreModeOnSignal() {
    for (size_t i = 0; i < count_; ++i) ::sigaction(numbers_[i], &previous_[i], nullptr);
  }
  RestoreModeOnSignal(const RestoreModeOnSignal&) = delete;
  RestoreModeOnSignal& operator=(const RestoreModeOnSignal&) = delete;

 private:
  // More than the signals of any system (Linux has 64).
  static constexpr size_t kMaxSignals = 128;

  void install(int signalNumber) {
    if (count_ == kMaxSignals) return;
    struct sigaction restore {};
    restore.sa_handler = restoreModeAndResignal;
    restore.sa_flags = SA_RESETHAND;
    sigfillset(&restore.sa_mask);
    struct sigaction& previous = previous_[count_];
    if (::sigaction(signalNumber, nullptr, &previous) == 0 &&
        (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL &&
        ::sigaction(signalNumber, &restore, nullptr) == 0) {
      numbers_[count_++] = signalNumber;
    }
  }

  std::array<int, kMaxSignals> numbers_{};
  std::array<struct sigaction, kMaxSignals> previous_{};
  size_t count_ = 0;
};

// Puts the terminal in raw mode for the life of the object and restores the
// mode it found on every way out, a signal from another program included.
// Both switches take effect at once (TCSANOW): flushing would throw away
// keys typed ahead, which belong to the wait or to the shell.
class RawMode final {
 public:
  explicit RawMode(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    // Before the switch, so that no signal finds raw mode without a way back.
    onSignal_.emplace(fd_, saved_);
    struct termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    // Ctrl+S and Ctrl+Q are keys too, and CR arrives as it is typed.
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  // The signal handlers go after the mode is back (onSignal_ is destroyed
  // after this body).
  ~RawMode() {
    if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  bool active() const { return active_; }

 private:
  const int fd_;
  struct termios saved_ {};
  std::optional<RestoreModeOnSignal> onSignal_;
  bool active_ = false;
};

// Blocks until one byte arrives and stores it in `*byte`. Returns false on
// an error or hang-up.
bool readByte(int fd, char* byte) {
  for (;;) {
    const ssize_t n = ::read(fd, byte, 1);
    if (n == 1) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

// True when a byte can be read within `ms` milliseconds.
bool byteArrivesWithin(int fd, int ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    struct pollfd ready {};
    ready.fd = fd;
    ready.events = POLLIN;
    const int n = ::poll(&ready, 1, left > 0 ? static_cast<int>(left) : 0);
    if (n > 0) return (ready.revents & POLLIN) != 0;
    if (n == 0 || errno != EINTR) return false;
  }
}

// Takes the bytes of one key press from the terminal, one byte at a time, so
// that nothing typed after it leaves the queue. keyPressLength answers at
// kMaxKeyPressBytes at the latest, so the buffer cannot overflow.
void readOneKeyPress(int fd) {
  std::array<char, kMaxKeyPressBytes> bytes{};
  size_t count = 0;
  if (!readByte(fd, &bytes[count])) return;  // the wait itself
  ++count;
  while (keyPressLength({bytes.data(), count}) == 0) {
    if (!byteArrivesWithin(fd, kKeySequenceGapMs) || !readByte(fd, &bytes[count])) return;
    ++count;
  }
}

}  // namespace

bool standardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

ConsoleState consoleState() {
  // A terminal window here belongs to the shell or program that opened it
  // and outlives the tool, so no process is counted.
  return {};
}

void waitForKeyPress() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;  // no controlling terminal: nobody to wait for
  {
    const RawMode raw(fd);
    if (raw.active()) readOneKeyPress(fd);
  }
  ::close(fd);
}

}  // namespace tarvik
