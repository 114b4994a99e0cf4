// Writes text the way a text-mode stream would on the platforms map makers
// use: every line feed goes out as carriage return + line feed. Nothing else
// is changed and nothing is appended at the end.
//
// The writer copies what it is given into a buffer of its own and hands the
// sink only whole buffers, so that every write but those of flush() is of
// the buffer's size, at an offset that is a multiple of it: a file then
// gets only whole pages, which the kernel need not read in or merge with
// what it holds. The first failure of the sink is kept: from then on
// nothing more is written, and the writes and flush() return false.
//
// The translation of longer texts runs the translate kernel of a vector set
// (convert/vector_set.h), and the rest a line at a time.
#ifndef TARVIK_CONVERT_TEXT_WRITER_H_
#define TARVIK_CONVERT_TEXT_WRITER_H_

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "convert/aligned_buffer.h"
#include "convert/kernels.h"
#include "convert/vector_set.h"
#include "platform/byte_stream.h"

namespace tarvik {

class TextWriter final {
 public:
  // The size of a whole write: a buffer this size stays in the processor's
  // cache between the copies into it and the write.
  static constexpr size_t kDefaultCapacity = size_t{256} << 10;

  // A writer with a buffer of `capacity` bytes (at least 1 is used), which
  // writes to no sink until start(), and translates with the kernels of
  // `vectors`. It takes all its memory here: throws std::bad_alloc when
  // that cannot be had.
  explicit TextWriter(size_t capacity = kDefaultCapacity,
                      const VectorSet& vectors = chosenVectorSet());
  // A writer that writes to `sink` from the start.
  explicit TextWriter(ByteSink& sink, size_t capacity = kDefaultCapacity,
                      const VectorSet& vectors = chosenVectorSet());
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Writes to `sink` from here on, which must outlive the writing, as a new
  // stream: drops what was buffered and forgets a failure.
  void start(ByteSink& sink);

  // Writes `text`, each line feed as CR LF. Returns false if the sink has
  // failed.
  bool write(std::string_view text) {
    if (text.size() > kShortText || buffer_.size() - used_ < 2 * kShortText) {
      return writeLong(text);
    }
    // Most texts are short lines: byte by byte, with no call.
    char* out = buffer_.data() + used_;
    for (const char c : text) {
      if (c == '\n') *out++ = '\r';
      *out++ = c;
    }
    used_ = static_cast<size_t>(out - buffer_.data());
    return !failed_;
  }

  // Writes the line `line`, which holds no LF, and CR LF after it. The
  // caller lets the writer read `readable` (>= line.size()) bytes at
  // line.data(), so that a short line goes in one move of a fixed size.
  // Returns false if the sink has failed.
  bool writeLine(std::string_view line, size_t readable) {
    constexpr size_t kMove = 32;
    if (line.size() < kMove && readable >= kMove && buffer_.size() - used_ >= kMove + 2) {
      char* const out = buffer_.data() + used_;
      std::memcpy(out, line.data(), kMove);
      out[line.size()] = '\r';
      out[line.size() + 1] = '\n';
      used_ += line.size() + 2;
      return !failed_;
    }
    copy(line.data(), line.size());
    return copy("\r\n", 2);
  }
  // Writes `bytes` as they are: text already in its written form. Returns
  // false if the sink has failed.
  bool writeAsIs(std::string_view bytes) {
    if (bytes.size() >= buffer_.size() - used_) return copy(bytes.data(), bytes.size());
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return !failed_;
  }

  // The free room in the buffer, where a caller may put bytes in their
  // written form itself and then say how many with wrote(), before it
  // writes anything else. It may be empty. The view is valid until the
  // next write.
  std::span<char> room() { return {buffer_.data() + used_, buffer_.size() - used_}; }
  // Takes the first `size` bytes of room() as written. REQUIRES: size <=
  // room().size().
  void wrote(size_t size) { used_ += size; }

  // Hands everything buffered to the sink, in one write unless the buffer
  // is empty. Returns false if the sink has failed, now or before.
  bool flush();

  bool failed() const { return failed_; }

 private:
  // Texts up to this long, as most that the filter gives are, are written a
  // byte at a time, inline in the caller, with no call.
  static constexpr size_t kShortText = 32;

  // write() for the rest.
  bool writeLong(std::string_view text);
  // Translates from `in` with the translate kernel, as far as it goes in
  // the bytes before `end` and the buffer's room; returns where it stopped.
  const char* translateInSteps(const char* in, const char* end);
  // Buffers `size` bytes as they are, handing the buffer over each time it
  // fills. Returns false if the sink has failed.
  bool copy(const char* data, size_t size);
  // Hands the whole buffer to the sink and empties it.
  void handOver();

  ByteSink* sink_ = nullptr;
  AlignedBuffer buffer_;
  const Kernels* const kernels_;
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_TEXT_WRITER_H_
