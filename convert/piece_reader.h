// Reads a map's raw bytes and hands them out piece by piece (convert/piece.h),
// each as one view into the reader's block, whatever the reads it came in.
//
// Text-mode translation on the way in: every carriage return is dropped
// wherever it stands, except that a CR LF line keeps its CR in the block as
// its written form, and a 0x1A byte ends the input (it and all that follows
// are never handed out). Other bytes, NUL included, pass unchanged. A piece
// that the end of the bytes read cuts is carried to just before the next
// read, in room kept at the block's front, so that every piece lies whole
// in the block.
//
// So that an unchanged line costs no copy of its own, each piece comes with
// its written form:
// - a CR LF line is its own written form, and the lines of a stretch of
//   them that the filter may not change go out with the piece after them,
//   as its unchangedBefore;
// - after a line that ended in a bare LF, the next line is copied into the
//   writer's room() as it is scanned, since it likely ends in LF too, and
//   gets its CR there.
// A CR LF line that the filter may change is copied without its CR for the
// filter. A line with a lone CR loses it in the block before it is cut.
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
#include "convert/text_writer.h"
#include "mapfilter/line_filter.h"
#include "platform/byte_stream.h"

namespace tarvik {

class PieceReader final {
 public:
  // Reads `input` in reads of up to `blockSize` (> 0) bytes. `writer` is the
  // one that writes the pieces: the reader puts written forms in its room(),
  // so REQUIRES: its capacity is at least kMaxPieceLength + 2; and, since
  // the writer may hold pieces of the block (TextWriter::write), the reader
  // has it copy them before it reads into the block. Both must outlive the
  // reader.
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
    assert(at_ <= end_ && triggers.state < scanners_.size());
    const LineScanner& scanner = scanners_[triggers.state];
    while (at_ == end_ ||
           !(copyLines_ ? cutInBlock<true>(scanner, piece) : cutInBlock<false>(scanner, piece))) {
      if (ended_) return false;
      readBlock();
    }
    return true;
  }

  // Whether the input ended with a read error. The pieces before it have all
  // been handed out; the bytes of an unfinished one are dropped.
  bool failed() const { return failed_; }

 private:
  // Room before the reads for an unfinished piece carried over: it holds no
  // CR and no line end, except a CR as its last byte, so it is at most
  // kMaxPieceLength bytes long. (64 KiB: the reads start on a page.)
  static constexpr size_t kCarryRoom = kMaxPieceLength + 1;

  // Hands out the piece at `at_` (< end_), with the unchanged lines before
  // it; false, having moved nothing, when the block does not hold what ends
  // that piece and the input goes on. `kCopying` is copyLines_: each mode
  // has a loop of its own, which holds only what its own lines need.
  template <bool kCopying>
  bool cutInBlock(const LineScanner& scanner, Piece* piece);
  // How the line from `at_` to `lineEnd`, its first line-end byte or
  // `limit`, ends: in an LF or a CR LF; Cut, with no line end, at the piece
  // limit or by the end of the input; Unknown, as the block ends before what
  // ends the line; or Again, to be scanned again, when a lone CR was dropped
  // or a 0x1A ended the input. (The reader may write its own block: it turns
  // the position found into a pointer it may write through.)
  enum class Ending { LineFeed, CrLf, Cut, Unknown, Again };
  Ending endingOf(const char* lineEnd, const char* limit);
  // Drops every CR from `from` on that no LF follows (and one at the end,
  // if the input ends there), moving the bytes after it forward.
  void dropLoneCarriageReturns(char* from);
  // Reads the next bytes after the unfinished piece, if there is one, in
  // as many reads as it takes to bring a line end or a piece's worth; sets
  // ended_ at the end of the input or on an error.
  void readBlock();

