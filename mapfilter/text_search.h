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

// True when `needle` (not empty) occurs in `text`, byte for byte. The lines
// the filter looks for mostly start with what it looks for: that test is
// made inline, where a constant needle makes it a few compares.
inline bool containsText(std::string_view text, std::string_view needle) {
  return text.starts_with(needle) || containsTextAfterStart(text, needle);
}

// True when "typeset=" occurs in `text` with its ASCII letters in any case.
bool containsTypeSetKey(std::string_view text);

}  // namespace tarvik

#endif  // TARVIK_MAPFILTER_TEXT_SEARCH_H_
