#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file.h"
#include "platform/posix_write.h"

namespace tarvik {
namespace {

// As many links in a row as Linux follows before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

// The file that `path` leads to once the symbolic links at its end are
// followed; `path` itself when it names no link, or nothing yet. A chain too
// long to follow is left for the open to refuse.
std::string followLinks(std::string path) {
  for (int links = 0; links < kMaxLinks; ++links) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(256, '\0');
    ssize_t length;
    while ((length = ::readlink(path.c_str(), target.data(), target.size())) ==
           static_cast<ssize_t>(target.size())) {
      target.resize(target.size() * 2);
    }
    if (length <= 0) return path;
    target.resize(static_cast<size_t>(length));
    if (target[0] == '/') {
      path = std::move(target);
    } else {
      const size_t slash = path.rfind('/');
      path.resize(slash == std::string::npos ? 0 : slash + 1);
      path += target;
    }
  }
  return path;
}

// A path taken apart into its folder and the name within it.
struct PathParts {
  std::string folder;
  std::string name;
};

PathParts splitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

int openRetrying(int folder, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(folder, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A descriptor of the folder, for the calls that work within it: only a
// way to it, where the system has one, so that a folder the user may not
// list still takes the output.
int openFolder(const std::string& folder) {
#if defined(O_PATH)
  return openRetrying(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY);
#else
  return openRetrying(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY);
#endif
}

// Six letters that make a name of its own for a new file.
std::string uniqueSuffix() {
  static uint64_t counter = 0;
  uint64_t bits =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<uint64_t>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15u);
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix += kLetters[bits % kLetters.size()];
    bits = bits / kLetters.size() * 0x5851F42D4C957F2Du + 0x14057B7EF767814Fu;
  }
  return suffix;
}

// The name a new file has beside `name` while it is written or committed:
// `name`, cut short where a name would grow too long for the file system
// (255 bytes on every one in use), then ".tmp-" and six letters.
std::string temporaryName(const std::string& name) {
  constexpr size_t kMaxName = 255;
  constexpr size_t kSuffix = 11;
  return name.substr(0, kMaxName - kSuffix) + ".tmp-" + uniqueSuffix();
}

// The named new file, for the signal handler: its folder and its name.
// Written before the handler is installed and only read while it is.
int gNamedFolder = -1;
std::array<char, 4096> gNamedFile{};

// Removes the named new file and lets the signal take its default action,
// which SA_RESETHAND has put back, so that whoever sent it sees the
// process ended by it. Only async-signal-safe calls here.
extern "C" void removeNamedFileAndResignal(int signalNumber) {
  (void)::unlinkat(gNamedFolder, gNamedFile.data(), 0);
  (void)::raise(signalNumber);
}

// While the object lives, each catchable signal that would end the process
// by default removes the file `name` in `folder` first. Signals that are
// ignored or handled stay so. Puts the previous actions back on
// destruction.
class RemoveOnSignal final {
 public:
  RemoveOnSignal(int folder, const std::string& name) {
    if (name.size() >= gNamedFile.size()) return;
    gNamedFolder = folder;
    std::memcpy(gNamedFile.data(), name.c_str(), name.size() + 1);
    for (const int signalNumber : kSignals) {
      struct sigaction remove {};
      remove.sa_handler = removeNamedFileAndResignal;
      remove.sa_flags = SA_RESETHAND;
      sigfillset(&remove.sa_mask);
      struct sigaction& previous = previous_[count_];
      if (::sigaction(signalNumber, nullptr, &previous) == 0 &&
          (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL &&
          ::sigaction(signalNumber, &remove, nullptr) == 0) {
        numbers_[count_++] = signalNumber;
      }
    }
  }
  ~RemoveOnSignal() {
    for (size_t i = 0; i < count_; ++i) ::sigaction(numbers_[i], &previous_[i], nullptr);
  }
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

 private:
  static constexpr int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,   SIGTERM,
                                     SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
  std::array<int, std::size(kSignals)> numbers_{};
  std::array<struct sigaction, std::size(kSignals)> previous_{};
  size_t count_ = 0;
};

// Gives the new file `fd` the output's make: that of `older`, the output it
// replaces, or of the input when there is none (see OutputFile::create).
// What the user may not set is left as the system made it, the group's
// permission bits excepted, which are then dropped.
void makeLike(int fd, const struct stat* older, const FileIdentity& input) {
  mode_t mode;
  bool grouped;
  if (older != nullptr) {
    mode = older->st_mode & 0777;
    grouped = ::fchown(fd, older->st_uid, older->st_gid) == 0 ||
              ::fchown(fd, static_cast<uid_t>(-1), older->st_gid) == 0;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = (static_cast<mode_t>(input.permissions) & 0777 & ~mask) | 0600;
    grouped = ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(input.group)) == 0;
  }
  if (!grouped) mode &= ~static_cast<mode_t>(070);
  (void)::fchmod(fd, mode);
}

bool sameFile(const struct stat& info, const FileIdentity& input) {
  return static_cast<uint64_t>(info.st_dev) == input.device &&
         static_cast<uint64_t>(info.st_ino) == input.index;
}

class PosixOutputFile final : public OutputFile {
 public:
  // How the bytes reach the output's name: a new file with no name yet, a
  // new file under a name of its own, or the output itself.
  enum class Way { Unnamed, Named, InPlace };

