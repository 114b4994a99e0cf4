#include "numtext/integer_text.h"

#include <array>

namespace tarvik {
namespace {

// The value of each byte as a hexadecimal digit, or -1, so that each digit
// takes one look-up.
constexpr std::array<int8_t, 256> kHexDigitValues = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (size_t digit = 0; digit < 10; ++digit) values['0' + digit] = static_cast<int8_t>(digit);
  for (size_t digit = 0; digit < 6; ++digit) {
    values['a' + digit] = static_cast<int8_t>(10 + digit);
    values['A' + digit] = static_cast<int8_t>(10 + digit);
  }
  return values;
}();

int hexDigitValue(char c) {
  return kHexDigitValues[static_cast<unsigned char>(c)];
}

bool isDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// Digits only, to the end of the text, at least one.
std::optional<int32_t> readHexDigits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    const int digit = hexDigitValue(c);
    if (digit < 0) return std::nullopt;
    // Checked before the shift so that nothing is lost: a ninth significant
    // digit is refused rather than wrapped.
    if (value > 0x0FFFFFFFu) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return static_cast<int32_t>(value);
}

// Digits only, to the end of the text, at least one; `negative` selects the
// sign so that -2147483648 is reachable.
std::optional<int32_t> readDecimalDigits(std::string_view digits, bool negative) {
  if (digits.empty()) return std::nullopt;
  const uint64_t limit = negative ? 2147483648u : 2147483647u;
  uint64_t value = 0;
  for (char c : digits) {
    if (!isDecimalDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > limit) return std::nullopt;
  }
  const int64_t signedValue = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  return static_cast<int32_t>(signedValue);
}

}  // namespace

std::optional<int32_t> readInteger(std::string_view text) {
  // Every cut below is within the text, so each is a remove_prefix, which
  // checks no bounds.
  std::string_view number = text;
  while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
  if (number.empty()) return std::nullopt;

  const char first = number.front();
  switch (first) {
    case '-':
    case '+':
      // A sign must be followed directly by a decimal digit; readDecimalDigits
      // refuses anything else, a hexadecimal prefix included.
      number.remove_prefix(1);
      return readDecimalDigits(number, first == '-');
    case '$':
    case 'x':
    case 'X':
      number.remove_prefix(1);
      return readHexDigits(number);
    case '0':
      if (number.size() >= 2 && (number[1] == 'x' || number[1] == 'X')) {
        number.remove_prefix(2);
        return readHexDigits(number);
      }
      return readDecimalDigits(number, false);
    default:
      return readDecimalDigits(number, false);
  }
}

bool continuesInteger(std::string_view text, char next) {
  std::string_view number = text;
  while (number.front() == ' ') number.remove_prefix(1);
  const char first = number.front();
  const bool hex = first == '$' || first == 'x' || first == 'X' ||
                   (first == '0' && number.size() >= 2 && (number[1] == 'x' || number[1] == 'X'));
  if (hex) return hexDigitValue(next) >= 0;
  if (isDecimalDigit(next)) return true;
  return number == "0" && (next == 'x' || next == 'X');
}

char* formatHex(char* out, int32_t value, int minDigits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  int count = 1;
  for (uint32_t rest = static_cast<uint32_t>(value) >> 4; rest != 0; rest >>= 4) ++count;
  for (int pad = count; pad < minDigits; ++pad) *out++ = '0';
  uint32_t rest = static_cast<uint32_t>(value);
  for (int i = count - 1; i >= 0; --i) {
    out[i] = kDigits[rest & 0xF];
    rest >>= 4;
  }
  return out + count;
}

}  // namespace tarvik
