#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace tarvik {
namespace {

// Writes all `size` bytes to `fd`, retrying short and interrupted writes.
// Returns how many were written: `size`, unless a write failed.
size_t writeAll(int fd, const char* data, size_t size) {
  size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    written += static_cast<size_t>(n);
  }
  return written;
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

// How far ahead of its writes an output's disk blocks are reserved. With the
// blocks in place, the writes only fill them: ext4 then reserves no block
// page by page as it writes, which makes whole runs on maps in the page
// cache faster, and the file is laid out in large pieces. Reserving a step
// at a time rather than the whole map at once bounds what a run cut short
// (a signal, a power cut) leaves reserved past the end of its output: a
// step and one write at most. Larger steps measured no faster (bench/run.sh;
// README.md gives the figures).
constexpr off_t kReserveStep = off_t{8} << 20;

class PosixOutputFile final : public OutputFile {
 public:
  // `regular`: `fd` is a regular file, which close() cuts at the length
  // written. `reserveLimit`: how far the reservation may reach, the input's
  // size; 0 for no reservation.
  PosixOutputFile(int fd, bool regular, off_t reserveLimit)
      : fd_(fd), regular_(regular), reserveLimit_(reserveLimit) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) closeFile();
  }
  PosixOutputFile(const PosixOutputFile&) = delete;
  PosixOutputFile& operator=(const PosixOutputFile&) = delete;

  bool write(const char* data, size_t size) override {
    reserveFor(written_ + static_cast<off_t>(size));
    const size_t written = writeAll(fd_, data, size);
    written_ += static_cast<off_t>(written);
    return written == size;
  }

  bool close() override { return closeFile(); }

 private:
  // Makes sure the blocks up to `end` are reserved, by reserving up to the
  // next multiple of kReserveStep, but never past reserveLimit_: an output
  // is about as long as its map (CR LF maps keep their length, an LF map
  // grows by its line count), and what an LF map writes past it is not
  // worth a reservation of its own. A reservation that fails stops them for
  // the rest of the run.
  void reserveFor(off_t end) {
#if defined(__linux__)
    if (end <= reservedTo_ || reservedTo_ >= reserveLimit_) return;
    const off_t target =
        std::min((end + kReserveStep - 1) / kReserveStep * kReserveStep, reserveLimit_);
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, reservedTo_, target - reservedTo_) == 0) {
      reservedTo_ = target;
      return;
    }
    reserveLimit_ = 0;
    // A reservation that fails for want of room can keep the blocks it got:
    // they are given back at once, so that the run does not hold the disk's
    // last free space while it writes.
    struct stat info;
    if (::fstat(fd_, &info) == 0 && info.st_blocks > 0) cutAtWrittenLength();
#else
    (void)end;
#endif
  }

  // Cuts the file at the length this run has written, which gives back
  // every block reserved past it, this run's and any that the file held
  // past its end when it was opened (a run killed before its first write
  // leaves an empty file with its reservation). The cut is at this run's
  // own length, never at a size read back from the file: a second run on
  // the same map may be writing the same bytes into the file meanwhile,
  // and a size read before its last write would cut that write off and
  // leave a hole once it writes on. Two runs on one map write the same
  // bytes to the same length, so this cut never takes any of them; where
  // the other run is behind, the file is made as long as this run's output
  // and the other run fills it. If the cut fails, the file is whole all the
  // same: only spare blocks stay allocated, which is not worth failing a
  // run for.
  void cutAtWrittenLength() const {
    [[maybe_unused]] const int result = ::ftruncate(fd_, written_);
  }

  bool closeFile() {
    if (regular_) cutAtWrittenLength();
    const int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close fails, so no retry.
    return ::close(fd) == 0;
  }

  int fd_;
  const bool regular_;
  off_t reserveLimit_;
  off_t reservedTo_ = 0;  // the blocks up to here are reserved
  off_t written_ = 0;     // the output's length so far
};

class StandardOutput final : public ByteSink {
 public:
  bool write(const char* data, size_t size) override {
    return writeAll(STDOUT_FILENO, data, size) == size;
  }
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
  // at once, which a new output should not pay for. (Blocks that an empty
  // file holds past its end go at close(), with the cut at the length
  // written.)
  const bool regular = S_ISREG(outputInfo.st_mode);
  if (regular && outputInfo.st_size > 0 && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  const off_t reserveLimit =
      regular && inputIdentity.regular ? static_cast<off_t>(inputIdentity.size) : 0;
  return std::make_unique<PosixOutputFile>(fd, regular, reserveLimit);
}

}  // namespace tarvik
