/*
 * Finds needles by jumping from one candidate byte to the next and comparing the rest only there.
 * The general search anchors on the needle's first byte, the key search on the '=' that ends the
 * key. Both bound their scan beforehand, so that no comparison reads outside the text.
 */
#include "mapfilter/text_search.h"

#include <cstring>

namespace tarvik {

namespace {

bool containsAnywhere(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  const char* const first = text.data();
  // For 30 bytes and a needle of 5 this is offset 25: a hit up to here still has room for the
  // whole needle.
  const char* const last = first + (text.size() - needle.size());  // last start
  const char* at = first;
  while (at <= last) {
    const void* hit = std::memchr(at, needle[0], static_cast<size_t>(last - at) + 1);
    if (hit == nullptr) return false;
    at = static_cast<const char*>(hit);
    if (std::memcmp(at + 1, needle.data() + 1, needle.size() - 1) == 0) return true;
    ++at;
  }
  return false;
}

}  // namespace

bool containsTextAfterStart(std::string_view text, std::string_view needle) {
  return !text.empty() && containsAnywhere(text.substr(1), needle);
}

bool containsTypeSetKey(std::string_view text) {
  // '=' has no case, so find each '=' and compare the seven letters before it.
  static constexpr char kKey[] = "typeset";
  static constexpr size_t kKeyLength = sizeof(kKey) - 1;
  if (text.size() <= kKeyLength) return false;
  const char* const end = text.data() + text.size();
  // An '=' before offset 7 cannot have the whole word in front of it; starting here keeps word
  // inside the text.
  const char* at = text.data() + kKeyLength;
  while (at < end) {
    const void* hit = std::memchr(at, '=', static_cast<size_t>(end - at));
    if (hit == nullptr) return false;
    const char* equals = static_cast<const char*>(hit);
    const char* word = equals - kKeyLength;
    bool match = true;
    for (size_t i = 0; i < kKeyLength; ++i) {
      // ASCII letters only: bytes of other code pages are never folded.
      const char c = word[i];
      const char lowered = (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
      if (lowered != kKey[i]) {
        match = false;
        break;
      }
    }
    if (match) return true;
    at = equals + 1;
  }
  return false;
}

}  // namespace tarvik
