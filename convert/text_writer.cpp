#include "convert/text_writer.h"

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
    const char* const lineFeed = hit == nullptr ? end : static_cast<const char*>(hit);
    copy(at, static_cast<size_t>(lineFeed - at));
    if (lineFeed == end) break;
    copy("\r\n", 2);
    at = lineFeed + 1;
  }
  return !failed_;
}

bool TextWriter::writeLine(std::string_view content) {
  copy(content.data(), content.size());
  copy("\r\n", 2);
  return !failed_;
}

bool TextWriter::writeRaw(std::string_view bytes) {
  copy(bytes.data(), bytes.size());
  return !failed_;
}

char* TextWriter::reserve(size_t size) {
  if (buffer_.size() - used_ < size) flush();
  return buffer_.data() + used_;
}

void TextWriter::copy(const char* data, size_t size) {
  while (size > 0 && !failed_) {
    if (used_ == buffer_.size() && !flush()) return;
    const size_t room = std::min(size, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, data, room);
    used_ += room;
    data += room;
    size -= room;
  }
}

bool TextWriter::flush() {
  // After a failure the buffer is emptied all the same, so that reserve()
  // always has room to give.
  if (!failed_ && used_ > 0 && !sink_.write(buffer_.data(), used_)) failed_ = true;
  used_ = 0;
  return !failed_;
}

}  // namespace tarvik
