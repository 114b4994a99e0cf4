/*
 * Chooses a scan variant for the processor when a scanner is built, and holds the bytewise and
 * SSE2 ones. The constructor stores the pointer that variantFor returns, so skip() costs an
 * indirect call and no further test of the processor. The SSE2 variant fills a Sse2Chunk with the
 * bytes to look for and passes it to skipPlainLines, which asks it about 64 or 128 bytes at a time
 * and leaves a tail of fewer than 64 to continueBytewise.
 */
#include "convert/plain_lines.h"

#include <cstdint>

#include "convert/cpu_features.h"
#include "convert/piece_assembler.h"
#include "convert/plain_lines_scan.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TARVIK_HAVE_SSE2 1
#endif

namespace tarvik {
namespace plain_lines {

// The scan's header spells this limit out as a number. Were the two to drift apart, a line could
// pass as plain though the reader has to cut it.
static_assert(kMaxContentLength == static_cast<ptrdiff_t>(kMaxPieceLength));

template <LineEnds kEnds>
PlainRunEnd skipBytewise(const char* begin, const char* end, const char* stops) {
  return continueBytewise<kEnds>(begin, begin, end, stops);
}

template <LineEnds kEnds>
PlainRunEnd continueBytewise(const char* lineStart, const char* from, const char* end,
                             const char* stops) {
  for (const char* at = from; at < end; ++at) {
    const char c = *at;
    if (c == stops[0] || c == stops[1] || c == stops[2]) return {lineStart, nullptr};
    if constexpr (kEnds == LineEnds::CrLf) {
      // The LF of a CR LF pair is stepped over below, so an LF met here has no CR before it.
      if (c == '\n') return {lineStart, nullptr};
      if (c != '\r') continue;
      // A CR 65534 bytes into the line passes, one at 65535 does not. The test for two bytes left
      // must come before at[1], which could otherwise lie outside the range.
      if (at - lineStart >= kMaxContentLength || end - at < 2 || at[1] != '\n') {
        return {lineStart, nullptr};
      }
      ++at;
    } else {
      if (c == '\r') return {lineStart, nullptr};
      if (c != '\n') continue;
      if (at - lineStart >= kMaxContentLength) return {lineStart, nullptr};
    }
    lineStart = at + 1;
  }
  // Bytes after the last line end are an unfinished line, which is not plain; when there are none,
  // lineStart equals end.
  return {lineStart, nullptr};
}

template PlainRunEnd skipBytewise<LineEnds::CrLf>(const char*, const char*, const char*);
template PlainRunEnd skipBytewise<LineEnds::Lf>(const char*, const char*, const char*);
// The AVX2 file sees only the declaration of continueBytewise, so its copy of skipPlainLines links
// to these instantiations.
template PlainRunEnd continueBytewise<LineEnds::CrLf>(const char*, const char*, const char*,
                                                      const char*);
template PlainRunEnd continueBytewise<LineEnds::Lf>(const char*, const char*, const char*,
                                                    const char*);

namespace {

#if defined(TARVIK_HAVE_SSE2)
// SSE2 is part of every x86-64 processor: the variant for those without AVX2.
struct Sse2Chunk {
  __m128i lineFeed, carriageReturn, stop0, stop1, stop2;

  __m128i stopsIn(__m128i v) const {
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, stop0), _mm_cmpeq_epi8(v, stop1)),
                        _mm_cmpeq_epi8(v, stop2));
  }
  static __m128i load(const char* p, ptrdiff_t i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
  }
  template <typename Match>
  static uint64_t bits(const char* p, const Match& match) {
    uint64_t result = 0;
    for (ptrdiff_t i = 0; i < 4; ++i) {
      // Vector i fills 16 bits from bit 16 * i: a match at byte 3 of vector 1 sets bit 19, for
      // byte 19 of the chunk.
      result |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(match(load(p, i)))))
                << (16 * i);
    }
    return result;
  }

  bool any(const char* p) const {
    __m128i hits = _mm_setzero_si128();
    for (ptrdiff_t i = 0; i < 4; ++i) {
      const __m128i v = load(p, i);
      hits = _mm_or_si128(hits, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lineFeed),
                                                          _mm_cmpeq_epi8(v, carriageReturn)),
                                             stopsIn(v)));
    }
    return _mm_movemask_epi8(hits) != 0;
  }
  bool anyInTwo(const char* p) const { return any(p) || any(p + 64); }
  // Relies on stop0 being 0x1A. skipPlainLines may report where a line ends if only the caller's
  // stop bytes are amiss, but not if a 0x1A is.
  uint64_t substitutes(const char* p) const {
    return bits(p, [&](__m128i v) { return _mm_cmpeq_epi8(v, stop0); });
  }
  ChunkMasks masks(const char* p) const {
    return {bits(p, [&](__m128i v) { return _mm_cmpeq_epi8(v, lineFeed); }),
            bits(p, [&](__m128i v) { return _mm_cmpeq_epi8(v, carriageReturn); }),
            bits(p, [&](__m128i v) { return stopsIn(v); })};
  }
};
#endif

}  // namespace

#if defined(TARVIK_HAVE_SSE2)
template <LineEnds kEnds>
PlainRunEnd skipSse2(const char* begin, const char* end, const char* stops) {
  const Sse2Chunk chunk{_mm_set1_epi8('\n'), _mm_set1_epi8('\r'), _mm_set1_epi8(stops[0]),
                        _mm_set1_epi8(stops[1]), _mm_set1_epi8(stops[2])};
  return skipPlainLines<kEnds>(begin, end, chunk, stops);
}

template PlainRunEnd skipSse2<LineEnds::CrLf>(const char*, const char*, const char*);
template PlainRunEnd skipSse2<LineEnds::Lf>(const char*, const char*, const char*);
#endif

}  // namespace plain_lines

namespace {

template <LineEnds kEnds>
PlainRunEnd (*variantFor())(const char*, const char*, const char*) {
#if defined(TARVIK_HAVE_AVX2_VARIANT)
  if (hasAvx2()) return &plain_lines::skipAvx2<kEnds>;
#endif
#if defined(TARVIK_HAVE_SSE2)
  return &plain_lines::skipSse2<kEnds>;
#else
  return &plain_lines::skipBytewise<kEnds>;
#endif
}

}  // namespace

PlainLineScanner::PlainLineScanner(LineEnds ends, std::string_view stopBytes)
    : skip_(ends == LineEnds::CrLf ? variantFor<LineEnds::CrLf>() : variantFor<LineEnds::Lf>()) {
  stops_.fill('\x1a');
  // Slot 0 keeps its 0x1A, which substitutes() needs; a single stop byte '{' gives 0x1A, '{',
  // 0x1A.
  for (size_t i = 0; i < stopBytes.size() && i < kMaxStopBytes; ++i) stops_[1 + i] = stopBytes[i];
}

}  // namespace tarvik
