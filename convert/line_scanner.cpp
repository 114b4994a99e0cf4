#include "convert/line_scanner.h"

#include <algorithm>
#include <cassert>
#include <string>

#if defined(TARVIK_AVX512)
#include <immintrin.h>
#endif

namespace tarvik {
namespace {

constexpr uint8_t kLineEndClass = 1;
constexpr uint8_t kTriggerClass = 2;

// The bytes of [begin, limit) from byte `at` on, one at a time.
LineScan scanBytes(const char* begin, const char* limit, size_t at, bool trigger,
                   const uint8_t* classes) {
  const auto size = static_cast<size_t>(limit - begin);
  for (; at < size; ++at) {
    const uint8_t byteClass = classes[static_cast<unsigned char>(begin[at])];
    if (byteClass == kLineEndClass) break;
    trigger = trigger || byteClass == kTriggerClass;
  }
  return {at, trigger};
}

// Follows a run of plain lines (LineScanner::plainLines) through the bytes
// of a vector step, given as bit masks of the bytes that are LFs, CRs and
// any other that ends a run (0x1A, a trigger), bit 0 the step's first byte.
class PlainRun final {
 public:
  explicit PlainRun(bool crLf) : crLf_(crLf) {}

  // Takes the step of `width` (<= 64) bytes that starts at offset `base`;
  // the masks have no bits at `width` or above, and `others` none where
  // `lineFeeds` has one. Returns false once the run has ended, in this step
  // or before it.
  bool take(size_t base, int width, uint64_t lineFeeds, uint64_t returns, uint64_t others) {
    uint64_t ends = others;
    if (crLf_) {
      // Each LF must follow a CR, and each CR come before an LF; that of a
      // CR in the step's last byte is the next step's first.
      if (returnBefore_ && (lineFeeds & 1) == 0) return false;
      const uint64_t last = uint64_t{1} << (width - 1);
      ends |= lineFeeds & ~(returns << 1 | (returnBefore_ ? 1 : 0));
      ends |= returns & ~(lineFeeds >> 1) & ~last;
      returnBefore_ = (returns & last) != 0;
    } else {
      ends |= returns;
    }
    const uint64_t lineEnds = ends == 0 ? lineFeeds : lineFeeds & ((ends & -ends) - 1);
    if (lineEnds != 0) end_ = base + 64 - static_cast<size_t>(std::countl_zero(lineEnds));
    return ends == 0;
  }
  // Takes a step with no control byte and no trigger. Returns false if the
  // run ended before it, in a CR with no LF after it.
  bool takePlain() const { return !returnBefore_; }

  // Where the run's last whole line ends: an offset from the first step.
  size_t end() const { return end_; }
  bool returnBefore() const { return returnBefore_; }

