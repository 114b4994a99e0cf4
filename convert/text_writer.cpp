#include "convert/text_writer.h"

#include <algorithm>
#include <cstring>

namespace tarvik {

TextWriter::TextWriter(ByteSink& sink, size_t capacity)
    : sink_(sink), buffer_(std::max<size_t>(capacity, 2)) {
  spans_.reserve(kMaxSpans);
}

bool TextWriter::write(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  // While the buffer has room for the rest even if it were all line feeds,
  // lines are copied straight in and queued as one span at the end: most of
  // a map with LF line ends passes here, a line at a time.
  if (!failed_ && static_cast<size_t>(end - at) <= (buffer_.size() - used_) / 2 &&
      (extendsLastSpan(buffer_.data() + used_) || spans_.size() < kMaxSpans)) {
    char* const first = buffer_.data() + used_;
    char* out = first;
    while (at < end) {
      const void* hit = std::memchr(at, '\n', static_cast<size_t>(end - at));
      const char* const lineFeed = hit == nullptr ? end : static_cast<const char*>(hit);
      out = std::copy(at, lineFeed, out);
      if (lineFeed == end) break;
      *out++ = '\r';
      *out++ = '\n';
      at = lineFeed + 1;
    }
    addSpan(first, static_cast<size_t>(out - first));
    used_ += static_cast<size_t>(out - first);
    return true;
  }
  while (at < end && !failed_) {
    const void* hit = std::memchr(at, '\n', static_cast<size_t>(end - at));
    const char* lineFeed = hit == nullptr ? end : static_cast<const char*>(hit);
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

bool TextWriter::writeInPlace(std::string_view bytes) {
  if (failed_ || bytes.empty()) return !failed_;
  if (!extendsLastSpan(bytes.data()) && spans_.size() == kMaxSpans && !flush()) return false;
  addSpan(bytes.data(), bytes.size());
  return true;
}

void TextWriter::copy(const char* data, size_t size) {
  while (size > 0 && !failed_) {
    char* const free = buffer_.data() + used_;
    if (used_ == buffer_.size() || (!extendsLastSpan(free) && spans_.size() == kMaxSpans)) {
      if (!flush()) return;
      continue;
    }
    const size_t room = std::min(size, buffer_.size() - used_);
    std::memcpy(free, data, room);
    addSpan(free, room);
    used_ += room;
    data += room;
    size -= room;
  }
}

void TextWriter::addSpan(const char* data, size_t size) {
  if (extendsLastSpan(data)) {
    spans_.back().size += size;
  } else {
    spans_.push_back({data, size});
  }
}

bool TextWriter::flush() {
  if (failed_) return false;
  if (!spans_.empty() && !sink_.writeSpans(spans_.data(), spans_.size())) failed_ = true;
  spans_.clear();
  used_ = 0;
  return !failed_;
}

}  // namespace tarvik
