// Writes text the way a text-mode stream would on the platforms map makers
// use: every line feed goes out as carriage return + line feed. Nothing else
// is changed and nothing is appended at the end.
//
// Text is gathered in a buffer and handed to the sink when the buffer is
// full or on flush(). Two kinds of unchanged piece cost no copy of their
// own: pieces that lie one after another in the reader's block are held as
// one stretch and copied into the buffer with one copy, when something else
// is written or copyHeld() is called (most of a CR LF map goes out that
// way); and a piece that its reader put together in room() is taken where
// it lies (an LF line, copied with its CR added as it was scanned). The
// first failure of the sink is kept: from then on nothing more is written,
// and write(text) and flush() return false.
#ifndef TARVIK_CONVERT_TEXT_WRITER_H_
#define TARVIK_CONVERT_TEXT_WRITER_H_

#include <cassert>
#include <cstddef>
#include <span>
#include <string_view>

#include "convert/aligned_buffer.h"
#include "convert/piece.h"
#include "platform/byte_stream.h"

namespace tarvik {

class TextWriter final {
 public:
  // With a buffer this size, which stays in the processor's cache, copying
  // everything through it cost less than handing long stretches to the sink
  // straight from the reader's block, in writes of any size.
  static constexpr size_t kDefaultCapacity = size_t{256} << 10;

  // `sink` must outlive the writer. `capacity` is the size of the buffer (at
  // least 2 bytes are used whatever is asked).
  explicit TextWriter(ByteSink& sink, size_t capacity = kDefaultCapacity);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Translates and buffers `text`, after what is held. Returns false if the
  // sink has failed.
  bool write(std::string_view text);

  // Writes `piece`'s unchangedBefore, then `text` in its place: the piece's
  // `written` bytes when `text` is the piece's own text and they are at
  // hand, else `text` translated. Bytes that lie in the caller's memory are
  // held, not copied, so REQUIRES: they stay valid until copyHeld() or
  // flush() is called, or text or a piece that does not follow them in
  // memory is written.
  void write(const Piece& piece, std::string_view text) {
    // Often empty: then held or taken as nothing, where it stands.
    writeUnchanged(piece.unchangedBefore);
    if (text.data() == piece.text.data() && text.size() == piece.text.size() &&
        !piece.written.empty()) {
      writeUnchanged(piece.written);
    } else if (!text.empty()) {  // empty when the reader had only those lines
      write(text);
    }
  }

  // The free room after all that was written or held, at least `size`
  // bytes, where a caller may put bytes in their written form together and
  // then pass them to write() in a piece, in the order they lie, before it
  // writes anything else. REQUIRES: size <= the capacity.
  std::span<char> room(size_t size) {
    assert(size <= buffer_.size());
    if (heldStart_ != heldEnd_) copyHeld();
    if (buffer_.size() - used_ < size) handOver();
    return {buffer_.data() + used_, buffer_.size() - used_};
  }

  // Copies the held stretch into the buffer, so that the memory it lay in
  // may be used again.
  void copyHeld();

  // Hands everything held and buffered to the sink. Returns false if the
  // sink has failed, now or before.
  bool flush();

  bool failed() const { return failed_; }

 private:
  // Writes `bytes`, which have their written form: takes them where they
  // lie in room(), or holds them, joined to the held stretch if they follow
  // it.
  void writeUnchanged(std::string_view bytes) {
    if (bytes.data() == heldEnd_) {
      heldEnd_ += bytes.size();
    } else if (bytes.data() == buffer_.data() + used_) {
      assert(heldStart_ == heldEnd_ && used_ + bytes.size() <= buffer_.size());
      used_ += bytes.size();
    } else {
      holdApart(bytes);
    }
  }
  void holdApart(std::string_view bytes);
  // Buffers `size` bytes as they are.
  void copy(const char* data, size_t size);
  // Hands the buffer to the sink and empties it.
  bool handOver();

  ByteSink& sink_;
  AlignedBuffer buffer_;
  size_t used_ = 0;
  // The held stretch: unchanged bytes in their written form, in the
  // caller's memory, not yet copied.
  const char* heldStart_ = nullptr;
  const char* heldEnd_ = nullptr;
  bool failed_ = false;
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_TEXT_WRITER_H_
