/*
 * Checks how keyPressLength finds the end of the first key press in bytes from a terminal, be it a
 * single byte, a UTF-8 character or a sequence that begins with Escape. A table holds the bytes
 * and the expected length, and a double loop tries each row at every point of its arrival. Rows
 * with broken or endless input fix where such a key press is cut off, so that a reader cannot wait
 * forever on a flood.
 */
#include "platform/key_sequence.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

struct SequenceCase {
  const char* name;
  // A row built from a plain literal would stop at a zero byte, so a case with NUL needs an
  // explicit length.
  std::string bytes;  // a key press and what was typed after it
  size_t length;      // of the key press, 0 when it is not yet whole
};

// The reader hands over one byte more each time until the answer is not 0, so
// every prefix counts: none shorter than the key press may end it, and once
// it is whole, bytes after it change nothing.
TEST(KeySequenceTest, EachKeyPressEndsAtItsLastByte) {
  // ESC, [ and the final byte take three bytes, so this many parameters make a sequence of exactly
  // kMaxKeyPressBytes. Without the final byte it is one short and still open; with one more
  // parameter the limit is reached before the ~ arrives. The limit must be at least 3 for the
  // subtraction to hold.
  const std::string parameters(kMaxKeyPressBytes - 3, '1');
  // The byte that breaks a character or a sequence counts as part of the key press: "\xe2zyx"
  // gives 2, z included, and ESC [ 1 followed by 0x03 gives 4. A second [ right after ESC [ is not
  // taken as a final byte, though it lies in that range, because the Linux console sends one more
  // byte after it.
  const SequenceCase cases[] = {
      {"nothing read", "", 0},
      {"a letter, then another", "ab", 1},
      {"Enter", "\r\r", 1},
      {"Ctrl+C", "\x03x", 1},
      {"Delete as DEL", "\x7fx", 1},
      {"0xC0 leads no character", "\xc0\x80", 1},
      {"0xF5 leads no character", "\xf5\x80\x80\x80", 1},
      {"0xFF", "\xff\x80", 1},
      {"a stray continuation byte", "\x80\x80", 1},
      {"two bytes, lowest lead", "\xc2\xa0z", 2},
      {"two bytes, é", "\xc3\xa9z", 2},
      {"two bytes, highest lead", "\xdf\xbf\x80", 2},
      {"three bytes, lowest lead", "\xe0\xa0\x80\x80", 3},
      {"three bytes, euro sign", "\xe2\x82\xacz", 3},
      {"three bytes, highest lead", "\xef\xbf\xbd\x80", 3},
      {"four bytes, lowest lead", "\xf0\x90\x80\x80\x80", 4},
      {"four bytes, highest lead", "\xf4\x8f\xbf\xbf\x80", 4},
      {"a character cut short", "\xe2\x82", 0},
      {"a character broken off at its second byte", "\xe2zyx", 2},
      {"a character broken off at its third byte", "\xf0\x9fzyx", 3},
      {"Escape alone", "\x1b", 0},
      {"ESC [ cut short", "\x1b[", 0},
      {"cursor up", "\x1b[Az", 3},
      {"Ctrl+cursor up", "\x1b[1;5Ay", 6},
      {"F5", "\x1b[15~z", 5},
      {"a key with its code and modifiers", "\x1b[27;5;13~z", 10},
      {"the lowest final byte", "\x1b[@z", 3},
      {"an intermediate byte", "\x1b[2 @z", 5},
      {"a sequence cut short", "\x1b[1;5", 0},
      {"a control byte breaks a sequence", "\x1b[1\x03z", 4},
      {"two cursor keys", "\x1b[A\x1b[B", 3},
      {"F1 of the Linux console", "\x1b[[Az", 4},
      {"F1 of the Linux console cut short", "\x1b[[", 0},
      {"F1", "\x1bOPx", 3},
      {"keypad Enter in application mode", "\x1bOMx", 3},
      {"Shift+F1 with a parameter", "\x1bO2Px", 4},
      {"ESC O cut short", "\x1bO", 0},
      {"Alt+x", "\x1bxy", 2},
      {"Alt+é", "\x1b\xc3\xa9z", 3},
      {"Alt+cursor up", "\x1b\x1b[Az", 4},
      {"Alt+F1", "\x1b\x1bOPx", 4},
      {"Alt+Escape cut short", "\x1b\x1b", 0},
      {"the longest sequence that is whole", "\x1b[" + parameters + "~z", kMaxKeyPressBytes},
      {"one byte short of the longest, open", "\x1b[" + parameters, 0},
      {"a final byte past the longest comes too late", "\x1b[" + parameters + "1~",
       kMaxKeyPressBytes},
      {"a flood of parameter bytes", "\x1b[" + std::string(3 * kMaxKeyPressBytes, '1'),
       kMaxKeyPressBytes},
      {"a flood of Escape bytes", std::string(3 * kMaxKeyPressBytes, '\x1b'), kMaxKeyPressBytes},
  };
  for (const SequenceCase& c : cases) {
    for (size_t read = 0; read <= c.bytes.size(); ++read) {
      // Ctrl+cursor up has length 6 in a row of 7 bytes: after 0 to 5 bytes the answer must be 0,
      // after 6 and 7 it must be 6. A row of length 0 expects 0 all the way, its full input
      // included.
      const size_t expected = c.length != 0 && read >= c.length ? c.length : 0;
      EXPECT_EQ(keyPressLength(std::string_view(c.bytes).substr(0, read)), expected)
          << c.name << ", after " << read << " bytes";
    }
  }
}

}  // namespace
}  // namespace tarvik
