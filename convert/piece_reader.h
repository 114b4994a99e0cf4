// Reads a map's raw bytes and hands them out piece by piece (convert/piece.h),
// each as one view, whatever the blocks it was read in.
//
// Most pieces lie whole in the reader's block: a line that ends in LF or
// CR LF within the piece limit. Such a piece is handed out where it lies,
// with its written form, so that an unchanged one costs no copy of its own:
// - a CR LF line is its own written form, and the lines of a stretch of
//   them that the filter may not change go out with the piece after them,
//   as its unchangedBefore;
// - after a line that ended in a bare LF, the next line is copied into the
//   writer's room() as it is scanned, since it likely ends in LF too, and
//   gets its CR there.
// Only a line cut by the end of a block or the piece limit, or one with a
// lone CR or the 0x1A that ends the input, is put together in the reader's
// own buffer (convert/piece_assembler.h). A CR LF line that the filter may
// change is copied without its CR for the filter.
//
// Whether the filter may change a piece comes from the filter's triggers for
// its present state: a piece without any of their bytes may not.
#ifndef TARVIK_CONVERT_PIECE_READER_H_
#define TARVIK_CONVERT_PIECE_READER_H_

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "convert/aligned_buffer.h"
#include "convert/line_scanner.h"
#include "convert/piece.h"
#include "convert/piece_assembler.h"
#include "convert/text_writer.h"
#include "mapfilter/line_filter.h"
#include "platform/byte_stream.h"

namespace tarvik {

class PieceReader final {
 public:
  // Reads `input` in blocks of up to `blockSize` (> 0) bytes. `writer` is
  // the one that writes the pieces: the reader puts written forms in its
  // room(), so REQUIRES: its capacity is at least kMaxPieceLength + 2; and,
  // since the writer may hold pieces of the block (TextWriter::write), the
  // reader has it copy them before it reads over the block. Both must
  // outlive the reader.
  PieceReader(ByteSource& input, TextWriter& writer, size_t blockSize);
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  // Stores the next piece in *piece, judged by `triggers`, those of the
  // filter that will take it (one of LineFilter::allTriggers()). Returns
  // false, and reads no more, at the end of the input (the source's end or
  // a 0x1A) or at a read error. The views stay valid until the next call,
  // those into the writer's room() until the writer is next written to, and
  // those into the block until the reader has the writer copy what it
  // holds, as above.
  [[gnu::always_inline]] bool next(const LineFilter::Triggers& triggers, Piece* piece) {
    assert(at_ <= end_);
    // Most pieces lie in the block.
    if (at_ < end_ && assembler_.empty() && cutInBlock(scannerFor(triggers), piece)) return true;
    return nextOtherwise(triggers, piece);
  }

  // Whether the input ended with a read error. The pieces before it have all
  // been handed out; the bytes of an unfinished one are dropped.
  bool failed() const { return failed_; }

 private:
  // Hands out the piece at `at_` where it lies in the block, with the
  // unchanged lines before it, if it does; false, having moved nothing, for
  // a piece the assembler must put together.
  bool cutInBlock(const LineScanner& scanner, Piece* piece);
  // How the line from `at_` to `lineEnd`, its first line-end byte or
  // `limit`, ends.
  enum class Ending { LineFeed, CrLf, Other };
  Ending endingOf(const char* lineEnd, const char* limit) const;
  // next() for a piece that the block does not hold whole, or when the
  // block is used up.
  bool nextOtherwise(const LineFilter::Triggers& triggers, Piece* piece);
  // The scanner for `triggers`, one of LineFilter::allTriggers().
  const LineScanner& scannerFor(const LineFilter::Triggers& triggers) const {
    assert(triggers.state < scanners_.size());
    return scanners_[triggers.state];
  }
  // Reads the next block; false at the end of the input or on an error.
  bool readBlock();

