#include "platform/new_file_posix.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/temporary_name.h"

namespace tarvik {
namespace {

// How many names of its own a new file tries before it gives up, each
// taken by another file.
constexpr int kNameAttempts = 100;

// The named new file, for the signal handler: its folder and its name.
// Written while every signal is blocked, before the handler is set, and
// only read while it is.
int gNamedFolder = -1;
std::array<char, kMaxNameLength + 1> gNamedFile{};

// Removes the named new file and lets the signal take its default action,
// which SA_RESETHAND has put back, so that whoever sent it sees the
// process ended by it. Only async-signal-safe calls here.
extern "C" void removeNamedFileAndResignal(int signalNumber) {
  (void)::unlinkat(gNamedFolder, gNamedFile.data(), 0);
  (void)::raise(signalNumber);
}

// A different seed for each name a process draws: the clock, a count, and
// where the system has put this process's stack, which differs from run to
// run.
uint64_t nameSeed() {
  static uint64_t count = 0;
  const auto now =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const int onTheStack = 0;
  return now ^ (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&onTheStack)) << 16) ^
         (++count << 8);
}

std::string ownNameBeside(const std::string& name) {
  return temporaryName<char>(name, nameSeed());
}

int openRetrying(int folder, const char* name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::openat(folder, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether the kernel lets a process name a file it made with no name from
// the file's descriptor alone (linkat with AT_EMPTY_PATH): Linux does from
// 6.10 on; before, only for a process that may search every folder. This
// spares the look-ups in /proc, which are slow in a process that has not
// used /proc before.
bool namesFromDescriptor() {
  struct utsname system {};
  if (::uname(&system) != 0) return false;
  const std::string_view release(system.release);
  unsigned major = 0;
  unsigned minor = 0;
  const char* const end = release.data() + release.size();
  const auto [afterMajor, majorError] = std::from_chars(release.data(), end, major);
  if (majorError != std::errc() || afterMajor == end || *afterMajor != '.') return false;
  const auto [afterMinor, minorError] = std::from_chars(afterMajor + 1, end, minor);
  if (minorError != std::errc()) return false;
  return major > 6 || (major == 6 && minor >= 10);
}

// A new file in `folder` with no name and the permission bits `mode`,
// where the system can make one and can give it a name later, from its
// descriptor or through /proc; -1 otherwise.
int openUnnamed(int folder, mode_t mode) {
#if defined(O_TMPFILE)
  if (!namesFromDescriptor() && ::access("/proc/self/fd", X_OK) != 0) return -1;
  return openRetrying(folder, ".", O_TMPFILE | O_WRONLY, mode);
#else
  (void)folder;
  (void)mode;
  return -1;
#endif
}

}  // namespace

NewFile::NewFile(int folder, std::string name, mode_t mode, int fd, std::string ownName)
    : folder_(folder), name_(std::move(name)), mode_(mode), fd_(fd), ownName_(std::move(ownName)) {}

FileStatus NewFile::make(int folder, const std::string& name, mode_t mode,
                         std::unique_ptr<NewFile>* made) {
  const int unnamed = openUnnamed(folder, mode);
  if (unnamed >= 0) {
    made->reset(new (std::nothrow) NewFile(folder, name, mode, unnamed, std::string()));
    if (*made != nullptr) return {};
    ::close(unnamed);
    return {ENOMEM, true};
  }
  // Everything that needs memory comes before the file is made, so that
  // nothing between its making and its handlers can fail.
  std::unique_ptr<NewFile> file(new (std::nothrow)
                                    NewFile(folder, name, mode, -1, ownNameBeside(name)));
  std::unique_ptr<SignalActions> removal(new (std::nothrow) SignalActions());
  if (file == nullptr || removal == nullptr) return {ENOMEM, true};
  const BlockedSignals blocked;
  for (int attempt = 0;; ++attempt) {
    const int fd = openRetrying(folder, file->ownName_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      file->fd_.reset(fd);
      break;
    }
    if (errno != EEXIST || attempt + 1 == kNameAttempts) return {errno};
    file->ownName_ = ownNameBeside(name);
  }
  gNamedFolder = folder;
  std::memcpy(gNamedFile.data(), file->ownName_.c_str(), file->ownName_.size() + 1);
  removal->setForEndingSignals(removeNamedFileAndResignal);
  file->removal_ = std::move(removal);
  *made = std::move(file);
  return {};
}

NewFile::~NewFile() {
  // fd_ closes an unnamed file, which then goes; a named one is removed
  // while its handlers still stand.
  if (given_ || removal_ == nullptr) return;
  const BlockedSignals blocked;
  fd_.reset();
  ::unlinkat(folder_, ownName_.c_str(), 0);
  removal_.reset();
}

FileStatus NewFile::giveName(bool replaces) {
  given_ = true;
  return ownName_.empty() ? giveUnnamedFileName(replaces) : giveNamedFileName();
}

FileStatus NewFile::giveUnnamedFileName(bool replaces) {
  // A second descriptor names the file after the first is closed, so that
  // the close, which reports a failed write on some file systems, comes
  // before the file is linked, and nothing comes between the link and the
  // rename.
  const UniqueFd linked(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
  if (!linked.valid()) return {errno};
  // Linux releases the descriptor even when close fails, so no retry.
  if (::close(fd_.release()) != 0) return {errno};
  std::array<char, 32> self{};
  (void)std::snprintf(self.data(), self.size(), "/proc/self/fd/%d", linked.get());
  // From the descriptor, and through /proc where the kernel refuses that
  // (ENOENT before 6.10, for a process without the right to search every
  // folder).
  const auto link = [&](const char* name) {
    if (::linkat(linked.get(), "", folder_, name, AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    return ::linkat(AT_FDCWD, self.data(), folder_, name, AT_SYMLINK_FOLLOW) == 0;
  };
  if (!replaces) {
    if (link(name_.c_str())) return {};
    if (errno != EEXIST) return {errno};
  }
  // The output's name is taken: the file is linked beside it, under a name
  // of its own, and renamed over it, with the signals held back meanwhile.
  std::string ownName = ownNameBeside(name_);
  const BlockedSignals blocked;
  for (int attempt = 0;; ++attempt) {
    if (link(ownName.c_str())) break;
    if (errno != EEXIST || attempt + 1 == kNameAttempts) return {errno};
    ownName = ownNameBeside(name_);
  }
  if (::renameat(folder_, ownName.c_str(), folder_, name_.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(folder_, ownName.c_str(), 0);
    return {error};
  }
  return {};
}

FileStatus NewFile::giveNamedFileName() {
  const BlockedSignals blocked;
  const bool closed = ::close(fd_.release()) == 0;
  const int error =
      closed && ::renameat(folder_, ownName_.c_str(), folder_, name_.c_str()) == 0 ? 0 : errno;
  if (error != 0) ::unlinkat(folder_, ownName_.c_str(), 0);
  removal_.reset();
  return {error};
}

}  // namespace tarvik
