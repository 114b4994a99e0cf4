#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/file.h"
#include "platform/new_file_posix.h"
#include "platform/output_make_posix.h"
#include "platform/output_place_posix.h"
#include "platform/posix_write.h"
#include "platform/unique_fd_posix.h"

namespace tarvik {
namespace {

// Whether the output `info` hands what is written to it on to its readers
// (a file, or a fifo), so that who may read it decides whether it may take
// the copy. A device or a terminal is the user's to name.
bool passesCopyOn(const struct stat& info) {
  return S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode);
}

// Whether making a new file failed because the folder does not let the user
// add one (or the name beside the output is too long), where a plain open
// would still write the output in place; any other failure, a full disk
// say, fails the open, so that an older output stays as it was.
bool folderTakesNoNewFile(const FileStatus& status) {
  return !status.outOfMemory &&
         (status.error == EACCES || status.error == EPERM || status.error == ENAMETOOLONG);
}

bool sameFile(const struct stat& info, const FileIdentity& input) {
  return static_cast<uint64_t>(info.st_dev) == input.device &&
         static_cast<uint64_t>(info.st_ino) == input.index;
}

// Cuts the regular file `fd` at `length`: an output written in place loses
// what it held past it, and a new file the blocks reserved past it. A
// failed cut leaves the bytes whole, so it fails nothing.
void cutAt(int fd, off_t length) {
  [[maybe_unused]] const int result = ::ftruncate(fd, length);
}

// A new file that takes the output's name at commit().
class ReplacingOutput final : public OutputFile {
 public:
  ReplacingOutput(UniqueFd folder, std::unique_ptr<NewFile> file, bool replaces)
      : folder_(std::move(folder)), file_(std::move(file)), replaces_(replaces) {}

  bool write(const char* data, size_t size) override {
    reserve(written_ + static_cast<off_t>(size));
    const size_t written = writeAll(file_->fd(), data, size);
    written_ += static_cast<off_t>(written);
    return written == size;
  }

  FileStatus commit() override {
    if (reservedTo_ > written_) cutAt(file_->fd(), written_);
    return file_->giveName(replaces_);
  }

  // Makes sure the blocks up to `end` are reserved, where the system can:
  // ext4 then allocates no block page by page as it writes, lays the file
  // out in large pieces, and has no blocks left to allocate when the rename
  // replaces an older output (which makes it start writing the new file
  // back at once). create() reserves the map's size, about an output's
  // length; a write that reaches past what is reserved reserves up to its
  // own end. What is reserved past the length written goes at commit(),
  // which cuts the file only then: a cut, even at the file's own length, is
  // a change the file system records. A
  // reservation that fails for want of room gives back what it got at once
  // and ends them, so that the run does not hold the disk's last free space
  // while it writes.
  void reserve(off_t end) {
#if defined(__linux__)
    if (!reserving_ || end <= reservedTo_) return;
    if (::fallocate(file_->fd(), FALLOC_FL_KEEP_SIZE, reservedTo_, end - reservedTo_) == 0) {
      reservedTo_ = end;
      return;
    }
    reserving_ = false;
    struct stat info {};
    if (::fstat(file_->fd(), &info) == 0 && info.st_blocks > 0) cutAt(file_->fd(), written_);
#else
    (void)end;
#endif
  }

 private:
  // The folder goes after the file, which works within it.
  const UniqueFd folder_;
  const std::unique_ptr<NewFile> file_;
  const bool replaces_;  // a file held the output's name at the start
  off_t written_ = 0;
  off_t reservedTo_ = 0;   // the blocks up to here are reserved
  bool reserving_ = true;  // the reservations succeed
};

// The output itself, written where it stands and cut at the length written
// at commit() or destruction.
class InPlaceOutput final : public OutputFile {
 public:
  InPlaceOutput(UniqueFd fd, bool regular) : fd_(std::move(fd)), regular_(regular) {}
  ~InPlaceOutput() override {
    if (fd_.valid() && regular_) cutAt(fd_.get(), written_);
  }
  InPlaceOutput(const InPlaceOutput&) = delete;
  InPlaceOutput& operator=(const InPlaceOutput&) = delete;

  bool write(const char* data, size_t size) override {
    const size_t written = writeAll(fd_.get(), data, size);
    written_ += static_cast<off_t>(written);
    return written == size;
  }

