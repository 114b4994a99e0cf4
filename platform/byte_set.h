// A small set of byte values and a fast search for the first byte of a text
// that is in the set: the one scan the converter makes over most of a map.
//
// On x86-64 the search compares 16 bytes at a time with SSE2 (part of every
// x86-64 processor); elsewhere it falls back to a table lookup per byte.
#ifndef TARVIK_PLATFORM_BYTE_SET_H_
#define TARVIK_PLATFORM_BYTE_SET_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace tarvik {

class ByteSet final {
 public:
  static constexpr size_t kMaxBytes = 6;

  // The set of the bytes of `bytes` (1 to kMaxBytes of them).
  explicit ByteSet(std::string_view bytes);

  bool contains(char c) const { return table_[static_cast<unsigned char>(c)]; }

  // The first position in [begin, end) whose byte is in the set, or end.
  // Most scans are of short lines that end within a few bytes: those bytes
  // are looked at one at a time here, and the vector loops get the rest.
  const char* findFirst(const char* begin, const char* end) const {
    constexpr ptrdiff_t kProbe = 16;
    const char* const probeEnd = end - begin > kProbe ? begin + kProbe : end;
    for (const char* at = begin; at < probeEnd; ++at) {
      if (contains(*at)) return at;
    }
    return probeEnd == end ? end : findFirstBeyondProbe(probeEnd, end);
  }

 private:
  const char* findFirstBeyondProbe(const char* begin, const char* end) const;

  std::array<char, kMaxBytes> bytes_{};  // unused slots repeat the first byte
  std::array<bool, 256> table_{};
};

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_BYTE_SET_H_
