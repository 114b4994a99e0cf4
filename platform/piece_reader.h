// Reads a text file the way the converter sees it: as line pieces, after the
// text-mode translation of the input.
//
// Translation: every carriage return (0x0D) is dropped wherever it stands,
// and a 0x1A byte ends the input (it and all that follows are never
// delivered). Other bytes, NUL included, pass unchanged.
//
// A piece is the text up to and including the next line feed, cut short at
// kMaxPieceLength bytes (counted after carriage returns are dropped) or at the
// end of the input. So a longer line arrives as several pieces, and only the
// last piece of an input that lacks a final line feed has none.
//
// The reader reads large blocks and hands out views into its own buffer.
#ifndef TARVIK_PLATFORM_PIECE_READER_H_
#define TARVIK_PLATFORM_PIECE_READER_H_

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/byte_stream.h"

namespace tarvik {

inline constexpr size_t kMaxPieceLength = 65535;

enum class PieceStatus { Piece, End, ReadError };

class PieceReader final {
 public:
  // `source` must outlive the reader. `blockSize` is how much one read of the
  // source asks for; tests use small blocks to reach the block seams.
  explicit PieceReader(ByteSource& source, size_t blockSize = kDefaultBlockSize);
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  // On Piece, `*piece` views the next piece, valid until the next call. End
  // means the input is exhausted; ReadError that the source failed, in which
  // case a partial line still buffered is not delivered. Both are final.
  PieceStatus next(std::string_view* piece);

  static constexpr size_t kDefaultBlockSize = size_t{1} << 20;

 private:
  // Moves what is left to the front of the buffer and appends one translated
  // block. Returns false once nothing more can come.
  bool refill();

  ByteSource& source_;
  const size_t blockSize_;
  std::unique_ptr<char[]> buffer_;  // kMaxPieceLength + blockSize_ bytes
  size_t begin_ = 0;                // translated bytes not yet delivered: [begin_, end_)
  size_t end_ = 0;
  size_t scanned_ = 0;  // [begin_, scanned_) is known to hold no line feed
  bool inputEnded_ = false;
  bool readFailed_ = false;
};

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_PIECE_READER_H_
