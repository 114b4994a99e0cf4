/*
 * Opens the input with POSIX calls and hands it out as a byte source that owns its descriptor,
 * with the identity taken from that same descriptor. Standard output is one shared sink over
 * descriptor 1, which is not closed here. Calls interrupted by a signal are repeated, so an
 * interruption doesn't pass for a failure.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix_write.h"

namespace tarvik {
namespace {

class PosixInputFile final : public InputFile {
 public:
  // Takes over `fd`, which the destructor closes; a copy would close the same number twice, hence
  // no copying.
  PosixInputFile(int fd, const FileIdentity& identity) : fd_(fd), identity_(identity) {}
  ~PosixInputFile() override { ::close(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  ReadResult read(char* buffer, size_t capacity) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, capacity);
      // A count of 0 passes through as the end of the input.
      if (n >= 0) return {static_cast<size_t>(n), false};
      if (errno != EINTR) return {0, true};
    }
  }

  const FileIdentity& identity() const override { return identity_; }

 private:
  const int fd_;
  const FileIdentity identity_;
};

class StandardOutput final : public ByteSink {
 public:
  bool write(const char* data, size_t size) override {
    // Any shorter count is reported as failure.
    return writeAll(STDOUT_FILENO, data, size) == size;
  }
};

}  // namespace

bool openClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // Only EBADF means closed; with just descriptor 1 closed, 0 is skipped and the open below
    // yields 1.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is `fd`, as those below it are open by now.
    // Not O_CLOEXEC: a standard stream is one for a child too.
    int opened;
    do {
      opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    } while (opened < 0 && errno == EINTR);
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return false;
    }
  }
  return true;
}

ByteSink& standardOutput() {
  static StandardOutput output;
  return output;
}

std::unique_ptr<InputFile> InputFile::open(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  // Opening a directory for reading succeeds here; reading it does not.
  struct stat info;
  // Asking the descriptor, not the path, describes the file actually opened even if the name
  // changes meanwhile.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  FileIdentity identity;
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.index = static_cast<uint64_t>(info.st_ino);
  identity.regular = S_ISREG(info.st_mode);
  identity.size = identity.regular ? static_cast<uint64_t>(info.st_size) : 0;
  // The mask drops the file type: a mode of 0100644 leaves 0644.
  identity.permissions = static_cast<uint32_t>(info.st_mode & 07777);
  identity.owner = static_cast<uint32_t>(info.st_uid);
  identity.group = static_cast<uint32_t>(info.st_gid);
  return std::make_unique<PosixInputFile>(fd, identity);
}

}  // namespace tarvik
