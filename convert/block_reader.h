// Reads a byte source block by block, each block the bytes of one read.
//
// Ahead: a thread of its own reads the next block while the caller works on
// the current one. Most of the time of a conversion from the page cache is
// the kernel's copying of the file into user memory and of the output back;
// reading ahead puts the first beside the second and the filtering, on
// another core. The source must then not be used by anyone else while the
// reader exists; its read() is called on the reader's thread and must not
// throw.
// Sequential: each block is read when the caller asks for it, on the
// caller's thread, as when no thread can be started.
#ifndef TARVIK_CONVERT_BLOCK_READER_H_
#define TARVIK_CONVERT_BLOCK_READER_H_

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "convert/aligned_buffer.h"
#include "platform/byte_stream.h"

namespace tarvik {

enum class ReadMode { Ahead, Sequential };

class BlockReader final {
 public:
  // Reads `source` (which must outlive the reader) in blocks of up to
  // `blockSize` (> 0) bytes. Ahead, the first read starts at once.
  BlockReader(ByteSource& source, size_t blockSize, ReadMode mode);
  // Waits for a read under way to return; reads no further.
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  struct Block {
    char* data;    // page-aligned; the caller may change the bytes
    size_t bytes;  // 0 (with !failed) at the end of the input
    bool failed;   // the read failed
  };

  // Hands back the block the last call returned, whose memory may then be
  // read into again, and returns the next one, waiting for its read. After
  // the end of the input or a failure, returns that block again.
  Block next();

  // Whether a thread reads ahead (false when asked for Sequential, or when
  // the thread could not be started).
  bool readsAhead() const { return reader_.joinable(); }

 private:
  // One block and what its read returned. With reading ahead, a block with
  // `filled` set belongs to the caller, one without to the reader's thread.
  struct Slot {
    AlignedBuffer buffer;
    ReadResult result;
    bool filled = false;
  };

  void readAhead();
  static bool ends(const ReadResult& result) { return result.failed || result.bytes == 0; }
  static Block blockIn(Slot& slot) {
    return {slot.buffer.data(), slot.result.bytes, slot.result.failed};
  }

  ByteSource& source_;
  Slot slots_[2];
  size_t current_ = 0;    // the slot the caller holds, when `started_`
  bool started_ = false;  // whether next() has returned a block
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::thread reader_;  // last: starts once the rest is in place
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_BLOCK_READER_H_
