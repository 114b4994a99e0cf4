// How many bytes from a POSIX terminal make one key press. A terminal sends
// a key as one byte, as the bytes of one UTF-8 character or as an escape
// sequence, and the wait for a key press takes exactly one of these, so that
// whatever was typed after it stays queued for the shell. A pure function of
// the bytes read so far, kept apart from the terminal code so that its table
// of cases is tested on every platform. The Windows console's rules are in
// key_event.h.
//
// One key press is:
// - ESC '[', any parameter and intermediate bytes (0x20-0x3F) and one final
//   byte (0x40-0x7E): cursor and editing keys, F5 and up, with or without
//   modifiers (ESC [ 1 ; 5 A is Ctrl+cursor up);
// - ESC '[' '[' and one more byte: F1 to F5 of the Linux console;
// - ESC 'O', any parameter bytes (0x30-0x3F) and one final byte: F1 to F4,
//   and the cursor keys and keypad in application mode;
// - ESC followed by another key press: that key with Alt held;
// - ESC alone, when nothing follows it within a short delay (the reader's
//   part: to this function a lone ESC is a key press not yet whole);
// - a UTF-8 lead byte (0xC2-0xF4) and its continuation bytes;
// - any other single byte.
// A byte that cannot continue the key press it follows (a control byte in an
// escape sequence, a byte that is not a continuation in a UTF-8 character)
// ends it and counts as part of it: reading it was the only way to know.
// No key press is longer than kMaxKeyPressBytes, so that a flood of bytes
// that never finishes a sequence still ends the wait.
#ifndef TARVIK_PLATFORM_KEY_SEQUENCE_H_
#define TARVIK_PLATFORM_KEY_SEQUENCE_H_

#include <cstddef>
#include <string_view>

namespace tarvik {

// Longer than any key a terminal sends (ESC ESC [ 2 7 ; 5 ; 1 3 ~ is 12).
inline constexpr size_t kMaxKeyPressBytes = 32;

// The length of the key press that `bytes` begin with, from 1 to
// kMaxKeyPressBytes, or 0 when every byte of `bytes` belongs to a key press
// that is not yet whole (and when `bytes` is empty).
size_t keyPressLength(std::string_view bytes);

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_KEY_SEQUENCE_H_
