// The baseline set's kernels on x86-64: SSE2, which every x86-64 processor
// has, 32 bytes a step as two vectors of 16, with one branch for both.
#include "convert/kernels.h"

#if defined(TARVIK_SSE2_KERNELS)
#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "convert/plain_run.h"

namespace tarvik {
namespace {

constexpr size_t kStep = 32;

// A step's 32 bytes, and the questions the kernels ask of them, with the
// table's bytes spread across vectors once for each call of a kernel.
class Steps final {
 public:
  explicit Steps(const ScanTable& table)
      : rangeBits_(_mm_set1_epi8(static_cast<char>(ScanTable::kPlainRangeBits))),
        plainRange_(_mm_set1_epi8(static_cast<char>(table.plainRange))),
        firstTrigger_(load(table.triggerVectors[0].data())),
        secondTrigger_(load(table.triggerVectors[1].data())) {}

  static __m128i load(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  static void store(char* at, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
  }
  // A bit for each byte of the step [low, high] equal to `byte`.
  static uint64_t bitsOf(__m128i low, __m128i high, char byte) {
    const __m128i bytes = _mm_set1_epi8(byte);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, bytes))) |
           static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, bytes))) << 16;
  }
  // Whether every byte of the step lies in the plain range.
  bool plain(__m128i low, __m128i high) const {
    return _mm_movemask_epi8(_mm_and_si128(plainIn(low), plainIn(high))) == 0xFFFF;
  }
  uint64_t lineEnds(__m128i low, __m128i high) const {
    return bitsOf(low, high, '\n') | bitsOf(low, high, '\r') | bitsOf(low, high, '\x1a');
  }
  uint64_t triggers(__m128i low, __m128i high) const { return half(low) | half(high) << 16; }

 private:
  __m128i plainIn(__m128i bytes) const {
    return _mm_cmpeq_epi8(_mm_and_si128(bytes, rangeBits_), plainRange_);
  }
  uint64_t half(__m128i bytes) const {
    return static_cast<uint32_t>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, firstTrigger_), _mm_cmpeq_epi8(bytes, secondTrigger_))));
  }

  __m128i rangeBits_;
  __m128i plainRange_;
  __m128i firstTrigger_;
  __m128i secondTrigger_;
};

// Writes the step at `in` to `out` with a CR before each LF that
// `lineFeeds` marks: the 32 bytes as they are, then for each LF a CR in its
// place and the 32 bytes from the LF on again, one byte further. Reads up
// to 63 bytes from `in` and stores up to 95 at `out`. Returns the bytes
// written for the step.
size_t expand(const char* in, __m128i low, __m128i high, uint64_t lineFeeds, char* out) {
  Steps::store(out, low);
  Steps::store(out + 16, high);
  size_t added = 0;
  while (lineFeeds != 0) {
    const auto at = static_cast<size_t>(std::countr_zero(lineFeeds));
    lineFeeds &= lineFeeds - 1;
    out[at + added] = '\r';
    ++added;
    Steps::store(out + at + added, Steps::load(in + at));
    Steps::store(out + at + added + 16, Steps::load(in + at + 16));
  }
  return kStep + added;
}
constexpr size_t kExpandReads = 63;
constexpr size_t kExpandStores = 95;

LineScan scan(const ScanTable& table, const char* begin, const char* limit) {
  const Steps steps(table);
  const char* at = begin;
  bool trigger = false;
  for (; static_cast<size_t>(limit - at) >= kStep; at += kStep) {
    const __m128i low = Steps::load(at);
    const __m128i high = Steps::load(at + 16);
    if (steps.plain(low, high)) continue;
    const uint64_t ends = steps.lineEnds(low, high);
    const uint64_t marks = steps.triggers(low, high);
    if (ends != 0) return lineEndIn(static_cast<size_t>(at - begin), ends, marks, trigger);
    trigger = trigger || marks != 0;
  }
  return scanBytes(table, begin, limit, static_cast<size_t>(at - begin), trigger);
}

size_t plainLines(const ScanTable& table, const char* begin, const char* limit, bool crLf) {
  const Steps steps(table);
  PlainRun run(crLf);
  const char* at = begin;
  for (; static_cast<size_t>(limit - at) >= kStep; at += kStep) {
    const __m128i low = Steps::load(at);
    const __m128i high = Steps::load(at + 16);
    if (steps.plain(low, high)) {
      if (!run.takePlain()) return run.end();
      continue;
    }
    const uint64_t lineFeeds = Steps::bitsOf(low, high, '\n');
    const uint64_t others =
        (Steps::bitsOf(low, high, '\x1a') | steps.triggers(low, high)) & ~lineFeeds;
    if (!run.take(static_cast<size_t>(at - begin), kStep, lineFeeds, Steps::bitsOf(low, high, '\r'),
                  others)) {
      return run.end();
    }
  }
  return plainLinesFrom(table, begin, limit, crLf, at - (run.returnBefore() ? 1 : 0),
                        begin + run.end());
}

PlainCopy translatePlainLines(const ScanTable& table, const char* begin, const char* limit,
                              char* out, size_t room) {
  const Steps steps(table);
  const char* at = begin;
  size_t written = 0;
  PlainCopy run{0, 0, false};
  for (; static_cast<size_t>(limit - at) >= kExpandReads && room - written >= kExpandStores;
       at += kStep) {
    const __m128i low = Steps::load(at);
    const __m128i high = Steps::load(at + 16);
    if (steps.plain(low, high)) {
      Steps::store(out + written, low);
      Steps::store(out + written + 16, high);
      written += kStep;
      continue;
    }
    // In an LF run, any CR or 0x1A ends it, as a trigger does (the unused
    // triggers are LFs).
    const uint64_t lineFeeds = Steps::bitsOf(low, high, '\n');
    const uint64_t ends = (steps.lineEnds(low, high) | steps.triggers(low, high)) & ~lineFeeds;
    const uint64_t lineEnds = ends == 0 ? lineFeeds : lineFeeds & ((ends & -ends) - 1);
    // The bytes expand() writes count the CRs, with no POPCNT in this set.
    const size_t stepOut = expand(at, low, high, lineEnds, out + written);
    if (lineEnds != 0) {
      const size_t last = 64 - static_cast<size_t>(std::countl_zero(lineEnds));
      run.in = static_cast<size_t>(at - begin) + last;
      run.out = written + last + (stepOut - kStep);
    }
    if (ends != 0) {
      run.ended = true;
      return run;
    }
    written += stepOut;
  }
  return run;
}

void translate(const char** in, const char* end, char** out, const char* outEnd) {
  const char* from = *in;
  char* to = *out;
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  while (static_cast<size_t>(end - from) >= kExpandReads &&
         static_cast<size_t>(outEnd - to) >= kExpandStores) {
    const __m128i low = Steps::load(from);
    const __m128i high = Steps::load(from + 16);
    const uint64_t found =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, lineFeeds))) |
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, lineFeeds))) << 16;
    to += expand(from, low, high, found, to);
    from += kStep;
  }
  *in = from;
  *out = to;
}

}  // namespace

const Kernels kSse2Kernels = {scan, plainLines, translatePlainLines, translate};

}  // namespace tarvik
#endif
