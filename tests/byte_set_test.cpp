#include "convert/byte_set.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

// Every text length up to past two 64-byte steps, with the one set byte at
// every position or absent, so that each vector loop and the byte loop find
// hits at their first, middle and last lanes and at every tail length.
TEST(ByteSetTest, FindsTheFirstHitAtEveryPosition) {
  const ByteSet set(std::string_view("\n\r\x1aT[", 5));
  for (size_t length = 0; length <= 140; ++length) {
    for (size_t hit = 0; hit <= length; ++hit) {
      std::string text(length, 'a');
      if (hit < length) text[hit] = "\n\r\x1aT["[hit % 5];
      if (hit + 1 < length) text[length - 1] = '[';  // a later hit must not win
      const char* found = set.findFirst(text.data(), text.data() + text.size());
      const size_t expected =
          hit < length ? hit : (length > 0 && text[length - 1] == '[' ? length - 1 : length);
      EXPECT_EQ(static_cast<size_t>(found - text.data()), expected)
          << "length " << length << ", hit " << hit;
    }
  }
}

TEST(ByteSetTest, MatchesOnlyItsBytes) {
  const ByteSet set("[=");
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  for (char c : all) EXPECT_EQ(set.contains(c), c == '[' || c == '=') << static_cast<int>(c);
  EXPECT_EQ(set.findFirst(all.data(), all.data() + all.size()) - all.data(), '=');
}

}  // namespace
}  // namespace tarvik
