#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace tarvik {
namespace {

// How long the bytes of one key may trail its first byte. Terminals send an
// escape sequence in one write, so its bytes arrive together.
constexpr int kKeySequenceGapMs = 50;

// Puts the terminal in raw mode for the life of the object and restores the
// mode it found on every way out.
class RawMode final {
 public:
  explicit RawMode(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    struct termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    // Ctrl+S and Ctrl+Q are keys too, and CR arrives as it is typed.
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~RawMode() {
    if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  bool active() const { return active_; }

 private:
  const int fd_;
  struct termios saved_ {};
  bool active_ = false;
};

// Blocks until one byte arrives. Returns false on an error or hang-up.
bool readOneByte(int fd) {
  char byte;
  for (;;) {
    const ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

// Reads whatever follows within the gap, so that the rest of an escape
// sequence or of a multi-byte character does not reach the shell later.
void drainKeySequence(int fd) {
  char bytes[64];
  struct pollfd ready {};
  ready.fd = fd;
  ready.events = POLLIN;
  for (;;) {
    const int n = ::poll(&ready, 1, kKeySequenceGapMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || (ready.revents & POLLIN) == 0) return;
    if (::read(fd, bytes, sizeof bytes) <= 0) return;
  }
}

}  // namespace

bool standardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

void waitForKeyPress() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;  // no controlling terminal: nobody to wait for
  {
    RawMode raw(fd);
    if (raw.active() && readOneByte(fd)) drainKeySequence(fd);
  }
  ::close(fd);
}

}  // namespace tarvik
