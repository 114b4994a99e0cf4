// A fast skip over the lines of a text that need no work: most of a map.
//
// A plain line ends in the scanner's line end (CR LF, or a bare LF), holds
// no other CR or LF, no 0x1A and none of a few more bytes the caller names,
// and is short enough to be one piece (the byte that ends its content lies
// fewer than kMaxPieceLength bytes after its start). A plain CR LF line is
// written exactly as it stands, and a run of plain LF lines only gains a CR
// before each LF, so the converter only needs to know where a run ends.
#ifndef TARVIK_CONVERT_PLAIN_LINES_H_
#define TARVIK_CONVERT_PLAIN_LINES_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace tarvik {

enum class LineEnds { CrLf, Lf };

// Where a run of plain lines ends.
struct PlainRunEnd {
  // The start of the first line that is not plain, or the end of the range.
  const char* line;
  // Null, or, when the scan could tell cheaply, where the content of that
  // line ends (its CR, or with LF line ends its LF): the line then ends in
  // the scanner's line end within the range and the piece limit, and holds
  // no other CR or LF and no 0x1A; only stop bytes made it not plain.
  const char* lineEnd;
};

class PlainLineScanner final {
 public:
  static constexpr size_t kMaxStopBytes = 2;

  // Lines that end otherwise than `ends`, or hold any byte of `stopBytes`
  // (at most kMaxStopBytes), are not plain.
  PlainLineScanner(LineEnds ends, std::string_view stopBytes);

  // `begin` is the start of a line. Finds the first line in [begin, end)
  // that is not plain (a line that does not end within the range counts as
  // not plain), or `end` when all are. Never reads outside [begin, end).
  PlainRunEnd skip(const char* begin, const char* end) const {
    return skip_(begin, end, stops_.data());
  }

 private:
  // The variant for this processor.
  PlainRunEnd (*skip_)(const char*, const char*, const char*);
  // 0x1A first, then the caller's bytes; unused slots repeat 0x1A.
  std::array<char, 1 + kMaxStopBytes> stops_{};
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_PLAIN_LINES_H_
