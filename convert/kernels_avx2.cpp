// The avx2 set's kernels: 32 bytes a step as one vector, and TZCNT and
// POPCNT on its bit masks. The translation writes a step that holds no LF as
// it is, and otherwise eight bytes at a time through a table of PSHUFB
// patterns, one for each pattern of LFs among eight bytes. (PDEP and PEXT,
// slow on AMD's processors before Zen 3, are not used.)
#include "convert/kernels.h"

#if defined(TARVIK_WIDE_KERNELS)
#include <immintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "convert/plain_run.h"

#define TARVIK_AVX2_TARGET __attribute__((target("avx2,bmi,popcnt")))

namespace tarvik {
namespace {

constexpr size_t kStep = 32;
// The most bytes a step's translation stores.
constexpr size_t kExpandStores = 64;

// For each pattern of LFs among eight bytes, the PSHUFB pattern that spreads
// the eight over their places in the output, with 0x80 at the place of the
// CR before each LF: byte i of the eight goes to place i plus the LFs before
// it, and one further where it is an LF itself.
struct ExpandPatterns {
  alignas(16) std::array<std::array<uint8_t, 16>, 256> patterns{};
  constexpr ExpandPatterns() {
    for (size_t mask = 0; mask < 256; ++mask) {
      std::array<uint8_t, 16>& pattern = patterns[mask];
      pattern.fill(0x80);
      size_t place = 0;
      for (uint8_t i = 0; i < 8; ++i) {
        if ((mask >> i & 1) != 0) ++place;  // the CR, left at 0x80
        pattern[place++] = i;
      }
    }
  }
};
constexpr ExpandPatterns kExpand;

// A step's 32 bytes, and the questions the kernels ask of them, with the
// table's bytes spread across vectors once for each call of a kernel.
class Steps final {
 public:
  TARVIK_AVX2_TARGET explicit Steps(const ScanTable& table)
      : rangeBits_(_mm256_set1_epi8(static_cast<char>(ScanTable::kPlainRangeBits))),
        plainRange_(_mm256_set1_epi8(static_cast<char>(table.plainRange))),
        firstTrigger_(_mm256_set1_epi8(table.triggerVectors[0][0])),
        secondTrigger_(_mm256_set1_epi8(table.triggerVectors[1][0])) {}

  TARVIK_AVX2_TARGET static __m256i load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  TARVIK_AVX2_TARGET static void store(char* at, __m256i bytes) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), bytes);
  }
  TARVIK_AVX2_TARGET static uint64_t bitsOf(__m256i bytes, char byte) {
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(byte))));
  }
  TARVIK_AVX2_TARGET bool plain(__m256i bytes) const {
    return _mm256_movemask_epi8(
               _mm256_cmpeq_epi8(_mm256_and_si256(bytes, rangeBits_), plainRange_)) == -1;
  }
  TARVIK_AVX2_TARGET static uint64_t lineEnds(__m256i bytes) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')),
                                        _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r'))),
                        _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\x1a')))));
  }
  TARVIK_AVX2_TARGET uint64_t triggers(__m256i bytes) const {
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(
        _mm256_cmpeq_epi8(bytes, firstTrigger_), _mm256_cmpeq_epi8(bytes, secondTrigger_))));
  }

 private:
  __m256i rangeBits_;
  __m256i plainRange_;
  __m256i firstTrigger_;
  __m256i secondTrigger_;
};

// Writes the step `bytes` to `out` with a CR before each LF that
// `lineFeeds` marks. Stores up to kExpandStores bytes; returns the bytes
// written for the step.
TARVIK_AVX2_TARGET size_t expand(__m256i bytes, uint64_t lineFeeds, char* out) {
  if (lineFeeds == 0) {
    Steps::store(out, bytes);
    return kStep;
  }
  const __m128i returns = _mm_set1_epi8('\r');
  const __m128i upperEight = _mm_set1_epi8(8);
  char* to = out;
  for (int half = 0; half < 2; ++half) {
    const __m128i sixteen =
        half == 0 ? _mm256_castsi256_si128(bytes) : _mm256_extracti128_si256(bytes, 1);
    for (int eight = 0; eight < 2; ++eight) {
      const auto mask = static_cast<uint8_t>(lineFeeds >> (16 * half + 8 * eight));
      __m128i pattern =
          _mm_load_si128(reinterpret_cast<const __m128i*>(kExpand.patterns[mask].data()));
      if (eight == 1) pattern = _mm_or_si128(pattern, upperEight);  // 0x80 stays 0x88
      const __m128i spread = _mm_blendv_epi8(_mm_shuffle_epi8(sixteen, pattern), returns, pattern);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), spread);
      to += 8 + std::popcount(mask);
    }
  }
  return static_cast<size_t>(to - out);
}

