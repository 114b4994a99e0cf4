#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>

#include "platform/key_sequence.h"
#include "platform/signals_posix.h"

namespace tarvik {
namespace {

using Clock = std::chrono::steady_clock;

// How long the bytes of one key may trail its first byte. Terminals send an
// escape sequence in one write, so its bytes arrive together; a lone Escape
// or a sequence cut short is over when nothing more comes within this time.
constexpr int kKeySequenceGapMs = 50;

// How often a wait in the background looks whether it has come to the
// foreground. A shell's fg also sends SIGCONT, which wakes the wait at once;
// this catches a terminal handed over without one.
constexpr int kForegroundCheckMs = 100;

// The wait's state that its signal handlers share. The wait writes
// gSavedMode only while gRawModeSet is 0, and a handler reads it only while
// gRawModeSet is 1, so a handler never sees it half written.
int gTerminalFd = -1;
struct termios gSavedMode {};
volatile std::sig_atomic_t gRawModeSet = 0;  // the terminal may be in the wait's raw mode
// SIGTSTP sets the request and SIGCONT clears it, as a SIGCONT discards a
// pending stop; SIGCONT also counts itself.
std::atomic<bool> gStopRequested{false};
std::atomic<unsigned> gContinueCount{0};
int gWakeFd = -1;  // the write end of the wait's self-pipe
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free,
              "the signal handlers use these atomics");

bool inForeground(int fd) {
  return ::tcgetpgrp(fd) == ::getpgrp();
}

// Puts the saved mode back and lets the signal take its default action, so
// that whoever sent it still sees the process ended by it: SA_RESETHAND has
// restored the default on entry, and the signal raised again ends the process
// as soon as it is no longer blocked, when the handler returns at the latest.
// The mode is put back only while the tool's process group is the
// terminal's foreground one: in the background the terminal's mode belongs
// to the shell, whatever the wait set before the job was stopped and sent
// there. Every signal is blocked during the handler, SIGTTOU included, so
// that tcsetattr can never stop the process here (a job sent to the
// background between the test and the call). Only async-signal-safe calls.
extern "C" void restoreModeAndResignal(int signalNumber) {
  if (gRawModeSet != 0 && inForeground(gTerminalFd)) {
    ::tcsetattr(gTerminalFd, TCSANOW, &gSavedMode);
  }
  (void)::raise(signalNumber);
}

// SIGTSTP and SIGCONT, noted for the wait's loop, which acts on them outside
// the handler; the byte on the self-pipe wakes its poll.
extern "C" void noteJobControlSignal(int signalNumber) {
  const int savedErrno = errno;
  if (signalNumber == SIGCONT) {
    gStopRequested.store(false);
    gContinueCount.fetch_add(1);
  } else {
    gStopRequested.store(true);
  }
  const char byte = 0;
  // A pipe already full wakes the poll as well.
  [[maybe_unused]] const ssize_t written = ::write(gWakeFd, &byte, 1);
  errno = savedErrno;
}

bool sameMode(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// `mode` with echo, line editing and the signal keys off: every key reaches
// the wait as it is typed, Ctrl+C, Ctrl+Z, Ctrl+S, Ctrl+Q and CR included.
struct termios rawModeOf(const struct termios& mode) {
  struct termios raw = mode;
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | ICRNL | INLCR | IGNCR));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// True when `signalNumber` has its default action and is not blocked.
bool takesDefaultAction(int signalNumber) {
  struct sigaction action {};
  sigset_t blocked;
  return ::sigaction(signalNumber, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0 &&
         action.sa_handler == SIG_DFL && ::sigprocmask(SIG_BLOCK, nullptr, &blocked) == 0 &&
         sigismember(&blocked, signalNumber) == 0;
}

// Puts the saved mode back, in the foreground only: in the background the
// terminal's mode is the shell's, and the wait takes it afresh if it comes
// back to the foreground.
void leaveRawMode(int fd) {
  if (gRawModeSet == 0 || !inForeground(fd)) return;
  ::tcsetattr(fd, TCSANOW, &gSavedMode);
  gRawModeSet = 0;
}

// Restores the mode, in the foreground, and stops the tool by SIGTSTP's
// default action, so that the shell sees it stopped by SIGTSTP. Returns once continued, or at
// once in an orphaned process group, where the system discards the stop.
void suspend(int fd) {
  leaveRawMode(fd);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  struct sigaction caught {};
  if (::sigaction(SIGTSTP, &byDefault, &caught) != 0) return;
  // Unblocked, so delivered before raise returns.
  (void)::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &caught, nullptr);
}

// A pipe whose write end the signal handlers write a byte into, so that a
// signal wakes the wait's poll however soon after the wait's last look at
// the signal state it comes. Both ends are non-blocking. Without descriptors
// to spare, both ends are -1: poll then skips it, and a signal still
// interrupts the poll.
class WakePipe final {
 public:
  WakePipe() {
    int ends[2];
    if (::pipe(ends) != 0) return;
    for (const int end : ends) {
      ::fcntl(end, F_SETFD, FD_CLOEXEC);
      ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
  }
  ~WakePipe() {
    if (readEnd_ < 0) return;
    ::close(readEnd_);
    ::close(writeEnd_);
  }
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  int readEnd() const { return readEnd_; }
  int writeEnd() const { return writeEnd_; }

  void drain() const {
    char bytes[64];
    while (::read(readEnd_, bytes, sizeof bytes) > 0) {
    }
  }

 private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

// The wait for one key press on the terminal `fd`, under job control. The
// terminal is in the wait's raw mode, and keys are read, only while the
// tool's process group is the terminal's foreground one. Each pass of the
// loop first brings the terminal in line with where the job stands
// (settle), then polls the terminal and the self-pipe:
// - in the foreground, the wait enters raw mode, taking the mode it finds
//   as the one to restore; after a SIGCONT it takes the mode afresh unless
//   the terminal is still in the wait's raw mode;
// - SIGTSTP restores that mode, while in the foreground, and stops the tool
//   as SIGTSTP would have;
// - in the background it changes nothing: it stops as job control stops a
//   job that sets the terminal's mode (SIGTTOU), or, with SIGTTOU ignored or
//   blocked, waits for the foreground;
// - it ends when the terminal goes away, and in the background of an
//   orphaned process group, which no shell can bring to the foreground.
// The saved mode is put back on destruction, in the foreground only. Only
// one wait lives at a time (its handlers share the state above).
class KeyWait final {
 public:
  explicit KeyWait(int fd) : fd_(fd) {
    gTerminalFd = fd;
    gRawModeSet = 0;
    gStopRequested.store(false);
    gWakeFd = wake_.writeEnd();
    continuesSeen_ = gContinueCount.load();
    stoppedBySigttou_ = takesDefaultAction(SIGTTOU);
    // Each signal that would end the process restores the terminal first.
    // Ctrl+C and Ctrl+\ send none, as raw mode makes them plain keys.
    actions_.setForEndingSignals(restoreModeAndResignal);
    actions_.set(SIGTSTP, noteJobControlSignal, SA_RESTART);
    // Whatever its action: a process continues on SIGCONT even when it
    // ignores it, so catching it changes nothing but what the wait learns.
    actions_.set(SIGCONT, noteJobControlSignal, SA_RESTART, true);
  }
  // The handlers go after the mode is back (actions_ is destroyed after this
  // body), and the pipe after the handlers.
  ~KeyWait() { leaveRawMode(fd_); }
  KeyWait(const KeyWait&) = delete;
  KeyWait& operator=(const KeyWait&) = delete;

  // Takes the bytes of one key press from the terminal, one byte at a time,
  // so that nothing typed after it leaves the queue. keyPressLength answers
  // at kMaxKeyPressBytes at the latest, so the buffer cannot overflow.
  void readOneKeyPress() {
    std::array<char, kMaxKeyPressBytes> bytes{};
    size_t count = 0;
    if (!nextByte(std::nullopt, &bytes[count])) return;  // the wait itself
    ++count;
    while (keyPressLength({bytes.data(), count}) == 0) {
      const Clock::time_point gapEnds = Clock::now() + std::chrono::milliseconds(kKeySequenceGapMs);
      if (!nextByte(gapEnds, &bytes[count])) return;
      ++count;
    }
  }

 private:
  enum class Standing { kRaw, kBackground, kGone };

  // Reads one byte into `*byte` in raw mode, in the foreground, by
  // `deadline` if one is given. False when the deadline passes first or the
  // terminal can no longer be read.
  bool nextByte(std::optional<Clock::time_point> deadline, char* byte) {
    for (;;) {
      const Standing standing = settle();
      if (standing == Standing::kGone) return false;
      int timeoutMs = standing == Standing::kBackground ? kForegroundCheckMs : -1;
      bool deadlinePassed = false;
      if (deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        deadlinePassed = left <= 0;
        if (deadlinePassed) {
          timeoutMs = 0;  // a byte already there still counts
        } else if (timeoutMs < 0 || left < timeoutMs) {
          timeoutMs = static_cast<int>(left);
        }
      }
      std::array<struct pollfd, 2> ready{};
      ready[0].fd = fd_;
      // In the background, only a hang-up: the input is the shell's.
      ready[0].events = standing == Standing::kRaw ? POLLIN : 0;
      ready[1].fd = wake_.readEnd();
      ready[1].events = POLLIN;
      const int n = ::poll(ready.data(), ready.size(), timeoutMs);
      if (n < 0 && errno != EINTR) return false;
      if ((ready[1].revents & POLLIN) != 0) wake_.drain();
      if ((ready[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
      if ((ready[0].revents & POLLIN) != 0) {
        const ssize_t got = ::read(fd_, byte, 1);
        if (got == 1) return true;
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) return false;
      }
      if (n == 0 && deadlinePassed) return false;
    }
  }

  // Acts on a stop request, then brings the terminal's mode in line with
  // where the job stands, stopping while job control would have it stopped.
  Standing settle() {
    if (gStopRequested.exchange(false)) suspend(fd_);
    for (;;) {
      const unsigned continues = gContinueCount.load();
      const bool continued = continues != continuesSeen_;
      continuesSeen_ = continues;
      const pid_t foreground = ::tcgetpgrp(fd_);
      // Hung up, or no longer the controlling terminal.
      if (foreground == -1) return Standing::kGone;
      if (foreground == ::getpgrp()) {
        if (gRawModeSet != 0 && !continued) return Standing::kRaw;
        return enterRawMode() ? Standing::kRaw : Standing::kGone;
      }
      if (!stoppedBySigttou_) return Standing::kBackground;
      if (!stopAsBackgroundJob()) return Standing::kGone;
    }
  }

  // Takes the terminal's mode as the one to restore and enters raw mode,
  // unless the terminal is still in the raw mode the wait set. False when
  // the terminal refuses either.
  bool enterRawMode() {
    struct termios current {};
    if (::tcgetattr(fd_, &current) != 0) return false;
    if (gRawModeSet != 0 && sameMode(current, raw_)) return true;
    gRawModeSet = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gSavedMode = current;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gRawModeSet = 1;  // before the switch, so that no signal finds raw mode without a way back
    raw_ = rawModeOf(current);
    // At once (TCSANOW): flushing would throw away keys typed ahead, which
    // belong to the wait or to the shell.
    if (::tcsetattr(fd_, TCSANOW, &raw_) == 0) return true;
    gRawModeSet = 0;
    return false;
  }

  // Stops the tool's process group by SIGTTOU, as the system does when a
  // background job sets the terminal's mode. Returns once continued (the
  // SIGCONT handler has run by then), or false at once when the stop was
  // discarded: the group is orphaned.
  static bool stopAsBackgroundJob() {
    const unsigned before = gContinueCount.load();
    (void)::kill(0, SIGTTOU);
    return gContinueCount.load() != before;
  }

  const int fd_;
  WakePipe wake_;
  SignalActions actions_;
  struct termios raw_ {};  // the raw mode last set, while gRawModeSet is 1
  unsigned continuesSeen_ = 0;
  bool stoppedBySigttou_ = false;
};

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
  // Non-blocking, so that a byte another reader took first sends the wait
  // back to its poll, where signals are seen, rather than into a read.
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;  // no controlling terminal: nobody to wait for
  {
    KeyWait wait(fd);
    wait.readOneKeyPress();
  }
  ::close(fd);
}

}  // namespace tarvik
