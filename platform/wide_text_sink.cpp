/*
 * Turns written bytes into UTF-16 for writeText(), carrying an unfinished character over in
 * pending_.
 */
#include "platform/wide_text_sink.h"

#include "platform/wide_text.h"

namespace tarvik {

bool WideTextSink::write(const char* data, size_t size) {
  pending_.append(data, size);
  const size_t complete = completeWtf8Prefix(pending_);
  // Holding bytes back counts as success.
  if (complete == 0) return true;
  const std::u16string text = utf16FromWtf8(std::string_view(pending_).substr(0, complete));
  pending_.erase(0, complete);
  return writeText(text);
}

}  // namespace tarvik
