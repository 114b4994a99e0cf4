// Substring tests used by the line filter. They run on every line of maps
// that reach gigabytes, so each skips through the text with memchr on one
// byte of the needle instead of comparing at every position.
#ifndef TARVIK_MAPFILTER_TEXT_SEARCH_H_
#define TARVIK_MAPFILTER_TEXT_SEARCH_H_

#include <string_view>

namespace tarvik {

// True when `needle` (not empty) occurs in `text` at a position after the
// first.
bool containsTextAfterStart(std::string_view text, std::string_view needle);

// True when `needle` (not empty) occurs in `text`, byte for byte.
//
// Made inline for the filter's sake: it searches short lines for constant
// needles, mostly lines that start with what it looks for or are shorter
// than a couple of dozen bytes. With the needle known, the start test and
// each position's test are a few compares, with no call.
inline bool containsText(std::string_view text, std::string_view needle) {
  constexpr size_t kInlineText = 24;
  if (text.starts_with(needle)) return true;
  if (text.size() >= kInlineText) return containsTextAfterStart(text, needle);
  if (text.size() <= needle.size()) return false;
  for (size_t at = 1; at + needle.size() <= text.size(); ++at) {
    if (text[at] == needle[0] && text.substr(at + 1, needle.size() - 1) == needle.substr(1)) {
      return true;
    }
  }
  return false;
}

// True when "typeset=" occurs in `text` with its ASCII letters in any case.
bool containsTypeSetKey(std::string_view text);

}  // namespace tarvik

#endif  // TARVIK_MAPFILTER_TEXT_SEARCH_H_
