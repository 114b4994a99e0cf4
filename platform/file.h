// Files as the tool needs them: one existing input read from start to end,
// one output created or truncated beside it, and standard output for the
// messages. All are raw byte streams; line-end translation happens above
// them, the same on every platform. Neither file is locked.
//
// Each platform provides these in a file of its own (file_posix.cpp, ...).
#ifndef TARVIK_PLATFORM_FILE_H_
#define TARVIK_PLATFORM_FILE_H_

#include <memory>
#include <string>

#include "platform/byte_stream.h"

namespace tarvik {

class InputFile : public ByteSource {
 public:
  // Opens the existing file at `path`, exactly as given, for reading.
  // Returns null when it cannot be opened or names a directory.
  static std::unique_ptr<InputFile> open(const std::string& path);
};

class OutputFile : public ByteSink {
 public:
  // Creates the file at `path`, or truncates it if it exists. Returns null
  // when it cannot be opened for writing, and also when `path` names the
  // same file as `input` (through a link, say), in which case nothing has
  // been truncated.
  static std::unique_ptr<OutputFile> create(const std::string& path, const InputFile& input);

  // Closes the file. Returns false if the close reports an error (data that
  // did not reach the disk). Called at most once; the destructor closes a
  // file that was not closed and ignores the result.
  virtual bool close() = 0;
};

// The process's standard output as a raw byte stream (no translation).
ByteSink& standardOutput();

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_FILE_H_
