// A small set of byte values and a fast search for the first byte of a text
// that is in the set: the one scan the converter makes over most of a map.
//
// On x86-64 the search compares 16 bytes at a time with SSE2 (part of every
// x86-64 processor); elsewhere it falls back to a table lookup per byte.
#ifndef TARVIK_CONVERT_BYTE_SET_H_
#define TARVIK_CONVERT_BYTE_SET_H_

#include <array>
#include <cstddef>
#include <string_view>

#if (defined(__SSE2__) || defined(_M_X64)) && defined(__GNUC__)
#include <emmintrin.h>
#define TARVIK_BYTE_SET_SSE2 1
#endif

namespace tarvik {

class ByteSet final {
 public:
  static constexpr size_t kMaxBytes = 6;

  // The set of the bytes of `bytes` (1 to kMaxBytes of them).
  explicit ByteSet(std::string_view bytes);

  bool contains(char c) const { return table_[static_cast<unsigned char>(c)]; }

  // The first position in [begin, end) whose byte is in the set, or end.
  // Most scans are of short lines that end within a few bytes: the first 16
  // bytes are tested here, with one vector compare per set byte where there
  // are vectors, and the vector loops get the rest.
  const char* findFirst(const char* begin, const char* end) const {
    constexpr ptrdiff_t kProbe = 16;
#if defined(TARVIK_BYTE_SET_SSE2)
    if (end - begin >= kProbe) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
      __m128i hits = _mm_cmpeq_epi8(v, pattern(0));
      for (size_t i = 1; i < kMaxBytes; ++i) {
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, pattern(i)));
      }
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
      if (mask != 0) return begin + __builtin_ctz(mask);
      return end - begin == kProbe ? end : findFirstBeyondProbe(begin + kProbe, end);
    }
#endif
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
#if defined(TARVIK_BYTE_SET_SSE2)
  __m128i pattern(size_t i) const {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(patterns_[i].data()));
  }
  // Each byte of the set repeated across a vector.
  alignas(16) std::array<std::array<char, 16>, kMaxBytes> patterns_{};
#endif
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_BYTE_SET_H_
