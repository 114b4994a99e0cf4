#include "mapfilter/line_filter.h"

#include <algorithm>

#include "mapfilter/type_rewriter.h"

namespace tarvik {
namespace {

constexpr std::string_view kTypeSetLine = "TypeSet=GARMIN\n";

struct KnownHeader {
  std::string_view line;  // the header as it mostly stands, alone on its line
  SectionKind kind;
};
constexpr KnownHeader kKnownHeaders[] = {
    {"[POI]", SectionKind::Poi},
    {"[POLYLINE]", SectionKind::Polyline},
    {"[POLYGON]", SectionKind::Polygon},
};
constexpr std::string_view kEndLine = "[END]";

bool contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

// Whether "typeset=" occurs in `text` with its ASCII letters in any case
// (bytes of other code pages are never folded). '=' has no case, so each
// '=' is found and the seven letters before it compared.
bool containsTypeSetKey(std::string_view text) {
  constexpr std::string_view kKey = "typeset";
  for (size_t equals = text.find('=', kKey.size()); equals != std::string_view::npos;
       equals = text.find('=', equals + 1)) {
    const std::string_view word = text.substr(equals - kKey.size(), kKey.size());
    if (std::equal(word.begin(), word.end(), kKey.begin(), [](char c, char key) {
          return (c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c) == key;
        })) {
      return true;
    }
  }
  return false;
}

// The last line of `text`: what follows its last line feed other than a
// final one.
std::string_view lastLine(std::string_view text) {
  if (text.size() < 2) return text;
  const size_t previous = text.rfind('\n', text.size() - 2);
  return previous == std::string_view::npos ? text : text.substr(previous + 1);
}

}  // namespace

std::string_view LineFilter::filterOutside(std::string_view line) {
  leftAsItCame_ = true;
  // Most headers are the bare name: nothing else to test.
  for (const KnownHeader& header : kKnownHeaders) {
    if (line == header.line) {
      kind_ = header.kind;
      inObject_ = true;
      return line;
    }
  }
  // A header counts only when its bracket is the very first byte. Of the
  // three names, in the order POI, POLYLINE, POLYGON, the last one the line
  // holds decides the kind, so they are tried from the last.
  if (!line.empty() && line[0] == '[') {
    if (contains(line, "[POLYGON]")) {
      kind_ = SectionKind::Polygon;
      inObject_ = true;
    } else if (contains(line, "[POLYLINE]")) {
      kind_ = SectionKind::Polyline;
      inObject_ = true;
    } else if (contains(line, "[POI]")) {
      kind_ = SectionKind::Poi;
      inObject_ = true;
    }
  }
  // Header lines are tested too: the declaration replaces any line that
  // mentions the key, comments included.
  if (!containsTypeSetKey(line)) return line;
  leftAsItCame_ = false;
  return kTypeSetLine;
}

std::string_view LineFilter::filterInside(std::string_view line, bool ended) {
  leftAsItCame_ = true;
  if (line == kEndLine) {  // the common form, tested first
    inObject_ = false;
    return line;
  }
  if (!contains(line, "Type")) {
    if (contains(line, "[END]")) inObject_ = false;
    return line;
  }
  const std::string_view text = rewriteTypeLine(line, ended, kind_, options_, scratch_);
  // After a city mark the last line is "City=Y", so such a line never closes
  // the object; only a rewritten text can hold more than one line.
  leftAsItCame_ = text.data() == line.data();
  const std::string_view last = leftAsItCame_ ? text : lastLine(text);
  if (contains(last, "[END]")) inObject_ = false;
  return text;
}

}  // namespace tarvik
