// The line filter: the part of the converter that looks inside map lines.
//
// It follows the map's structure just far enough to know whether a line lies
// inside a point, line or area object. Outside objects it replaces every
// type-set declaration ("typeset=" in any letter case, anywhere in the line)
// with "TypeSet=GARMIN\n". Inside an object it hands each line that contains
// "Type" to the type rewriter and leaves the object at a line with "[END]".
// Every other line is returned unchanged.
//
// The filter never reorders, merges or drops lines; the only state it keeps
// from one line to the next is the object it is in.
#ifndef TARVIK_MAPFILTER_LINE_FILTER_H_
#define TARVIK_MAPFILTER_LINE_FILTER_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "mapfilter/run_options.h"
#include "mapfilter/section_kind.h"

namespace tarvik {

class LineFilter final {
 public:
  // A filter that puts the lines it rewrites in `scratch`, which must
  // outlive it and which it uses as it likes. With a capacity of
  // scratchSizeFor(the longest piece) bytes, scratch never grows.
  LineFilter(const RunOptions& options, std::string& scratch)
      : options_(options), scratch_(scratch) {}
  LineFilter(const LineFilter&) = delete;
  LineFilter& operator=(const LineFilter&) = delete;

  // Returns the text to write for `piece`, one line piece of the input (at
  // most one line feed, at its end). The result views `piece` or a buffer of
  // the filter's own; it is valid until the next call and while `piece` is.
  std::string_view filterLine(std::string_view piece) {
    const bool ended = !piece.empty() && piece.back() == '\n';
    const std::string_view line = ended ? piece.substr(0, piece.size() - 1) : piece;
    const std::string_view text = filterLine(line, ended);
    return leftAsItCame_ ? piece : text;
  }
  // The same for a piece given as `line`, its bytes before the line feed,
  // and whether a line feed ended it (`ended`), for a caller that holds the
  // line without one (a CR LF line as it came, say): returns `line` itself
  // where the piece is left as it came. (Inline: the conversion loop calls
  // it for every line that may change.)
  std::string_view filterLine(std::string_view line, bool ended) {
    return inObject_ ? filterInside(line, ended) : filterOutside(line);
  }

  // What can make the filter act in one of its states, for a caller that
  // looks through the map's bytes before it calls filterLine. A piece that
  // holds none of `bytes` is returned unchanged and leaves the state as it
  // is, so such a piece may be copied without a call. `state` is the
  // set's place in allTriggers().
  struct Triggers {
    std::string_view bytes;
    size_t state;
  };

  // The triggers of the filter's present state: one of allTriggers().
  const Triggers& triggers() const { return kTriggers[inObject_ ? 1 : 0]; }

  // The triggers of every state of the filter, valid for the program's life,
  // so that a caller may prepare what it needs for each before the first
  // piece.
  static std::span<const Triggers> allTriggers() { return kTriggers; }

  // True between an object header and the "[END]" that closes the object.
  bool inObject() const { return inObject_; }

  // Whether the last filterLine() returned its piece as it came, so that a
  // caller may write the piece in the form it holds it in.
  bool leftAsItCame() const { return leftAsItCame_; }

  // The most scratch that the filter uses for pieces of up to `pieceSize`
  // bytes: a Type line rewritten with a new code takes at most 23 bytes, one
  // kept as it came at most 8 more than the piece (a line feed, or the city
  // mark).
  static constexpr size_t scratchSizeFor(size_t pieceSize) { return pieceSize + 23; }

 private:
  // Outside objects, then inside one: outside, a header starts with '[' and
  // a declaration holds '='; inside, a Type line holds 'T' and "[END]"
  // holds '['. (In the header, so that a caller's look-up of a state's
  // place folds away.)
  static constexpr Triggers kTriggers[2] = {{"[=", 0}, {"T[", 1}};

  std::string_view filterOutside(std::string_view line);
  std::string_view filterInside(std::string_view line, bool ended);

  const RunOptions options_;
  bool inObject_ = false;
  SectionKind kind_ = SectionKind::Poi;
  bool leftAsItCame_ = true;
  std::string& scratch_;  // holds rewritten Type lines, reused for every line
};

}  // namespace tarvik

#endif  // TARVIK_MAPFILTER_LINE_FILTER_H_
