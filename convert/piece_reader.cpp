#include "convert/piece_reader.h"

#include <cassert>

namespace tarvik {

PieceReader::PieceReader(ByteSource& input, TextWriter& writer, size_t blockSize)
    : input_(input),
      writer_(writer),
      block_(std::max<size_t>(blockSize, 1)),
      scratch_(kMaxPieceLength) {
  for (const LineFilter::Triggers& triggers : LineFilter::allTriggers()) {
    assert(triggers.state == scanners_.size());
    scanners_.emplace_back(triggers.bytes);
  }
}

bool PieceReader::nextOtherwise(const LineFilter::Triggers& triggers, Piece* piece) {
  // The assembler holds a piece here only if it was the last one handed
  // out: one it is still putting together never leaves the loop below.
  assembler_.clear();
  for (;;) {
    if (at_ >= end_ && (ended_ || !readBlock())) {
      // The last piece, if the input ended inside one.
      ended_ = true;
      if (failed_ || assembler_.empty()) return false;
      setPiece(piece, {}, assembler_.piece(), {}, true);
      return true;
    }
    if (assembler_.empty() && cutInBlock(scannerFor(triggers), piece)) return true;
    switch (assembler_.feed(&at_, end_)) {
      case PieceAssembler::Fed::NeedMore:
        break;
      case PieceAssembler::Fed::Piece:
        setPiece(piece, {}, assembler_.piece(), {}, true);
        return true;
      case PieceAssembler::Fed::InputEnded:
        ended_ = true;
        at_ = end_;
        break;
    }
  }
}

bool PieceReader::readBlock() {
  writer_.copyHeld();
  const ReadResult read = input_.read(block_.data(), block_.size());
  if (read.failed) failed_ = true;
  if (read.failed || read.bytes == 0) return false;
  at_ = block_.data();
  end_ = at_ + read.bytes;
  return true;
}

}  // namespace tarvik
