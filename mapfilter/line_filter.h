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

  // The bytes that can make the filter act, outside objects and inside one.
  // A piece that holds none of the set for the filter's present state is
  // returned unchanged and leaves the state as it is, so a caller may copy
  // it without calling filterLine: outside objects a header starts with '['
  // and a declaration holds '='; inside, a Type line holds 'T' and "[END]"
  // holds '['.
  static constexpr std::string_view kTriggersOutside = "[=";
  static constexpr std::string_view kTriggersInside = "T[";

  // The lines that open and close objects, as they mostly stand: alone on
  // their line. A caller may know such a line's end by its length, without
  // searching for it; the filter takes them before any search too.
  static constexpr std::string_view kCommonLines[] = {"[END]", "[POI]", "[POLYLINE]", "[POLYGON]"};

  // True between an object header and the "[END]" that closes the object.
  bool inObject() const { return inObject_; }

 private:
  std::string_view filterOutside(std::string_view piece);
  std::string_view filterInside(std::string_view piece);

  const RunOptions options_;
  bool inObject_ = false;
  SectionKind kind_ = SectionKind::Poi;
  std::string scratch_;  // holds rewritten Type lines, reused for every line
};

}  // namespace tarvik

#endif  // TARVIK_MAPFILTER_LINE_FILTER_H_
