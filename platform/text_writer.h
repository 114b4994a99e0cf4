// Writes text the way a text-mode stream would on the platforms map makers
// use: every line feed goes out as carriage return + line feed. Nothing else
// is changed and nothing is appended at the end.
//
// Output is collected in one page-aligned buffer and handed to the sink when
// the buffer is full or on flush(). The first failure of the sink is kept:
// from then on every call returns false and nothing more is written.
#ifndef TARVIK_PLATFORM_TEXT_WRITER_H_
#define TARVIK_PLATFORM_TEXT_WRITER_H_

#include <cstddef>
#include <string_view>

#include "platform/aligned_buffer.h"
#include "platform/byte_stream.h"

namespace tarvik {

class TextWriter final {
 public:
  // `sink` must outlive the writer. `capacity` is the buffer size (at least
  // 2 bytes are used whatever is asked).
  explicit TextWriter(ByteSink& sink, size_t capacity = kDefaultCapacity);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Translates and buffers `text`. Returns false if the sink has failed.
  bool write(std::string_view text);
  // Buffers `content`, which holds no line feed, followed by CR LF.
  bool writeLine(std::string_view content);
  // Buffers `bytes` as they are: text already in its written form.
  bool writeVerbatim(std::string_view bytes);
  // Hands everything buffered to the sink. Returns false if the sink has
  // failed, now or before.
  bool flush();

  bool failed() const { return failed_; }

  static constexpr size_t kDefaultCapacity = size_t{512} << 10;

 private:
  void append(const char* data, size_t size);

  ByteSink& sink_;
  AlignedBuffer buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_TEXT_WRITER_H_
