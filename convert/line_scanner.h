// The scans the converter makes over the lines of a map: where a line ends,
// and whether it holds one of the line filter's trigger bytes before that
// (scan()); and how far a run of whole lines goes that need neither the
// filter nor the text-mode translation (plainLines()).
//
// A line ends at the first line-end byte: a line feed, a carriage return or
// 0x1A (kLineEndBytes), since each of them needs the text-mode translation.
//
// On x86-64 the scans use SSE2, which every x86-64 processor has, and
// compare each byte with the line-end bytes and the triggers. The first step
// of scan(), one 16-byte vector, is inline in the caller's loop: most short
// lines of a map (Type, EndLevel, CityIdx, ...) end within it, and so cost
// no call. A longer line is scanned again from its start, out of line, 32
// bytes a step as two vectors with one branch for both; each such step first
// checks whether all its bytes lie in one range of byte values that holds
// neither a trigger nor a control byte (for the triggers inside objects, the
// digits and punctuation that coordinate lists are made of). plainLines()
// takes the same steps, and follows the line ends through bit masks. Where
// the processor has AVX-512 (convert/vector_set.h), the out-of-line scans
// take 64 bytes a step as one vector, with the same test, and the last bytes
// as above. Elsewhere, for more than two triggers, or when the build defines
// TARVIK_PORTABLE_SCANNER, the scans test one byte at a time.
#ifndef TARVIK_CONVERT_LINE_SCANNER_H_
#define TARVIK_CONVERT_LINE_SCANNER_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/vector_set.h"

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(TARVIK_PORTABLE_SCANNER)
#include <emmintrin.h>
#define TARVIK_LINE_SCANNER_SSE2 1
#endif

namespace tarvik {

// The bytes at which the text-mode translation acts: a piece ends after a
// line feed, a carriage return is dropped, and 0x1A ends the input.
inline constexpr std::string_view kLineEndBytes("\n\r\x1a", 3);

struct LineScan {
  size_t length;  // the bytes before the first line-end byte, or all of them
  bool trigger;   // whether one of those bytes is a trigger
};

class LineScanner final {
 public:
  // A scanner for the trigger bytes `triggers`, any number of them. A
  // line-end byte among them counts as a line end only. Its out-of-line
  // scans use `vectors` where the processor has them (tests pass each set).
  explicit LineScanner(std::string_view triggers, VectorSet vectors = bestVectorSet());

  // The length of the longest run of whole lines at the start of
  // [begin, limit) that hold no trigger and no 0x1A, and that all end
  // alike: in LF, with no CR anywhere (crLf false), or in CR LF, with no
  // other CR or LF (crLf true). Such lines need neither the filter nor the
  // input's text-mode translation, so a caller may pass them all at once.
  // REQUIRES: begin <= limit. Reads nothing outside the range.
  size_t plainLines(const char* begin, const char* limit, bool crLf) const;

  // Scans [begin, limit). REQUIRES: begin <= limit. Reads nothing outside
  // the range.
  //
  // The first 16 bytes as one vector; a line that does not end in them is
  // scanned again from its start by scanLong().
  LineScan scan(const char* begin, const char* limit) const {
#if defined(TARVIK_LINE_SCANNER_SSE2)
    if (fewTriggers_ && limit - begin >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
      const uint32_t ends = lineEndBits(bytes);
      if (ends != 0) return endAt(0, ends, triggerBits(bytes), false);
    }
#endif
    return scanLong(begin, limit);
  }

 private:
  // Up to this many triggers, as many as the filter has in each state, the
  // vector scan compares with each of triggerVectors_; with more, the scan
  // takes the bytes one at a time.
  static constexpr size_t kFewTriggers = 2;

  // The whole scan, out of line.
  LineScan scanLong(const char* begin, const char* limit) const;
#if defined(TARVIK_AVX512)
  // scanLong() 64 bytes a step, for few triggers, then from where its steps
  // stop as the baseline scan does.
  LineScan scanWide(const char* begin, const char* limit) const;
#endif
  // The baseline scan, from byte `at` of [begin, limit) on, with `trigger`
  // for whether a trigger came before it.
  LineScan scanFrom(const char* begin, const char* limit, const char* at, bool trigger) const;
#if defined(TARVIK_AVX512)
  // plainLines() 64 bytes a step, for few triggers, then one byte at a time.
  size_t plainLinesWide(const char* begin, const char* limit, bool crLf) const;
#endif
  // plainLines() from byte `at` on, one byte at a time, for a run whose
  // whole lines end at `runEnd`.
  size_t plainLinesFrom(const char* begin, const char* limit, bool crLf, const char* at,
                        const char* runEnd) const;

  // The end at the lowest bit of `ends` (not 0), for bits counted from
  // byte `at`, and whether a bit of `marks` comes before it, or `trigger`.
  static LineScan endAt(size_t at, uint32_t ends, uint32_t marks, bool trigger) {
    const int end = std::countr_zero(ends);
    return {at + static_cast<size_t>(end), trigger || (marks & ((uint32_t{1} << end) - 1)) != 0};
  }

#if defined(TARVIK_LINE_SCANNER_SSE2)
  // A bit for each byte of `bytes` that is a line-end byte.
  static uint32_t lineEndBits(__m128i bytes) {
    const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\x1a')));
    return static_cast<uint32_t>(_mm_movemask_epi8(ends));
  }
  // A bit for each byte of `bytes` that is a trigger (when there are few).
  uint32_t triggerBits(__m128i bytes) const {
    const auto triggerVector = [this](size_t i) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(triggerVectors_[i].data()));
    };
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(bytes, triggerVector(0)),
                                       _mm_cmpeq_epi8(bytes, triggerVector(1)));
    return static_cast<uint32_t>(_mm_movemask_epi8(marks));
  }
#endif

  // For each byte: 0 for plain, 1 for a line end, 2 for a trigger.
  std::array<uint8_t, 256> classes_{};
  // Whether there are at most kFewTriggers triggers (line-end bytes aside).
  bool fewTriggers_ = true;
  // Whether the out-of-line scans take 64 bytes a step (few triggers, and
  // AVX-512); used only where TARVIK_AVX512 is defined.
  [[maybe_unused]] bool wide_ = false;
  // Each of those triggers repeated across a vector, ready to compare with;
  // unused ones hold line feeds: scan() never counts them, since a line ends
  // at its first line feed, and plainLines() takes the line feeds out of
  // what it compares with the triggers.
  alignas(16) std::array<std::array<char, 16>, kFewTriggers> triggerVectors_{};
  // The plain range: the 32 byte values v with (v & kPlainRangeBits) ==
  // plainRange_, which hold neither a trigger nor a control byte.
  static constexpr uint8_t kPlainRangeBits = 0xE0;
  uint8_t plainRange_ = 0x20;
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_LINE_SCANNER_H_
