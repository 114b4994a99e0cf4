// The scan the converter makes over every line of a map: where the line
// ends, and whether the line holds one of the line filter's trigger bytes
// before that.
//
// A line ends at the first line-end byte: a line feed, a carriage return or
// 0x1A (kLineEndBytes), since each of them needs the text-mode translation.
//
// This is the one place that chooses vector instructions. On x86-64 the
// scan uses SSE2, which every x86-64 processor has: one 16-byte vector
// first, where most lines end, then 32 bytes a step as two vectors with one
// branch for both. Each 32-byte step first checks whether all its bytes lie
// in one range of byte values that holds neither a trigger nor a control
// byte (for the triggers inside objects, the digits and punctuation that
// coordinate lists are made of). Elsewhere, for more than two triggers, or
// when the build defines TARVIK_PORTABLE_SCANNER, the scan tests one byte at
// a time through a table.
#ifndef TARVIK_CONVERT_LINE_SCANNER_H_
#define TARVIK_CONVERT_LINE_SCANNER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvik {

// The bytes at which the text-mode translation acts: a piece ends after a
// line feed, a carriage return is dropped, and 0x1A ends the input.
inline constexpr std::string_view kLineEndBytes("\n\r\x1a", 3);

struct LineScan {
  const char* end;  // the first line-end byte, or the limit if none came first
  bool trigger;     // whether a trigger byte came before `end`
};

class LineScanner final {
 public:
  // A scanner for the trigger bytes `triggers`, any number of them. A
  // line-end byte among them counts as a line end only.
  explicit LineScanner(std::string_view triggers);

  // Scans [begin, limit). REQUIRES: begin <= limit. Reads nothing outside
  // the range.
  LineScan scan(const char* begin, const char* limit) const {
    return scanWith<false>(begin, limit, nullptr);
  }

  // As scan(), and copies the bytes before the end found to `out`; it may
  // copy some after them too. REQUIRES: room at `out` for (limit - begin)
  // bytes.
  LineScan scanCopying(const char* begin, const char* limit, char* out) const {
    return scanWith<true>(begin, limit, out);
  }

 private:
  // Up to this many triggers, as many as the filter has in each state, the
  // vector scan compares with each of paddedTriggers_ (padded with line
  // feeds, which never count before the end, since a line ends at its first
  // line feed); with more, the scan takes the bytes one at a time.
  static constexpr size_t kFewTriggers = 2;

  template <bool kCopy>
  LineScan scanWith(const char* begin, const char* limit, char* out) const;

  // For each byte: 0 for plain, 1 for a line end, 2 for a trigger.
  std::array<uint8_t, 256> classes_{};
  // Whether there are at most kFewTriggers triggers (line-end bytes aside).
  bool fewTriggers_ = true;
  std::array<char, kFewTriggers> paddedTriggers_{};
  // The plain range: the 32 byte values v with (v & kPlainRangeBits) ==
  // plainRange_, which hold neither a trigger nor a control byte.
  static constexpr uint8_t kPlainRangeBits = 0xE0;
  uint8_t plainRange_ = 0x20;
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_LINE_SCANNER_H_
