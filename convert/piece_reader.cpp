#include "convert/piece_reader.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <span>
#include <string_view>

namespace tarvik {

PieceReader::PieceReader(size_t blockSize, const VectorSet& vectors)
    : blockSize_(std::max<size_t>(blockSize, 1)),
      // With reads smaller than a piece, the reads go on after one another
      // until a piece's worth is read, so that a piece read in many small
      // reads is carried once, not once for each.
      block_(kCarryRoom + std::max(blockSize_, kCarryRoom)),
      at_(block_.data() + kCarryRoom),
      end_(at_),
      keptFrom_(at_) {
  for (const LineFilter::Triggers& triggers : LineFilter::allTriggers()) {
    assert(triggers.state == scanners_.size());
    scanners_.emplace_back(triggers.bytes, vectors);
  }
}

void PieceReader::start(ByteSource& input, TextWriter* output) {
  input_ = &input;
  output_ = output;
  at_ = end_ = block_.data() + kCarryRoom;
  ended_ = failed_ = false;
  keptFrom_ = at_;
  kept_ = 0;
  pieceOut_ = false;
}

bool PieceReader::next(const LineFilter::Triggers& triggers, Piece* piece) {
  assert(input_ != nullptr && triggers.state < scanners_.size() && !pieceOut_);
  const LineScanner& scanner = scanners_[triggers.state];
  // Before a read, which may move what the block holds, the kept stretch
  // goes out.
  while (!cut(scanner, piece) && !handOutKept(piece)) {
    if (ended_) return false;
    readBlock();
  }
  return true;
}

void PieceReader::keep() {
  assert(pieceOut_);
  pieceOut_ = false;
  if (pieceForm_ == Piece::Form::kText && output_ != nullptr && pieceSize_ > 0 &&
      pieceAt_[pieceSize_ - 1] == '\n') {
    writeLineOut(pieceAt_, pieceSize_ - 1);
    return;
  }
  if (kept_ == 0) {
    keptFrom_ = pieceAt_;
    keptForm_ = pieceForm_;
  }
  kept_ += pieceSize_;
}

bool PieceReader::replace(Piece* before) {
  assert(pieceOut_);
  pieceOut_ = false;
  return handOutKept(before);
}

bool PieceReader::handOutKept(Piece* piece) {
  if (kept_ == 0) return false;
  *piece = {std::string_view(keptFrom_, kept_), keptForm_, false, false};
  kept_ = 0;
  return true;
}

bool PieceReader::cut(const LineScanner& scanner, Piece* piece) {
  for (;;) {
    if (kept_ >= kKeptLimit) return handOutKept(piece);
    Line line = scanAt(scanner, at_, end_);
    if (line.end == End::kUnsure) line = applyRules(scanner, line);
    if (line.end == End::kNone) return false;
    const Piece::Form form = line.end == End::kCrLf ? Piece::Form::kCrLf : Piece::Form::kText;
    const bool hasEnd = line.end != End::kCut;
    // A line that ends otherwise than the kept ones starts a stretch of its
    // own: they go out first.
    if (kept_ > 0 && hasEnd && form != keptForm_) return handOutKept(piece);
    const size_t size = line.length + sizeOf(line.end);
    if (line.trigger) {
      // A piece for the filter: its text before the line end, where it lies.
      *piece = {std::string_view(at_, line.length), Piece::Form::kText, true, hasEnd};
      pieceOut_ = true;
      pieceAt_ = at_;
      pieceSize_ = size;
      pieceForm_ = form;
      at_ += size;
      return true;
    }
    if (form == Piece::Form::kText && hasEnd && output_ != nullptr) {
      writeLineOut(at_, line.length);
      at_ += size;
      passPlainLines(scanner, false);
      continue;
    }
    if (kept_ == 0) {
      keptFrom_ = at_;
      keptForm_ = form;
    }
    kept_ += size;
    at_ += size;
    if (!hasEnd || kept_ >= kKeptLimit) continue;
    // The whole lines after it that end alike and need neither the filter
    // nor the text-mode rules, at once.
    passPlainLines(scanner, form == Piece::Form::kCrLf);
  }
}

void PieceReader::writeKeptText() {
  if (kept_ == 0) return;
  assert(keptForm_ == Piece::Form::kText);
  output_->write(std::string_view(keptFrom_, kept_));
  kept_ = 0;
}

void PieceReader::passPlainLines(const LineScanner& scanner, bool crLf) {
  // An LF run is translated as it is scanned, where the kernels can; a CR
  // LF run is kept, and goes out in one copy, which costs less than
  // writing it in parts.
  if (output_ != nullptr && !crLf && scanner.translatesPlainLines()) {
    // What is kept before the run goes out first.
    writeKeptText();
    const std::span<char> room = output_->room();
    const PlainCopy copied = scanner.translatePlainLines(at_, end_, room.data(), room.size());
    output_->wrote(copied.out);
    at_ += copied.in;
    if (copied.ended) return;
  }
  // The rest of the run goes out as a stretch, as far as the limit allows:
  // after the kept lines, or as a stretch of its own where the line before
  // it went to the output.
  const size_t window = std::min(static_cast<size_t>(end_ - at_), kKeptLimit - kept_);
  const size_t plain = scanner.plainLines(at_, at_ + window, crLf);
  if (kept_ == 0) {
    keptFrom_ = at_;
    keptForm_ = crLf ? Piece::Form::kCrLf : Piece::Form::kText;
  }
  kept_ += plain;
  at_ += plain;
}

PieceReader::Line PieceReader::scanAt(const LineScanner& scanner, const char* at, const char* end) {
  const size_t limit = std::min(static_cast<size_t>(end - at), kMaxPieceLength);
  const LineScan scan = scanner.scan(at, at + limit);
  End lineEnd = End::kUnsure;
  // The byte after the end too must lie within the limit.
  if (scan.length + 1 < limit) {
    const char* const byte = at + scan.length;
    if (byte[0] == '\n') {
      lineEnd = End::kLineFeed;
    } else if (byte[0] == '\r' && byte[1] == '\n') {
      lineEnd = End::kCrLf;
    }
  }
  return {scan.length, lineEnd, scan.trigger};
}

PieceReader::Line PieceReader::applyRules(const LineScanner& scanner, Line line) {
  for (;;) {
    const auto available = static_cast<size_t>(end_ - at_);
    const size_t limit = std::min(available, kMaxPieceLength);
    const size_t length = line.length;
    if (length == limit) {
      // No line end: cut at the piece limit or by the end of the input, else
      // the next read may go on with the line.
      const bool cut = length > 0 && (length == kMaxPieceLength || ended_);
      return {length, cut ? End::kCut : End::kNone, line.trigger};
    }
    const char byte = at_[length];
    if (byte == '\n') return {length, End::kLineFeed, line.trigger};
    if (byte == '\r') {
      if (length + 1 < available && at_[length + 1] == '\n') {
        return {length, End::kCrLf, line.trigger};
      }
      if (length + 1 == available && !ended_) return {length, End::kNone, line.trigger};
      dropLoneCarriageReturns(at_ + length);
    } else {  // a 0x1A: the input ends before it
      end_ = at_ + length;
      ended_ = true;
    }
    // The line goes on, or ends, after what was dropped.
    const LineScan scan =
        scanner.scan(at_, at_ + std::min(static_cast<size_t>(end_ - at_), kMaxPieceLength));
    line = {scan.length, End::kUnsure, scan.trigger};
  }
}

void PieceReader::dropLoneCarriageReturns(char* from) {
  char* out = from;
  for (const char* in = from; in < end_; ++in) {
    const bool lone = *in == '\r' && (in + 1 < end_ ? in[1] != '\n' : ended_);
    if (!lone) *out++ = *in;
  }
  end_ = out;
}

void PieceReader::readBlock() {
  assert(kept_ == 0 && !pieceOut_);  // their bytes are about to move
  char* const readAt = block_.data() + kCarryRoom;
  // Reads go on until one brings a line-end byte (which any scanner finds)
  // or a piece's worth, so that a line that comes in many short reads is
  // scanned once, not once a read.
  ReadResult read;
  do {
    if (static_cast<size_t>(block_.data() + block_.size() - end_) < blockSize_) {
      // The unfinished line goes to just before the next read, which then
      // starts where the first did.
      const auto carried = static_cast<size_t>(end_ - at_);
      assert(carried <= kCarryRoom);
      at_ = static_cast<char*>(std::memmove(readAt - carried, at_, carried));
      end_ = readAt;
    }
    read = input_->read(end_, blockSize_);
    failed_ = read.failed;
    ended_ = read.failed || read.bytes == 0;
    if (read.failed) at_ = end_;  // an unfinished line is dropped
    if (!ended_) end_ += read.bytes;
  } while (!ended_ && static_cast<size_t>(end_ - at_) < kMaxPieceLength &&
           scanners_[0].scan(end_ - read.bytes, end_).length == read.bytes);
}

}  // namespace tarvik
