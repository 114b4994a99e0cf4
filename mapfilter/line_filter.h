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

#include <string>
#include <string_view>

#include "mapfilter/run_options.h"
#include "mapfilter/section_kind.h"

namespace tarvik {

class LineFilter final {
 public:
  explicit LineFilter(const RunOptions& options) : options_(options) {}
  LineFilter(const LineFilter&) = delete;
  LineFilter& operator=(const LineFilter&) = delete;

  // Returns the text to write for `piece`, one line piece of the input (at
  // most one line feed, at its end). The result views `piece` or a buffer of
  // the filter's own; it is valid until the next call and while `piece` is.
  std::string_view filterLine(std::string_view piece);

  // What can make the filter act in one of its states, for a caller that
  // looks through the map's bytes before it calls filterLine. A piece that
  // holds none of `bytes` is returned unchanged and leaves the state as it
  // is, so such a piece may be copied without a call.
  struct Triggers {
    std::string_view bytes;
  };

  // The triggers of the filter's present state. The reference stays valid
  // for the program's life, and each state always gives the same one, so a
  // caller may keep what it derives from a set under the set's address.
  const Triggers& triggers() const { return inObject_ ? kTriggersInside : kTriggersOutside; }

  // True between an object header and the "[END]" that closes the object.
  bool inObject() const { return inObject_; }

 private:
  static const Triggers kTriggersOutside;
  static const Triggers kTriggersInside;

  std::string_view filterOutside(std::string_view piece);
  std::string_view filterInside(std::string_view piece);

  const RunOptions options_;
  bool inObject_ = false;
  SectionKind kind_ = SectionKind::Poi;
  std::string scratch_;  // holds rewritten Type lines, reused for every line
};

}  // namespace tarvik

#endif  // TARVIK_MAPFILTER_LINE_FILTER_H_
