#include "platform/wide_text.h"

namespace tarvik {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isLeadSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isTrailSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// What a lead byte starts: the length of its sequence (0 when it starts
// none) and the range its second byte must fall in, which is what rules out
// overlong forms and code points above U+10FFFF. Surrogate code points
// (after 0xED) are allowed, as WTF-8 writes them.
struct SequenceStart {
  size_t length = 0;
  unsigned char secondMin = 0x80;
  unsigned char secondMax = 0xBF;
};

SequenceStart sequenceStart(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2};
  if (lead == 0xE0) return {3, 0xA0};
  if (lead >= 0xE1 && lead <= 0xEF) return {3};
  if (lead == 0xF0) return {4, 0x90};
  if (lead >= 0xF1 && lead <= 0xF3) return {4};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

// How many of the `available` bytes after `lead`, at `next`, continue its
// sequence correctly.
size_t validContinuations(const SequenceStart& start, const unsigned char* next, size_t available) {
  size_t count = 0;
  while (count + 1 < start.length && count < available) {
    const unsigned char byte = next[count];
    const bool fits =
        count == 0 ? byte >= start.secondMin && byte <= start.secondMax : isContinuation(byte);
    if (!fits) break;
    ++count;
  }
  return count;
}

void appendWtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

}  // namespace

std::string wtf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if (isLeadSurrogate(unit) && i + 1 < text.size() && isTrailSurrogate(text[i + 1])) {
      appendWtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      // An unpaired surrogate is written like any other code point below
      // U+10000.
      appendWtf8(out, unit);
    }
  }
  return out;
}

std::u16string utf16FromWtf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  std::u16string out;
  out.reserve(size);
  size_t i = 0;
  while (i < size) {
    const unsigned char lead = data[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    const SequenceStart start = sequenceStart(lead);
    const size_t continuations = validContinuations(start, data + i + 1, size - i - 1);
    if (start.length == 0 || continuations + 1 < start.length) {
      // The well-formed beginning of a broken sequence stands for one
      // character, as it would have had it been complete.
      out.push_back(kReplacement);
      i += 1 + continuations;
      continue;
    }
    char32_t codePoint = lead & (0x7F >> start.length);
    for (size_t k = 1; k < start.length; ++k) codePoint = (codePoint << 6) | (data[i + k] & 0x3F);
    if (codePoint >= 0x10000) {
      codePoint -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(codePoint));
    }
    i += start.length;
  }
  return out;
}

size_t completeWtf8Prefix(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  // A sequence still open at the end began at most three bytes back.
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    const size_t at = size - back;
    if (isContinuation(data[at])) continue;
    const SequenceStart start = sequenceStart(data[at]);
    const bool open =
        start.length > back && validContinuations(start, data + at + 1, back - 1) == back - 1;
    return open ? at : size;
  }
  return size;
}

std::string redirectedOutputBytes(std::u16string_view text, const AnsiEncoder& encodeAnsi) {
  if (text.empty()) return std::string();
  if (std::optional<std::string> ansi = encodeAnsi(text)) return *std::move(ansi);
  return wtf8FromUtf16(text);
}

}  // namespace tarvik
