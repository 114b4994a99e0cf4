// A library for LD_PRELOAD that makes some system calls of the tool slow,
// fail or fall short, so that a test can hold a run between two of its
// calls while another run, or the test itself, acts, or can take a path
// that only a failing system takes. TARVIK_SLOW_CALLS is a list of
// settings, "call=value" each, apart by commas:
// - a number: that many milliseconds of sleep before each call to `call`
//   (write, fstat, ftruncate, linkat, renameat), or, for "created", after
//   each open that creates a file (O_CREAT), so that the file is there;
// - "fail": each call fails with EIO, having done nothing (linkat,
//   renameat), or, for close and write, on a file opened for writing only
//   (the output; standard output is left alone), close having closed it;
// - "short": each write to a file opened for writing only takes at most
//   half of what it is given (at least one byte), as a network file system
//   may;
// - "tmpfile=refused": every open of a file with no name (O_TMPFILE) fails
//   as on a file system that cannot make one;
// - "created=full": every open that would make a new file (O_TMPFILE, or
//   O_CREAT with O_EXCL) fails with ENOSPC, as on a disk with no room or no
//   inode left;
// - "kernel=old": uname() gives the release "5.15.0", and a linkat() that
//   names a file from its descriptor (AT_EMPTY_PATH) fails with ENOENT, as
//   on such a kernel for a user who may not search every folder;
// - "proc=hidden": access() and linkat() of a path in /proc fail with
//   ENOENT, as where /proc is not mounted.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

namespace {

// The delay in milliseconds for `call`, from TARVIK_SLOW_CALLS; 0 for none.
long delayFor(std::string_view call) {
  const char* setting = std::getenv("TARVIK_SLOW_CALLS");
  if (setting == nullptr) return 0;
  std::string_view rest(setting);
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const size_t equals = item.find('=');
    if (equals != std::string_view::npos && item.substr(0, equals) == call) {
      return std::strtol(item.substr(equals + 1).data(), nullptr, 10);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return 0;
}

// Whether TARVIK_SLOW_CALLS sets `call` to `value`.
bool setTo(std::string_view call, std::string_view value) {
  const char* setting = std::getenv("TARVIK_SLOW_CALLS");
  if (setting == nullptr) return false;
  const std::string key = std::string(call) + "=" + std::string(value);
  const std::string_view all(setting);
  const size_t at = all.find(key);
  return at != std::string_view::npos && (at == 0 || all[at - 1] == ',') &&
         (at + key.size() == all.size() || all[at + key.size()] == ',');
}

// Whether `path` names something in /proc.
bool inProc(const char* path) {
  return std::string_view(path).starts_with("/proc/");
}

// Whether `fd` is open for writing only, as the output is.
bool writeOnly(int fd) {
  if (fd <= STDERR_FILENO) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) == O_WRONLY;
}

void sleepFor(std::string_view call) {
  const long ms = delayFor(call);
  if (ms <= 0) return;
  struct timespec pause {};
  pause.tv_sec = ms / 1000;
  pause.tv_nsec = (ms % 1000) * 1000000;
  while (::nanosleep(&pause, &pause) != 0) {
  }
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// The C library names its parameters with reserved identifiers, which these
// definitions cannot take.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  sleepFor("write");
  if (writeOnly(fd) && setTo("write", "fail")) {
    errno = EIO;
    return -1;
  }
  if (size > 1 && writeOnly(fd) && setTo("write", "short")) size /= 2;
  return real(fd, data, size);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int fstat(int fd, struct stat* info) {
  static const auto real = next<int (*)(int, struct stat*)>("fstat");
  sleepFor("fstat");
  return real(fd, info);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int ftruncate(int fd, off_t length) {
  static const auto real = next<int (*)(int, off_t)>("ftruncate");
  sleepFor("ftruncate");
  return real(fd, length);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
  sleepFor("linkat");
  if (setTo("linkat", "fail")) {
    errno = EIO;
    return -1;
  }
  if (((flags & AT_EMPTY_PATH) != 0 && setTo("kernel", "old")) ||
      (inProc(from) && setTo("proc", "hidden"))) {
    errno = ENOENT;
    return -1;
  }
  return real(fromFolder, from, toFolder, to, flags);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int access(const char* path, int mode) {
  static const auto real = next<int (*)(const char*, int)>("access");
  if (inProc(path) && setTo("proc", "hidden")) {
    errno = ENOENT;
    return -1;
  }
  return real(path, mode);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int uname(struct utsname* system) {
  static const auto real = next<int (*)(struct utsname*)>("uname");
  const int result = real(system);
  if (result == 0 && setTo("kernel", "old")) {
    std::strncpy(system->release, "5.15.0", sizeof system->release);
  }
  return result;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
  sleepFor("renameat");
  if (setTo("renameat", "fail")) {
    errno = EIO;
    return -1;
  }
  return real(fromFolder, from, toFolder, to);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int close(int fd) {
  static const auto real = next<int (*)(int)>("close");
  const bool fails = writeOnly(fd) && setTo("close", "fail");
  const int result = real(fd);
  if (!fails) return result;
  errno = EIO;
  return -1;
}

// An open of a file with no name fails when "tmpfile=refused" is set, and
// one that makes a new file when "created=full" is; an open that creates a
// file sleeps after it for "created".
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int openat(int folder, const char* name, int flags, ...) {
  static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list rest;
    va_start(rest, flags);
    mode = static_cast<mode_t>(va_arg(rest, int));
    va_end(rest);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE && setTo("tmpfile", "refused")) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const bool makes =
      (flags & O_TMPFILE) == O_TMPFILE || (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  if (makes && setTo("created", "full")) {
    errno = ENOSPC;
    return -1;
  }
  const int fd = real(folder, name, flags, mode);
  if ((flags & O_CREAT) != 0 && (flags & O_TMPFILE) != O_TMPFILE) sleepFor("created");
  return fd;
}
