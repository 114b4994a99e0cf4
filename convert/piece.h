// What the piece reader hands to the conversion loop: a view of the next
// bytes of the input, after the text-mode translation, and whether the
// line filter may change them.
#ifndef TARVIK_CONVERT_PIECE_H_
#define TARVIK_CONVERT_PIECE_H_

#include <cstddef>
#include <string_view>

namespace tarvik {

// A line longer than this goes to the filter in pieces of this many bytes
// (counted after the translation), the last with the line feed.
inline constexpr size_t kMaxPieceLength = 65535;

struct Piece {
  // How `bytes` end their lines.
  enum class Form {
    // The text as the filter takes it: no CR, each line ending in an LF.
    kText,
    // Lines that each end in CR LF as they came: already the form the
    // output takes, which is what the translation makes of the same text
    // with its CRs dropped. (A piece cut short, with no line end, may be
    // among them.)
    kCrLf,
  };

  // Either one piece, the text of the input up to and including the next
  // line feed, cut short at kMaxPieceLength bytes or at the end of the
  // input; or a stretch of such pieces that go out as they are, all in one
  // form: those the filter may not change, and those it was given and left
  // as they came. A piece for the filter holds only the text before its
  // line feed, with `ended` for whether one ended it, so that a CR LF line
  // goes to the filter where it lies, without being copied.
  std::string_view bytes;
  Form form = Form::kText;
  // Whether the filter, in the state the piece was read for, may change
  // the piece or its own state; if so, `bytes` is one piece without its
  // line end, in kText form. Bytes that it may not change are written as
  // they are.
  bool mayChange = false;
  // For a piece that the filter may change: whether a line feed ends it.
  bool ended = false;
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_PIECE_H_
