// Compiled with AVX2 enabled (see CMakeLists.txt) and called only where the
// processor has it. Everything here has internal linkage or is the one entry
// point, so no AVX2-compiled copy of a shared function can reach other code.
#include <immintrin.h>

#include <bit>

#include "convert/plain_lines_scan.h"

namespace tarvik::plain_lines {
namespace {

struct Avx2Chunk {
  __m256i lineFeed, carriageReturn, stop0, stop1, stop2, highBits, inertBias, inertLimit;

  __m256i stopsIn(__m256i v) const {
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(v, stop0), _mm256_cmpeq_epi8(v, stop1)),
        _mm256_cmpeq_epi8(v, stop2));
  }
  static uint64_t bits(__m256i low, __m256i high) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
           (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32);
  }
  static __m256i load(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }

  // A quick test that may say yes for other control bytes too (a tab, say):
  // every byte at most 0x1F (its top three bits clear, found with one AND
  // and one compare), or a stop byte other than 0x1A. The masks are exact.
  __m256i maybeIn(__m256i v) const {
    const __m256i control =
        _mm256_cmpeq_epi8(_mm256_and_si256(v, highBits), _mm256_setzero_si256());
    return _mm256_or_si256(
        control, _mm256_or_si256(_mm256_cmpeq_epi8(v, stop1), _mm256_cmpeq_epi8(v, stop2)));
  }
  bool any(const char* p) const {
    const __m256i hits = _mm256_or_si256(maybeIn(load(p)), maybeIn(load(p + 32)));
    return _mm256_testz_si256(hits, hits) == 0;
  }
  // Coordinate lists, most of a map, are made of the bytes '(' to '9'
  // (digits, '.', ',', '-' and brackets), none of which the scan stops at
  // unless the caller named one (then `inertLimit` makes the test fail
  // always). Adding 0x58 takes that range to the 18 lowest signed values,
  // so one add and one compare test a byte. The add is written with the
  // compiler's vector arithmetic, which is what its intrinsic does.
  __m256i inert(__m256i v) const {
    using Bytes = unsigned char __attribute__((vector_size(32)));  // wraps, as it must
    const auto shifted =
        std::bit_cast<__m256i>(std::bit_cast<Bytes>(v) + std::bit_cast<Bytes>(inertBias));
    return _mm256_cmpgt_epi8(inertLimit, shifted);
  }
  bool anyInTwo(const char* p) const {
    const __m256i allInert =
        _mm256_and_si256(_mm256_and_si256(inert(load(p)), inert(load(p + 32))),
                         _mm256_and_si256(inert(load(p + 64)), inert(load(p + 96))));
    if (_mm256_testc_si256(allInert, _mm256_set1_epi8(-1)) != 0) return false;
    const __m256i hits =
        _mm256_or_si256(_mm256_or_si256(maybeIn(load(p)), maybeIn(load(p + 32))),
                        _mm256_or_si256(maybeIn(load(p + 64)), maybeIn(load(p + 96))));
    return _mm256_testz_si256(hits, hits) == 0;
  }
  uint64_t substitutes(const char* p) const {
    return bits(_mm256_cmpeq_epi8(load(p), stop0), _mm256_cmpeq_epi8(load(p + 32), stop0));
  }
  ChunkMasks masks(const char* p) const {
    const __m256i low = load(p);
    const __m256i high = load(p + 32);
    return {bits(_mm256_cmpeq_epi8(low, lineFeed), _mm256_cmpeq_epi8(high, lineFeed)),
            bits(_mm256_cmpeq_epi8(low, carriageReturn), _mm256_cmpeq_epi8(high, carriageReturn)),
            bits(stopsIn(low), stopsIn(high))};
  }
};

}  // namespace

namespace {

// Whether `c` is one of the bytes '(' to '9'.
bool isInert(char c) {
  return c >= '(' && c <= '9';
}

}  // namespace

template <LineEnds kEnds>
PlainRunEnd skipAvx2(const char* begin, const char* end, const char* stops) {
  const bool inertUsable = !isInert(stops[1]) && !isInert(stops[2]);
  const Avx2Chunk chunk{
      _mm256_set1_epi8('\n'),     _mm256_set1_epi8('\r'),
      _mm256_set1_epi8(stops[0]), _mm256_set1_epi8(stops[1]),
      _mm256_set1_epi8(stops[2]), _mm256_set1_epi8(static_cast<char>(0xe0)),
      _mm256_set1_epi8(0x58),     _mm256_set1_epi8(static_cast<char>(inertUsable ? 0x92 : 0x80))};
  return skipPlainLines<kEnds>(begin, end, chunk, stops);
}

template PlainRunEnd skipAvx2<LineEnds::CrLf>(const char*, const char*, const char*);
template PlainRunEnd skipAvx2<LineEnds::Lf>(const char*, const char*, const char*);

}  // namespace tarvik::plain_lines
