/*
 * Moves text into the buffer by two routes, the translate kernel and copy(), which share `used_`
 * as the fill mark. Only handOver() calls the sink, and its failure flag ends the loops of
 * writeLong() and copy().
 */
#include "convert/text_writer.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace tarvik {

TextWriter::TextWriter(size_t capacity, const VectorSet& vectors)
    : buffer_(std::max<size_t>(capacity, 1)), kernels_(&vectors.kernels) {}

TextWriter::TextWriter(ByteSink& sink, size_t capacity, const VectorSet& vectors)
    : TextWriter(capacity, vectors) {
  start(sink);
}

void TextWriter::start(ByteSink& sink) {
  sink_ = &sink;
  used_ = 0;
  failed_ = false;
}

bool TextWriter::writeLong(std::string_view text) {
  const char* in = text.data();
  const char* const end = in + text.size();
  while (in < end && !failed_) {
    in = translateInSteps(in, end);
    if (in == end) break;
    // The next line alone, where too few bytes are left for a vector step
    // or too little room: handed over across the buffer's end if need be,
    // after which the vector steps go on.
    const auto size = static_cast<size_t>(end - in);
    const auto* const lineFeed = static_cast<const char*>(std::memchr(in, '\n', size));
    const size_t length = lineFeed == nullptr ? size : static_cast<size_t>(lineFeed - in);
    copy(in, length);
    if (lineFeed == nullptr) break;
    // The pair may be split: CR as the last byte of one write, LF as the first of the next.
    copy("\r\n", 2);
    in += length + 1;
  }
  return !failed_;
}

const char* TextWriter::translateInSteps(const char* in, const char* end) {
  char* const buffer = buffer_.data();
  char* out = buffer + used_;
  kernels_->translate(&in, end, &out, buffer + buffer_.size());
  used_ = static_cast<size_t>(out - buffer);
  return in;
}

bool TextWriter::copy(const char* data, size_t size) {
  while (size > 0 && !failed_) {
    // Zero when wrote() has filled the buffer exactly; the pass then only hands it over. With 8
    // bytes, 6 used and 5 to copy, 2 go in, then 3 after the hand-over.
    const size_t room = std::min(size, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, data, room);
    used_ += room;
    data += room;
    size -= room;
    if (used_ == buffer_.size()) handOver();
  }
  return !failed_;
}

void TextWriter::handOver() {
  assert(sink_ != nullptr && used_ <= buffer_.size());
  if (!failed_ && used_ > 0 && !sink_->write(buffer_.data(), used_)) failed_ = true;
  // Emptied after a failure too, dropping the bytes, so later inline writes still find room.
  used_ = 0;
}

bool TextWriter::flush() {
  handOver();
  return !failed_;
}

}  // namespace tarvik
