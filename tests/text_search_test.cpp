#include "mapfilter/text_search.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

struct SearchCase {
  std::string_view text;
  std::string_view needle;
  bool found;
};

TEST(ContainsTextTest, FindsTheNeedleAnywhere) {
  const SearchCase cases[] = {
      {"Type=0x10\n", "Type", true},  {"x Type", "Type", true},   {"Typ", "Type", false},
      {"TTType", "Type", true},       {"type=1", "Type", false},  {"", "Type", false},
      {"[END]", "[END]", true},       {"[[END]]", "[END]", true}, {"[EN D]", "[END]", false},
      {"[POLYLINE]", "[POI]", false}, {"[POI]\n", "[POI]", true},
  };
  for (const SearchCase& c : cases) {
    EXPECT_EQ(containsText(c.text, c.needle), c.found) << c.text << " / " << c.needle;
  }
}

// Texts on both sides of the length where the search changes method, with
// the needle at every position or absent, after near misses that share its
// first bytes.
TEST(ContainsTextTest, AgreesWithFindAtEveryPositionAndLength) {
  for (size_t length = 0; length <= 120; ++length) {
    for (size_t at = 0; at <= length; ++at) {
      std::string text;
      while (text.size() < length) text += "[EN[E";
      text.resize(length);
      if (at + 5 <= length) text.replace(at, 5, "[END]");
      EXPECT_EQ(containsText(text, "[END]"), text.find("[END]") != std::string::npos)
          << "length " << length << ", at " << at;
    }
  }
}

TEST(ContainsTextTest, SeesPastNulBytes) {
  EXPECT_TRUE(containsText(std::string_view("\0\0Type", 6), "Type"));
}

TEST(ContainsTypeSetKeyTest, IgnoresLetterCaseOnly) {
  const std::pair<std::string_view, bool> cases[] = {
      {"TypeSet=Belmora\n", true},
      {"typeset=7", true},
      {"; TYPESET=x", true},
      {"tYpEsEt=", true},
      {"typeset =1", false},
      {"typeset", false},
      {"type set=", false},
      {"=typeset=", true},
      {"ty=peset=", false},
      {"", false},
      {"=======", false},
      {"TypeSet:GARMIN", false},
      // Bytes of other code pages are not letters: 0xD4 is not 'T' in any case.
      {"\xD4ypeset=", false},
  };
  for (const auto& [text, found] : cases) {
    EXPECT_EQ(containsTypeSetKey(text), found) << text;
  }
}

}  // namespace
}  // namespace tarvik
