#include "platform/key_sequence.h"

namespace tarvik {
namespace {

// Every function below returns the length of the key press that its `bytes`
// begin with, or 0 while that key press is not yet whole.

constexpr char kEscape = '\x1b';

unsigned char byteAt(std::string_view bytes, size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

size_t keyLength(std::string_view bytes);

// A UTF-8 character, or a single byte when the first byte leads none.
size_t characterLength(std::string_view bytes) {
  const unsigned char lead = byteAt(bytes, 0);
  size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  for (size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return 0;
    if ((byteAt(bytes, i) & 0xC0) != 0x80) return i + 1;  // broken off by a byte that cannot go on
  }
  return length;
}

// After an opening of `start` bytes, bytes from `first` to `last` go on and
// any other byte is the last one: the final byte, or one that cannot belong.
size_t sequenceLength(std::string_view bytes, size_t start, unsigned char first,
                      unsigned char last) {
  for (size_t i = start; i < bytes.size(); ++i) {
    const unsigned char byte = byteAt(bytes, i);
    if (byte < first || byte > last) return i + 1;
  }
  return 0;
}

// `bytes` begin with ESC.
size_t escapeLength(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  if (bytes[1] == '[') {
    if (bytes.size() >= 3 && bytes[2] == '[') return bytes.size() >= 4 ? 4 : 0;
    return sequenceLength(bytes, 2, 0x20, 0x3F);
  }
  if (bytes[1] == 'O') return sequenceLength(bytes, 2, 0x30, 0x3F);
  const size_t withoutAlt = keyLength(bytes.substr(1));
  return withoutAlt == 0 ? 0 : withoutAlt + 1;
}

size_t keyLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  return bytes[0] == kEscape ? escapeLength(bytes) : characterLength(bytes);
}

}  // namespace

size_t keyPressLength(std::string_view bytes) {
  // Only the first kMaxKeyPressBytes are looked at, which also bounds the
  // depth of the Alt prefixes (ESC ESC ESC ...).
  const size_t length = keyLength(bytes.substr(0, kMaxKeyPressBytes));
  if (length != 0) return length;
  return bytes.size() >= kMaxKeyPressBytes ? kMaxKeyPressBytes : 0;
}

}  // namespace tarvik
