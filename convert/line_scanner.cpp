#include "convert/line_scanner.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <string>

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(TARVIK_PORTABLE_SCANNER)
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
  std::string distinct;  // the triggers that are no line-end bytes, each once
  for (const char c : triggers) {
    uint8_t& byteClass = classes_[static_cast<unsigned char>(c)];
    if (byteClass != 0 || kLineEndBytes.find(c) != std::string_view::npos) continue;
    byteClass = kTriggerClass;
    distinct.push_back(c);
  }
  for (const char c : kLineEndBytes) classes_[static_cast<unsigned char>(c)] = kLineEndClass;
  fewTriggers_ = distinct.size() <= kFewTriggers;
  paddedTriggers_.fill('\n');
  std::copy_n(distinct.begin(), std::min(distinct.size(), kFewTriggers), paddedTriggers_.begin());
  // For the vector scan, the first range of 32 byte values from 0x20 on
  // that holds no trigger: 0x20 to 0x3F, the digits and punctuation of
  // coordinates, for the triggers inside objects. Of the seven ranges, two
  // triggers rule out two at most.
  const auto inPlainRange = [this](char c) {
    return (static_cast<uint8_t>(c) & kPlainRangeBits) == plainRange_;
  };
  while (std::any_of(paddedTriggers_.begin(), paddedTriggers_.end(), inPlainRange)) {
    plainRange_ = static_cast<uint8_t>(plainRange_ + 0x20);
  }
}

// One vector of 16 bytes first, since four lines of a real map in five
// (Type, EndLevel, CityIdx, ...) end within it; then two vectors a step, and
// one for the tail. A two-vector step whose bytes all lie in the plain
// range, the common step of a coordinate list, passes after one test.
// Otherwise each byte is tested once for the control bytes up to 0x1A
// (the line-end bytes among them, found with one unsigned compare) and for
// each trigger, and a step that holds neither costs one more test. A
// control byte that ends no line, a tab say, is passed over after a look at
// the table.
template <bool kCopy>
LineScan LineScanner::scanWith(const char* begin, const char* limit, char* out) const {
  assert(begin <= limit);
  const char* at = begin;
  bool trigger = false;
#if defined(TARVIK_LINE_SCANNER_SSE2)
  if (!fewTriggers_) return scanBytes<kCopy>(at, limit, out, trigger, classes_.data());
  const __m128i lastControl = _mm_set1_epi8('\x1a');
  const __m128i rangeBits = _mm_set1_epi8(static_cast<char>(kPlainRangeBits));
  const __m128i plainRange = _mm_set1_epi8(static_cast<char>(plainRange_));
  const auto plainIn = [&](__m128i bytes) {
    return _mm_cmpeq_epi8(_mm_and_si128(bytes, rangeBits), plainRange);
  };
  const auto controlsIn = [&](__m128i bytes) {
    return _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes);
  };
  const __m128i triggers[] = {_mm_set1_epi8(paddedTriggers_[0]), _mm_set1_epi8(paddedTriggers_[1])};
  const auto marksIn = [&](__m128i bytes) {
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, triggers[0]), _mm_cmpeq_epi8(bytes, triggers[1]));
  };
  const auto stopsIn = [&](__m128i v) { return _mm_or_si128(controlsIn(v), marksIn(v)); };
  const auto bitsOf = [](__m128i low, __m128i high) {
    return static_cast<uint32_t>(_mm_movemask_epi8(low)) |
           static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16;
  };
  // Looks for the end among the control bits of a step; false to go on.
  const auto endIn = [&](uint32_t controls, uint32_t marks, LineScan* found) {
    for (; controls != 0; controls &= controls - 1) {
      const int end = std::countr_zero(controls);
      if (classes_[static_cast<unsigned char>(at[end])] == kLineEndClass) {
        *found = {at + end, trigger || (marks & ((uint32_t{1} << end) - 1)) != 0};
        return true;
      }
    }
    trigger = trigger || marks != 0;
    return false;
  };
  // One vector: true if the line ends in it, else moves on past it.
  const auto stepOf16 = [&](LineScan* found) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    if constexpr (kCopy) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
      out += 16;
    }
    const auto controls = static_cast<uint32_t>(_mm_movemask_epi8(controlsIn(bytes)));
    const auto marks = static_cast<uint32_t>(_mm_movemask_epi8(marksIn(bytes)));
    if (endIn(controls, marks, found)) return true;
    at += 16;
    return false;
  };
  LineScan found{};
  if (limit - at >= 16 && stepOf16(&found)) return found;
  for (; limit - at >= 32; at += 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
    if constexpr (kCopy) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), high);
      out += 32;
    }
    if (_mm_movemask_epi8(_mm_and_si128(plainIn(low), plainIn(high))) == 0xFFFF) continue;
    // One test for the common step that holds neither; the compiler keeps
    // each comparison for the look at the bits.
    if (_mm_movemask_epi8(_mm_or_si128(stopsIn(low), stopsIn(high))) == 0) continue;
    const uint32_t controls = bitsOf(controlsIn(low), controlsIn(high));
    if (endIn(controls, bitsOf(marksIn(low), marksIn(high)), &found)) return found;
  }
  if (limit - at >= 16 && stepOf16(&found)) return found;
#endif
  return scanBytes<kCopy>(at, limit, out, trigger, classes_.data());
}

template LineScan LineScanner::scanWith<false>(const char*, const char*, char*) const;
template LineScan LineScanner::scanWith<true>(const char*, const char*, char*) const;

}  // namespace tarvik
