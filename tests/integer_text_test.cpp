#include "numtext/integer_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {
namespace {

struct ReadCase {
  std::string_view text;
  std::optional<int32_t> value;
};

TEST(ReadIntegerTest, FollowsTheSyntax) {
  const ReadCase cases[] = {
      // Every prefix of hexadecimal, and decimal, for the same value.
      {"0x0c00", 3072},
      {"0X0C00", 3072},
      {"$C00", 3072},
      {"xc00", 3072},
      {"X0C00", 3072},
      {"3072", 3072},
      {"   3072", 3072},
      {"  0x10", 16},
      // Zero and leading zeros: "0" then a digit is decimal, not octal.
      {"0", 0},
      {"012", 12},
      {"-0", 0},
      {"+7", 7},
      {"00", 0},
      // The 32-bit decimal range.
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      // At most eight significant hexadecimal digits, read as two's complement.
      {"0xFFFFFFFF", -1},
      {"0x80000000", INT32_MIN},
      {"0x7fffffff", INT32_MAX},
      {"0x100000000", std::nullopt},
      {"0x000000010", 16},
      {"$0000000000FF", 255},
      // The whole text must be the number.
      {"3072 ", std::nullopt},
      {"3072\n", std::nullopt},
      {"3072\r", std::nullopt},
      {"12a", std::nullopt},
      {"0x1G", std::nullopt},
      {"0x 1", std::nullopt},
      // Nothing to read, or a sign in the wrong place.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"0x", std::nullopt},
      {"$", std::nullopt},
      {"x", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"-0x10", std::nullopt},
      {"+$10", std::nullopt},
      {"--1", std::nullopt},
      {"- 1", std::nullopt},
      // Only the space is a blank.
      {"\t12", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(readInteger(c.text), c.value) << "text: \"" << c.text << "\"";
  }
}

TEST(ReadIntegerTest, ReadsOnlyTheGivenView) {
  const std::string_view text = "0x12345";
  EXPECT_EQ(readInteger(text.substr(0, 4)), 0x12);
}

// What formatHex writes for `value`, into a buffer with room for it; fails the
// test if a byte after the returned end changed.
std::string hexDigits(int32_t value, int minDigits) {
  constexpr char kUntouched = '#';
  std::string buffer(static_cast<size_t>(std::max(8, minDigits)) + 4, kUntouched);
  const char* end = formatHex(buffer.data(), value, minDigits);
  const size_t length = static_cast<size_t>(end - buffer.data());
  EXPECT_EQ(buffer.find_first_not_of(kUntouched, length), std::string::npos)
      << "written past the end for " << value << " with " << minDigits;
  return buffer.substr(0, length);
}

struct HexCase {
  int32_t value;
  int minDigits;
  std::string_view digits;
};

TEST(WriteHexTest, PadsButNeverCuts) {
  const HexCase cases[] = {
      {0x6800, 4, "6800"},  {0x2D, 2, "2D"},
      {5, 2, "05"},         {0x10000, 4, "10000"},
      {0, 1, "0"},          {0, 4, "0000"},
      {0, 0, "0"},          {0xabcdef, 2, "ABCDEF"},
      {-1, 2, "FFFFFFFF"},  {INT32_MIN, 4, "80000000"},
      {0xFF0, 2, "FF0"},    {0x2D, 10, "000000002D"},
      {-1, 9, "0FFFFFFFF"},
  };
  for (const HexCase& c : cases) {
    EXPECT_EQ(hexDigits(c.value, c.minDigits), c.digits) << c.value << " with " << c.minDigits;
  }
}

TEST(WriteHexTest, WritesAfterWhatIsThere) {
  char text[16] = "Type=0x";
  const char* end = formatHex(text + 7, 0x6E00, 4);
  EXPECT_EQ(std::string_view(text, static_cast<size_t>(end - text)), "Type=0x6E00");
}

}  // namespace
}  // namespace tarvik
