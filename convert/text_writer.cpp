/*
 * Carries text to the sink through one buffer, in the order it was written. Held bytes come
 * earlier in the output, so write(), holdApart() and flush() call copyHeld() before anything else;
 * copy() calls handOver() when it has more to add to a full buffer.
 */
#include "convert/text_writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace tarvik {

// With a buffer of no bytes, copy() would make no progress and loop for ever.
TextWriter::TextWriter(ByteSink& sink, size_t capacity)
    : sink_(sink), buffer_(std::max<size_t>(capacity, 2)) {}

bool TextWriter::write(std::string_view text) {
  copyHeld();
  for (size_t lineFeed = 0; (lineFeed = text.find('\n')) != std::string_view::npos;) {
    copy(text.data(), lineFeed);
    copy("\r\n", 2);
    text.remove_prefix(lineFeed + 1);
  }
  copy(text.data(), text.size());
  return !failed_;
}

void TextWriter::holdApart(std::string_view bytes) {
  copyHeld();
  heldStart_ = bytes.data();
  heldEnd_ = heldStart_ + bytes.size();
}

void TextWriter::copyHeld() {
  if (heldStart_ != heldEnd_) copy(heldStart_, static_cast<size_t>(heldEnd_ - heldStart_));
  heldStart_ = heldEnd_ = nullptr;
}

void TextWriter::copy(const char* data, size_t size) {
  while (size > 0 && !failed_) {
    if (used_ == buffer_.size() && !handOver()) return;
    const size_t room = std::min(size, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, data, room);
    used_ += room;
    data += room;
    size -= room;
  }
}

bool TextWriter::handOver() {
  assert(used_ <= buffer_.size());
  if (!failed_ && used_ > 0 && !sink_.write(buffer_.data(), used_)) failed_ = true;
  // Emptied after a failure too, so that room() still finds the space it promises.
  used_ = 0;
  return !failed_;
}

bool TextWriter::flush() {
  copyHeld();
  return handOver();
}

}  // namespace tarvik
