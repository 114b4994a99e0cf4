// Writes text the way a text-mode stream would on the platforms map makers
// use: every line feed goes out as carriage return + line feed. Nothing else
// is changed and nothing is appended at the end.
//
// What is written is queued as a list of spans and handed to the sink in one
// gathered write when the list or the writer's own buffer is full, or on
// flush(). Text that needs translating is copied into the buffer; bytes that
// already have their written form can be queued where they lie, without a
// copy (writeInPlace). The first failure of the sink is kept: from then on
// every call returns false and nothing more is written.
#ifndef TARVIK_CONVERT_TEXT_WRITER_H_
#define TARVIK_CONVERT_TEXT_WRITER_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "convert/aligned_buffer.h"
#include "platform/byte_stream.h"

namespace tarvik {

class TextWriter final {
 public:
  // `sink` must outlive the writer. `capacity` is the size of the buffer for
  // copied text (at least 2 bytes are used whatever is asked).
  explicit TextWriter(ByteSink& sink, size_t capacity = kDefaultCapacity);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Translates and buffers `text`. Returns false if the sink has failed.
  bool write(std::string_view text);
  // Buffers `content`, which holds no line feed, followed by CR LF.
  bool writeLine(std::string_view content);
  // Queues `bytes`, text already in its written form, without copying them.
  // REQUIRES: they stay valid and unchanged until the next flush().
  bool writeInPlace(std::string_view bytes);
  // Hands everything queued to the sink. Returns false if the sink has
  // failed, now or before.
  bool flush();

  bool failed() const { return failed_; }

  static constexpr size_t kDefaultCapacity = size_t{512} << 10;
  static constexpr size_t kMaxSpans = 1024;

 private:
  void copy(const char* data, size_t size);
  // Queues a span, merged with the last one when they touch. REQUIRES: room
  // for one more span.
  void addSpan(const char* data, size_t size);
  bool extendsLastSpan(const char* data) const {
    return !spans_.empty() && spans_.back().data + spans_.back().size == data;
  }

  ByteSink& sink_;
  AlignedBuffer buffer_;
  size_t used_ = 0;
  std::vector<ByteSpan> spans_;
  bool failed_ = false;
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_TEXT_WRITER_H_
