// The one way the POSIX files write: all of a buffer, whatever the system
// takes in each call.
#ifndef TARVIK_PLATFORM_POSIX_WRITE_H_
#define TARVIK_PLATFORM_POSIX_WRITE_H_

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace tarvik {

// Writes all `size` bytes to `fd`, retrying short and interrupted writes.
// Returns how many were written: `size`, unless a write failed.
inline size_t writeAll(int fd, const char* data, size_t size) {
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

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_POSIX_WRITE_H_