  // Takes `fd` and `folder`. `name` is the output's name in `folder`, and
  // `ownName` the new file's own name (Way::Named). `regular`: `fd` is a
  // regular file. `replaces`: a file held the output's name at the start.
  PosixOutputFile(int fd, int folder, Way way, std::string name, std::string ownName, bool regular,
                  bool replaces)
      : fd_(fd),
        folder_(folder),
        way_(way),
        name_(std::move(name)),
        ownName_(std::move(ownName)),
        regular_(regular),
        replaces_(replaces),
        reserving_(regular && way != Way::InPlace) {
    if (way_ == Way::Named) removeOnSignal_ = std::make_unique<RemoveOnSignal>(folder_, ownName_);
  }
  ~PosixOutputFile() override {
    if (fd_ >= 0) {
      if (way_ == Way::InPlace) cutAtWrittenLength();
      ::close(fd_);
      if (way_ == Way::Named) ::unlinkat(folder_, ownName_.c_str(), 0);
    }
    ::close(folder_);
  }
  PosixOutputFile(const PosixOutputFile&) = delete;
  PosixOutputFile& operator=(const PosixOutputFile&) = delete;

  bool write(const char* data, size_t size) override {
    reserve(written_ + static_cast<off_t>(size));
    const size_t written = writeAll(fd_, data, size);
    written_ += static_cast<off_t>(written);
    return written == size;
  }

  bool commit() override {
    cutAtWrittenLength();
    if (way_ == Way::Unnamed && !giveName()) return false;
    const int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close fails, so no retry.
    const bool closed = ::close(fd) == 0;
    if (way_ == Way::InPlace) return closed;
    // A new output linked straight to the output's name is in place.
    const std::string& name = ownName_.empty() ? name_ : ownName_;
    const bool renamed = closed && (ownName_.empty() || ::renameat(folder_, ownName_.c_str(),
                                                                   folder_, name_.c_str()) == 0);
    if (!renamed) ::unlinkat(folder_, name.c_str(), 0);
    removeOnSignal_.reset();
    return renamed;
  }

  // Makes sure the blocks up to `end` are reserved, where the system can:
  // ext4 then allocates no block page by page as it writes, lays the file
  // out in large pieces, and has no blocks left to allocate when the rename
  // replaces an older output (which makes it start writing the new file
  // back at once). create() reserves the map's size, about an output's
  // length; a write that reaches past what is reserved reserves up to its
  // own end. What is reserved past the length written goes at commit(). A
  // reservation that fails for want of room gives back what it got at once
  // and ends them, so that the run does not hold the disk's last free space
  // while it writes.
  void reserve(off_t end) {
#if defined(__linux__)
    if (!reserving_ || end <= reservedTo_) return;
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, reservedTo_, end - reservedTo_) == 0) {
      reservedTo_ = end;
      return;
    }
    reserving_ = false;
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && info.st_blocks > 0) cutAtWrittenLength();
#else
    (void)end;