  FileStatus commit() override {
    if (regular_) cutAt(fd_.get(), written_);
    // Linux releases the descriptor even when close fails, so no retry.
    return {::close(fd_.release()) == 0 ? 0 : errno};
  }

 private:
  UniqueFd fd_;
  const bool regular_;  // devices and pipes have nothing to cut
  off_t written_ = 0;
};

// The output `name` in `folder`, opened for writing and truncated, as a
// plain open would, once it is known not to be the input and to be a file
// that may hold the copy; made like the input when the open creates it. A
// link put at the name since it was looked at is not followed.
OpenedOutput openInPlace(int folder, const struct stat& folderInfo, const std::string& name,
                         bool existed, const FileIdentity& input) {
  const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (existed ? 0 : O_CREAT | O_EXCL);
  int fd;
  do {
    fd = ::openat(folder, name.c_str(), flags, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {nullptr, {errno}};
  UniqueFd file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {nullptr, {errno}};
  if (sameFile(info, input)) return {nullptr, {EINVAL}};
  const bool regular = S_ISREG(info.st_mode);
  if (passesCopyOn(info) && !mayHoldCopy(info, input)) return {nullptr, {EACCES}};
  if (!existed) {
    const mode_t mask = currentUmask();
    makeLike(fd, nullptr, input, folderInfo, 0600, newOutputMode(nullptr, input, mask), mask);
  }
  // Nor has an empty file anything to cut.
  if (regular && info.st_size > 0 && ::ftruncate(fd, 0) != 0) return {nullptr, {errno}};
  return {std::make_unique<InPlaceOutput>(std::move(file), regular), {}};
}

// Whether a rename in the folder `folder` may replace the file `older`: in
// a folder with the sticky bit (/tmp), only the owner of the file or of the
// folder, or root, may, though others may write the file.
bool mayReplace(const struct stat& folder, const struct stat& older) {
  if ((folder.st_mode & S_ISVTX) == 0) return true;
  const uid_t user = ::geteuid();
  return user == 0 || older.st_uid == user || folder.st_uid == user;
}

}  // namespace

OpenedOutput OutputFile::create(const std::string& path, const InputFile& input) {
  OutputPlace place;
  const FileStatus found = findOutputPlace(path, &place);
  if (!found.ok()) return {nullptr, found};
  const int folder = place.folder.get();
  const char* const name = place.name.c_str();
  const FileIdentity& inputIdentity = input.identity();
  const struct stat& older = place.info;
  const bool exists = place.exists;
  if (exists) {
    if (S_ISDIR(older.st_mode)) return {nullptr, {EISDIR}};
    if (sameFile(older, inputIdentity)) return {nullptr, {EINVAL}};
    // An output the user may not write is not replaced either.
    if (::faccessat(folder, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
      return {nullptr, {errno}};
    }
    const bool regular = S_ISREG(older.st_mode);
    if (passesCopyOn(older) && !mayHoldCopy(older, inputIdentity)) return {nullptr, {EACCES}};
    if (!regular || !mayReplace(place.folderInfo, older)) {
      return openInPlace(folder, place.folderInfo, place.name, true, inputIdentity);
    }
  }
  // An older output with other names may be another's file that was
  // linked here (a hard link to a file of the user's, planted in a shared
  // folder): it passes nothing on, and the new file is made as if there
  // were none.
  const struct stat* const makeFrom = exists && older.st_nlink == 1 ? &older : nullptr;
  const mode_t mask = currentUmask();
  const mode_t mode = newOutputMode(makeFrom, inputIdentity, mask);
  std::unique_ptr<NewFile> file;
  const FileStatus made = NewFile::make(folder, place.name, mode, &file);
  if (!made.ok()) {
    // A folder that takes no new file: the output in place, as a plain
    // open would.
    if (!folderTakesNoNewFile(made)) return {nullptr, made};
    return openInPlace(folder, place.folderInfo, place.name, exists, inputIdentity);
  }
  makeLike(file->fd(), makeFrom, inputIdentity, place.folderInfo, file->madeWith(), mode, mask);
  auto output = std::make_unique<ReplacingOutput>(std::move(place.folder), std::move(file), exists);
  if (inputIdentity.regular) output->reserve(static_cast<off_t>(inputIdentity.size));
  return {std::move(output), {}};
}

}  // namespace tarvik
