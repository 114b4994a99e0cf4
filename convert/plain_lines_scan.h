// The inside of PlainLineScanner (convert/plain_lines.h), shared by its
// instruction-set variants. Included only by the files that build them.
//
// The loop is a template over a `Chunk` type that reads 64 bytes at a time,
// so that each variant is compiled whole for its own instruction set. It
// uses compiler built-ins rather than functions shared with other files: a
// file compiled for AVX2 must not hand a shared inline function, compiled
// with AVX2 instructions, to code that runs without them.
#ifndef TARVIK_CONVERT_PLAIN_LINES_SCAN_H_
#define TARVIK_CONVERT_PLAIN_LINES_SCAN_H_

#include <cstddef>
#include <cstdint>

#include "convert/plain_lines.h"

namespace tarvik::plain_lines {

// Bit i stands for byte i of a 64-byte chunk.
struct ChunkMasks {
  uint64_t lineFeeds;
  uint64_t carriageReturns;
  uint64_t stops;
};

// A line whose content ends (at its CR, or its LF with LF line ends) this
// many bytes or more after its start is cut into several pieces, so it is
// not plain.
inline constexpr ptrdiff_t kMaxContentLength = 65535;

// The byte-at-a-time scan, for processors without vectors. `stops` holds
// three bytes. Defined in plain_lines.cpp, which is compiled for the
// baseline instruction set, as is continueBytewise.
template <LineEnds kEnds>
PlainRunEnd skipBytewise(const char* begin, const char* end, const char* stops);

// The same scan resumed at `from` on the line that starts at `lineStart`,
// whose bytes before `from` are known to hold no line end or stop byte: the
// tail shorter than one chunk, without reading the line's start again.
template <LineEnds kEnds>
PlainRunEnd continueBytewise(const char* lineStart, const char* from, const char* end,
                             const char* stops);

// With CR LF line ends, every LF of a text of plain lines follows a CR and
// every CR precedes an LF: the CR mask shifted by one equals the LF mask.
// With LF line ends there is no CR at all. The first bit where that fails,
// or where a stop byte stands, lies on the first line that is not plain.
// `Chunk` gives for 64 bytes, or 128, whether any of them is a line end or a
// stop byte (most chunks of a long data line hold none), and else the masks,
// and the mask of 0x1A bytes alone.
template <LineEnds kEnds, typename Chunk>
inline PlainRunEnd skipPlainLines(const char* begin, const char* end, const Chunk& chunk,
                                  const char* stops) {
  constexpr bool kCrLf = kEnds == LineEnds::CrLf;
  // Where a line's content ends, from where its LF is.
  constexpr ptrdiff_t kContentEnd = kCrLf ? -1 : 0;
  const char* lineStart = begin;
  const char* at = begin;
  uint64_t carry = 0;  // with CR LF: 1 when the byte before `at` is a CR
  while (end - at >= 64) {
    if (!chunk.any(at)) {
      if (carry != 0) return {lineStart, nullptr};  // a CR not followed by LF
      at += 64;
      // Within a long data line: two chunks a step while neither holds
      // anything to look at.
      while (end - at >= 128 && !chunk.anyInTwo(at)) at += 128;
      continue;
    }
    const ChunkMasks masks = chunk.masks(at);
    const uint64_t lineFeeds = masks.lineFeeds;
    if (lineFeeds != 0) {
      // The line the first LF ends must be short enough to be one piece.
      const char* const contentEnd = at + __builtin_ctzll(lineFeeds) + kContentEnd;
      if (contentEnd - lineStart >= kMaxContentLength) return {lineStart, nullptr};
    }
    const uint64_t unpaired =
        kCrLf ? ((masks.carriageReturns << 1) | carry) ^ lineFeeds : masks.carriageReturns;
    const uint64_t irregular = unpaired | masks.stops;
    if (irregular != 0) {
      // The line that holds the first irregular byte starts after the last
      // LF before it.
      const int first = __builtin_ctzll(irregular);
      const uint64_t below = (uint64_t{1} << first) - 1;
      const uint64_t before = lineFeeds & below;
      const char* const line = before == 0 ? lineStart : at + (64 - __builtin_clzll(before));
      // Most such lines are short lines with a stop byte that end in this
      // chunk: when nothing but stop bytes is amiss up to the line's LF,
      // where its content ends is known too. (Its length is within the
      // limit: it either starts in this chunk or ends at the chunk's first
      // LF, checked above.)
      const uint64_t after = lineFeeds & ~below;
      if (after == 0) return {line, nullptr};
      const int lineFeed = __builtin_ctzll(after);
      const uint64_t upToLineFeed = ~below & ((uint64_t{2} << lineFeed) - 1);
      if (((unpaired | chunk.substitutes(at)) & upToLineFeed) != 0) return {line, nullptr};
      return {line, at + lineFeed + kContentEnd};
    }
    if (lineFeeds != 0) lineStart = at + (64 - __builtin_clzll(lineFeeds));
    if constexpr (kCrLf) carry = masks.carriageReturns >> 63;
    at += 64;
  }
  if (carry != 0) {
    // The chunk ended with a CR: its LF must come first.
    if (at == end || *at != '\n' || at - 1 - lineStart >= kMaxContentLength) {
      return {lineStart, nullptr};
    }
    lineStart = ++at;
  }
  return continueBytewise<kEnds>(lineStart, at, end, stops);
}

// The variants, each with the contract of PlainLineScanner::skip. The SSE2
// one exists on x86-64; the AVX2 one, in plain_lines_avx2.cpp, where
// TARVIK_HAVE_AVX2_VARIANT is defined, and may be called only where the
// processor has AVX2 (convert/cpu_features.h).
#if defined(__SSE2__) || defined(_M_X64)
template <LineEnds kEnds>
PlainRunEnd skipSse2(const char* begin, const char* end, const char* stops);
#endif
#if defined(TARVIK_HAVE_AVX2_VARIANT)
template <LineEnds kEnds>
PlainRunEnd skipAvx2(const char* begin, const char* end, const char* stops);
#endif

}  // namespace tarvik::plain_lines

#endif  // TARVIK_CONVERT_PLAIN_LINES_SCAN_H_