 private:
  const bool crLf_;
  bool returnBefore_ = false;  // the last step ended in a CR
  size_t end_ = 0;
};

}  // namespace

LineScanner::LineScanner(std::string_view triggers, VectorSet vectors) {
  std::string distinct;  // the triggers that are no line-end bytes, each once
  for (const char c : triggers) {
    uint8_t& byteClass = classes_[static_cast<unsigned char>(c)];
    if (byteClass != 0 || kLineEndBytes.find(c) != std::string_view::npos) continue;
    byteClass = kTriggerClass;
    distinct.push_back(c);
  }
  for (const char c : kLineEndBytes) classes_[static_cast<unsigned char>(c)] = kLineEndClass;
  fewTriggers_ = distinct.size() <= kFewTriggers;
#if defined(TARVIK_AVX512)
  wide_ = fewTriggers_ && supportedVectorSet(vectors) == VectorSet::kAvx512;
#else
  static_cast<void>(vectors);
#endif
  for (size_t i = 0; i < kFewTriggers; ++i) {
    triggerVectors_[i].fill(i < distinct.size() ? distinct[i] : '\n');
  }
  // For the vector scan, the first range of 32 byte values from 0x20 on
  // that holds no trigger: 0x20 to 0x3F, the digits and punctuation of
  // coordinates, for the triggers inside objects. Of the seven ranges, two
  // triggers rule out two at most.
  const auto inPlainRange = [this](const std::array<char, 16>& vector) {
    return (static_cast<uint8_t>(vector[0]) & kPlainRangeBits) == plainRange_;
  };
  while (std::any_of(triggerVectors_.begin(), triggerVectors_.end(), inPlainRange)) {
    plainRange_ = static_cast<uint8_t>(plainRange_ + 0x20);
  }
}

LineScan LineScanner::scanLong(const char* begin, const char* limit) const {
  assert(begin <= limit);
#if defined(TARVIK_AVX512)
  if (wide_) return scanWide(begin, limit);
#endif
  return scanFrom(begin, limit, begin, false);
}

#if defined(TARVIK_AVX512)
// As the two-vector step of scanFrom(), with one vector of 64 bytes and
// masks of 64 bits.
__attribute__((target("avx512f,avx512bw"))) LineScan LineScanner::scanWide(
    const char* begin, const char* limit) const {
  const char* at = begin;
  bool trigger = false;
  const __m512i rangeBits = _mm512_set1_epi8(static_cast<char>(kPlainRangeBits));
  const __m512i plainRange = _mm512_set1_epi8(static_cast<char>(plainRange_));
  const __m512i firstTrigger = _mm512_set1_epi8(triggerVectors_[0][0]);
  const __m512i secondTrigger = _mm512_set1_epi8(triggerVectors_[1][0]);
  for (; limit - at >= 64; at += 64) {
    const __m512i bytes = _mm512_loadu_si512(at);
    if (_mm512_cmpeq_epi8_mask(_mm512_and_si512(bytes, rangeBits), plainRange) == ~uint64_t{0}) {
      continue;
    }
    const uint64_t ends = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')) |
                          _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r')) |
                          _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\x1a'));
    const uint64_t marks =
        _mm512_cmpeq_epi8_mask(bytes, firstTrigger) | _mm512_cmpeq_epi8_mask(bytes, secondTrigger);
    if (ends != 0) {
      const auto end = static_cast<size_t>(std::countr_zero(ends));
      return {static_cast<size_t>(at - begin) + end,
              trigger || (marks & ((uint64_t{1} << end) - 1)) != 0};
    }
    trigger = trigger || marks != 0;
  }
  return scanFrom(begin, limit, at, trigger);
}
#endif

// Two vectors a step, then the bytes one at a time. A two-vector step whose
// bytes all lie in the plain range, the common step of a coordinate list,
// passes after one test. The limit is mostly the end of the block read, so
// few scans take bytes one at a time.
LineScan LineScanner::scanFrom(const char* begin, const char* limit, const char* at,
                               bool trigger) const {
#if defined(TARVIK_LINE_SCANNER_SSE2)
  if (fewTriggers_) {
    const __m128i rangeBits = _mm_set1_epi8(static_cast<char>(kPlainRangeBits));
    const __m128i plainRange = _mm_set1_epi8(static_cast<char>(plainRange_));
    const auto plainIn = [&](__m128i bytes) {
      return _mm_cmpeq_epi8(_mm_and_si128(bytes, rangeBits), plainRange);
    };
    for (; limit - at >= 32; at += 32) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
      if (_mm_movemask_epi8(_mm_and_si128(plainIn(low), plainIn(high))) == 0xFFFF) continue;
      const uint32_t ends = lineEndBits(low) | lineEndBits(high) << 16;
      const uint32_t marks = triggerBits(low) | triggerBits(high) << 16;
      if (ends != 0) return endAt(static_cast<size_t>(at - begin), ends, marks, trigger);
      trigger = trigger || marks != 0;
    }
  }
#endif
  return scanBytes(begin, limit, static_cast<size_t>(at - begin), trigger, classes_.data());
}

