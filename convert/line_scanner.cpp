#include "convert/line_scanner.h"

#include <bit>

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__)
#include <immintrin.h>
#define TARVIK_LINE_SCANNER_X86 1
#endif

namespace tarvik {
namespace {

using ByteClasses = std::array<uint8_t, 256>;
constexpr uint8_t kLineEndClass = 1;
constexpr uint8_t kTriggerClass = 2;

// The bytes from `at` on, one at a time: the rest of a scan, fewer bytes
// than a vector step before the limit.
template <bool kCopy>
LineScan scanBytes(const char* at, const char* limit, char* out, bool trigger,
                   const ByteClasses& classes) {
  for (; at < limit; ++at) {
    const uint8_t byteClass = classes[static_cast<unsigned char>(*at)];
    if (byteClass == kLineEndClass) break;
    trigger = trigger || byteClass == kTriggerClass;
    if constexpr (kCopy) *out++ = *at;
  }
  return {at, trigger};
}

// With one bit per byte of a vector step for the line-end bytes and for the
// triggers, where the step holds a line end: the end, and whether a trigger
// came before it.
inline LineScan endInStep(const char* at, unsigned ends, unsigned triggers, bool trigger) {
  const int end = std::countr_zero(ends);
  return {at + end, trigger || (triggers & ((1u << end) - 1)) != 0};
}

#if defined(TARVIK_LINE_SCANNER_X86)
// The vector loops test each step for all five bytes at once, and only a
// step that holds one of them for which.
template <bool kCopy>
LineScan scanSse2(const char* at, const char* limit, char* out, const char* triggers,
                  const ByteClasses& classes) {
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i endOfFile = _mm_set1_epi8('\x1a');
  const __m128i first = _mm_set1_epi8(triggers[0]);
  const __m128i second = _mm_set1_epi8(triggers[1]);
  bool trigger = false;
  for (; limit - at >= 16; at += 16, out += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    if constexpr (kCopy) _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    const __m128i ends = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn)),
        _mm_cmpeq_epi8(bytes, endOfFile));
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second));
    if (_mm_movemask_epi8(_mm_or_si128(ends, marks)) == 0) continue;
    const auto endBits = static_cast<unsigned>(_mm_movemask_epi8(ends));
    const auto markBits = static_cast<unsigned>(_mm_movemask_epi8(marks));
    if (endBits != 0) return endInStep(at, endBits, markBits, trigger);
    trigger = true;
  }
  return scanBytes<kCopy>(at, limit, out, trigger, classes);
}

template <bool kCopy>
__attribute__((target("avx2"))) LineScan scanAvx2(const char* at, const char* limit, char* out,
                                                  const char* triggers,
                                                  const ByteClasses& classes) {
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  const __m256i carriageReturn = _mm256_set1_epi8('\r');
  const __m256i endOfFile = _mm256_set1_epi8('\x1a');
  const __m256i first = _mm256_set1_epi8(triggers[0]);
  const __m256i second = _mm256_set1_epi8(triggers[1]);
  bool trigger = false;
  for (; limit - at >= 32; at += 32, out += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    if constexpr (kCopy) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
    const __m256i ends = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, lineFeed),
                                                         _mm256_cmpeq_epi8(bytes, carriageReturn)),
                                         _mm256_cmpeq_epi8(bytes, endOfFile));
    const __m256i marks =
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, first), _mm256_cmpeq_epi8(bytes, second));
    if (_mm256_testz_si256(_mm256_or_si256(ends, marks), _mm256_or_si256(ends, marks)) != 0) {
      continue;
    }
    const auto endBits = static_cast<unsigned>(_mm256_movemask_epi8(ends));
    const auto markBits = static_cast<unsigned>(_mm256_movemask_epi8(marks));
    if (endBits != 0) return endInStep(at, endBits, markBits, trigger);
    trigger = true;
  }
  return scanBytes<kCopy>(at, limit, out, trigger, classes);
}

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}
#endif

}  // namespace

LineScanner::LineScanner(std::string_view triggers) {
  triggers_.fill('\n');
  for (size_t i = 0; i < triggers.size() && i < kMaxTriggers; ++i) {
    triggers_[i] = triggers[i];
    classes_[static_cast<unsigned char>(triggers[i])] = kTriggerClass;
  }
  for (const char c : kLineEndBytes) classes_[static_cast<unsigned char>(c)] = kLineEndClass;
#if defined(TARVIK_LINE_SCANNER_X86)
  avx2_ = hasAvx2();
#endif
}

LineScan LineScanner::scan(const char* begin, const char* limit) const {
#if defined(TARVIK_LINE_SCANNER_X86)
  return avx2_ ? scanAvx2<false>(begin, limit, nullptr, triggers_.data(), classes_)
               : scanSse2<false>(begin, limit, nullptr, triggers_.data(), classes_);
#else
  return scanBytes<false>(begin, limit, nullptr, false, classes_);
#endif
}

LineScan LineScanner::scanCopying(const char* begin, const char* limit, char* out) const {
#if defined(TARVIK_LINE_SCANNER_X86)
  return avx2_ ? scanAvx2<true>(begin, limit, out, triggers_.data(), classes_)
               : scanSse2<true>(begin, limit, out, triggers_.data(), classes_);
#else
  return scanBytes<true>(begin, limit, out, false, classes_);
#endif
}

}  // namespace tarvik