#endif
  }

 private:
  // Links the unnamed file into its folder: straight to the output's name
  // when no file holds it, so that a new output takes its name in one step;
  // else under a name of its own, which commit() then renames over the
  // output's. Closes the file and returns false when it cannot.
  bool giveName() {
#if defined(O_TMPFILE)
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const auto link = [&](const std::string& name) {
      return ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    if (!replaces_ && link(name_)) return true;
    for (int attempt = 0; attempt < 100 && (attempt == 0 || errno == EEXIST); ++attempt) {
      ownName_ = temporaryName(name_);
      removeOnSignal_ = std::make_unique<RemoveOnSignal>(folder_, ownName_);
      if (link(ownName_)) return true;
      removeOnSignal_.reset();
    }
#endif
    ownName_.clear();
    ::close(fd_);
    fd_ = -1;
    return false;
  }

  // Cuts a regular file at the length written: an output written in place
  // loses what it held past it, and a new file the blocks reserved past it.
  // A failed cut leaves the bytes whole, so it fails nothing.
  void cutAtWrittenLength() const {
    if (!regular_) return;
    [[maybe_unused]] const int result = ::ftruncate(fd_, written_);
  }

  int fd_;
  const int folder_;
  const Way way_;
  const std::string name_;
  std::string ownName_;
  const bool regular_;
  const bool replaces_;
  off_t written_ = 0;
  off_t reservedTo_ = 0;    // the blocks up to here are reserved
  bool reserving_ = false;  // a regular file whose reservations succeed
  std::unique_ptr<RemoveOnSignal> removeOnSignal_;
};

// A new file in `folder` with no name, where the system can make one and
// can give it a name later through /proc; -1 otherwise.
int openUnnamed(int folder) {
#if defined(O_TMPFILE)
  if (::access("/proc/self/fd", X_OK) != 0) return -1;
  return openRetrying(folder, ".", O_TMPFILE | O_WRONLY, 0600);
#else
  (void)folder;
  return -1;
#endif
}

// A new file in `folder` under a name of its own beside `name`, stored in
// *ownName; -1 when the folder takes none.
int openNamed(int folder, const std::string& name, std::string* ownName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *ownName = temporaryName(name);
    const int fd = openRetrying(folder, ownName->c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The output itself, opened for writing and truncated, as a plain open
// would, once it is known not to be the input; made like the input when
// the open creates it.
std::unique_ptr<OutputFile> openInPlace(int folder, const std::string& name, bool existed,
                                        const FileIdentity& input) {
  const int fd = openRetrying(folder, name.c_str(), O_WRONLY | O_CREAT, 0600);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || sameFile(info, input)) {
    if (fd >= 0) ::close(fd);
    ::close(folder);
    return nullptr;
  }
  if (!existed) makeLike(fd, nullptr, input);
  // Devices and pipes have nothing to truncate, nor has an empty file.
  const bool regular = S_ISREG(info.st_mode);
  if (regular && info.st_size > 0 && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    ::close(folder);
    return nullptr;
  }
  return std::make_unique<PosixOutputFile>(fd, folder, PosixOutputFile::Way::InPlace, name,
                                           std::string(), regular, existed);
}

// Whether a rename in `folder` may replace the file `older`: in a folder
// with the sticky bit (/tmp), only the owner of the file or of the folder,
// or root, may, though others may write the file.
bool mayReplace(int folder, const struct stat& older) {
  struct stat info {};
  if (::fstat(folder, &info) != 0 || (info.st_mode & S_ISVTX) == 0) return true;
  const uid_t user = ::geteuid();
  return user == 0 || older.st_uid == user || info.st_uid == user;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, const InputFile& input) {
  const PathParts parts = splitPath(followLinks(path));
  const int folder = openFolder(parts.folder);
  if (folder < 0) return nullptr;
  const FileIdentity& inputIdentity = input.identity();
  struct stat older {};
  const bool exists = ::fstatat(folder, parts.name.c_str(), &older, 0) == 0;
  // An output the user may not write is not replaced either.
  if (exists && (sameFile(older, inputIdentity) ||
                 ::faccessat(folder, parts.name.c_str(), W_OK, AT_EACCESS) != 0)) {
    ::close(folder);
    return nullptr;
  }
  if (exists && (!S_ISREG(older.st_mode) || !mayReplace(folder, older))) {
    return openInPlace(folder, parts.name, true, inputIdentity);
  }

  auto way = PosixOutputFile::Way::Unnamed;
  std::string ownName;
  int fd = openUnnamed(folder);
  if (fd < 0) {
    way = PosixOutputFile::Way::Named;
    fd = openNamed(folder, parts.name, &ownName);
  }
  if (fd < 0) return openInPlace(folder, parts.name, exists, inputIdentity);
  makeLike(fd, exists ? &older : nullptr, inputIdentity);
  auto output =
      std::make_unique<PosixOutputFile>(fd, folder, way, parts.name, ownName, true, exists);
  if (inputIdentity.regular) output->reserve(static_cast<off_t>(inputIdentity.size));
  return output;
}

}  // namespace tarvik