size_t LineScanner::plainLines(const char* begin, const char* limit, bool crLf) const {
  assert(begin <= limit);
#if defined(TARVIK_AVX512)
  if (wide_) return plainLinesWide(begin, limit, crLf);
#endif
#if defined(TARVIK_LINE_SCANNER_SSE2)
  if (fewTriggers_) {
    PlainRun run(crLf);
    const __m128i rangeBits = _mm_set1_epi8(static_cast<char>(kPlainRangeBits));
    const __m128i plainRange = _mm_set1_epi8(static_cast<char>(plainRange_));
    const auto plainIn = [&](__m128i bytes) {
      return _mm_cmpeq_epi8(_mm_and_si128(bytes, rangeBits), plainRange);
    };
    const auto bitsOf = [](__m128i low, __m128i high, char byte) {
      const __m128i bytes = _mm_set1_epi8(byte);
      return static_cast<uint64_t>(
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, bytes))) |
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, bytes))) << 16);
    };
    const char* at = begin;
    for (; limit - at >= 32; at += 32) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
      if (_mm_movemask_epi8(_mm_and_si128(plainIn(low), plainIn(high))) == 0xFFFF) {
        if (!run.takePlain()) return run.end();
        continue;
      }
      const uint64_t lineFeeds = bitsOf(low, high, '\n');
      const uint64_t others =
          (bitsOf(low, high, '\x1a') | triggerBits(low) | uint64_t{triggerBits(high)} << 16) &
          ~lineFeeds;
      if (!run.take(static_cast<size_t>(at - begin), 32, lineFeeds, bitsOf(low, high, '\r'),
                    others)) {
        return run.end();
      }
    }
    return plainLinesFrom(begin, limit, crLf, at - (run.returnBefore() ? 1 : 0), begin + run.end());
  }
#endif
  return plainLinesFrom(begin, limit, crLf, begin, begin);
}

#if defined(TARVIK_AVX512)
// As the SSE2 form of plainLines(), with one vector of 64 bytes a step.
__attribute__((target("avx512f,avx512bw"))) size_t LineScanner::plainLinesWide(const char* begin,
                                                                               const char* limit,
                                                                               bool crLf) const {
  PlainRun run(crLf);
  const __m512i rangeBits = _mm512_set1_epi8(static_cast<char>(kPlainRangeBits));
  const __m512i plainRange = _mm512_set1_epi8(static_cast<char>(plainRange_));
  const __m512i firstTrigger = _mm512_set1_epi8(triggerVectors_[0][0]);
  const __m512i secondTrigger = _mm512_set1_epi8(triggerVectors_[1][0]);
  const char* at = begin;
  for (; limit - at >= 64; at += 64) {
    const __m512i bytes = _mm512_loadu_si512(at);
    if (_mm512_cmpeq_epi8_mask(_mm512_and_si512(bytes, rangeBits), plainRange) == ~uint64_t{0}) {
      if (!run.takePlain()) return run.end();
      continue;
    }
    const uint64_t lineFeeds = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
    const uint64_t others = (_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\x1a')) |
                             _mm512_cmpeq_epi8_mask(bytes, firstTrigger) |
                             _mm512_cmpeq_epi8_mask(bytes, secondTrigger)) &
                            ~lineFeeds;
    if (!run.take(static_cast<size_t>(at - begin), 64, lineFeeds,
                  _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r')), others)) {
      return run.end();
    }
  }
  return plainLinesFrom(begin, limit, crLf, at - (run.returnBefore() ? 1 : 0), begin + run.end());
}
#endif

size_t LineScanner::plainLinesFrom(const char* begin, const char* limit, bool crLf, const char* at,
                                   const char* runEnd) const {
  for (; at < limit; ++at) {
    const char c = *at;
    if (c == '\n') {
      if (crLf && (at == begin || at[-1] != '\r')) break;
      runEnd = at + 1;
    } else if (c == '\r') {
      if (!crLf || at + 1 == limit || at[1] != '\n') break;
    } else if (c == '\x1a' || classes_[static_cast<unsigned char>(c)] == kTriggerClass) {
      break;
    }
  }
  return static_cast<size_t>(runEnd - begin);
}

}  // namespace tarvik
