// The avx512 set's kernels: 64 bytes a step as one vector, with AVX-512 F
// and BW compares into 64-bit masks; the translation spreads each half of 32
// bytes with one VPEXPANDB (VBMI2), whose mask comes from the half's LF bits
// through PDEP and PEXT (BMI2).
#include "convert/kernels.h"

#if defined(TARVIK_WIDE_KERNELS)
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "convert/plain_run.h"

#define TARVIK_AVX512_TARGET \
  __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vbmi2")))

namespace tarvik {
namespace {

constexpr size_t kStep = 64;
// The most bytes a step's translation stores.
constexpr size_t kExpandStores = 128;

// A step's 64 bytes, and the questions the kernels ask of them, with the
// table's bytes spread across vectors once for each call of a kernel.
class Steps final {
 public:
  TARVIK_AVX512_TARGET explicit Steps(const ScanTable& table)
      : rangeBits_(_mm512_set1_epi8(static_cast<char>(ScanTable::kPlainRangeBits))),
        plainRange_(_mm512_set1_epi8(static_cast<char>(table.plainRange))),
        firstTrigger_(_mm512_set1_epi8(table.triggerVectors[0][0])),
        secondTrigger_(_mm512_set1_epi8(table.triggerVectors[1][0])) {}

  TARVIK_AVX512_TARGET static __m512i load(const char* at) { return _mm512_loadu_si512(at); }
  TARVIK_AVX512_TARGET static void store(char* at, __m512i bytes) {
    _mm512_storeu_si512(at, bytes);
  }
  TARVIK_AVX512_TARGET static uint64_t bitsOf(__m512i bytes, char byte) {
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(byte));
  }
  TARVIK_AVX512_TARGET bool plain(__m512i bytes) const {
    return _mm512_cmpeq_epi8_mask(_mm512_and_si512(bytes, rangeBits_), plainRange_) == ~uint64_t{0};
  }
  TARVIK_AVX512_TARGET static uint64_t lineEnds(__m512i bytes) {
    return bitsOf(bytes, '\n') | bitsOf(bytes, '\r') | bitsOf(bytes, '\x1a');
  }
  TARVIK_AVX512_TARGET uint64_t triggers(__m512i bytes) const {
    return _mm512_cmpeq_epi8_mask(bytes, firstTrigger_) |
           _mm512_cmpeq_epi8_mask(bytes, secondTrigger_);
  }

 private:
  __m512i rangeBits_;
  __m512i plainRange_;
  __m512i firstTrigger_;
  __m512i secondTrigger_;
};

// Writes the step `bytes` to `out` with a CR before each LF that
// `lineFeeds` marks: each half of 32 bytes in one VPEXPANDB, which spreads
// the bytes over the places a mask marks and puts a CR in each other place.
// The mask comes from the half's LF bits: PDEP puts each at the even place
// before its byte's odd place in a mask of 64 places, which with every odd
// place marked holds the places of the half's output; PEXT of the odd places
// from it marks the input bytes' places among those. Stores up to
// kExpandStores bytes; returns the bytes written for the step.
TARVIK_AVX512_TARGET size_t expand(__m512i bytes, uint64_t lineFeeds, char* out) {
  if (lineFeeds == 0) {
    Steps::store(out, bytes);
    return kStep;
  }
  constexpr uint64_t kOdd = 0xAAAAAAAAAAAAAAAA;
  constexpr uint64_t kEven = 0x5555555555555555;
  const __m512i returns = _mm512_set1_epi8('\r');
  const __m512i halves[2] = {bytes, _mm512_maskz_shuffle_i64x2(0xFF, bytes, bytes, 0xEE)};
  char* to = out;
  for (const int half : {0, 1}) {
    const uint64_t found = half == 0 ? lineFeeds & 0xFFFFFFFF : lineFeeds >> 32;
    const uint64_t places = _pext_u64(kOdd, kOdd | _pdep_u64(found, kEven));
    _mm512_storeu_si512(to, _mm512_mask_expand_epi8(returns, places, halves[half]));
    to += 32 + std::popcount(found);
  }
  return static_cast<size_t>(to - out);
}

TARVIK_AVX512_TARGET LineScan scan(const ScanTable& table, const char* begin, const char* limit) {
  const Steps steps(table);
  const char* at = begin;
  bool trigger = false;
  for (; static_cast<size_t>(limit - at) >= kStep; at += kStep) {
    const __m512i bytes = Steps::load(at);
    if (steps.plain(bytes)) continue;
    const uint64_t ends = Steps::lineEnds(bytes);
    const uint64_t marks = steps.triggers(bytes);
    if (ends != 0) {
      const auto end = static_cast<size_t>(std::countr_zero(ends));
      return {static_cast<size_t>(at - begin) + end,
              trigger || (marks & ((uint64_t{1} << end) - 1)) != 0};
    }
    trigger = trigger || marks != 0;
  }
  return scanBytes(table, begin, limit, static_cast<size_t>(at - begin), trigger);
}

TARVIK_AVX512_TARGET size_t plainLines(const ScanTable& table, const char* begin, const char* limit,
                                       bool crLf) {
  const Steps steps(table);
  PlainRun run(crLf);
  const char* at = begin;
  for (; static_cast<size_t>(limit - at) >= kStep; at += kStep) {
    const __m512i bytes = Steps::load(at);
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

TARVIK_AVX512_TARGET void translate(const char** in, const char* end, char** out,
                                    const char* outEnd) {
  const char* from = *in;
  char* to = *out;
  while (static_cast<size_t>(end - from) >= kStep &&
         static_cast<size_t>(outEnd - to) >= kExpandStores) {
    const __m512i bytes = Steps::load(from);
    to += expand(bytes, Steps::bitsOf(bytes, '\n'), to);
    from += kStep;
  }
  *in = from;
  *out = to;
}

}  // namespace

// No translatePlainLines: with this translation, a run kept and translated whole
// by the writer costs less than one written in parts as it is scanned.
const Kernels kAvx512Kernels = {scan, plainLines, nullptr, translate};

}  // namespace tarvik
#endif
