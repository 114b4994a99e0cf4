// A line piece: the unit in which a map moves from the reader through the
// line filter to the writer.
//
// A piece is the text of the input, after the text-mode translation (every
// carriage return dropped), up to and including the next line feed, cut
// short at kMaxPieceLength bytes or at the end of the input. So a longer
// line arrives as several pieces, and only the last piece of an input that
// lacks a final line feed has none.
#ifndef TARVIK_CONVERT_PIECE_H_
#define TARVIK_CONVERT_PIECE_H_

#include <cstddef>
#include <string_view>

namespace tarvik {

inline constexpr size_t kMaxPieceLength = 65535;

// A piece as the reader hands it out, with the unchanged lines before it.
struct Piece {
  // Whole lines before the piece that the filter may not change, in their
  // written form: a stretch of CR LF lines in the reader's block, or LF
  // lines copied with their CR added into the writer's room. Written first,
  // as they stand.
  std::string_view unchangedBefore;
  // The piece as the line filter takes it: no carriage return, at most one
  // line feed, at its end. Set when `mayChange` is, and whenever `written`
  // is empty; empty when the reader has only `unchangedBefore` to give.
  std::string_view text;
  // The piece as the output gets it when it stays unchanged, where that form
  // is at hand: a line with its CR LF, or a piece with no line end, as it
  // lies in the reader's block, or a line that ends in a bare LF, copied
  // with its CR added. Empty where only `text` holds the piece.
  std::string_view written;
  // Whether the line filter, in the state the piece was read for, may
  // change it or its own state. When false the piece is written unchanged.
  bool mayChange = false;
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_PIECE_H_
