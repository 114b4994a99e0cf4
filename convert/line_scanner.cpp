#include "convert/line_scanner.h"

#include <bit>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TARVIK_LINE_SCANNER_SSE2 1
#endif

namespace tarvik {
namespace {

constexpr uint8_t kLineEndClass = 1;
constexpr uint8_t kTriggerClass = 2;

// The bytes from `at` on, one at a time.
template <bool kCopy>
LineScan scanBytes(const char* at, const char* limit, char* out, bool trigger,
                   const uint8_t* classes) {
  for (; at < limit; ++at) {
    const uint8_t byteClass = classes[static_cast<unsigned char>(*at)];
    if (byteClass == kLineEndClass) break;
    trigger = trigger || byteClass == kTriggerClass;
    if constexpr (kCopy) *out++ = *at;
  }
  return {at, trigger};
}

}  // namespace

LineScanner::LineScanner(std::string_view triggers) {
  triggers_.fill('\n');
  for (size_t i = 0; i < triggers.size() && i < kMaxTriggers; ++i) {
    triggers_[i] = triggers[i];
    classes_[static_cast<unsigned char>(triggers[i])] = kTriggerClass;
  }
  for (const char c : kLineEndBytes) classes_[static_cast<unsigned char>(c)] = kLineEndClass;
}

// 16 bytes a step: one bit per byte for the control bytes up to 0x1A (the
// line-end bytes among them, found with one unsigned compare) and one for
// the triggers. A control byte that ends no line, a tab say, is passed over
// after a look at the table.
template <bool kCopy>
LineScan LineScanner::scanWith(const char* at, const char* limit, char* out) const {
  bool trigger = false;
#if defined(TARVIK_LINE_SCANNER_SSE2)
  const __m128i lastControl = _mm_set1_epi8('\x1a');
  const __m128i first = _mm_set1_epi8(triggers_[0]);
  const __m128i second = _mm_set1_epi8(triggers_[1]);
  for (; limit - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    if constexpr (kCopy) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
      out += 16;
    }
    auto controls = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes)));
    const auto marks = static_cast<uint32_t>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second))));
    while (controls != 0) {
      const int end = std::countr_zero(controls);
      if (classes_[static_cast<unsigned char>(at[end])] == kLineEndClass) {
        return {at + end, trigger || (marks & ((uint32_t{1} << end) - 1)) != 0};
      }
      controls &= controls - 1;
    }
    trigger = trigger || marks != 0;
  }
#endif
  return scanBytes<kCopy>(at, limit, out, trigger, classes_.data());
}

LineScan LineScanner::scan(const char* begin, const char* limit) const {
  return scanWith<false>(begin, limit, nullptr);
}

LineScan LineScanner::scanCopying(const char* begin, const char* limit, char* out) const {
  return scanWith<true>(begin, limit, out);
}

}  // namespace tarvik
