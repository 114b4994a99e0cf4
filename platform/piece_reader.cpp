/*
 * Cuts a byte stream into pieces viewed in place. next() looks for a line feed in the bytes
 * already buffered and calls refill() only when they cannot settle a piece. refill() compacts the
 * buffer, reads and translates one block, and leaves the end or a failure in two flags, which
 * next() checks once the buffered bytes run short.
 */
#include "platform/piece_reader.h"

#include <algorithm>
#include <cstring>

namespace tarvik {
namespace {

// Drops every carriage return from [data, data + size) in place and returns
// the new size.
size_t dropCarriageReturns(char* data, size_t size) {
  char* const end = data + size;
  char* out = static_cast<char*>(std::memchr(data, '\r', size));
  if (out == nullptr) return size;
  const char* in = out + 1;
  while (in < end) {
    const char* next =
        static_cast<const char*>(std::memchr(in, '\r', static_cast<size_t>(end - in)));
    if (next == nullptr) next = end;
    const size_t run = static_cast<size_t>(next - in);
    // Source and target may overlap: in "a\r\nbc" the run "\nbc" moves down one byte.
    std::memmove(out, in, run);
    out += run;
    in = next + 1;
  }
  return static_cast<size_t>(out - data);
}

}  // namespace

PieceReader::PieceReader(ByteSource& source, size_t blockSize)
    : source_(source),
      blockSize_(std::max<size_t>(blockSize, 1)),
      buffer_(new char[kMaxPieceLength + blockSize_]) {}

PieceStatus PieceReader::next(std::string_view* piece) {
  for (;;) {
    const size_t available = end_ - begin_;
    const size_t limit = std::min(available, kMaxPieceLength);
    const size_t from = scanned_ - begin_;
    if (from < limit) {
      const char* start = buffer_.get() + begin_;
      const void* lineFeed = std::memchr(start + from, '\n', limit - from);
      if (lineFeed != nullptr) {
        const size_t length = static_cast<size_t>(static_cast<const char*>(lineFeed) - start) + 1;
        *piece = std::string_view(start, length);
        begin_ += length;
        scanned_ = begin_;
        return PieceStatus::Piece;
      }
      // Lets the search after a refill start at the new bytes.
      scanned_ = begin_ + limit;
    }
    // A line of 65535 characters plus its line feed gives a piece without one, then a piece
    // holding just the line feed.
    if (limit == kMaxPieceLength || (limit > 0 && (inputEnded_ || readFailed_))) {
      if (readFailed_) return PieceStatus::ReadError;
      *piece = std::string_view(buffer_.get() + begin_, limit);
      begin_ += limit;
      scanned_ = begin_;
      return PieceStatus::Piece;
    }
    // When the input ends with bytes left, the loop runs again and the branch above delivers them.
    if (!refill()) {
      if (readFailed_) return PieceStatus::ReadError;
      if (begin_ == end_) return PieceStatus::End;
    }
  }
}

bool PieceReader::refill() {
  if (inputEnded_ || readFailed_) return false;
  // Fewer than kMaxPieceLength bytes are left here, so a full block fits.
  const size_t left = end_ - begin_;
  std::memmove(buffer_.get(), buffer_.get() + begin_, left);
  // Must precede the reset of begin_, the offset it subtracts.
  scanned_ -= begin_;
  begin_ = 0;
  end_ = left;

  const ReadResult result = source_.read(buffer_.get() + end_, blockSize_);
  if (result.failed) {
    readFailed_ = true;
    return false;
  }
  if (result.bytes == 0) {
    inputEnded_ = true;
    return false;
  }
  char* block = buffer_.get() + end_;
  size_t size = result.bytes;
  if (const void* stop = std::memchr(block, 0x1A, size)) {
    size = static_cast<size_t>(static_cast<const char*>(stop) - block);
    inputEnded_ = true;
  }
  // May add nothing, when the block holds only carriage returns; next() then calls refill() again.
  end_ += dropCarriageReturns(block, size);
  return true;
}

}  // namespace tarvik
