// A byte sink in front of an output that takes UTF-16, such as the Windows
// console or the code page conversion of a redirected standard output.
//
// The writer above it buffers, so a write may end in the middle of a
// character. The sink hands on the whole characters of each write, in
// UTF-16, and keeps the start of a cut character until the next write
// completes it; no character ever reaches the output in two halves.
#ifndef TARVIK_PLATFORM_WIDE_TEXT_SINK_H_
#define TARVIK_PLATFORM_WIDE_TEXT_SINK_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"

namespace tarvik {

class WideTextSink : public ByteSink {
 public:
  // Takes WTF-8 bytes (see platform/wide_text.h). The start of a character
  // cut off at the end is kept for the next write; bytes that start no
  // character are handed on as U+FFFD.
  bool write(const char* data, size_t size) final;

 protected:
  // Shows `text`: one or more whole characters, the UTF-16 of the bytes
  // written since the last call. Returns false on an error.
  virtual bool writeText(std::u16string_view text) = 0;

 private:
  std::string pending_;  // bytes not yet handed on
};

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_WIDE_TEXT_SINK_H_
