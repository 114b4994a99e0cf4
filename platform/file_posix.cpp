#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvik {
namespace {

// Writes all `size` bytes to `fd`, retrying short and interrupted writes.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { ::close(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  ReadResult read(char* buffer, size_t capacity) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, capacity);
      if (n >= 0) return {static_cast<size_t>(n), false};
      if (errno != EINTR) return {0, true};
    }
  }

  int fd() const { return fd_; }

 private:
  const int fd_;
};

class PosixOutputFile final : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixOutputFile(const PosixOutputFile&) = delete;
  PosixOutputFile& operator=(const PosixOutputFile&) = delete;

  bool write(const char* data, size_t size) override { return writeAll(fd_, data, size); }

  bool close() override {
    const int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close fails, so no retry.
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

class StandardOutput final : public ByteSink {
 public:
  bool write(const char* data, size_t size) override { return writeAll(STDOUT_FILENO, data, size); }
};

}  // namespace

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
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixInputFile>(fd);
}

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, const InputFile& input) {
  // Opened without O_TRUNC, so that a path that leads back to the input can
  // be refused before a byte of it is lost; truncated only after the check.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;

  struct stat outputInfo;
  struct stat inputInfo;
  const int inputFd = static_cast<const PosixInputFile&>(input).fd();
  if (::fstat(fd, &outputInfo) != 0 || ::fstat(inputFd, &inputInfo) != 0 ||
      (outputInfo.st_dev == inputInfo.st_dev && outputInfo.st_ino == inputInfo.st_ino)) {
    ::close(fd);
    return nullptr;
  }
  // Devices and pipes have nothing to truncate, nor has an empty file; and
  // on ext4 a truncation to zero makes close() start writing the file back
  // at once, which a new output should not pay for.
  if (S_ISREG(outputInfo.st_mode) && outputInfo.st_size > 0 && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixOutputFile>(fd);
}

}  // namespace tarvik
