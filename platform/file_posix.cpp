#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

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
  PosixInputFile(int fd, const FileIdentity& identity) : fd_(fd), identity_(identity) {}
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

  const FileIdentity& identity() const override { return identity_; }

 private:
  const int fd_;
  const FileIdentity identity_;
};

// Cuts the file at `size`, which is never more than its own size, and so
// gives back the disk blocks reserved past it. If that fails, the file is
// whole all the same: only spare blocks stay allocated, which is not worth
// failing a run for.
void releaseBlocksPast(int fd, off_t size) {
  [[maybe_unused]] const int result = ::ftruncate(fd, size);
}

class PosixOutputFile final : public OutputFile {
 public:
  // `reserved` is how many bytes of disk blocks reserveBlocks() reserved
  // for the file, past the end of what is written; 0 for none.
  PosixOutputFile(int fd, off_t reserved) : fd_(fd), reserved_(reserved) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) closeFile();
  }
  PosixOutputFile(const PosixOutputFile&) = delete;
  PosixOutputFile& operator=(const PosixOutputFile&) = delete;

  bool write(const char* data, size_t size) override { return writeAll(fd_, data, size); }

  bool close() override { return closeFile(); }

 private:
  bool closeFile() {
    const int fd = fd_;
    fd_ = -1;
    releaseUnused(fd);
    // Linux releases the descriptor even when close fails, so no retry.
    return ::close(fd) == 0;
  }

  // Gives back the reserved blocks past the end of the file, when it came
  // out shorter than the reservation (a 0x1A that ended the input early,
  // dropped carriage returns, a failed write).
  void releaseUnused(int fd) const {
    struct stat info;
    if (reserved_ > 0 && ::fstat(fd, &info) == 0 && info.st_size < reserved_) {
      releaseBlocksPast(fd, info.st_size);
    }
  }

  int fd_;
  const off_t reserved_;
};

// Reserves disk blocks for an output of `size` bytes in the empty file `fd`,
// without changing its size, and returns how many bytes were reserved. With
// the blocks in place, the writes only fill them: ext4 then reserves no
// block page by page as it writes, which made whole runs on maps in the
// page cache 3 to 6 % faster, and the file is laid out in one piece. Where
// the file system cannot reserve, or the disk has no room for `size`
// bytes, the file is written without, as before.
off_t reserveBlocks(int fd, off_t size) {
#if defined(__linux__)
  if (size == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return size;
  // A reservation that fails for want of room can keep the blocks it got:
  // they are given back at once, so that the run does not hold the disk's
  // last free space while it writes. Only then: on ext4 a truncation to
  // zero makes close() write the file back at once (see create()).
  struct stat info;
  if (::fstat(fd, &info) == 0 && info.st_blocks > 0) releaseBlocksPast(fd, 0);
  return 0;
#else
  (void)fd;
  (void)size;
  return 0;
#endif
}

class StandardOutput final : public ByteSink {
 public:
  bool write(const char* data, size_t size) override { return writeAll(STDOUT_FILENO, data, size); }
};

}  // namespace

bool openClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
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
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  FileIdentity identity;
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.index = static_cast<uint64_t>(info.st_ino);
  identity.regular = S_ISREG(info.st_mode);
  identity.size = identity.regular ? static_cast<uint64_t>(info.st_size) : 0;
  identity.permissions = static_cast<uint32_t>(info.st_mode & 07777);
  return std::make_unique<PosixInputFile>(fd, identity);
}

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, const InputFile& input) {
  // Opened without O_TRUNC, so that a path that leads back to the input can
  // be refused before a byte of it is lost; truncated only after the check.
  // A new file takes the input's permission bits, as gzip and xz give theirs,
  // so that a map only its owner may read is not copied where anyone may;
  // its owner, who writes it now, may always read it and write it again.
  // open() applies them only when it creates the file.
  const FileIdentity& inputIdentity = input.identity();
  const mode_t newMode = static_cast<mode_t>((inputIdentity.permissions & 0777) | 0600);
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, newMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;

  struct stat outputInfo;
  if (::fstat(fd, &outputInfo) != 0 ||
      (static_cast<uint64_t>(outputInfo.st_dev) == inputIdentity.device &&
       static_cast<uint64_t>(outputInfo.st_ino) == inputIdentity.index)) {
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
  // An output is about as long as its map: CR LF maps keep their length,
  // and an LF map grows by its line count.
  const off_t reserved = S_ISREG(outputInfo.st_mode) && inputIdentity.regular
                             ? reserveBlocks(fd, static_cast<off_t>(inputIdentity.size))
                             : 0;
  return std::make_unique<PosixOutputFile>(fd, reserved);
}

}  // namespace tarvik
