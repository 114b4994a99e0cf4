// Writes text the way a text-mode stream would on the platforms map makers
// use: every line feed goes out as carriage return + line feed. Nothing else
// is changed and nothing is appended at the end.
//
// Text is gathered in a buffer and handed to the sink when the buffer is
// full, when reserve() asks for more room than is left, or on flush();
// bytes that already have their written form (writeRaw) are copied in as
// they are. The first failure of the sink is kept: from then on every call
// returns false and nothing more is written.
#ifndef TARVIK_CONVERT_TEXT_WRITER_H_
#define TARVIK_CONVERT_TEXT_WRITER_H_

#include <cstddef>
#include <string_view>

#include "convert/aligned_buffer.h"
#include "platform/byte_stream.h"

namespace tarvik {

class TextWriter final {
 public:
  // Copied text fills the buffer before the sink gets it; only reserve() and
  // flush() hand it over earlier. With a buffer this size, which stays in
  // the processor's cache, copying everything through it cost less than
  // handing long stretches to the sink straight from the caller's memory,
  // in writes of any size.
  static constexpr size_t kDefaultCapacity = size_t{256} << 10;

  // `sink` must outlive the writer. `capacity` is the size of the buffer (at
  // least 2 bytes are used whatever is asked).
  explicit TextWriter(ByteSink& sink, size_t capacity = kDefaultCapacity);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Translates and buffers `text`. Returns false if the sink has failed.
  bool write(std::string_view text);
  // Buffers `content`, which holds no line feed, followed by CR LF.
  bool writeLine(std::string_view content);
  // Writes `bytes`, text already in its written form, after everything
  // before it; they need not stay valid after the call.
  bool writeRaw(std::string_view bytes);

  // For text put together in place: returns room for `size` bytes at the end
  // of the buffer, handing what is buffered to the sink first if needed.
  // REQUIRES: size <= capacity. commit() takes what was written there.
  char* reserve(size_t size);
  // Takes the bytes from the last reserve() up to `end` as written.
  void commit(const char* end) { used_ = static_cast<size_t>(end - buffer_.data()); }

  // Hands everything buffered to the sink. Returns false if the sink has
  // failed, now or before.
  bool flush();

  bool failed() const { return failed_; }

 private:
  // Buffers `size` bytes as they are.
  void copy(const char* data, size_t size);

  ByteSink& sink_;
  AlignedBuffer buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_TEXT_WRITER_H_
