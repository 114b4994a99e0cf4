// The wait for a key after a failed open, driven through a pseudo-terminal
// that the tool takes as its controlling terminal. Standard input is
// /dev/null throughout, so the wait must read the terminal itself.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "platform/key_sequence.h"
#include "tests/process.h"
#include "tests/test_support.h"

namespace tarvik {
namespace {

using Clock = std::chrono::steady_clock;

// The signals by which another program may end the tool during the wait.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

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
  ~TerminalRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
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
      for (const int signal : kEndingSignals) {
        (void)::signal(signal, signal == ignoredSignal ? SIG_IGN : SIG_DFL);
      }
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

  bool running() { return ::waitpid(pid_, &status_, WNOHANG) == 0; }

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

// A signal from another program during the wait still ends the tool, as the
// exit status shows, and the terminal gets its echo and line editing back.
TEST(KeyWaitTest, ASignalEndsTheWaitAndTheModeIsRestored) {
  for (const int signal : kEndingSignals) {
    TerminalRun run;
    ASSERT_TRUE(run.opened());
    run.start();
    ASSERT_TRUE(run.readUntil("Cannot open input file"))
        << strsignal(signal) << ": " << run.output();
    ASSERT_TRUE(run.waitForRawMode()) << strsignal(signal);
    run.send(signal);
    EXPECT_EQ(run.waitForExit(5), -1) << strsignal(signal) << ": exited normally";
    EXPECT_EQ(run.endingSignal(), signal) << strsignal(signal);
    EXPECT_TRUE(run.modeRestored()) << strsignal(signal);
  }
}

// A signal the tool was started with ignored (nohup, a background job) stays
// ignored during the wait.
TEST(KeyWaitTest, ASignalIgnoredBeforeStaysIgnored) {
  for (const int signal : kEndingSignals) {
    TerminalRun run;
    ASSERT_TRUE(run.opened());
    run.start(signal);
    ASSERT_TRUE(run.readUntil("Cannot open input file"))
        << strsignal(signal) << ": " << run.output();
    ASSERT_TRUE(run.waitForRawMode()) << strsignal(signal);
    run.send(signal);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(run.running()) << strsignal(signal);
    run.type("k");
    EXPECT_EQ(run.waitForExit(5), 1) << strsignal(signal);
    EXPECT_TRUE(run.modeRestored()) << strsignal(signal);
  }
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
