// Fuzzes readInteger against a slow model of the same rules, and formatHex
// against std::to_chars.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "numtext/integer_text.h"

namespace {

bool isDecimal(char c) {
  return c >= '0' && c <= '9';
}
bool isHex(char c) {
  return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The rules, spelled out with 64-bit arithmetic and explicit range checks
// instead of the digit-by-digit guards of the real reader.
std::optional<int32_t> modelRead(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  bool hex = false;
  bool negative = false;
  // A sign leaves hex false, so "-0x5" passes this test on its '0' and is then refused at the 'x'
  // by the digit loop.
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    text.remove_prefix(1);
    if (text.empty() || !isDecimal(text[0])) return std::nullopt;
  } else if (text[0] == '$' || text[0] == 'x' || text[0] == 'X') {
    hex = true;
    text.remove_prefix(1);
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    hex = true;
    text.remove_prefix(2);
  }
  // Catches a prefix with nothing after it, such as "$" or "0x".
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (hex ? !isHex(c) : !isDecimal(c)) return std::nullopt;
  }
  // For "000" find_first_not_of gives npos, which min cuts to the size, so that substr returns an
  // empty view instead of throwing.
  std::string_view significant = text.substr(std::min(text.find_first_not_of('0'), text.size()));
  // Leading zeros do not count towards the limit. Ten decimal digits reach at most 9999999999, so
  // the conversion below cannot overflow 64 bits.
  if (significant.size() > (hex ? 8u : 10u)) return std::nullopt;
  const uint64_t magnitude =
      significant.empty() ? 0
                          : std::strtoull(std::string(significant).c_str(), nullptr, hex ? 16 : 10);
  if (hex) return static_cast<int32_t>(static_cast<uint32_t>(magnitude));
  // The sign is applied before the range check, so -2147483648 is accepted while 2147483648 is
  // refused.
  const int64_t value =
      negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::string modelHex(int32_t value, int minDigits) {
  char digits[16];
  // Taken as uint32_t, -1 becomes "ffffffff"; a signed value would be written with a minus sign.
  const auto result =
      std::to_chars(digits, digits + sizeof digits, static_cast<uint32_t>(value), 16);
  std::string text(digits, result.ptr);
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  if (static_cast<int>(text.size()) < minDigits) {
    text.insert(0, static_cast<size_t>(minDigits) - text.size(), '0');
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Compares the optionals whole: both readers must agree on refusing a text as well as on its
  // value.
  if (tarvik::readInteger(text) != modelRead(text)) std::abort();

  if (size >= 5) {
    int32_t value;
    std::memcpy(&value, data, 4);
    // From 0 to 11, so padding is also tried beyond the eight digits a value can fill.
    const int minDigits = data[4] % 12;
    // Room for the digits and more, to see that nothing after them changes.
    char digits[16];
    std::memset(digits, '#', sizeof digits);
    const char* end = tarvik::formatHex(digits, value, minDigits);
    const std::string_view written(digits, static_cast<size_t>(end - digits));
    if (written != modelHex(value, minDigits)) std::abort();
    // formatHex writes no '#', so a different byte from end onwards means that it wrote past its
    // digits.
    if (std::string_view(end, digits + sizeof digits - end).find_first_not_of('#') !=
        std::string_view::npos) {
      std::abort();
    }
  }
  return 0;
}
