/*
 * Builds the set in two forms, six byte slots for vector compares and a table for single look-ups,
 * and runs the part of the search that follows the inline probe. That search narrows as it goes:
 * 64 and then 32 bytes a step where the processor has AVX2, then 16 with SSE2, then single bytes
 * through the table. The stages share one position, and every byte before it is known to be
 * outside the set, so each stage resumes where the last one stopped.
 */
#include "convert/byte_set.h"

#include "convert/cpu_features.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TARVIK_HAVE_SSE2 1
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TARVIK_HAVE_AVX2_DISPATCH 1
#endif

namespace tarvik {
namespace {

#if defined(TARVIK_HAVE_AVX2_DISPATCH)
// Compiled for AVX2 on their own and called only where the processor has it,
// so the program as a whole still runs on any x86-64.
__attribute__((target("avx2"))) inline void hitsIn(const char* p, const __m256i (&bytes)[6],
                                                   __m256i* hits) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  *hits = _mm256_or_si256(
      _mm256_or_si256(
          _mm256_or_si256(_mm256_cmpeq_epi8(v, bytes[0]), _mm256_cmpeq_epi8(v, bytes[1])),
          _mm256_or_si256(_mm256_cmpeq_epi8(v, bytes[2]), _mm256_cmpeq_epi8(v, bytes[3]))),
      _mm256_or_si256(_mm256_cmpeq_epi8(v, bytes[4]), _mm256_cmpeq_epi8(v, bytes[5])));
}

// Both vector loops return the first hit, or null after advancing *position
// to where fewer bytes than one vector are left.
__attribute__((target("avx2"))) const char* findFirstAvx2(const char** position, const char* end,
                                                          const char* set) {
  const char* at = *position;
  __m256i bytes[6];
  for (int i = 0; i < 6; ++i) bytes[i] = _mm256_set1_epi8(set[i]);
  __m256i low;
  __m256i high;
  // Two vectors a step, tested together: long data lines are most of a map.
  while (end - at >= 64) {
    hitsIn(at, bytes, &low);
    hitsIn(at + 32, bytes, &high);
    const __m256i any = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(any, any) == 0) {
      // Bit i stands for at[i], so the lowest set bit is the first hit: one at byte 5 of `high`
      // gives bit 37 and returns at + 37.
      const uint64_t mask =
          static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
          (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32);
      return at + std::countr_zero(mask);
    }
    at += 64;
  }
  // Fewer than 64 bytes are left, so this runs at most once and leaves 31 at most.
  while (end - at >= 32) {
    hitsIn(at, bytes, &low);
    const auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(low));
    if (mask != 0) return at + std::countr_zero(mask);
    at += 32;
  }
  *position = at;
  return nullptr;
}

#endif

#if defined(TARVIK_HAVE_SSE2)
const char* findFirstSse2(const char** position, const char* end, const char* bytes) {
  const char* at = *position;
  const __m128i b0 = _mm_set1_epi8(bytes[0]);
  const __m128i b1 = _mm_set1_epi8(bytes[1]);
  const __m128i b2 = _mm_set1_epi8(bytes[2]);
  const __m128i b3 = _mm_set1_epi8(bytes[3]);
  const __m128i b4 = _mm_set1_epi8(bytes[4]);
  const __m128i b5 = _mm_set1_epi8(bytes[5]);
  while (end - at >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, b0), _mm_cmpeq_epi8(v, b1)),
                                  _mm_or_si128(_mm_cmpeq_epi8(v, b2), _mm_cmpeq_epi8(v, b3))),
                     _mm_or_si128(_mm_cmpeq_epi8(v, b4), _mm_cmpeq_epi8(v, b5)));
    const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(hits));
    if (mask != 0) return at + std::countr_zero(mask);
    at += 16;
  }
  *position = at;
  return nullptr;
}
#endif

}  // namespace

ByteSet::ByteSet(std::string_view bytes) {
  // Unused slots repeat the first byte, so they add no hit of their own: "ab" gives a, b, a, a, a,
  // a. Bytes past kMaxBytes are ignored here and in the table alike.
  for (size_t i = 0; i < kMaxBytes; ++i) {
    bytes_[i] = bytes.empty() ? '\0' : bytes[i < bytes.size() ? i : 0];
  }
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  for (char c : bytes.substr(0, kMaxBytes)) table_[static_cast<unsigned char>(c)] = true;
#if defined(TARVIK_BYTE_SET_SSE2)
  for (size_t i = 0; i < kMaxBytes; ++i) patterns_[i].fill(bytes_[i]);
#endif
}

const char* ByteSet::findFirstBeyondProbe(const char* begin, const char* end) const {
  const char* at = begin;
  // With 100 bytes and AVX2, the vector steps take 64 and 32 and the table the last 4; without
  // AVX2, six SSE2 steps take 96.
  if (end - at >= 16) {
#if defined(TARVIK_HAVE_AVX2_DISPATCH)
    if (hasAvx2()) {
      if (const char* hit = findFirstAvx2(&at, end, bytes_.data())) return hit;
    }
#endif
#if defined(TARVIK_HAVE_SSE2)
    if (const char* hit = findFirstSse2(&at, end, bytes_.data())) return hit;
#endif
  }
  while (at < end && !contains(*at)) ++at;
  return at;
}

}  // namespace tarvik
