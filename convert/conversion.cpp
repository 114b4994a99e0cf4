#include "convert/conversion.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "convert/aligned_buffer.h"
#include "convert/line_scanner.h"
#include "convert/piece_assembler.h"
#include "convert/text_writer.h"
#include "mapfilter/line_filter.h"

namespace tarvik {
namespace {

// Puts a line feed where a CR LF line's carriage return stands while the
// line is filtered, so that the line is a piece where it lies in the block,
// and puts the carriage return back however the scope is left.
class LineFeedForCarriageReturn final {
 public:
  explicit LineFeedForCarriageReturn(char* carriageReturn) : at_(carriageReturn) { *at_ = '\n'; }
  ~LineFeedForCarriageReturn() { *at_ = '\r'; }
  LineFeedForCarriageReturn(const LineFeedForCarriageReturn&) = delete;
  LineFeedForCarriageReturn& operator=(const LineFeedForCarriageReturn&) = delete;

 private:
  char* const at_;
};

// An LF line is copied as it is scanned into room reserved in the writer's
// buffer: the buffer must hold the longest piece and its CR LF.
static_assert(TextWriter::kDefaultCapacity >= kMaxPieceLength + 2);

bool isPiece(std::string_view text, std::string_view piece) {
  return text.data() == piece.data() && text.size() == piece.size();
}

// Converts one map, block by block, on one thread.
//
// Most lines of a map lie whole in a block, end in LF or CR LF within the
// piece limit and hold none of the filter's trigger bytes; they are scanned
// once and written as they are: a CR LF line needs no change, so a stretch
// of them is handed to the writer with one copy, and an LF line is copied
// into the writer's buffer as it is scanned, with the CR added. A line with
// a trigger byte is filtered where it lies, and so is each piece of a line
// longer than the piece limit. Only a line cut by the end of the block, or
// with a lone CR or the 0x1A that ends the input, goes to the piece
// assembler, which copies it and drops its CRs.
//
// The invariant of the loop over a block: everything before `pendingStart_`
// has been handed to the writer or to the assembler; [pendingStart_, at_)
// are the pending bytes, which keep their form (whole CR LF lines and pieces
// with no line end) and are not yet handed to the writer; `at_` is where the
// next line, or the rest of the assembler's piece, starts. While lines are
// copied as they are scanned (`copyingLines_`), nothing is pending: each
// such line is handed to the writer as it is scanned.
class MapConverter final {
 public:
  MapConverter(ByteSource& input, ByteSink& output, const RunOptions& options, size_t blockSize)
      : input_(input),
        block_(std::max<size_t>(blockSize, 1)),
        writer_(output),
        filter_(options),
        scannerOutside_(LineFilter::kTriggersOutside),
        scannerInside_(LineFilter::kTriggersInside) {}

  ConversionStatus run() {
    for (;;) {
      const ReadResult read = input_.read(block_.data(), block_.size());
      if (read.failed) {
        return writer_.flush() ? ConversionStatus::ReadFailed : ConversionStatus::WriteFailed;
      }
      if (read.bytes == 0) return finish();
      at_ = pendingStart_ = block_.data();
      end_ = at_ + read.bytes;
      if (!convertBlock()) return finish();
      writePending();
      if (writer_.failed()) return ConversionStatus::WriteFailed;
    }
  }

 private:
  // Converts the block up to its end; false when a 0x1A has ended the input.
  bool convertBlock() {
    while (at_ < end_) {
      if (assembler_.empty() && convertWholeLine()) continue;
      if (!assemblePiece()) return false;
    }
    return true;
  }

  // How a line converted where it lies ends: a piece of a long line, cut at
  // the piece limit, has no line end.
  enum class Ending { Lf, CrLf, None };

  // Converts the line at `at_` if it lies whole in the block and ends in LF
  // or CR LF, or is cut by the piece limit, with no lone CR or 0x1A before;
  // returns false, having written nothing, for any other line.
  bool convertWholeLine() {
    const char* const limit = at_ + std::min(static_cast<size_t>(end_ - at_), kMaxPieceLength);
    const LineScanner& scanner = filter_.inObject() ? scannerInside_ : scannerOutside_;
    char* copy = nullptr;
    LineScan line{};
    if (copyingLines_) {
      copy = writer_.reserve(static_cast<size_t>(limit - at_) + 2);
      line = scanner.scanCopying(at_, limit, copy);
    } else if (const char* const known = knownLineEnd(limit)) {
      line = {known, *at_ == '['};
    } else {
      line = scanner.scan(at_, limit);
    }
    Ending ending = Ending::None;
    if (line.end == limit) {
      // The block may end inside the line: the assembler carries it over.
      if (static_cast<size_t>(limit - at_) < kMaxPieceLength) return false;
    } else if (*line.end == '\n') {
      ending = Ending::Lf;
    } else if (endsCrLfLine(line.end)) {
      ending = Ending::CrLf;
    } else {
      return false;  // a lone CR or a 0x1A, or a CR at the end of the block
    }
    char* const lineEnd = block_.data() + (line.end - block_.data());
    if (!line.trigger || !filterChanges(lineEnd, ending)) writeUnchanged(lineEnd, ending, copy);
    return true;
  }

