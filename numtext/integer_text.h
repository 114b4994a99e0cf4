// Integer text: the syntax in which type codes are read from a map line or
// from the command line, and the hexadecimal form in which rewritten codes
// are written back.
//
// Reading accepts leading blanks, then either a signed decimal number or an
// unsigned hexadecimal number introduced by "0x", "0X", "$", "x" or "X". The
// number must run to the end of the text. Hexadecimal numbers of up to eight
// significant digits are accepted and taken as a 32-bit two's-complement
// pattern, so 0xFFFFFFFF reads as -1.
#ifndef TARVIK_NUMTEXT_INTEGER_TEXT_H_
#define TARVIK_NUMTEXT_INTEGER_TEXT_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik {

// Reads the whole of `text` as an integer. Returns the value, or nullopt when
// the text is not an integer in the syntax above (empty or all-blank text, a
// stray character anywhere, a trailing blank or line end, a decimal value
// outside the int32_t range, more than eight significant hexadecimal digits).
std::optional<int32_t> readInteger(std::string_view text);

// Whether `next`, the byte right after `text`, would carry on the number
// that `text` holds, so that `text` is only the start of a longer one.
// REQUIRES: readInteger(text) has a value. After a hexadecimal number that
// is a further hexadecimal digit; after a decimal one, a decimal digit, or
// the "x" of the prefix "0x" when the number is a lone "0".
bool continuesInteger(std::string_view text, char next);

// Writes `value`, taken as an unsigned 32-bit number, to `out` as upper-case
// hexadecimal digits without prefix and without leading zeros, padded on the
// left with '0' to at least `minDigits` characters; never truncates. `out`
// has room for the larger of 8 and `minDigits` bytes, and nothing after the
// digits is touched. Returns the end of what was written.
char* formatHex(char* out, int32_t value, int minDigits);

}  // namespace tarvik

#endif  // TARVIK_NUMTEXT_INTEGER_TEXT_H_
