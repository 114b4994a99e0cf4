/*
 * Collects output in a buffer on its way to a sink. The three write methods differ only in how
 * they treat line ends and share append(), which calls flush() when it needs room. A sink failure
 * is recorded in flush() alone, and append() then drops whatever it is given.
 */
#include "platform/text_writer.h"

#include <algorithm>
#include <cstring>

namespace tarvik {

TextWriter::TextWriter(ByteSink& sink, size_t capacity)
    : sink_(sink), buffer_(std::max<size_t>(capacity, 2)) {}

bool TextWriter::write(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end && !failed_) {
    const void* hit = std::memchr(at, '\n', static_cast<size_t>(end - at));
    const char* lineFeed = hit == nullptr ? end : static_cast<const char*>(hit);
    append(at, static_cast<size_t>(lineFeed - at));
    if (lineFeed == end) break;
    append("\r\n", 2);
    at = lineFeed + 1;
  }
  return !failed_;
}

bool TextWriter::writeLine(std::string_view content) {
  append(content.data(), content.size());
  append("\r\n", 2);
  return !failed_;
}

bool TextWriter::writeVerbatim(std::string_view bytes) {
  append(bytes.data(), bytes.size());
  return !failed_;
}

void TextWriter::append(const char* data, size_t size) {
  while (size > 0 && !failed_) {
    // Flushes only when more bytes wait: with capacity 4, "abcdef" sends "abcd" and keeps "ef".
    if (used_ == buffer_.size() && !flush()) return;
    const size_t room = std::min(size, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, data, room);
    used_ += room;
    data += room;
    size -= room;
  }
}

bool TextWriter::flush() {
  if (failed_) return false;
  if (used_ > 0 && !sink_.write(buffer_.data(), used_)) failed_ = true;
  // Emptied even after a failure, so those bytes are not offered again.
  used_ = 0;
  return !failed_;
}

}  // namespace tarvik