  // Where the line at `at_` ends, if it is a blank line or one of the
  // filter's common lines (an object's header, "[END]") that ends before
  // `limit`, so that the most frequent short lines need no scan; else null.
  // (An LF line is scanned all the same: it is copied as it is scanned.)
  const char* knownLineEnd(const char* limit) const {
    if (*at_ == '\r' || *at_ == '\n') return at_;
    if (*at_ != '[') return nullptr;
    for (const std::string_view text : LineFilter::kCommonLines) {
      if (static_cast<size_t>(limit - at_) > text.size() &&
          std::memcmp(at_, text.data(), text.size()) == 0 &&
          (at_[text.size()] == '\r' || at_[text.size()] == '\n')) {
        return at_ + text.size();
      }
    }
    return nullptr;
  }

  bool endsCrLfLine(const char* lineEnd) const {
    return *lineEnd == '\r' && lineEnd + 1 < end_ && lineEnd[1] == '\n';
  }

  static const char* after(const char* lineEnd, Ending ending) {
    return lineEnd + (ending == Ending::CrLf ? 2 : ending == Ending::Lf ? 1 : 0);
  }

  // Filters the line from `at_` to `lineEnd` where it lies. If its text
  // differs from it, writes the text and returns true; else writes nothing.
  bool filterChanges(char* lineEnd, Ending ending) {
    std::string_view piece;
    std::string_view text;
    if (ending == Ending::CrLf) {
      const LineFeedForCarriageReturn lineFeed(lineEnd);
      piece = std::string_view(at_, static_cast<size_t>(lineEnd + 1 - at_));
      text = filter_.filterLine(piece);
    } else {
      piece = std::string_view(at_, static_cast<size_t>(after(lineEnd, ending) - at_));
      text = filter_.filterLine(piece);
    }
    if (isPiece(text, piece)) return false;
    writePending();
    writer_.write(text);
    at_ = pendingStart_ = after(lineEnd, ending);
    if (ending != Ending::None) copyingLines_ = ending == Ending::Lf;
    return true;
  }

  // Writes the line from `at_` to `lineEnd` as it stands. When `copy` is set,
  // the line is already copied there and is committed, an LF or CR LF line
  // with CR LF. Otherwise a CR LF line, or a piece with no line end, joins
  // the pending bytes, and an LF line is written with its CR added.
  void writeUnchanged(const char* lineEnd, Ending ending, char* copy) {
    const char* const next = after(lineEnd, ending);
    const auto length = static_cast<size_t>(lineEnd - at_);
    if (copy != nullptr) {
      if (ending == Ending::None) {
        writer_.commit(copy + length);
      } else {
        copy[length] = '\r';
        copy[length + 1] = '\n';
        writer_.commit(copy + length + 2);
        // After a CR LF line, the lines to come are likely CR LF too.
        copyingLines_ = ending == Ending::Lf;
      }
      pendingStart_ = next;
    } else if (ending == Ending::Lf) {
      writePending();
      writer_.writeLine(std::string_view(at_, length));
      pendingStart_ = next;
      copyingLines_ = true;
    }
    at_ = next;
  }

  // Feeds the assembler from `at_`, and filters and writes the piece it
  // completes; false when a 0x1A has ended the input.
  bool assemblePiece() {
    writePending();
    switch (assembler_.feed(&at_, end_)) {
      case PieceAssembler::Fed::NeedMore:
        break;
      case PieceAssembler::Fed::Piece:
        writer_.write(filter_.filterLine(assembler_.piece()));
        assembler_.clear();
        break;
      case PieceAssembler::Fed::InputEnded:
        return false;
    }
    pendingStart_ = at_;
    return true;
  }

  // Hands the pending bytes to the writer.
  void writePending() {
    if (at_ > pendingStart_) {
      writer_.writeRaw(std::string_view(pendingStart_, static_cast<size_t>(at_ - pendingStart_)));
    }
    pendingStart_ = at_;
  }

  // At the end of the input: the last piece, if one is left, and the flush.
  ConversionStatus finish() {
    if (!assembler_.empty()) writer_.write(filter_.filterLine(assembler_.piece()));
    return writer_.flush() ? ConversionStatus::Done : ConversionStatus::WriteFailed;
  }

  ByteSource& input_;
  AlignedBuffer block_;
  TextWriter writer_;
  LineFilter filter_;
  PieceAssembler assembler_;
  // A scanner for the filter's trigger bytes in each of its states.
  const LineScanner scannerOutside_;
  const LineScanner scannerInside_;
  const char* at_ = nullptr;
  const char* end_ = nullptr;
  const char* pendingStart_ = nullptr;
  // Whether the last line ended in a bare LF: lines are then copied as they
  // are scanned, which is what an LF line needs.
  bool copyingLines_ = false;
};

}  // namespace

ConversionStatus convertMap(ByteSource& input, ByteSink& output, const RunOptions& options,
                            size_t blockSize) {
  return MapConverter(input, output, options, blockSize).run();
}

}  // namespace tarvik