  ByteSource& input_;
  TextWriter& writer_;
  const size_t blockSize_;
  AlignedBuffer block_;
  char* at_;                // the next byte of the block to hand out
  char* end_;               // the end of the bytes read
  bool copyLines_ = false;  // the last line ended in a bare LF
  bool ended_ = false;      // nothing more is to be read
  bool failed_ = false;
  AlignedBuffer scratch_;  // a CR LF line as the filter takes it
  // The scanner of each of the filter's states, by Triggers::state.
  std::vector<LineScanner> scanners_;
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
// a call of its own for every piece showed in whole runs on real maps. A
// mode tested on every line showed too: one loop for both modes ran 2 to
// 4 % slower on real maps than a loop for each.
template <bool kCopying>
[[gnu::always_inline]] inline bool PieceReader::cutInBlock(const LineScanner& scanner,
                                                           Piece* piece) {
  // Whole lines without a trigger go out with the piece after them, as its
  // unchangedBefore: CR LF lines where they lie in the block, LF lines as
  // they are copied into the writer's room with their CR added.
  const char* const start = at_;
  const std::span<char> room =
      kCopying ? writer_.room(std::min(static_cast<size_t>(end_ - at_), kMaxPieceLength) + 2)
               : std::span<char>();
  char* out = room.data();  // where the next LF line is copied
  LineScan line{};
  Ending ending = Ending::Unknown;
  while (at_ < end_) {
    const char* const limit = at_ + std::min(static_cast<size_t>(end_ - at_), kMaxPieceLength);
    // The room holds the first line whole; when it cannot hold the next,
    // the lines copied so far go first.
    if (kCopying && room.data() + room.size() - out < limit - at_ + 2) break;
    // A blank CR LF line needs no scan.
    line = kCopying       ? scanner.scanCopying(at_, limit, out)
           : *at_ == '\r' ? LineScan{at_, false}
                          : scanner.scan(at_, limit);
    ending = endingOf(line.end, limit);
    if (ending == Ending::Again) continue;
    if (line.trigger || ending != (kCopying ? Ending::LineFeed : Ending::CrLf)) break;
    const auto length = static_cast<size_t>(line.end - at_);
    if constexpr (kCopying) {
      std::copy_n("\r\n", 2, out + length);
      out += length + 2;
    }
    at_ += length + (kCopying ? 1 : 2);
    ending = Ending::Unknown;
  }
  const std::string_view before =
      kCopying ? std::string_view(room.data(), static_cast<size_t>(out - room.data()))
               : std::string_view(start, static_cast<size_t>(at_ - start));
  if (ending == Ending::Unknown || ending == Ending::Again) {
    if (before.empty()) return false;
    setPiece(piece, before, {}, {}, false);
    return true;
  }
  // The piece that ends the stretch, and its written form where it is at
  // hand.
  const auto length = static_cast<size_t>(line.end - at_);
  std::string_view text;
  std::string_view written;
  if (ending == Ending::LineFeed) {
    text = std::string_view(at_, length + 1);
    if constexpr (kCopying) {
      std::copy_n("\r\n", 2, out + length);
      written = std::string_view(out, length + 2);
    }
    at_ += length + 1;
    copyLines_ = true;
  } else if (ending == Ending::CrLf) {
    if (line.trigger) {
      // Most such lines are short: a copy of a fixed size, which the
      // compiler makes a few moves, takes them whole, where a call of the
      // library's copy for each showed in whole runs.
      constexpr size_t kShortLine = 32;
      if (length < kShortLine && end_ - at_ >= static_cast<ptrdiff_t>(kShortLine)) {
        std::memcpy(scratch_.data(), at_, kShortLine);
      } else {
        std::memcpy(scratch_.data(), at_, length);
      }
      scratch_.data()[length] = '\n';
      text = std::string_view(scratch_.data(), length + 1);
    }
    written = std::string_view(at_, length + 2);
    at_ += length + 2;
    copyLines_ = false;
  } else {  // cut: no line end, so the piece is its own written form
    text = written = std::string_view(at_, length);
    at_ += length;
  }
  setPiece(piece, before, text, written, line.trigger);
  return true;
}

inline PieceReader::Ending PieceReader::endingOf(const char* lineEnd, const char* limit) {
  if (lineEnd == limit) {
    // Cut at the piece limit or by the end of the input; else the next read
    // may go on with the line.
    return static_cast<size_t>(limit - at_) == kMaxPieceLength || ended_ ? Ending::Cut
                                                                         : Ending::Unknown;
  }
  if (*lineEnd == '\n') return Ending::LineFeed;
  if (*lineEnd == '\r') {
    if (lineEnd + 1 < end_ && lineEnd[1] == '\n') return Ending::CrLf;
    if (lineEnd + 1 == end_ && !ended_) return Ending::Unknown;  // an LF may come next
    dropLoneCarriageReturns(at_ + (lineEnd - at_));
    return Ending::Again;
  }
  end_ = at_ + (lineEnd - at_);  // a 0x1A: the input ends before it
  ended_ = true;
  return Ending::Again;
}

}  // namespace tarvik

#endif  // TARVIK_CONVERT_PIECE_READER_H_