  ByteSource& input_;
  TextWriter& writer_;
  AlignedBuffer block_;
  const char* at_ = nullptr;  // the next byte of the block to hand out
  const char* end_ = nullptr;
  bool copyLines_ = false;  // the last line ended in a bare LF
  PieceAssembler assembler_;
  bool ended_ = false;  // nothing more is to be read
  bool failed_ = false;
  AlignedBuffer scratch_;              // a CR LF line as the filter takes it
  std::vector<LineScanner> scanners_;  // one for each of the filter's states
};

// Fills in *piece field by field, so that each field is stored where it
// belongs: an assignment of a whole piece was put together on the stack
// and copied from there, in parts that the processor then had to read back
// whole, a cost that showed in whole runs on real CR LF maps.
inline void setPiece(Piece* piece, std::string_view unchangedBefore, std::string_view text,
                     std::string_view written, bool mayChange) {
  piece->unchangedBefore = unchangedBefore;
  piece->text = text;
  piece->written = written;
  piece->mayChange = mayChange;
}

// The reader's work on each piece is inline, in the loop that calls next():
// a call of its own for every piece showed in whole runs on real maps.
[[gnu::always_inline]] inline bool PieceReader::cutInBlock(const LineScanner& scanner,
                                                           Piece* piece) {
  // Whole lines without a trigger go out with the piece after them, as its
  // unchangedBefore: CR LF lines where they lie in the block, LF lines as
  // they are copied into the writer's room with their CR added.
  const char* const start = at_;
  const bool copying = copyLines_;
  const std::span<char> room =
      copying ? writer_.room(std::min(static_cast<size_t>(end_ - at_), kMaxPieceLength) + 2)
              : std::span<char>();
  char* out = room.data();  // where the next LF line is copied
  char* copy = nullptr;     // where the line after them was copied, if it was
  const char* limit = nullptr;
  LineScan line{};
  for (;;) {
    limit = at_ + std::min(static_cast<size_t>(end_ - at_), kMaxPieceLength);
    if (copying) {
      const auto left = static_cast<size_t>(room.data() + room.size() - out);
      copy = left >= static_cast<size_t>(limit - at_) + 2 ? out : nullptr;
      line = copy != nullptr ? scanner.scanCopying(at_, limit, copy) : scanner.scan(at_, limit);
      if (line.trigger || copy == nullptr || line.end == limit || *line.end != '\n') break;
      std::copy_n("\r\n", 2, out + (line.end - at_));
      out += line.end - at_ + 2;
      at_ = line.end + 1;
    } else {
      // A blank line, or a lone CR, needs no scan.
      line = *at_ == '\r' ? LineScan{at_, false} : scanner.scan(at_, limit);
      if (line.trigger || line.end == limit || *line.end != '\r' || line.end + 1 == end_ ||
          line.end[1] != '\n') {
        break;
      }
      at_ = line.end + 2;
    }
    if (at_ == end_) {
      line = {end_, false};
      limit = end_;
      break;
    }
  }
  const char* const lineStart = at_;
  const std::string_view before =
      copying ? std::string_view(room.data(), static_cast<size_t>(out - room.data()))
              : std::string_view(start, static_cast<size_t>(lineStart - start));
  const auto through = [lineStart](const char* end) {
    return std::string_view(lineStart, static_cast<size_t>(end - lineStart));
  };
  switch (endingOf(line.end, limit)) {
    case Ending::LineFeed: {
      std::string_view written;
      if (copy != nullptr) {
        std::copy_n("\r\n", 2, copy + (line.end - lineStart));
        written = std::string_view(copy, static_cast<size_t>(line.end - lineStart) + 2);
      }
      setPiece(piece, before, through(line.end + 1), written, line.trigger);
      at_ = line.end + 1;
      copyLines_ = true;
      return true;
    }
    case Ending::CrLf:
      if (line.trigger) {
        // Most such lines are short: a copy of a fixed size, which the
        // compiler makes a few moves, takes them whole.
        const auto length = static_cast<size_t>(line.end - lineStart);
        constexpr size_t kShortLine = 32;
        if (length < kShortLine && static_cast<size_t>(end_ - lineStart) >= kShortLine) {
          std::memcpy(scratch_.data(), lineStart, kShortLine);
        } else {
          std::memcpy(scratch_.data(), lineStart, length);
        }
        scratch_.data()[length] = '\n';
        setPiece(piece, before, std::string_view(scratch_.data(), length + 1),
                 through(line.end + 2), true);
      } else {
        setPiece(piece, before, {}, through(line.end + 2), false);
      }
      at_ = line.end + 2;
      copyLines_ = false;
      return true;
    case Ending::Other:  // the assembler's, if anything
      break;
  }
  if (before.empty()) return false;
  setPiece(piece, before, {}, {}, false);
  return true;
}

inline PieceReader::Ending PieceReader::endingOf(const char* lineEnd, const char* limit) const {
  // A line that the block's end or the piece limit cuts is the assembler's.
  if (lineEnd == limit) return Ending::Other;
  if (*lineEnd == '\n') return Ending::LineFeed;
  if (*lineEnd == '\r' && lineEnd + 1 < end_ && lineEnd[1] == '\n') return Ending::CrLf;
  return Ending::Other;  // a lone CR or a 0x1A, or a CR at the end of the block
}

}  // namespace tarvik

#endif  // TARVIK_CONVERT_PIECE_READER_H_
