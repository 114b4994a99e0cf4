// A library for LD_PRELOAD that makes some system calls of the tool slow, so
// that a test can hold a run between two of its calls while another run, or
// the test itself, acts: TARVIK_SLOW_CALLS="write=10,ftruncate=200" sleeps
// that many milliseconds before each write() and each ftruncate(). The calls
// it can slow: write, fstat, ftruncate. The calls themselves are unchanged.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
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
