// The scans the converter makes over the lines of a map, for a set of
// trigger bytes (those of one of the line filter's states): where a line
// ends, and whether it holds a trigger before that (scan()); how far a run
// of whole lines goes that need neither the filter nor the input's
// text-mode translation (plainLines()); and such a run of LF lines written
// out with its CRs as it is passed (translatePlainLines()).
//
// A line ends at the first line-end byte: a line feed, a carriage return or
// 0x1A (kLineEndBytes), since each of them needs the text-mode translation.
//
// The scans run a vector set's kernels (convert/vector_set.h), and give the
// same results with every set. The first 16 bytes of scan() are looked at
// inline, in the caller's loop, since most lines of a map end within them.
#ifndef TARVIK_CONVERT_LINE_SCANNER_H_
#define TARVIK_CONVERT_LINE_SCANNER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/kernels.h"
#include "convert/vector_set.h"

#if defined(TARVIK_SSE2_KERNELS)
#include <emmintrin.h>
#endif

namespace tarvik {

// The bytes at which the text-mode translation acts: a piece ends after a
// line feed, a carriage return is dropped, and 0x1A ends the input.
inline constexpr std::string_view kLineEndBytes("\n\r\x1a", 3);

class LineScanner final {
 public:
  // A scanner for the trigger bytes `triggers`, any number of them, that
  // runs the kernels of `vectors` (those for few triggers; the portable ones
  // for more). A line-end byte among the triggers counts as a line end only.
  explicit LineScanner(std::string_view triggers, const VectorSet& vectors = chosenVectorSet());

  // Scans [begin, limit). REQUIRES: begin <= limit. Reads nothing outside
  // the range.
  LineScan scan(const char* begin, const char* limit) const {
#if defined(TARVIK_SSE2_KERNELS)
    if (table_.fewTriggers && limit - begin >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
      const uint32_t ends = lineEndBits(bytes);
      if (ends != 0) {
        const int end = std::countr_zero(ends);
        return {static_cast<size_t>(end), (triggerBits(bytes) & ((uint32_t{1} << end) - 1)) != 0};
      }
    }
#endif
    return kernels_->scan(table_, begin, limit);
  }

  // The length of the longest run of whole lines at the start of
  // [begin, limit) that hold no trigger and no 0x1A, and that all end
  // alike: in LF, with no CR anywhere (crLf false), or in CR LF, with no
  // other CR or LF (crLf true). Such lines need neither the filter nor the
  // input's text-mode translation, so a caller may pass them all at once.
  // REQUIRES: begin <= limit. Reads nothing outside the range.
  size_t plainLines(const char* begin, const char* limit, bool crLf) const {
    return kernels_->plainLines(table_, begin, limit, crLf);
  }

  // Whether translatePlainLines() may be called: whether the kernels
  // translate runs of plain lines as they scan them.
  bool translatesPlainLines() const {
    return kernels_->translatePlainLines != nullptr;
  }
  // Passes the run of plainLines() of LF lines and writes it at `out` with
  // a CR before each LF in the same pass, as Kernels::translatePlainLines
  // does: it may stop before the run's end (`ended` false), and write up to
  // `room` bytes, past what it says it wrote. REQUIRES: begin <= limit, and
  // translatesPlainLines().
  PlainCopy translatePlainLines(const char* begin, const char* limit, char* out,
                                size_t room) const {
    return kernels_->translatePlainLines(table_, begin, limit, out, room);
  }

 private:
#if defined(TARVIK_SSE2_KERNELS)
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
      return _mm_load_si128(reinterpret_cast<const __m128i*>(table_.triggerVectors[i].data()));
    };
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(bytes, triggerVector(0)),
                                       _mm_cmpeq_epi8(bytes, triggerVector(1)));
    return static_cast<uint32_t>(_mm_movemask_epi8(marks));
  }
#endif

  ScanTable table_;
  const Kernels* kernels_;
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_LINE_SCANNER_H_
