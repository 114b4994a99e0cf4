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
