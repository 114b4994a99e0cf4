#include "mapfilter/line_filter.h"

#include "mapfilter/text_search.h"
#include "mapfilter/type_rewriter.h"

namespace tarvik {
namespace {

constexpr std::string_view kTypeSetLine = "TypeSet=GARMIN\n";

struct KnownHeader {
  std::string_view line;  // the header as it mostly stands, alone on its line
  SectionKind kind;
};
constexpr KnownHeader kKnownHeaders[] = {
    {"[POI]\n", SectionKind::Poi},
    {"[POLYLINE]\n", SectionKind::Polyline},
    {"[POLYGON]\n", SectionKind::Polygon},
};
constexpr std::string_view kEndLine = "[END]\n";

// The last line of `text`: what follows its last line feed other than a
// final one.
std::string_view lastLine(std::string_view text) {
  if (text.size() < 2) return text;
  const size_t previous = text.rfind('\n', text.size() - 2);
  return previous == std::string_view::npos ? text : text.substr(previous + 1);
}

}  // namespace

std::string_view LineFilter::filterOutside(std::string_view piece) {
  // Most headers are the bare name and its line feed: nothing else to test.
  for (const KnownHeader& header : kKnownHeaders) {
    if (piece == header.line) {
      kind_ = header.kind;
      inObject_ = true;
      return piece;
    }
  }
  // A header counts only when its bracket is the very first byte. Of the
  // three names, in the order POI, POLYLINE, POLYGON, the last one the line
  // holds decides the kind, so they are tried from the last.
  if (!piece.empty() && piece[0] == '[') {
    if (containsText(piece, "[POLYGON]")) {
      kind_ = SectionKind::Polygon;
      inObject_ = true;
    } else if (containsText(piece, "[POLYLINE]")) {
      kind_ = SectionKind::Polyline;
      inObject_ = true;
    } else if (containsText(piece, "[POI]")) {
      kind_ = SectionKind::Poi;
      inObject_ = true;
    }
  }
  // Header lines are tested too: the declaration replaces any line that
  // mentions the key, comments included.
  return containsTypeSetKey(piece) ? kTypeSetLine : piece;
}

std::string_view LineFilter::filterInside(std::string_view piece) {
  if (piece == kEndLine) {  // the common form, tested first
    inObject_ = false;
    return piece;
  }
  if (!containsText(piece, "Type")) {
    if (containsText(piece, "[END]")) inObject_ = false;
    return piece;
  }
  const std::string_view text = rewriteTypeLine(piece, kind_, options_, scratch_);
  // After a city mark the last line is "City=Y", so such a line never closes
  // the object; only a rewritten text can hold more than one line.
  const std::string_view last = text.data() == piece.data() ? text : lastLine(text);
  if (containsText(last, "[END]")) inObject_ = false;
  return text;
}

}  // namespace tarvik