TARVIK_AVX2_TARGET LineScan scan(const ScanTable& table, const char* begin, const char* limit) {
  const Steps steps(table);
  const char* at = begin;
  bool trigger = false;
  for (; static_cast<size_t>(limit - at) >= kStep; at += kStep) {
    const __m256i bytes = Steps::load(at);
    if (steps.plain(bytes)) continue;
    const uint64_t ends = Steps::lineEnds(bytes);
    const uint64_t marks = steps.triggers(bytes);
    if (ends != 0) return lineEndIn(static_cast<size_t>(at - begin), ends, marks, trigger);
    trigger = trigger || marks != 0;
  }
  return scanBytes(table, begin, limit, static_cast<size_t>(at - begin), trigger);
}

TARVIK_AVX2_TARGET size_t plainLines(const ScanTable& table, const char* begin, const char* limit,
                                     bool crLf) {
  const Steps steps(table);
  PlainRun run(crLf);
  const char* at = begin;
  for (; static_cast<size_t>(limit - at) >= kStep; at += kStep) {
    const __m256i bytes = Steps::load(at);
    if (steps.plain(bytes)) {
      if (!run.takePlain()) return run.end();
      continue;
    }
    const uint64_t lineFeeds = Steps::bitsOf(bytes, '\n');
    const uint64_t others = (Steps::bitsOf(bytes, '\x1a') | steps.triggers(bytes)) & ~lineFeeds;
    if (!run.take(static_cast<size_t>(at - begin), kStep, lineFeeds, Steps::bitsOf(bytes, '\r'),
                  others)) {
      return run.end();
    }
  }
  return plainLinesFrom(table, begin, limit, crLf, at - (run.returnBefore() ? 1 : 0),
                        begin + run.end());
}

TARVIK_AVX2_TARGET PlainCopy translatePlainLines(const ScanTable& table, const char* begin,
                                                 const char* limit, char* out, size_t room) {
  const Steps steps(table);
  const char* at = begin;
  size_t written = 0;
  PlainCopy run{0, 0, false};
  for (; static_cast<size_t>(limit - at) >= kStep && room - written >= kExpandStores; at += kStep) {
    const __m256i bytes = Steps::load(at);
    if (steps.plain(bytes)) {
      Steps::store(out + written, bytes);
      written += kStep;
      continue;
    }
    // In an LF run, any CR or 0x1A ends it, as a trigger does (the unused
    // triggers are LFs).
    const uint64_t lineFeeds = Steps::bitsOf(bytes, '\n');
    const uint64_t ends = (Steps::lineEnds(bytes) | steps.triggers(bytes)) & ~lineFeeds;
    const uint64_t lineEnds = ends == 0 ? lineFeeds : lineFeeds & ((ends & -ends) - 1);
    if (lineEnds != 0) {
      const size_t last = 64 - static_cast<size_t>(std::countl_zero(lineEnds));
      run.in = static_cast<size_t>(at - begin) + last;
      run.out = written + last + static_cast<size_t>(std::popcount(lineEnds));
    }
    if (ends != 0) {
      if (lineEnds != 0) expand(bytes, lineEnds, out + written);
      run.ended = true;
      return run;
    }
    written += expand(bytes, lineFeeds, out + written);
  }
  return run;
}

TARVIK_AVX2_TARGET void translate(const char** in, const char* end, char** out,
                                  const char* outEnd) {
  const char* from = *in;
  char* to = *out;
  while (static_cast<size_t>(end - from) >= kStep &&
         static_cast<size_t>(outEnd - to) >= kExpandStores) {
    const __m256i bytes = Steps::load(from);
    to += expand(bytes, Steps::bitsOf(bytes, '\n'), to);
    from += kStep;
  }
  *in = from;
  *out = to;
}

}  // namespace

const Kernels kAvx2Kernels = {scan, plainLines, translatePlainLines, translate};

}  // namespace tarvik
#endif
