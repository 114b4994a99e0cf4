/*
 * Builds one piece across feeds: each scan finds the next line-end byte, the run before it is
 * appended, and that byte completes the piece, is dropped or ends the input.
 */
#include "convert/piece_assembler.h"

#include <algorithm>

namespace tarvik {

PieceAssembler::PieceAssembler() : lineEnds_("") {
  piece_.reserve(kMaxPieceLength);
}

PieceAssembler::Fed PieceAssembler::feed(const char** at, const char* end) {
  const char* in = *at;
  while (in < end) {
    // The caller must clear() a full piece first: with room 0, feed() takes nothing.
    const size_t room = kMaxPieceLength - piece_.size();
    const char* limit = in + std::min(room, static_cast<size_t>(end - in));
    const char* lineEnd = lineEnds_.scan(in, limit).end;
    piece_.append(in, static_cast<size_t>(lineEnd - in));
    in = lineEnd;
    if (lineEnd == limit) {
      if (piece_.size() == kMaxPieceLength) {
        *at = in;
        return Fed::Piece;
      }
      continue;  // limit == end
    }
    ++in;
    switch (*lineEnd) {
      case '\n':
        // Fits, since the scan stopped short of the limit.
        piece_.push_back('\n');
        *at = in;
        return Fed::Piece;
      case '\r':
        break;  // dropped
      default:  // 0x1A
        *at = end;
        return Fed::InputEnded;
    }
  }
  *at = in;
  return Fed::NeedMore;
}

}  // namespace tarvik
