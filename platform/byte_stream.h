// The two raw byte streams the converter moves data through. Files, standard
// output and the fakes of the tests implement them; the text-mode layer
// (PieceReader, TextWriter) is written once on top of them for every
// platform.
#ifndef TARVIK_PLATFORM_BYTE_STREAM_H_
#define TARVIK_PLATFORM_BYTE_STREAM_H_

#include <cstddef>

namespace tarvik {

struct ReadResult {
  size_t bytes = 0;     // how many bytes were stored; 0 with !failed is the end
  bool failed = false;  // a read error, as opposed to the end of the input
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Stores up to `capacity` (> 0) bytes at `buffer`. Blocks until at least
  // one byte, the end of the input or an error is seen.
  virtual ReadResult read(char* buffer, size_t capacity) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all `size` bytes, retrying short writes. Returns false on an error,
  // after which the sink may have taken any prefix of the bytes. (A sink that
  // converts text may keep the start of a character cut off at the end until
  // the next write completes it: platform/wide_text_sink.h.)
  virtual bool write(const char* data, size_t size) = 0;
};

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_BYTE_STREAM_H_
