#include "convert/piece_reader.h"

#include <cassert>

namespace tarvik {

PieceReader::PieceReader(ByteSource& input, TextWriter& writer, size_t blockSize)
    : input_(input),
      writer_(writer),
      blockSize_(std::max<size_t>(blockSize, 1)),
      // With reads smaller than a piece, the reads go on after one another
      // until a piece's worth is read, so that a piece read in many small
      // reads is carried once, not once for each.
      block_(kCarryRoom + std::max(blockSize_, kCarryRoom)),
      at_(block_.data() + kCarryRoom),
      end_(at_),
      scratch_(kMaxPieceLength) {
  for (const LineFilter::Triggers& triggers : LineFilter::allTriggers()) {
    assert(triggers.state == scanners_.size());
    scanners_.emplace_back(triggers.bytes);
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
  writer_.copyHeld();
  char* const readAt = block_.data() + kCarryRoom;
  // Reads go on until one brings a line-end byte (which any scanner finds)
  // or a piece's worth, so that a line that comes in many short reads is
  // scanned once, not once a read.
  ReadResult read;
  do {
    if (static_cast<size_t>(block_.data() + block_.size() - end_) < blockSize_) {
      // The unfinished piece goes to just before the next read, which then
      // starts where the first did.
      const auto carried = static_cast<size_t>(end_ - at_);
      assert(carried <= kCarryRoom);
      at_ = static_cast<char*>(std::memmove(readAt - carried, at_, carried));
      end_ = readAt;
    }
    read = input_.read(end_, blockSize_);
    failed_ = read.failed;
    ended_ = read.failed || read.bytes == 0;
    if (read.failed) at_ = end_;  // an unfinished piece is dropped
    if (!ended_) end_ += read.bytes;
  } while (!ended_ && static_cast<size_t>(end_ - at_) < kMaxPieceLength &&
           scanners_[0].scan(end_ - read.bytes, end_).end == end_);
}

}  // namespace tarvik
