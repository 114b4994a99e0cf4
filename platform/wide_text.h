// Text between the tool's byte strings and Windows' UTF-16.
//
// Run control handles arguments and paths as byte strings. On Windows those
// bytes are the UTF-16 of the command line in WTF-8: UTF-8 extended so that
// an unpaired surrogate, which a Windows file name may hold, is written as
// the three bytes UTF-8 would give its code point and so survives the trip
// to bytes and back. These are pure functions, free of any Windows header,
// so that their cases are tested on every platform.
#ifndef TARVIK_PLATFORM_WIDE_TEXT_H_
#define TARVIK_PLATFORM_WIDE_TEXT_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// `text` in WTF-8: each surrogate pair as the four bytes of its character,
// each unpaired surrogate as three bytes, everything else as in UTF-8.
std::string wtf8FromUtf16(std::u16string_view text);

// The UTF-16 of WTF-8 `bytes`, the inverse of wtf8FromUtf16. A three-byte
// lead surrogate directly followed by a three-byte trail surrogate gives the
// pair they make, as joining two such strings in UTF-16 would. A byte that
// starts no well-formed sequence (a stray continuation byte, an overlong or
// out-of-range form) becomes one U+FFFD, and so does the well-formed start
// of a sequence cut short, however many bytes it has.
std::u16string utf16FromWtf8(std::string_view bytes);

// The length of the longest prefix of `bytes` that does not end inside a
// multi-byte sequence that the next bytes could still complete; the rest (at
// most three bytes) is the start of a character yet to arrive. Bytes that
// can never become a character are not held back.
size_t completeWtf8Prefix(std::string_view bytes);

// Encodes UTF-16 text in the system's ANSI code page, or returns nothing
// when some character of it has no exact encoding there.
using AnsiEncoder = std::function<std::optional<std::string>(std::u16string_view)>;

// The bytes that show `text` on a redirected standard output: its encoding
// in the ANSI code page when every character of it fits that code page, so
// that programs that read the output in that code page see what they always
// did; otherwise its WTF-8, which is UTF-8 for any text that has no unpaired
// surrogate. Never a mixture: one character that does not fit sends all of
// `text` as UTF-8.
std::string redirectedOutputBytes(std::u16string_view text, const AnsiEncoder& encodeAnsi);

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_WIDE_TEXT_H_
