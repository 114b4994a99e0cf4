// Cuts line pieces out of the raw bytes of a text file, fed to it in blocks
// of any size. The piece reader cuts most pieces where they lie in its block
// and hands the assembler only the lines it cannot: one cut by the end of a
// block, or one with a lone CR or the 0x1A that ends the input.
//
// Text-mode translation first: every carriage return (0x0D) is dropped
// wherever it stands, and a 0x1A byte ends the input (it and all that
// follows are never delivered). Other bytes, NUL included, pass unchanged.
//
// Pieces are cut as convert/piece.h says, the limit counted after carriage
// returns are dropped.
//
// The assembler copies the piece it is building into a buffer of its own, so
// a piece may span any number of blocks.
#ifndef TARVIK_CONVERT_PIECE_ASSEMBLER_H_
#define TARVIK_CONVERT_PIECE_ASSEMBLER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/line_scanner.h"
#include "convert/piece.h"

namespace tarvik {

class PieceAssembler final {
 public:
  PieceAssembler();

  enum class Fed {
    NeedMore,    // every byte was taken and the piece is not complete yet
    Piece,       // piece() is complete
    InputEnded,  // a 0x1A was met: piece() holds what came before it, maybe
                 // nothing, and no byte after it may be fed
  };

  // Takes bytes from [*at, end), advancing *at past the bytes it took.
  Fed feed(const char** at, const char* end);

  // The piece built so far; at the end of the input a non-empty one is the
  // last piece.
  std::string_view piece() const { return piece_; }
  bool empty() const { return piece_.empty(); }
  // Starts the next piece.
  void clear() { piece_.clear(); }

 private:
  std::string piece_;
  const LineScanner lineEnds_;  // with no triggers
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_PIECE_ASSEMBLER_H_
