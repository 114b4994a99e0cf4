// The parts that every set's scanner kernels share: a run of plain lines
// followed through the bit masks of a vector step, and the byte-at-a-time
// loops that finish what the steps leave. (They use no vector instruction,
// so each set's kernels may inline them.)
#ifndef TARVIK_CONVERT_PLAIN_RUN_H_
#define TARVIK_CONVERT_PLAIN_RUN_H_

#include <bit>
#include <cstddef>
#include <cstdint>

#include "convert/kernels.h"

namespace tarvik {

// Follows a run of plain lines (LineScanner::plainLines) through the bytes
// of vector steps, given as bit masks of the bytes that are LFs, CRs and any
// other that ends a run (0x1A, a trigger), bit 0 the step's first byte.
class PlainRun final {
 public:
  explicit PlainRun(bool crLf) : crLf_(crLf) {}

  // Takes the step of `width` (<= 64) bytes that starts at offset `base`;
  // the masks have no bits at `width` or above, and `others` none where
  // `lineFeeds` has one. Returns false once the run has ended, in this step
  // or before it. lineEnds() then holds the LFs of the step that end lines
  // of the run.
  bool take(size_t base, int width, uint64_t lineFeeds, uint64_t returns, uint64_t others) {
    uint64_t ends = others;
    if (crLf_) {
      // Each LF must follow a CR, and each CR come before an LF; that of a
      // CR in the step's last byte is the next step's first.
      if (returnBefore_ && (lineFeeds & 1) == 0) {
        lineEnds_ = 0;
        return false;
      }
      const uint64_t last = uint64_t{1} << (width - 1);
      ends |= lineFeeds & ~(returns << 1 | (returnBefore_ ? 1 : 0));
      ends |= returns & ~(lineFeeds >> 1) & ~last;
      returnBefore_ = (returns & last) != 0;
    } else {
      ends |= returns;
    }
    lineEnds_ = ends == 0 ? lineFeeds : lineFeeds & ((ends & -ends) - 1);
    if (lineEnds_ != 0) end_ = base + lastLineEnd();
    return ends == 0;
  }
  // Takes a step with no control byte and no trigger. Returns false if the
  // run ended before it, in a CR with no LF after it.
  bool takePlain() const { return !returnBefore_; }

  // Where the run's last whole line ends: an offset from the first step.
  size_t end() const { return end_; }
  bool returnBefore() const { return returnBefore_; }
  // The LFs of the last step taken that end lines of the run, and the
  // offset in that step just past the last of them (lineEnds() not 0).
  uint64_t lineEnds() const { return lineEnds_; }
  size_t lastLineEnd() const { return 64 - static_cast<size_t>(std::countl_zero(lineEnds_)); }

 private:
  const bool crLf_;
  bool returnBefore_ = false;  // the last step ended in a CR
  size_t end_ = 0;
  uint64_t lineEnds_ = 0;
};

// What a scan returns for the step at offset `base` from its start, whose
// line-end bytes and triggers are the bits `ends` (not 0) and `marks`, with
// `trigger` for whether a trigger came before the step: the line runs to
// the first line-end byte, and holds a trigger if one comes before that.
inline LineScan lineEndIn(size_t base, uint64_t ends, uint64_t marks, bool trigger) {
  const auto end = static_cast<size_t>(std::countr_zero(ends));
  return {base + end, trigger || (marks & ((uint64_t{1} << end) - 1)) != 0};
}

// The scan from byte `at` of [begin, limit) on, one byte at a time, with
// `trigger` for whether a trigger came before `at`.
inline LineScan scanBytes(const ScanTable& table, const char* begin, const char* limit, size_t at,
                          bool trigger) {
  const auto size = static_cast<size_t>(limit - begin);
  for (; at < size; ++at) {
    const uint8_t byteClass = table.classes[static_cast<unsigned char>(begin[at])];
    if (byteClass == ScanTable::kLineEndClass) break;
    trigger = trigger || byteClass == ScanTable::kTriggerClass;
  }
  return {at, trigger};
}

// plainLines() from byte `at` of [begin, limit) on, one byte at a time, for
// a run whose whole lines so far end at `runEnd`; `at` is a line's start, or
// the CR before the LF that the bytes before it were followed up to.
inline size_t plainLinesFrom(const ScanTable& table, const char* begin, const char* limit,
                             bool crLf, const char* at, const char* runEnd) {
  for (; at < limit; ++at) {
    const char c = *at;
    if (c == '\n') {
      if (crLf && (at == begin || at[-1] != '\r')) break;
      runEnd = at + 1;
    } else if (c == '\r') {
      if (!crLf || at + 1 == limit || at[1] != '\n') break;
    } else if (c == '\x1a' ||
               table.classes[static_cast<unsigned char>(c)] == ScanTable::kTriggerClass) {
      break;
    }
  }
  return static_cast<size_t>(runEnd - begin);
}

}  // namespace tarvik

#endif  // TARVIK_CONVERT_PLAIN_RUN_H_
